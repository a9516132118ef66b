// The compact buffer against a plain QString of the same text: the chunks, their two forms
// (one byte or two a character) and the sparse line index must never show.
#include "logview/LogTextBuffer.h"
#include "datalog/LogFile.h"
#include "logview/SavedLogBytes.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

QString Lines(int count, int first = 0) {
    QString text;
    for (int i = first; i < first + count; ++i)
        text +=
            QString::asprintf("09:%02d:%02d,%d.%d\n", i / 60 % 60, i % 60, 500 + i % 100, i % 10);
    return text;
}

QStringList VisitedLines(const LogTextBuffer& buffer) {
    QStringList lines;
    buffer.forEachLine([&](QStringView line) {
        lines << line.toString();
        return true;
    });
    return lines;
}

QStringList VisitedUtf8Lines(const LogTextBuffer& buffer) {
    QStringList lines;
    buffer.forEachLineUtf8([&](QByteArrayView line) {
        lines << QString::fromUtf8(line);
        return true;
    });
    return lines;
}

// Everything the buffer answers about its text, checked against the text itself.
void ExpectSameText(const LogTextBuffer& buffer, const QString& text, const std::string& what) {
    ASSERT_EQ(buffer.size(), text.size()) << what;
    ASSERT_EQ(buffer.text(), text) << what;
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(buffer.lineCount(), lines.size()) << what;
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype start = starts.back();
        ASSERT_EQ(buffer.lineStart(i), start) << what << ", line " << i;
        ASSERT_EQ(buffer.lineEnd(i), start + lines[i].size()) << what << ", line " << i;
        ASSERT_EQ(buffer.lineOf(start), i) << what << ", line " << i;
        ASSERT_EQ(buffer.lineOf(start + lines[i].size()), i) << what << ", line " << i;
        starts.push_back(start + lines[i].size() + 1);
    }
    // Upwards too, as a move up a page asks.
    for (qsizetype i = lines.size() - 1; i >= 0; i -= 1 + i % 3)
        ASSERT_EQ(buffer.lineStart(i), starts[std::size_t(i)]) << what << ", line " << i;
    ASSERT_EQ(VisitedLines(buffer), lines) << what;
}

