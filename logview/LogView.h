#pragma once

#include "logview/EditHistory.h"
#include "logview/LogTextBuffer.h"
#include "logview/RowWrapper.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// A plain-text box for the data log that keeps its text in a LogTextBuffer and lays
// out only the rows it shows, so that a log of millions of lines opens, scrolls and
// grows at the cost of one screenful. Word wrap at its width, no scroll bars, editable.
// Its texts break lines with '\n'; a paste brings the clipboard's breaks to that form.
class QMenu;

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    const LogTextBuffer& buffer() const { return buffer_; }

    // A fresh text: caret at the start, shown from the top, not modified.
    void setText(QStringView text);
    // The same from UTF-8 bytes with '\n' line breaks, as a log file holds them: a large log
    // comes in without a UTF-16 copy of the whole of it (see LogTextBuffer::assignUtf8).
    void setUtf8Text(QByteArrayView utf8);
    // The same with a text built elsewhere (an open, on a thread of its own), taken over whole.
    void setBuffer(LogTextBuffer buffer);
    // Adds `text` at the end. A caret at the end stays there and is kept in view, so
    // the view follows the log's tail; elsewhere the caret and view stay put.
    void append(QStringView text);
    // Inserts as if typed: replaces the selection, caret after the insertion.
    void insertText(QStringView text);

    qsizetype caretPosition() const { return caret_; }
    void setCaretPosition(qsizetype position, bool keepSelection = false);
    qsizetype selectionStart() const { return std::min(caret_, anchor_); }
    qsizetype selectionEnd() const { return std::max(caret_, anchor_); }
    QString selectedText() const;
    void selectAll();

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    // How many rows `line` takes at the current width.
    int rowCountOfLine(qsizetype line) const;
    // The line at the top, as last painted or scrolled: a moved caret is brought into
    // view at the next paint.
    qsizetype firstVisibleLine() const { return top_.line; }

    // The menu a right click opens: undo, redo, cut, copy, paste, delete, select all, each
    // enabled only when it would do something. The caller owns it.
    QMenu* createContextMenu();

signals:
    // The operator changed the text (typing, a paste, a deletion, an undo or a redo): `removed`
    // at `position` gave way to `inserted`. Appends and a replaced text are no edits.
    void textEdited(qsizetype position, const QString& removed, const QString& inserted);

public slots:
    void copy() const;
    void cut();
    void paste();
    // The operator's own edits since the last reading was logged or the text was replaced.
    void undo();
    void redo();
    void deleteSelection();

protected:
    bool event(QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery) const override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;

private:
    // A visual row: the row-th wrapped row of a line.
    struct RowPosition {
        qsizetype line = 0;
        int row = 0;
    };

    qreal textWidth() const;
    qreal rowHeight() const;
    int visibleRowCount() const;
    // Where each row of `line` starts, relative to the line; {0} for a line that fits.
    std::vector<qsizetype> rowStartsOf(qsizetype line) const;
    RowPosition rowOfPosition(qsizetype position) const;
    // Moves `at` by `rows` rows (negative: up) within the text; returns how far it went.
    int moveRows(RowPosition& at, int rows) const;
    qreal xOfPosition(qsizetype position) const;
    qsizetype positionAtX(const RowPosition& at, qreal x) const;
    qsizetype positionAt(QPointF point) const;
    QRectF caretRect() const;

    // The one way the operator changes the text: the selection (possibly empty) replaced by
    // `text`, recorded for undo. `typing`: one typed character, joining the typing before it.
    void replaceSelection(QStringView text, bool typing);
    // Undo and redo: `out` at `position` replaced by `in`, caret after it.
    void replaceRange(qsizetype position, const QString& out, const QString& in);
    void edited(qsizetype position, const QString& removed, const QString& inserted);
    // What a fresh text resets: the history, the caret, the view's place, the modified flag.
    void textReplaced();
    void settleView();
    void clampTop();
    void restartBlink();
    void moveCaretByRows(int rows, bool keepSelection);
    void scrollByRows(int rows);
    void ensureCaretVisible();
    qsizetype previousCharacter(qsizetype position) const;
    qsizetype nextCharacter(qsizetype position) const;
    // Where the next or previous word starts; over a line break at a line's end or start.
    qsizetype nextWordStart(qsizetype position) const;
    qsizetype previousWordStart(qsizetype position) const;

    LogTextBuffer buffer_;
    mutable RowWrapper wrapper_;
    EditHistory history_;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    RowPosition top_;
    // Kept while moving up and down, so the caret returns to its column past short lines.
    qreal preferredX_ = -1;
    bool modified_ = false;
    // The caret is brought into view at the next paint, when the size is known.
    bool revealCaret_ = false;
    // Fine-grained wheels (touchpads) send fractions of a step; they add up to rows.
    int wheelAngle_ = 0;
    // What the input method is composing, shown at the caret until it commits.
    QString preedit_;
    QBasicTimer blink_;
    bool caretShown_ = true;
};
