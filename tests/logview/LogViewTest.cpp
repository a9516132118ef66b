/*
 * Tests the log view widget both through its LogViewText adapter and directly. The shared LogText
 * contract suite runs against a view-backed maker. LogViewAsLog checks that typing, undo and
 * appended readings live together in one log, and the LogTextBuffer cases check the line index
 * after inserts and removals. LogViewTest drives a shown 300 by 200 view with simulated keys,
 * mouse, wheel and input-method events. Each fixture first makes sure a QApplication exists
 * through TestApplication, because widgets need one, and results are read back from the buffer,
 * caret, selection, clipboard, a grabbed image or a recorded QPicture.
 */
#include "logview/LogView.h"
#include "datalog/LogLine.h"
#include "logview/LogViewText.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/LogTextContract.h"
#include "tests/support/TestApplication.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPicture>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

// Builds count lines by formatting each index into the pattern and ending it with a line break.
// With the default pattern, Lines(2) is "09:05:000000,535.0\n09:05:000001,535.0\n": 18 characters
// plus the break, so every line is 19 characters long as long as the index fits in six digits.
QString Lines(int count, const char* pattern = "09:05:%06d,535.0") {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QString::asprintf(pattern, i) + "\n";
    return text;
}

// ---------------------------------------------------------------------------------------
// The log view as the log: the LogText contract, and what the operator's typing does to it.

LogTextSubject MakeView() {
    TestApplication<QApplication>();
    // The view and its text adapter go into one shared pair, so both live as long as the subject
    // keeps that pair. The raw text pointer and the captured box pointer stay valid for that long
    // as well.
    auto view = std::make_shared<LogView>();
    auto text = std::make_shared<LogViewText>(*view);
    LogView* box = view.get();
    return {std::make_shared<std::pair<std::shared_ptr<LogView>, std::shared_ptr<LogViewText>>>(
                view, text),
            text.get(), [box] { return box->caretPosition() == box->buffer().size(); }};
}

} // namespace

// Runs every LogTextContract test once more with the view-backed maker, named "View" through
// LogTextMakerName.
INSTANTIATE_TEST_SUITE_P(View, LogTextContract, ::testing::Values(LogTextMaker{"View", MakeView}),
                         LogTextMakerName);

namespace {

class LogViewAsLog : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    // Collects the lines that forEachLine reports, in order. Returning true from the callback asks
    // it to go on to the next line.
    QStringList lines() const {
        QStringList seen;
        log.forEachLine([&](QStringView line) {
            seen << line.toString();
            return true;
        });
        return seen;
    }

    LogView widget;
    // The adapter is built on the widget declared just above, so members initialise in this order.
    LogViewText log{widget};
};

TEST_F(LogViewAsLog, TypedTextIsKeptAsTyped) {
    widget.setFocus();
    QTest::keyClicks(&widget, "12:00:00,1.5");
    // Shift+Return puts a line break into the text, as the first expectation shows.
    QTest::keyClick(&widget, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&widget, "note");
    // Sends a no-break space as the text of a key press with no key code, so the check covers a
    // character that has no key of its own.
    QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(QChar::Nbsp),
                        Qt::NoModifier);
    EXPECT_EQ(log.wholeText(), QString("12:00:00,1.5\nnote") + QChar::Nbsp);
    EXPECT_EQ(lines(), (QStringList{"12:00:00,1.5", QString("note") + QChar::Nbsp}));

    QTest::keyClick(&widget, Qt::Key_Return, Qt::ShiftModifier);
    // The text now ends with a line break, but forEachLine still reports only two lines: the empty
    // part after a trailing break is not a line of its own.
    EXPECT_EQ(lines(), (QStringList{"12:00:00,1.5", QString("note") + QChar::Nbsp}));
    log.appendLine("L");
    // The appended line starts after the typed break and ends with its own break.
    EXPECT_EQ(log.wholeText(), QString("12:00:00,1.5\nnote") + QChar::Nbsp + "\nL\n");
}

