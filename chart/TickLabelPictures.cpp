#include "chart/TickLabelPictures.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// Room round a label's rectangle for marks that would stray beyond it: those are not copied.
int MarginFor(const QRect& rect) {
    return rect.height();
}

// The smallest rectangle holding every pixel where the two same-sized pictures differ.
QRect DifferingPixels(const QImage& a, const QImage& b) {
    QRect marks;
    const auto rowBytes = static_cast<std::size_t>(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const quint32*>(b.constScanLine(y));
        if (std::memcmp(rowA, rowB, rowBytes) == 0) continue;
        int left = 0;
        while (rowA[left] == rowB[left])
            ++left;
        int right = a.width() - 1;
        while (rowA[right] == rowB[right])
            --right;
        marks |= QRect(left, y, right - left + 1, 1);
    }
    return marks;
}

bool SamePixels(const QImage& a, const QRect& inA, const QImage& b, QPoint inB) {
    const auto rowBytes = static_cast<std::size_t>(inA.width()) * 4;
    for (int y = 0; y < inA.height(); ++y) {
        const auto* rowA =
            reinterpret_cast<const quint32*>(a.constScanLine(inA.top() + y)) + inA.left();
        const auto* rowB = reinterpret_cast<const quint32*>(b.constScanLine(inB.y() + y)) + inB.x();
        if (std::memcmp(rowA, rowB, rowBytes) != 0) return false;
    }
    return true;
}

} // namespace

void TickLabelPictures::beginPaint(const QImage& frame, QPoint frameOrigin) {
    frame_ = &frame;
    frameOrigin_ = frameOrigin;
    drawnThisPaint_.clear();
}

void TickLabelPictures::draw(QPainter& painter, const QRect& rect, int flags, const QString& text) {
    Picture* picture = find(painter, rect, flags, text);
    if (!picture) picture = make(painter, rect, flags, text);
    if (picture) {
        // Where the picture lies now: it moves with the label.
        const QPoint pictureOrigin =
            picture->area.topLeft() + rect.topLeft() - picture->rect.topLeft();
        picture->used = true;
        const QRect marks = picture->marks.translated(pictureOrigin);
        if (marks.isEmpty()) return;
        if (picture->marksInRow && clearOfLabelsDrawn(marks) &&
            frameMatches(*picture, pictureOrigin)) {
            // Within a clip of one rectangle Qt copies the rows as they are, not pixel by pixel.
            const bool clipped = painter.hasClipping();
            if (!clipped) painter.setClipRect(marks);
            painter.drawImage(marks.topLeft(), picture->picture, picture->marks);
            if (!clipped) painter.setClipping(false);
            drawnThisPaint_.push_back(marks);
            return;
        }
    }
    painter.drawText(rect, flags, text);
    const int margin = MarginFor(rect);
    drawnThisPaint_.push_back(rect.adjusted(-margin, -margin, margin, margin));
}

void TickLabelPictures::endPaint() {
    std::erase_if(pictures_, [](const Picture& picture) { return !picture.used; });
    for (Picture& picture : pictures_)
        picture.used = false;
    frame_ = nullptr;
}

void TickLabelPictures::clear() {
    pictures_.clear();
}

TickLabelPictures::Picture* TickLabelPictures::find(const QPainter& painter, const QRect& rect,
                                                    int flags, const QString& text) {
    const auto found = std::find_if(pictures_.begin(), pictures_.end(), [&](const Picture& p) {
        return p.text == text && p.flags == flags && p.rect.top() == rect.top() &&
               p.rect.size() == rect.size() && p.colour == painter.pen().color() &&
               p.font == painter.font();
    });
    return found == pictures_.end() ? nullptr : &*found;
}

// Draws the label over a copy of the frame's pixels beneath it, as drawText would draw it there.
TickLabelPictures::Picture* TickLabelPictures::make(const QPainter& painter, const QRect& rect,
                                                    int flags, const QString& text) {
    if (!frame_) return nullptr;
    // Near the frame's edge the margin is cut short; a pixel of it is still enough to see
    // marks leave the rectangle.
    const QRect frameArea = frame_->rect().translated(frameOrigin_);
    if (!frameArea.contains(rect.adjusted(-1, -1, 1, 1))) return nullptr;
    const int margin = MarginFor(rect);
    const QRect area = rect.adjusted(-margin, -margin, margin, margin) & frameArea;

    Picture picture;
    picture.text = text;
    picture.font = painter.font();
    picture.colour = painter.pen().color();
    picture.flags = flags;
    picture.rect = rect;
    picture.area = area;
    picture.background = frame_->copy(area.translated(-frameOrigin_));
    picture.picture = picture.background.copy();
    {
        QPainter labelPainter(&picture.picture);
        labelPainter.setRenderHints(painter.renderHints());
        labelPainter.translate(-area.topLeft());
        labelPainter.setFont(painter.font());
        labelPainter.setPen(painter.pen());
        labelPainter.drawText(rect, flags, text);
    }
    picture.marks = DifferingPixels(picture.background, picture.picture);
    picture.marksInRow = rect.translated(-area.topLeft()).contains(picture.marks);
    pictures_.push_back(std::move(picture));
    return &pictures_.back();
}

// Whether the frame beneath the label's marks, the label's rectangle now at `pictureOrigin`,
// holds the very pixels the picture was drawn over.
bool TickLabelPictures::frameMatches(const Picture& picture, QPoint pictureOrigin) const {
    if (!frame_) return false;
    const QRect inFrame = picture.marks.translated(pictureOrigin - frameOrigin_);
    return frame_->rect().contains(inFrame) &&
           SamePixels(*frame_, inFrame, picture.background, picture.marks.topLeft());
}

// A label drawn over another's marks would blend with them, not with the frame.
bool TickLabelPictures::clearOfLabelsDrawn(const QRect& area) const {
    return std::none_of(drawnThisPaint_.begin(), drawnThisPaint_.end(),
                        [&](const QRect& drawn) { return drawn.intersects(area); });
}
