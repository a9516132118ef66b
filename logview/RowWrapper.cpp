#include "logview/RowWrapper.h"
#include "logview/TextChunk.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

std::vector<qsizetype> RowWrapper::rowStarts(QStringView line, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    // Log lines are short: the widest glyph times the length settles most of them
    // without measuring. Other scripts may come from a wider fallback font.
    if (IsLatin1(line) && qreal(line.size()) * metrics.maxWidth() <= width) return {0};
    if (line.size() <= kPieceLength && metrics.horizontalAdvance(line.toString()) <= width)
        return {0};

    if (font != font_) {
        remembered_.clear();
        font_ = font;
    }
    const auto found = std::find_if(remembered_.begin(), remembered_.end(), [&](const auto& entry) {
        return entry.width == width && entry.text.size() == line.size() && entry.text == line;
    });
    if (found != remembered_.end()) {
        std::rotate(found, found + 1, remembered_.end());
        return remembered_.back().starts;
    }
    if (remembered_.size() == kRemembered) remembered_.erase(remembered_.begin());
    remembered_.push_back({line.toString(), width, layOut(line, font, width)});
    return remembered_.back().starts;
}

std::vector<qsizetype> RowWrapper::layOut(QStringView line, const QFont& font, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    std::vector<qsizetype> starts;
    for (qsizetype pieceStart = 0; pieceStart < line.size();) {
        qsizetype pieceEnd = std::min(line.size(), pieceStart + kPieceLength);
        // A surrogate pair stays in one piece.
        if (pieceEnd < line.size() && line[pieceEnd - 1].isHighSurrogate()) --pieceEnd;
        QTextLayout layout(line.sliced(pieceStart, pieceEnd - pieceStart).toString(), font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width);
            starts.push_back(pieceStart + row.textStart());
        }
        layout.endLayout();
        pieceStart = pieceEnd;
    }
    if (starts.empty()) starts.push_back(0);
    return starts;
}