TEST_F(LogViewAsLog, UndoCannotTakeBackALoggedLine) {
    widget.setFocus();
    QTest::keyClicks(&widget, "note");
    log.appendLine("09:05:07,535.0");
    // The undo comes after the append, and the text afterwards still holds the logged reading
    // together with the typed note.
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log.wholeText(), "note\n09:05:07,535.0");

    QTest::keyClicks(&widget, "x");
    // One undo after typing "x" takes back only that character, so the text is again what it was
    // before the keystroke.
    QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(log.wholeText(), "note\n09:05:07,535.0") << "the operator's own edit undoes";
}

TEST_F(LogViewAsLog, ModifiedByTheOperatorsEdits) {
    log.appendLine("09:05:07,535.0");
    // Clears the flag the append set, so the check below sees only what the Backspace keystroke
    // does.
    log.setModified(false);
    widget.setFocus();
    QTest::keyClick(&widget, Qt::Key_Backspace);
    EXPECT_TRUE(log.isModified());
}

// A large log opened from UTF-8, an operator's note typed into it while readings keep
// coming: every reading is there afterwards, in order, and the note too.
TEST_F(LogViewAsLog, ReadingsAfterAnOpenAreAllKeptInOrder) {
    const int opened = 20'000;
    // Opening from UTF-8 counts as a fresh text, not an edit, so the modified flag stays clear.
    log.replaceUtf8Text(Lines(opened).toUtf8());
    EXPECT_FALSE(log.isModified());
    widget.setFocus();
    QStringList expected = lines();
    ASSERT_EQ(expected.size(), opened);
    // Readings cycle through a thousand values in tenths from 500.0. For example, i = 1234 gives
    // 500 + 234 / 10 = 523.4.
    const auto reading = [](int i) { return 500.0f + float(i % 1000) / 10; };
    for (int i = 0; i < 5000; ++i) {
        if (i == 2500) {
            widget.setCaretPosition(widget.buffer().lineEnd(100));
            QTest::keyClicks(&widget, " checked");
            expected[100] += " checked";
            // Puts the caret back at the end, where it was before the note, for the rest of the
            // readings.
            widget.setCaretPosition(widget.buffer().size());
        }
        // AppendLogLine returns the line it wrote. chopped(1) drops its last character, which the
        // wholeText check below shows to be the line break.
        expected << datalog::AppendLogLine(log, reading(i), '.', QTime(9, 5, 7)).chopped(1);
    }
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(log.wholeText(), expected.join(u'\n') + u'\n');
}

// ---------------------------------------------------------------------------------------
// The buffer: every edit keeps the line index in step with the text.

QStringList SplitAtNewlines(const QString& text) {
    // QString::split keeps empty parts: "a\n" becomes {"a", ""} and "" becomes {""}. So the buffer
    // has to report one empty line for an empty text and an empty last line after a trailing
    // break.
    return text.split(u'\n');
}

QStringList BufferLines(const LogTextBuffer& buffer) {
    QStringList lines;
    // Reads each line by index, from 0 up to lineCount() - 1.
    for (qsizetype i = 0; i < buffer.lineCount(); ++i)
        lines << buffer.line(i);
    return lines;
}

// One table row: a label, the text given to assign(), the edit to apply, and the text expected
// afterwards.
struct BufferEdit {
    const char* what;
    QString before;
    std::function<void(LogTextBuffer&)> edit;
    QString after;
};

