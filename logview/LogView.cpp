#include "logview/LogView.h"

#include "datalog/LineBreaks.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Room between the frame and the text, as a text box leaves it.
constexpr qreal kMargin = 4;

bool IsTypedText(const QString& text) {
    if (text.isEmpty()) return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f; });
}

} // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void LogView::setText(QStringView text) {
    buffer_.assign(text);
    textReplaced();
}

void LogView::setUtf8Text(QByteArrayView utf8) {
    buffer_.assignUtf8(utf8);
    textReplaced();
}

void LogView::setBuffer(LogTextBuffer buffer) {
    buffer_ = std::move(buffer);
    textReplaced();
}

void LogView::textReplaced() {
    history_.clear();
    caret_ = anchor_ = 0;
    top_ = {};
    preferredX_ = -1;
    modified_ = false;
    revealCaret_ = false;
    viewport()->update();
}

void LogView::append(QStringView text) {
    const bool caretAtEnd = caret_ == buffer_.size();
    const bool selecting = anchor_ != caret_;
    buffer_.insert(buffer_.size(), text);
    history_.clear();
    modified_ = true;
    if (caretAtEnd) {
        caret_ = buffer_.size();
        if (!selecting) anchor_ = caret_;
        // Brought into view at the next paint: appends between two paints cost nothing more.
        revealCaret_ = true;
    }
    viewport()->update();
}

void LogView::insertText(QStringView text) {
    replaceSelection(text, false);
}

void LogView::undo() {
    if (const auto edit = history_.undo())
        replaceRange(edit->position, edit->inserted, edit->removed);
}

void LogView::redo() {
    if (const auto edit = history_.redo())
        replaceRange(edit->position, edit->removed, edit->inserted);
}

void LogView::setCaretPosition(qsizetype position, bool keepSelection) {
    caret_ = std::clamp<qsizetype>(position, 0, buffer_.size());
    if (!keepSelection) anchor_ = caret_;
    preferredX_ = -1;
    revealCaret_ = true;
    restartBlink();
    viewport()->update();
}

QString LogView::selectedText() const {
    return buffer_.mid(selectionStart(), selectionEnd() - selectionStart());
}

void LogView::selectAll() {
    anchor_ = 0;
    caret_ = buffer_.size();
    revealCaret_ = true;
    viewport()->update();
}

int LogView::rowCountOfLine(qsizetype line) const {
    return int(rowStartsOf(line).size());
}

void LogView::copy() const {
    if (selectionStart() != selectionEnd()) QGuiApplication::clipboard()->setText(selectedText());
}

void LogView::cut() {
    if (selectionStart() == selectionEnd()) return;
    copy();
    replaceSelection(u"", false);
}

void LogView::deleteSelection() {
    replaceSelection(u"", false);
}

QMenu* LogView::createContextMenu() {
    auto* menu = new QMenu(this);
    const bool selection = selectionStart() != selectionEnd();
    const auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled,
                         auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(key);
        action->setEnabled(enabled);
        return action;
    };
    add(tr("&Undo"), QKeySequence::Undo, history_.canUndo(), &LogView::undo);
    add(tr("&Redo"), QKeySequence::Redo, history_.canRedo(), &LogView::redo);
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, selection, &LogView::cut);
    add(tr("&Copy"), QKeySequence::Copy, selection, &LogView::copy);
    add(tr("&Paste"), QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        &LogView::paste);
    add(tr("Delete"), QKeySequence::Delete, selection, &LogView::deleteSelection);
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, buffer_.size() > 0, &LogView::selectAll);
    return menu;
}

void LogView::paste() {
    const QString text = datalog::WithPlainLineBreaks(QGuiApplication::clipboard()->text());
    if (!text.isEmpty()) insertText(text);
}

// ---------------------------------------------------------------------------------------
// Geometry

qreal LogView::textWidth() const {
    return std::max<qreal>(1, viewport()->width() - 2 * kMargin);
}

qreal LogView::rowHeight() const {
    return std::max<qreal>(1, QFontMetricsF(font()).lineSpacing());
}

int LogView::visibleRowCount() const {
    return std::max(1, int(std::floor(viewport()->height() / rowHeight())));
}

std::vector<qsizetype> LogView::rowStartsOf(qsizetype line) const {
    return wrapper_.rowStarts(buffer_.line(line), font(), textWidth());
}

