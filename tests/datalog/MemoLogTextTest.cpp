#include "MemoLogText.h"
#include "LogLine.h"
#include "QtPrinters.h"
#include "TestApplication.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

class MemoLogTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    QStringList lines() const {
        QStringList seen;
        log.forEachLine([&](QStringView line) {
            seen << line.toString();
            return true;
        });
        return seen;
    }

    bool caretAtEnd() const { return memo.textCursor().atEnd(); }

    QPlainTextEdit memo;
    MemoLogText log{memo};
};

struct AppendCase {
    QString before;
    QString after;
};

TEST_F(MemoLogTextTest, AppendKeepsAnUnterminatedLastLineOnItsOwnLine) {
    const AppendCase cases[] = {
        {"", "L\r\n"},
        {"a\r\n", "a\r\nL\r\n"},
        {"a\r\n\r\n", "a\r\n\r\nL\r\n"},
        {"operator note", "operator note\r\nL"},
        {"a\r\nb", "a\r\nb\r\nL"},
    };
    for (const auto& c : cases) {
        log.replaceText(c.before);
        log.appendLine("L");
        EXPECT_EQ(log.wholeText(), c.after) << "before: " << c.before.toStdString();
        EXPECT_TRUE(caretAtEnd()) << "before: " << c.before.toStdString();
    }
}

TEST_F(MemoLogTextTest, AppendsFollowAnOperatorLineOneLineEach) {
    log.replaceText("operator note");
    datalog::AppendLogLine(log, 535.0f, '.', QTime(9, 5, 7));
    datalog::AppendLogLine(log, -534.0f, '.', QTime(9, 5, 8));
    EXPECT_EQ(log.wholeText(), "operator note\r\n09:05:07,535.0\r\n09:05:08,-534.0");
    EXPECT_EQ(lines(), (QStringList{"operator note", "09:05:07,535.0", "09:05:08,-534.0"}));
}

TEST_F(MemoLogTextTest, LogBuiltByAppendsEndsEveryLineWithCrLf) {
    for (int second = 0; second < 3; ++second)
        datalog::AppendLogLine(log, 20.1f, '.', QTime(23, 59, 58).addSecs(second));
    EXPECT_EQ(log.wholeText(), "23:59:58,20.1\r\n23:59:59,20.1\r\n00:00:00,20.1\r\n");
}

struct LinesCase {
    QString text;
    QStringList lines;
};

TEST_F(MemoLogTextTest, LinesAreCountedAtLineBreaks) {
    const LinesCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {QString(2000, 'w') + "\r\nb", {QString(2000, 'w'), "b"}}, // wrapped on screen, one line
    };
    memo.resize(200, 100);
    for (const auto& c : cases) {
        log.replaceText(c.text);
        EXPECT_EQ(lines(), c.lines) << "text: " << c.text.left(20).toStdString();
    }
}

TEST_F(MemoLogTextTest, ForEachLineStopsWhenAsked) {
    log.replaceText("a\r\nb\r\nc\r\n");
    QStringList seen;
    log.forEachLine([&](QStringView line) {
        seen << line.toString();
        return line != u"b";
    });
    EXPECT_EQ(seen, (QStringList{"a", "b"}));
}

// Shift+Enter puts U+2028 inside a block: the operator sees a new line, so does the log.
TEST_F(MemoLogTextTest, TypedTextIsKeptAsTyped) {
    memo.setFocus();
    QTest::keyClicks(&memo, "12:00:00,1.5");
    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&memo, "note");
    memo.textCursor().insertText(QString(QChar::Nbsp));
    EXPECT_EQ(log.wholeText(), QString("12:00:00,1.5\r\nnote") + QChar::Nbsp);
    EXPECT_EQ(lines(), (QStringList{"12:00:00,1.5", QString("note") + QChar::Nbsp}));

    QTest::keyClick(&memo, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(lines(), (QStringList{"12:00:00,1.5", QString("note") + QChar::Nbsp}));
    log.appendLine("L");
    EXPECT_EQ(log.wholeText(), QString("12:00:00,1.5\r\nnote") + QChar::Nbsp + "\r\nL\r\n");
}

TEST_F(MemoLogTextTest, UndoCannotTakeBackALoggedLine) {
    memo.setFocus();
    QTest::keyClicks(&memo, "note");
    log.appendLine("09:05:07,535.0");
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log.wholeText(), "note\r\n09:05:07,535.0");
    EXPECT_FALSE(memo.document()->isUndoAvailable());

    QTest::keyClicks(&memo, "x");
    QTest::keyClick(&memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log.wholeText(), "note\r\n09:05:07,535.0") << "the operator's own edit undoes";
}

TEST_F(MemoLogTextTest, ModifiedByAppendsAndEditsUntilSavedOrReplaced) {
    EXPECT_FALSE(log.isModified());
    EXPECT_TRUE(log.isEmpty());
    log.appendLine("09:05:07,535.0");
    EXPECT_TRUE(log.isModified());
    EXPECT_FALSE(log.isEmpty());
    log.setModified(false);
    EXPECT_FALSE(log.isModified());

    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_TRUE(log.isModified());

    log.replaceText("09:05:07,535.0\r\n");
    EXPECT_FALSE(log.isModified());
    log.replaceText(QString());
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