TEST(LogTextBuffer, EditsKeepTheLineIndex) {
    // Rows with an empty edit test assign() alone. For example, "insert breaks inside a line"
    // turns "abc\nd" into four lines, "ax", "y", "zbc" and "d", and "remove the end" takes the 3
    // characters "\nb\n" out of "a\nb\n", leaving "a".
    const BufferEdit cases[] = {
        {"assign nothing", "", [](auto&) {}, ""},
        {"assign", "a\nb\nc\nd", [](auto&) {}, "a\nb\nc\nd"},
        {"U+2028 and U+2029 stay in their line", "d\u2028e\u2029f\ng", [](auto&) {},
         "d\u2028e\u2029f\ng"},
        {"append a line", "a\n", [](auto& b) { b.insert(2, u"b\n"); }, "a\nb\n"},
        {"insert breaks inside a line", "abc\nd", [](auto& b) { b.insert(1, u"x\ny\nz"); },
         "ax\ny\nzbc\nd"},
        {"insert at start", "a\nb", [](auto& b) { b.insert(0, u"\n"); }, "\na\nb"},
        {"join two lines", "ab\ncd\nef", [](auto& b) { b.remove(2, 1); }, "abcd\nef"},
        {"remove several breaks", "a\nb\nc\nd", [](auto& b) { b.remove(1, 4); }, "a\nd"},
        {"remove up to a break", "ab\ncd", [](auto& b) { b.remove(0, 2); }, "\ncd"},
        {"remove the end", "a\nb\n", [](auto& b) { b.remove(1, 3); }, "a"},
        {"remove beyond the end is clamped", "ab", [](auto& b) { b.remove(1, 99); }, "a"},
    };
    for (const auto& c : cases) {
        LogTextBuffer buffer;
        buffer.assign(c.before);
        c.edit(buffer);
        EXPECT_EQ(buffer.text(), c.after) << c.what;
        // Compares the line index with a plain split of the expected text, so line count and line
        // contents must both match.
        EXPECT_EQ(BufferLines(buffer), SplitAtNewlines(c.after)) << c.what;
        // Every position up to and including size() must fall within the span of the line that
        // lineOf() reports for it. This covers positions at a break and at the very end.
        for (qsizetype position = 0; position <= buffer.size(); ++position) {
            const qsizetype line = buffer.lineOf(position);
            EXPECT_TRUE(buffer.lineStart(line) <= position && position <= buffer.lineEnd(line))
                << c.what << " at " << position;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The view

class LogViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    // Shown, so that sizes take effect at once.
    LogViewTest() {
        // The view is shown so that resizes and layouts take effect without waiting for a later
        // show.
        view.resize(300, 200);
        view.show();
        view.setFocus();
    }

    void resize(int width, int height) {
        view.resize(width, height);
        // Processes pending events so that the new size reaches the viewport before the next
        // measurement.
        QApplication::processEvents();
    }

    qreal rowHeight() const { return QFontMetricsF(view.font()).lineSpacing(); }
    // The number of whole rows that fit. For example, a 184-pixel viewport with a 17-pixel line
    // spacing shows 10 rows.
    int rowsShown() const { return int(view.viewport()->height() / rowHeight()); }

    LogView view;
};

struct EditCase {
    const char* what;
    QString text;
    // The case sets the caret to anchor and then extends the selection to caret, so anchor !=
    // caret starts with a selection, in either direction.
    qsizetype anchor;
    qsizetype caret;
    std::function<void(LogView&)> keys;
    QString after;
    qsizetype caretAfter;
};

// Typing runs are one step each; a replaced selection, a deletion and a line break are
// steps of their own; undone steps come back with redo until the next edit.
TEST_F(LogViewTest, OperatorEditsUndoAndRedoStepByStep) {
    view.setText(u"09:05:07,535.0\n");
    const auto text = [&] { return view.buffer().text(); };
    const auto undo = [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&] {
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };

    QTest::keyClicks(&view, "note");
    // Shift+Home selects "note" back to the start of the line, and the "X" typed next replaces
    // that selection.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(&view, "X");
    QTest::keyClick(&view, Qt::Key_Return);
    // Backspace joins the line split by Return. Delete then removes the '0' after the caret, so
    // each of the five keystroke groups makes one state in the list.
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Delete);
    const QStringList states = {
        "09:05:07,535.0\n",    "note09:05:07,535.0\n", "X09:05:07,535.0\n",
        "X\n09:05:07,535.0\n", "X09:05:07,535.0\n",    "X9:05:07,535.0\n",
    };
    ASSERT_EQ(text(), states.back());
    // Walks back from the second-to-last state, expecting one state per undo.
    for (qsizetype step = states.size() - 2; step >= 0; --step) {
        undo();
        EXPECT_EQ(text(), states[step]) << "undone to step " << step;
    }
    // One extra undo with nothing left on the stack must leave the first state unchanged.
    undo();
    EXPECT_EQ(text(), states.front()) << "nothing more to undo";
    for (qsizetype step = 1; step < states.size(); ++step) {
        redo();
        EXPECT_EQ(text(), states[step]) << "redone to step " << step;
    }

    // The undo leaves "X09:05:07,535.0\n" with the caret after the restored '0', at 2, so "y" goes
    // in at position 2. The redo that follows has nothing to redo, because the new edit dropped
    // it.
    undo();
    QTest::keyClicks(&view, "y");
    redo();
    EXPECT_EQ(text(), "X0y9:05:07,535.0\n") << "a new edit drops what was undone";
    undo();
    EXPECT_EQ(text(), "X09:05:07,535.0\n");
    EXPECT_EQ(view.caretPosition(), 2) << "after what the undo put back";
}

TEST_F(LogViewTest, EditingByKeysAndClipboard) {
    // Each case starts from a fresh setText. The last check expects the modified flag to be set
    // exactly when the text changed, so a keystroke that does nothing, like Backspace at position
    // 0, leaves it clear.
    const EditCase cases[] = {
        {"type", "ab", 1, 1, [](LogView& v) { QTest::keyClicks(&v, "xy"); }, "axyb", 3},
        {"backspace joins lines", "ab\ncd", 3, 3,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Backspace); }, "abcd", 2},
        {"delete joins lines", "ab\ncd", 2, 2,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Delete); }, "abcd", 2},
        {"backspace at the start", "ab", 0, 0,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Backspace); }, "ab", 0},
        {"enter splits a line", "abcd", 2, 2,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Return); }, "ab\ncd", 3},
        {"typing replaces the selection", "a\nbc\nd", 1, 4,
         [](LogView& v) { QTest::keyClicks(&v, "X"); }, "aX\nd", 2},
        {"backspace removes the selection", "abcd", 3, 1,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Backspace); }, "ad", 1},
        {"shift+arrows select", "abcd", 0, 0,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClick(&v, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClicks(&v, "-");
         },
         "-cd", 1},
        {"down keeps the column", "abcd\nxy\nabcd", 3, 3,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Down);
             QTest::keyClick(&v, Qt::Key_Down);
             QTest::keyClicks(&v, "|");
         },
         "abcd\nxy\nabc|d", 12},
        {"ctrl+end, then type", "a\nb", 0, 0,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClicks(&v, "c");
         },
         "a\nbc", 4},
        {"cut and paste several lines", "one\ntwo\nthree", 0, 8,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_X, Qt::ControlModifier);
             QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(&v, Qt::Key_Return);
             QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier);
         },
         "three\none\ntwo\n", 14},
        {"select all, copy, paste at the end", "a\nb", 1, 1,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
             QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(&v, Qt::Key_V, Qt::ControlModifier);
         },
         "a\nba\nb", 6},
        {"paste turns CR LF into line breaks", "", 0, 0,
         [](LogView& v) {
             QGuiApplication::clipboard()->setText("x\r\ny\rz");
             v.paste();
         },
         "x\ny\nz", 5},
        {"committed input method text", "ab", 1, 1,
         [](LogView& v) {
             QInputMethodEvent composing(QString::fromUtf8("shu"), {});
             QApplication::sendEvent(&v, &composing);
             // The grab paints the view while the composition "shu" is pending. The commit that
             // follows must replace it, so only the two committed characters are left in the
             // buffer.
             v.viewport()->grab();
             QInputMethodEvent event;
             event.setCommitString(QString::fromUtf8("数据"));
             QApplication::sendEvent(&v, &event);
         },
         QString::fromUtf8("a数据b"), 3},
        {"backspace takes a surrogate pair whole", QString::fromUtf8("a😀"), 3, 3,
         [](LogView& v) { QTest::keyClick(&v, Qt::Key_Backspace); }, "a", 1},
        {"ctrl+right to the next word", "one two\nthree", 0, 0,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Right, Qt::ControlModifier);
             QTest::keyClicks(&v, "|");
         },
         "one |two\nthree", 5},
        {"ctrl+right at a line's end crosses the break", "one\ntwo", 3, 3,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Right, Qt::ControlModifier);
             QTest::keyClicks(&v, "|");
         },
         "one\n|two", 5},
        {"ctrl+left to the word's start", "one two", 6, 6,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier);
             QTest::keyClicks(&v, "|");
         },
         "one |two", 5},
        {"ctrl+left at a line's start crosses the break", "one\ntwo", 4, 4,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier);
             QTest::keyClicks(&v, "|");
         },
         "one|\ntwo", 4},
        {"ctrl+shift+left selects the number before", "09:05:07,535.0", 14, 14,
         [](LogView& v) {
             QTest::keyClick(&v, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
             QTest::keyClicks(&v, "X");
         },
         "09:05:X", 7}, // "07,535.0" reads as one number
    };
    for (const auto& c : cases) {
        view.setText(c.text);
        view.setCaretPosition(c.anchor);
        view.setCaretPosition(c.caret, true);
        c.keys(view);
        EXPECT_EQ(view.buffer().text(), c.after) << c.what;
        EXPECT_EQ(view.caretPosition(), c.caretAfter) << c.what;
        EXPECT_EQ(view.isModified(), c.text != c.after) << c.what;
    }
}

