#include "datalog/LineBreaks.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct BreaksCase {
    const char* what;
    QString outside; // as a file or the clipboard holds it
    QString plain;   // as the log holds it
    QString saved;   // as a save writes it
};

TEST(LineBreaks, EveryKindComesInAsOneAndGoesOutAsCrLf) {
    const BreaksCase cases[] = {
        {"none", "a", "a", "a"},
        {"CR LF", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"mixed", "a\r\nb\rc\nd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd"},
        {"CR CR is two", "a\r\rb", "a\n\nb", "a\r\n\r\nb"},
        {"LF CR is two", "a\n\rb", "a\n\nb", "a\r\n\r\nb"},
        {"a lone CR at the end", "a\r", "a\n", "a\r\n"},
        {"U+2028 and U+2029 stay in their line", "d\u2028e\u2029f\r\ng", "d\u2028e\u2029f\ng",
         "d\u2028e\u2029f\r\ng"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(datalog::WithPlainLineBreaks(c.outside), c.plain) << c.what;
        EXPECT_EQ(datalog::WithCrLfLineBreaks(c.plain), c.saved) << c.what;
    }
}

} // namespace

namespace {

// The conversions on the bytes of a text (as a large file is read and journalled) give what the
// conversions of the text give, however the text is cut into pieces: a CR LF may arrive in two.
TEST(LineBreaks, BytesInPiecesConvertAsTheText) {
    const QByteArray texts[] = {
        "a",
        "a\r\nb\r\n",
        "a\r\nb\rc\nd",
        "a\r\rb",
        "a\n\rb",
        "a\r",
        "\r",
        "\r\n",
        "\n\n\r\r",
        "",
        "\xe6\x95\xb0\r\n\xe6\x8d\xae\r",
    };
    for (const QByteArray& text : texts) {
        const QString expected = datalog::WithPlainLineBreaks(QString::fromUtf8(text));
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            datalog::PlainLineBreaks breaks;
            QByteArray plain;
            breaks.convert(QByteArrayView(text).first(cut), plain);
            breaks.convert(QByteArrayView(text).sliced(cut), plain);
            breaks.finish(plain);
            EXPECT_EQ(QString::fromUtf8(plain), expected)
                << text.toPercentEncoding().constData() << " cut at " << cut;
        }
        const QByteArray plain = expected.toUtf8();
        QByteArray saved("kept");
        const qsizetype breaks = datalog::AppendWithCrLf(plain, saved);
        EXPECT_EQ(saved, "kept" + datalog::WithCrLfLineBreaks(expected).toUtf8())
            << text.toPercentEncoding().constData();
        EXPECT_EQ(breaks, plain.count('\n')) << text.toPercentEncoding().constData();
    }
}

} // namespace