LogView::RowPosition LogView::rowOfPosition(qsizetype position) const {
    const qsizetype line = buffer_.lineOf(position);
    const auto starts = rowStartsOf(line);
    const auto after =
        std::upper_bound(starts.begin(), starts.end(), position - buffer_.lineStart(line));
    return {line, int(after - starts.begin()) - 1};
}

int LogView::moveRows(RowPosition& at, int rows) const {
    int moved = 0;
    int rowsOfLine = rowCountOfLine(at.line);
    while (moved < rows) {
        if (at.row + 1 < rowsOfLine) {
            ++at.row;
        } else if (at.line + 1 < buffer_.lineCount()) {
            ++at.line;
            at.row = 0;
            rowsOfLine = rowCountOfLine(at.line);
        } else {
            break;
        }
        ++moved;
    }
    while (moved > rows) {
        if (at.row > 0) {
            --at.row;
        } else if (at.line > 0) {
            --at.line;
            at.row = rowCountOfLine(at.line) - 1;
        } else {
            break;
        }
        --moved;
    }
    return moved;
}

qreal LogView::xOfPosition(qsizetype position) const {
    const RowPosition at = rowOfPosition(position);
    const QString text = buffer_.line(at.line);
    const qsizetype rowStart = rowStartsOf(at.line)[size_t(at.row)];
    const qsizetype column = position - buffer_.lineStart(at.line);
    return kMargin + QFontMetricsF(font()).horizontalAdvance(text.mid(rowStart, column - rowStart));
}

qsizetype LogView::positionAtX(const RowPosition& at, qreal x) const {
    const QString text = buffer_.line(at.line);
    const auto starts = rowStartsOf(at.line);
    const qsizetype rowStart = starts[size_t(at.row)];
    const bool lastRow = size_t(at.row) + 1 == starts.size();
    // A row that wraps after a space stops the caret before that space: after it, the caret
    // would belong to the next row. A row broken inside a word ends where the next begins,
    // so a click can still reach its last character.
    qsizetype rowEnd = lastRow ? text.size() : starts[size_t(at.row) + 1];
    if (!lastRow && text[rowEnd - 1].isSpace()) --rowEnd;
    const QFontMetricsF metrics(font());
    qreal before = 0;
    for (qsizetype column = rowStart; column < rowEnd; ++column) {
        if (text[column].isLowSurrogate()) continue;
        const qreal after = metrics.horizontalAdvance(text.mid(rowStart, column + 1 - rowStart));
        if (x - kMargin < (before + after) / 2) return buffer_.lineStart(at.line) + column;
        before = after;
    }
    return buffer_.lineStart(at.line) + rowEnd;
}

qsizetype LogView::positionAt(QPointF point) const {
    RowPosition at = top_;
    moveRows(at, int(std::floor(point.y() / rowHeight())));
    return positionAtX(at, point.x());
}