// The right-click menu offers what would do something, and its entries act on the text.
TEST_F(LogViewTest, ContextMenuOffersWhatWouldDoSomething) {
    // Lists the menu's non-separator entries whose enabled state matches the argument. A new menu
    // is made on each call and deleted by the unique_ptr.
    const auto entries = [&](bool enabled) {
        const std::unique_ptr<QMenu> menu(view.createContextMenu());
        QStringList names;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isEnabled() == enabled) names << action->text();
        return names;
    };
    // Triggers each entry whose text matches, including mnemonic ampersands such as "&Undo".
    const auto choose = [&](const QString& name) {
        const std::unique_ptr<QMenu> menu(view.createContextMenu());
        for (QAction* action : menu->actions())
            if (action->text() == name) action->trigger();
    };

    view.setText(u"");
    QGuiApplication::clipboard()->clear();
    // With no text and an empty clipboard, no entry is enabled.
    EXPECT_EQ(entries(true), QStringList{});
    view.setText(u"one two");
    EXPECT_EQ(entries(true), QStringList{"Select All"});
    // Paste is disabled here because the clipboard was cleared above.
    EXPECT_EQ(entries(false), (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete"}));

    view.setCaretPosition(4);
    view.setCaretPosition(7, true);
    EXPECT_EQ(entries(true), (QStringList{"Cu&t", "&Copy", "Delete", "Select All"}));
    choose("Delete");
    EXPECT_EQ(view.buffer().text(), "one ");
    choose("&Undo");
    EXPECT_EQ(view.buffer().text(), "one two");
    // After the undo there is no selection and nothing left to undo, so only Redo and Select All
    // are enabled.
    EXPECT_EQ(entries(true), (QStringList{"&Redo", "Select All"}));

    view.setCaretPosition(0);
    view.setCaretPosition(3, true);
    choose("&Copy");
    view.setCaretPosition(7);
    choose("&Paste");
    EXPECT_EQ(view.buffer().text(), "one twoone");

    // A right click opens it; Escape closes it without touching the text.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(10, 10),
                                 view.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&view, &rightClick);
    EXPECT_EQ(view.buffer().text(), "one twoone");
}

