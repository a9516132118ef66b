#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

#include <vector>

// Where the rows of a line start when it wraps at a width: word boundaries first, anywhere
// when a word is wider than the row. The rows of the lines wrapped last are remembered, so a
// paint or a caret blink does not lay out the same long line again and again; an entry is
// found by the line's text itself, so no edit can leave a stale one behind.
//
// A very long line (a paste, or a file that holds no line breaks) is laid out in pieces of
// kPieceLength characters, each starting a row of its own: laying out a whole line costs
// more than its length, and one line of a million characters would stall the window.
class RowWrapper {
public:
    static constexpr qsizetype kPieceLength = 4096;

    // Relative to the line; {0} for a line that fits.
    std::vector<qsizetype> rowStarts(QStringView line, const QFont& font, qreal width);

private:
    struct WrappedLine {
        QString text;
        qreal width;
        std::vector<qsizetype> starts;
    };
    static constexpr std::size_t kRemembered = 32;

    static std::vector<qsizetype> layOut(QStringView line, const QFont& font, qreal width);

    QFont font_;
    std::vector<WrappedLine> remembered_; // the most recently used last
};