QRectF LogView::caretRect() const {
    const RowPosition caret = rowOfPosition(caret_);
    RowPosition at = top_;
    for (int row = 0; row <= visibleRowCount(); ++row) {
        if (at.line == caret.line && at.row == caret.row)
            return QRectF(xOfPosition(caret_), row * rowHeight(), 1, rowHeight());
        if (moveRows(at, 1) == 0) break;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Editing and scrolling

void LogView::replaceSelection(QStringView text, bool typing) {
    const qsizetype start = selectionStart();
    if (start == selectionEnd() && text.isEmpty()) return;
    EditHistory::Edit edit{start, selectedText(), {}};
    buffer_.remove(start, selectionEnd() - start);
    edit.inserted = buffer_.mid(start, buffer_.insert(start, text));
    caret_ = anchor_ = start + edit.inserted.size();
    const QString removed = edit.removed; // shared, not copied
    const QString inserted = edit.inserted;
    history_.record(std::move(edit), typing);
    edited(start, removed, inserted);
}

void LogView::replaceRange(qsizetype position, const QString& out, const QString& in) {
    buffer_.remove(position, out.size());
    buffer_.insert(position, in);
    caret_ = anchor_ = position + in.size();
    edited(position, out, in);
}

void LogView::edited(qsizetype position, const QString& removed, const QString& inserted) {
    modified_ = true;
    clampTop();
    setCaretPosition(caret_, true);
    emit textEdited(position, removed, inserted);
}

void LogView::clampTop() {
    top_.line = std::min(top_.line, buffer_.lineCount() - 1);
    top_.row = std::min(top_.row, rowCountOfLine(top_.line) - 1);
}

void LogView::settleView() {
    if (!revealCaret_) return;
    revealCaret_ = false;
    ensureCaretVisible();
}

void LogView::ensureCaretVisible() {
    const RowPosition caret = rowOfPosition(caret_);
    if (caret.line < top_.line || (caret.line == top_.line && caret.row < top_.row)) {
        top_ = caret;
        return;
    }
    // Walks at most one screenful, so a caret far below costs no more than a near one.
    RowPosition at = top_;
    for (int row = 1; row < visibleRowCount(); ++row) {
        if (at.line == caret.line && at.row == caret.row) return;
        if (moveRows(at, 1) == 0) break;
    }
    if (at.line == caret.line && at.row == caret.row) return;
    top_ = caret;
    moveRows(top_, 1 - visibleRowCount());
}

void LogView::scrollByRows(int rows) {
    revealCaret_ = false;
    moveRows(top_, rows);
    // Past the end the last row stays at the bottom, as in a text box.
    RowPosition bottom = top_;
    const int below = moveRows(bottom, visibleRowCount() - 1);
    if (rows > 0 && below < visibleRowCount() - 1) {
        top_ = bottom;
        moveRows(top_, 1 - visibleRowCount());
    }
    viewport()->update();
}

void LogView::moveCaretByRows(int rows, bool keepSelection) {
    const qreal x = preferredX_ >= 0 ? preferredX_ : xOfPosition(caret_);
    RowPosition at = rowOfPosition(caret_);
    const int moved = moveRows(at, rows);
    qsizetype position = positionAtX(at, x);
    if (moved == 0) position = rows < 0 ? 0 : buffer_.size();
    setCaretPosition(position, keepSelection);
    preferredX_ = x;
}

qsizetype LogView::previousCharacter(qsizetype position) const {
    if (position <= 0) return 0;
    --position;
    if (position > 0 && buffer_.at(position).isLowSurrogate() &&
        buffer_.at(position - 1).isHighSurrogate())
        --position;
    return position;
}

qsizetype LogView::nextWordStart(qsizetype position) const {
    const qsizetype line = buffer_.lineOf(position);
    const qsizetype lineStart = buffer_.lineStart(line);
    const QString text = buffer_.line(line);
    if (position - lineStart >= text.size()) return nextCharacter(position);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(position - lineStart);
    for (qsizetype at = words.toNextBoundary(); at >= 0; at = words.toNextBoundary()) {
        if (at == text.size() || (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            return lineStart + at;
    }
    return lineStart + text.size();
}

qsizetype LogView::previousWordStart(qsizetype position) const {
    const qsizetype line = buffer_.lineOf(position);
    const qsizetype lineStart = buffer_.lineStart(line);
    if (position == lineStart) return previousCharacter(position);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, buffer_.line(line));
    words.setPosition(position - lineStart);
    for (qsizetype at = words.toPreviousBoundary(); at > 0; at = words.toPreviousBoundary()) {
        if (words.boundaryReasons() & QTextBoundaryFinder::StartOfItem) return lineStart + at;
    }
    return lineStart;
}

qsizetype LogView::nextCharacter(qsizetype position) const {
    if (position >= buffer_.size()) return buffer_.size();
    ++position;
    if (position < buffer_.size() && buffer_.at(position).isLowSurrogate() &&
        buffer_.at(position - 1).isHighSurrogate())
        ++position;
    return position;
}

// ---------------------------------------------------------------------------------------
// Events

bool LogView::event(QEvent* event) {
    // Typing and the editing keys belong to the box while it has focus, even where the
    // window binds the same keys to actions of its own.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editingKey =
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) ||
            key->matches(QKeySequence::MoveToStartOfDocument) ||
            key->matches(QKeySequence::MoveToEndOfDocument);
        const bool typing = IsTypedText(key->text()) &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (editingKey || typing) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::paintEvent(QPaintEvent*) {
    settleView();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const qreal height = rowHeight();
    const qreal bottom = viewport()->height();
    const QPalette& colours = palette();
    const qsizetype selStart = selectionStart();
    const qsizetype selEnd = selectionEnd();
    QRectF caret;

    RowPosition at = top_;
    qreal y = 0;
    while (y < bottom) {
        const QString text = buffer_.line(at.line);
        const qsizetype lineStart = buffer_.lineStart(at.line);
        const auto starts = rowStartsOf(at.line);
        for (size_t row = size_t(at.row); row < starts.size() && y < bottom; ++row) {
            const bool lastRow = row + 1 == starts.size();
            const qsizetype rowStart = starts[row];
            const qsizetype rowEnd = lastRow ? text.size() : starts[row + 1];
            const QString rowText = text.mid(rowStart, rowEnd - rowStart);
            const QPointF baseline(kMargin, y + metrics.ascent());
            const auto xAt = [&](qsizetype position) {
                return kMargin +
                       metrics.horizontalAdvance(rowText.left(position - lineStart - rowStart));
            };

            const qsizetype from = std::max(selStart, lineStart + rowStart);
            const qsizetype to = std::min(selEnd, lineStart + rowEnd);
            // A selected line break shows as a space's width after the row.
            const bool breakSelected =
                lastRow && selEnd > lineStart + rowEnd && selStart <= lineStart + rowEnd;
            painter.setPen(Qt::black);
            if (from < to || breakSelected) {
                const qreal x1 = xAt(std::min(from, to));
                const qreal x2 = xAt(to) + (breakSelected ? metrics.horizontalAdvance(u' ') : 0);
                const QRectF highlight(x1, y, x2 - x1, height);
                painter.fillRect(highlight, colours.highlight());
                painter.drawText(baseline, rowText);
                painter.save();
                painter.setClipRect(highlight);
                painter.setPen(colours.highlightedText().color());
                painter.drawText(baseline, rowText);
                painter.restore();
            } else if (!rowText.isEmpty()) {
                painter.drawText(baseline, rowText);
            }
            const bool caretHere =
                caret_ >= lineStart + rowStart &&
                (caret_ < lineStart + rowEnd || (lastRow && caret_ == lineStart + rowEnd));
            if (caretHere) caret = QRectF(xAt(caret_), y, 1, height);
            y += height;
        }
        if (at.line + 1 >= buffer_.lineCount()) break;
        at = {at.line + 1, 0};
    }
    if (!preedit_.isEmpty() && caret.isValid()) {
        const QRectF composing(caret.topLeft(),
                               QSizeF(metrics.horizontalAdvance(preedit_), height));
        painter.fillRect(composing, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(composing.left(), composing.top() + metrics.ascent()), preedit_);
        painter.drawLine(composing.bottomLeft() - QPointF(0, 1),
                         composing.bottomRight() - QPointF(0, 1));
        caret.moveLeft(composing.right());
    }
    if (hasFocus() && caretShown_ && caret.isValid()) painter.fillRect(caret, Qt::black);
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    clampTop();
    // A view that follows the log's tail keeps following it at its new size.
    if (caret_ == buffer_.size()) revealCaret_ = true;
}

void LogView::keyPressEvent(QKeyEvent* event) {
    settleView();
    const auto is = [event](QKeySequence::StandardKey key) { return event->matches(key); };
    const int page = std::max(1, visibleRowCount() - 1);

    if (is(QKeySequence::Undo)) {
        undo();
    } else if (is(QKeySequence::Redo)) {
        redo();
    } else if (is(QKeySequence::SelectAll)) {
        selectAll();
    } else if (is(QKeySequence::Copy)) {
        copy();
    } else if (is(QKeySequence::Cut)) {
        cut();
    } else if (is(QKeySequence::Paste)) {
        paste();
    } else if (is(QKeySequence::MoveToNextChar) || is(QKeySequence::SelectNextChar)) {
        const bool select = is(QKeySequence::SelectNextChar);
        setCaretPosition(!select && caret_ != anchor_ ? selectionEnd() : nextCharacter(caret_),
                         select);
    } else if (is(QKeySequence::MoveToPreviousChar) || is(QKeySequence::SelectPreviousChar)) {
        const bool select = is(QKeySequence::SelectPreviousChar);
        setCaretPosition(
            !select && caret_ != anchor_ ? selectionStart() : previousCharacter(caret_), select);
    } else if (is(QKeySequence::MoveToNextWord) || is(QKeySequence::SelectNextWord)) {
        setCaretPosition(nextWordStart(caret_), is(QKeySequence::SelectNextWord));
    } else if (is(QKeySequence::MoveToPreviousWord) || is(QKeySequence::SelectPreviousWord)) {
        setCaretPosition(previousWordStart(caret_), is(QKeySequence::SelectPreviousWord));
    } else if (is(QKeySequence::MoveToNextLine) || is(QKeySequence::SelectNextLine)) {
        moveCaretByRows(1, is(QKeySequence::SelectNextLine));
    } else if (is(QKeySequence::MoveToPreviousLine) || is(QKeySequence::SelectPreviousLine)) {
        moveCaretByRows(-1, is(QKeySequence::SelectPreviousLine));
    } else if (is(QKeySequence::MoveToNextPage) || is(QKeySequence::SelectNextPage)) {
        scrollByRows(page);
        moveCaretByRows(page, is(QKeySequence::SelectNextPage));
    } else if (is(QKeySequence::MoveToPreviousPage) || is(QKeySequence::SelectPreviousPage)) {
        scrollByRows(-page);
        moveCaretByRows(-page, is(QKeySequence::SelectPreviousPage));
    } else if (is(QKeySequence::MoveToStartOfLine) || is(QKeySequence::SelectStartOfLine)) {
        setCaretPosition(buffer_.lineStart(buffer_.lineOf(caret_)),
                         is(QKeySequence::SelectStartOfLine));
    } else if (is(QKeySequence::MoveToEndOfLine) || is(QKeySequence::SelectEndOfLine)) {
        setCaretPosition(buffer_.lineEnd(buffer_.lineOf(caret_)),
                         is(QKeySequence::SelectEndOfLine));
    } else if (is(QKeySequence::MoveToStartOfDocument) || is(QKeySequence::SelectStartOfDocument)) {
        setCaretPosition(0, is(QKeySequence::SelectStartOfDocument));
    } else if (is(QKeySequence::MoveToEndOfDocument) || is(QKeySequence::SelectEndOfDocument)) {
        setCaretPosition(buffer_.size(), is(QKeySequence::SelectEndOfDocument));
    } else if (event->key() == Qt::Key_Backspace) {
        if (caret_ == anchor_) anchor_ = previousCharacter(caret_);
        replaceSelection(u"", false);
    } else if (is(QKeySequence::Delete)) {
        if (caret_ == anchor_) anchor_ = nextCharacter(caret_);
        replaceSelection(u"", false);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertText(u"\n");
    } else if (IsTypedText(event->text()) &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        replaceSelection(event->text(), true);
    } else {
        event->ignore();
        return;
    }
    event->accept();
}

void LogView::inputMethodEvent(QInputMethodEvent* event) {
    // Only what the input method commits becomes text; the composition is just shown.
    preedit_ = event->preeditString();
    if (!event->commitString().isEmpty()) insertText(event->commitString());
    viewport()->update();
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const qsizetype line = buffer_.lineOf(caret_);
    const qsizetype lineStart = buffer_.lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect().translated(viewport()->pos()).toRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(caret_ - lineStart);
    case Qt::ImAnchorPosition:
        return int(std::clamp(anchor_, lineStart, buffer_.lineEnd(line)) - lineStart);
    case Qt::ImSurroundingText:
        return buffer_.line(line);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    settleView();
    if (event->button() != Qt::LeftButton) return;
    setCaretPosition(positionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    setCaretPosition(positionAt(event->position()), true);
}

void LogView::wheelEvent(QWheelEvent* event) {
    settleView();
    wheelAngle_ += event->angleDelta().y() * QApplication::wheelScrollLines();
    const int rows = wheelAngle_ / QWheelEvent::DefaultDeltasPerStep;
    wheelAngle_ -= rows * QWheelEvent::DefaultDeltasPerStep;
    if (rows != 0) scrollByRows(-rows);
    event->accept();
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    settleView();
    const std::unique_ptr<QMenu> menu(createContextMenu());
    menu->exec(event->globalPos());
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const qsizetype position = positionAt(event->position());
    const qsizetype line = buffer_.lineOf(position);
    const qsizetype lineStart = buffer_.lineStart(line);
    const QString text = buffer_.line(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    // On a boundary the word is the one that follows it.
    words.setPosition(position - lineStart);
    const qsizetype start = words.isAtBoundary() ? words.position() : words.toPreviousBoundary();
    words.setPosition(std::max<qsizetype>(start, 0));
    const qsizetype end = words.toNextBoundary();
    setCaretPosition(lineStart + std::max<qsizetype>(start, 0));
    setCaretPosition(end < 0 ? lineStart + text.size() : lineStart + end, true);
}

void LogView::restartBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
    caretShown_ = !caretShown_;
    viewport()->update(caretRect().toAlignedRect().adjusted(-1, 0, 1, 0));
}

void LogView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        clampTop();
        viewport()->update();
    }
}