TEST_F(LogViewTest, ClickPlacesTheCaretAndDragSelects) {
    view.setText(u"first line\nsecond line\nthird");
    // "first line\n" is 11 characters, so a click at the left edge of the second row puts the
    // caret at 11.
    const int middleOfSecondRow = int(rowHeight() * 1.5);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, middleOfSecondRow));
    EXPECT_EQ(view.caretPosition(), 11);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(2, int(rowHeight() / 2)));
    // A move with the left button held from the first row to x = 250 on the second row, which is
    // past the end of "second line", extends the selection over both whole lines.
    QMouseEvent drag(QEvent::MouseMove, QPointF(250, middleOfSecondRow), QPointF(), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drag);
    EXPECT_EQ(view.selectedText(), "first line\nsecond line");

    // The double click lands on the first word of the second line and selects just that word.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, middleOfSecondRow));
    EXPECT_EQ(view.selectedText(), "second");
}

// Edits across many of the buffer's chunks, undone and redone, copied and saved: the same
// text as the edits make of a plain string.
TEST_F(LogViewTest, EditsAcrossAWholeLogUndoRedoCopyAndSave) {
    const QString original = Lines(3000);
    view.setText(original);
    // Each line is 19 characters, so the selection runs from 700 * 19 + 3 to 2100 * 19 + 5, across
    // 1400 lines.
    const qsizetype from = view.buffer().lineStart(700) + 3;
    const qsizetype to = view.buffer().lineStart(2100) + 5;
    view.setCaretPosition(from);
    view.setCaretPosition(to, true);
    QTest::keyClick(&view, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), original.mid(from, to - from));
    // Sends each character as the text of a key press with no key code, as typing through an input
    // method would.
    for (const QChar typed : QString::fromUtf8("数据"))
        QTest::sendKeyEvent(QTest::Click, &view, Qt::Key_unknown, QString(typed), Qt::NoModifier);
    QTest::keyClicks(&view, " note");
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    const QString edited = original.left(from) + QString::fromUtf8("数据 note") + original.mid(to) +
                           original.mid(from, to - from);
    ASSERT_EQ(view.buffer().text(), edited);

    // Three undos are enough to get back to the original, so the cut, the typed run and the paste
    // are one step each.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view.buffer().text(), original);
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.buffer().text(), edited);

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), edited);

    const QTemporaryDir folder;
    const QString path = folder.filePath("log.csv");
    LogViewText log(view);
    // Saves and reads back through datalog, so the check covers the text as written to disk, not
    // only as held in memory.
    datalog::SaveLogFile(log.wholeText(), path);
    EXPECT_EQ(datalog::ReadLogFile(path), edited);
}