// Random edits of a text of many chunks, mixing line breaks, Latin-1, wide characters and
// surrogate pairs, edits across chunk boundaries, long lines and large pastes.
TEST(LogTextBuffer, RandomEditsMatchAPlainString) {
    const QString pieces[] = {
        "09:05:07,535.0\n",
        "\n",
        "x",
        QString::fromUtf8("数据\n"),
        QString::fromUtf8("é°"),
        QString::fromUtf8("😀"),
        QString(9000, u'w'),
        Lines(700),
        QString::fromUtf8("备注 note\n\n"),
    };
    std::mt19937 random(1234);
    const auto below = [&](qsizetype bound) {
        return std::uniform_int_distribution<qsizetype>(0, bound)(random);
    };
    QString model = Lines(3000);
    LogTextBuffer buffer;
    buffer.assign(model);
    for (int step = 0; step < 300; ++step) {
        const qsizetype position = below(model.size());
        std::string what = "step " + std::to_string(step);
        if (random() % 2 == 0) {
            const QString& piece = pieces[below(std::size(pieces) - 1)];
            what += ": insert " + std::to_string(piece.size()) + " at " + std::to_string(position);
            EXPECT_EQ(buffer.insert(position, piece), piece.size()) << what;
            model.insert(position, piece);
        } else {
            // Mostly short deletions, some of many chunks.
            const qsizetype count = below(random() % 8 == 0 ? 40'000 : 40);
            what += ": remove " + std::to_string(count) + " at " + std::to_string(position);
            buffer.remove(position, count);
            model.remove(position, count);
        }
        ASSERT_EQ(buffer.text(), model) << what;
        ASSERT_EQ(buffer.lineCount(), model.count(u'\n') + 1) << what;
        const qsizetype probe = below(model.size());
        const qsizetype line = buffer.lineOf(probe);
        ASSERT_EQ(buffer.lineStart(line), model.lastIndexOf(u'\n', probe - 1) + 1) << what;
        const qsizetype start = buffer.lineStart(line);
        const qsizetype end = model.indexOf(u'\n', start);
        ASSERT_EQ(buffer.line(line), model.mid(start, end < 0 ? -1 : end - start)) << what;
        if (probe < model.size()) {
            ASSERT_EQ(buffer.at(probe), model[probe]) << what;
        }
        if (step % 50 == 49) ExpectSameText(buffer, model, what);
    }
    ExpectSameText(buffer, model, "after all steps");
    const qsizetype from = below(model.size());
    EXPECT_EQ(buffer.mid(from, 5000), model.mid(from, 5000));
    EXPECT_EQ(buffer.mid(from, -1), model.mid(from));

    buffer.remove(0, buffer.size());
    ExpectSameText(buffer, "", "all removed");
    EXPECT_EQ(buffer.chunkCount(), 1);
}

// A tick appends a line at the end: the last chunk grows to its length and then the tail
// goes on in a new one, so a log built by appends is as compact as a loaded one.
TEST(LogTextBuffer, AppendsFillChunksOneAfterAnother) {
    struct Case {
        const char* what;
        QString start;
        QString (*line)(int);
    };
    const Case cases[] = {
        {"lines ending in a break", "", [](int i) { return Lines(1, i); }},
        {"after an unterminated line", "operator note",
         [](int i) { return "\n" + Lines(1, i).chopped(1); }},
    };
    for (const auto& c : cases) {
        LogTextBuffer buffer;
        buffer.assign(c.start);
        QString model = c.start;
        for (int i = 0; i < 20'000; ++i) {
            const QString line = c.line(i);
            buffer.insert(buffer.size(), line);
            model += line;
        }
        ExpectSameText(buffer, model, c.what);
        EXPECT_LE(buffer.chunkCount(), model.size() / LogTextBuffer::kChunkLength + 1) << c.what;
    }
}

// One line longer than a chunk stays one line: it is never split between chunks.
TEST(LogTextBuffer, ALongLineIsOneLineWhereverItIsEdited) {
    const QString wide(50'000, u'w');
    LogTextBuffer buffer;
    buffer.assign(Lines(1000) + wide + "\n" + Lines(1000));
    QString model = buffer.text();
    const qsizetype middle = model.indexOf(u'w') + 25'000;
    buffer.insert(middle, QString::fromUtf8("数"));
    model.insert(middle, QString::fromUtf8("数"));
    buffer.remove(middle - 10, 5);
    model.remove(middle - 10, 5);
    ExpectSameText(buffer, model, "edited in its middle");
    EXPECT_EQ(buffer.line(1000).size(), wide.size() - 5 + 1);
}

// A text taken as UTF-8 is the same text as the QString decoded from the same bytes.
TEST(LogTextBuffer, Utf8TextIsTheDecodedText) {
    const QByteArray cases[] = {
        "",
        "09:05:07,535.0\n",
        "no break at the end",
        "\n\n",
        "caf\xc3\xa9 \xc2\xb0"
        "C\n",                                        // Latin-1, two bytes each in UTF-8
        "\xe6\x95\xb0\xe6\x8d\xae\n\xf0\x9f\x98\x80", // Chinese, and a surrogate pair
        "bad \xff\xfe bytes\n\xe6\x95",               // malformed and cut short
        "d\xe2\x80\xa8"
        "e\n", // U+2028 stays inside its line
        Lines(5000).toUtf8() + "\xe6\x95\xb0\n" + Lines(5000).toUtf8(),
    };
    for (const QByteArray& utf8 : cases) {
        LogTextBuffer buffer;
        buffer.assignUtf8(utf8);
        const QString text = QString::fromUtf8(utf8);
        ExpectSameText(buffer, text, utf8.left(30).toStdString());
        EXPECT_EQ(VisitedUtf8Lines(buffer), text.split(u'\n')) << utf8.left(30).toStdString();
    }
}

// A log read from a file a piece at a time: the pieces make the text the whole makes, and a
// piece that meets an unfinished line goes on with it. The pieces' texts are decoded on their
// own: a U+FEFF is a character wherever it stands, at a chunk's start and at the text's too.
TEST(LogTextBuffer, Utf8InPiecesIsTheWholeText) {
    const QByteArray bom = "\xef\xbb\xbf";
    const QByteArray lines = Lines(3000).toUtf8();
    const std::vector<std::vector<QByteArray>> cases = {
        {lines.left(1000 * 16), lines.mid(1000 * 16)},
        {bom + "a\n", lines, bom + "b\n\xe6\x95\xb0\n"},
        {lines.left(20'000) + bom, "c\n" + bom, "\xe6\x95"},
        {"no break", " and more\n", "last"},
        {"", "a\n", ""},
    };
    for (const std::vector<QByteArray>& pieces : cases) {
        LogTextBuffer buffer;
        QByteArray whole;
        for (const QByteArray& piece : pieces) {
            buffer.appendUtf8(piece);
            whole += piece;
        }
        QStringDecoder keepingMarks(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                              QStringDecoder::Flag::Stateless);
        const QString text = keepingMarks(whole);
        ExpectSameText(buffer, text, whole.left(30).toStdString());
        LogTextBuffer assigned;
        assigned.assignUtf8(whole);
        ExpectSameText(assigned, text, whole.left(30).toStdString());
    }
}

// A save made a piece at a time is the save of the whole text, a surrogate pair across two
// pieces included.
TEST(LogTextBuffer, SavedBytesAreThoseOfTheWholeText) {
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
    const QString texts[] = {
        "",
        Lines(10'000),
        QString(65'535, u'a') + pair + "\n" + Lines(3),
        QString::fromUtf8("\xe6\x95\xb0\xe6\x8d\xae\n\xef\xbb\xbf") + Lines(5000) + u'\u00e9',
    };
    for (const QString& text : texts) {
        LogTextBuffer buffer;
        buffer.assign(text);
        qsizetype done = -1;
        const QByteArray bytes = SavedLogBytes(buffer, [&](qsizetype d, qsizetype total) {
            EXPECT_GT(d, done);
            EXPECT_EQ(total, text.size());
            done = d;
        });
        EXPECT_EQ(bytes, datalog::SavedBytes(text)) << text.left(30).toStdString();
        EXPECT_EQ(done, text.isEmpty() ? -1 : text.size());
    }
}

TEST(LogTextBuffer, VisitsStopWhenAsked) {
    LogTextBuffer buffer;
    buffer.assign(Lines(10'000));
    int seen = 0;
    buffer.forEachLine([&](QStringView) { return ++seen < 5000; });
    EXPECT_EQ(seen, 5000);
    seen = 0;
    buffer.forEachLineUtf8([&](QByteArrayView) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);
}

} // namespace