// A text that comes in as UTF-8 is a fresh text like any other.
TEST_F(LogViewTest, Utf8TextReplacesTheTextAsAnyOther) {
    view.setText(u"before");
    QTest::keyClicks(&view, "x");
    // Appends a non-ASCII UTF-8 tail to 2000 plain lines, so decoding must handle multi-byte
    // sequences.
    const QByteArray utf8 = Lines(2000).toUtf8() + "\xe5\xa4\x87\xe6\xb3\xa8 note";
    view.setUtf8Text(utf8);
    EXPECT_EQ(view.buffer().text(), QString::fromUtf8(utf8));
    EXPECT_EQ(view.caretPosition(), 0);
    EXPECT_FALSE(view.isModified());
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // The "x" typed before the new text cannot be undone, because a fresh text clears the history.
    EXPECT_EQ(view.buffer().text(), QString::fromUtf8(utf8)) << "nothing left to undo";
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    // Positions count UTF-16 code units, so Ctrl+End lands at the size of the decoded QString.
    EXPECT_EQ(view.caretPosition(), QString::fromUtf8(utf8).size());
}

TEST_F(LogViewTest, AppendFollowsACaretAtTheEndOnly) {
    view.setText(Lines(1000));
    view.setCaretPosition(view.buffer().size());
    // Grabbing the viewport paints it, which brings the layout and scroll position up to date
    // before they are read.
    view.viewport()->grab();
    view.append(u"tail\n");
    EXPECT_EQ(view.caretPosition(), view.buffer().size());
    view.viewport()->grab();
    // The text ends with a line break, so lineCount() includes the empty last line. The view
    // scrolls so that the last rowsShown() lines fill it.
    EXPECT_EQ(view.firstVisibleLine(), view.buffer().lineCount() - rowsShown());
    EXPECT_TRUE(view.isModified());

    view.setCaretPosition(5);
    view.viewport()->grab();
    const qsizetype top = view.firstVisibleLine();
    view.append(u"more\n");
    view.viewport()->grab();
    EXPECT_EQ(view.caretPosition(), 5);
    // With the caret away from the end, an append moves neither the caret nor the scroll position.
    EXPECT_EQ(view.firstVisibleLine(), top);
}

TEST_F(LogViewTest, LongLinesWrapAtTheWidth) {
    resize(200, 200);
    view.setText(QString(400, 'w') + "\n" + QString(60, 'x').replace("xxxxx", "xxxx ") +
                 "\n09:05:07,535.0\n");
    // The test takes 8 pixels off the viewport width as the width available for text.
    const qreal textWidth = view.viewport()->width() - 8;
    // Without a word boundary the line breaks anywhere: whole glyphs per row.
    const int perRow = int(textWidth / QFontMetricsF(view.font()).horizontalAdvance(u'w'));
    // Rounds up: if 20 'w' glyphs fit per row, the 400 glyphs take (400 + 19) / 20 = 20 rows.
    EXPECT_EQ(view.rowCountOfLine(0), (400 + perRow - 1) / perRow);
    EXPECT_GT(view.rowCountOfLine(1), 1);
    EXPECT_EQ(view.rowCountOfLine(2), 1);
    EXPECT_EQ(view.rowCountOfLine(3), 1);

    // Down walks the rows of the wrapped line before it leaves it.
    view.setCaretPosition(0);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.buffer().lineOf(view.caretPosition()), 0);
    EXPECT_GT(view.caretPosition(), 0);

    // A click past the end of a row broken inside a word lands after its last character.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(view.viewport()->width() - 1, int(rowHeight() / 2)));
    // The first row holds perRow glyphs, so a click at its right edge puts the caret after the
    // last of them.
    EXPECT_EQ(view.caretPosition(), perRow);
}

bool HasInk(const QImage& image, int top, int bottom) {
    // Clamps the scanned rows to the image and reports any pixel that is not pure white.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
}

TEST_F(LogViewTest, CtrlEndWithAMillionLinesShowsTheLastLine) {
    const int lines = 1'000'000;
    view.setText(Lines(lines));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Ctrl+End must scroll to the bottom of a million-line text, so the first visible line is
    // within 20 of the end.
    EXPECT_GT(view.firstVisibleLine(), lines - 20);

    // The text ends with a line break: the caret's empty row is the bottom one, the last
    // log line just above it.
    const int rows = rowsShown();
    // Worked example: with 10 rows, the caret's empty line fills row 9 and the last log line is
    // row 8, starting at 8 * rowHeight.
    const int lastLineTop = int((rows - 2) * rowHeight());
    EXPECT_TRUE(HasInk(image, lastLineTop, lastLineTop + int(rowHeight())));

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    view.viewport()->grab();
    EXPECT_EQ(view.firstVisibleLine(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    view.viewport()->grab();
    // Page Down moves down by one row less than the rows shown, so one row stays in view from the
    // previous page.
    EXPECT_EQ(view.firstVisibleLine(), rows - 1);
}

TEST_F(LogViewTest, WheelScrollsWithoutMovingTheCaret) {
    view.setText(Lines(1000));
    // An angle delta of -120 is one wheel notch downward, which scrolls by the application's
    // wheelScrollLines setting.
    QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    view.viewport()->grab();
    EXPECT_EQ(view.firstVisibleLine(), QApplication::wheelScrollLines());
    EXPECT_EQ(view.caretPosition(), 0);

    // A touchpad's small steps add up to the same rows.
    for (int i = 0; i < 8; ++i) {
        QWheelEvent small(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -15), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &small);
    }
    view.viewport()->grab();
    EXPECT_EQ(view.firstVisibleLine(), 2 * QApplication::wheelScrollLines());
}

// The recorded paint commands do not grow with the text held beyond the view.
TEST_F(LogViewTest, PaintsOnlyTheVisibleRows) {
    // QPicture records the paint commands that rendering produces, and its size measures how much
    // was painted.
    const auto recordedBytes = [this](int lines) {
        view.setText(Lines(lines));
        QPicture picture;
        view.viewport()->render(&picture);
        return picture.size();
    };
    const auto few = recordedBytes(100);
    // 100 lines already fill more than the view shows, so 200,000 lines must record exactly as
    // many bytes. Five lines leave rows empty and record fewer.
    EXPECT_EQ(recordedBytes(200'000), few);
    EXPECT_LT(recordedBytes(5), few);
}

TEST(LogViewFocus, TabMovesFocusIntoTheView) {
    TestApplication<QApplication>();
    QWidget window;
    // The layout and the widgets added to it belong to the window, so none of them is deleted by
    // hand.
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* view = new LogView;
    layout->addWidget(edit);
    layout->addWidget(view);
    window.show();
    window.activateWindow();
    // Key events for focus changes need an active window, so the test stops if activation never
    // comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(view->hasFocus());

    // The window's own shortcuts do not take the box's editing keys.
    int windowActions = 0;
    // A window-level action bound to the standard Select All shortcut, to check that Ctrl+A in the
    // view does not reach it.
    auto* selectAll = new QAction(&window);
    selectAll->setShortcut(QKeySequence::SelectAll);
    QObject::connect(selectAll, &QAction::triggered, [&] { ++windowActions; });
    window.addAction(selectAll);
    view->setText(u"ab");
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectedText(), "ab");
    // The view selected its text and the window's action never fired, so the view handled Ctrl+A
    // itself.
    EXPECT_EQ(windowActions, 0);
}

} // namespace
