#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// The X axes' tick labels as kept pictures: while the X axis scrolls a label keeps its text
// for many readings and only moves, and laying its text out again at every paint cost more
// than the rest of the axis. Each label is drawn once with drawText over the frame's own
// pixels beneath it and then copied, to the same pixels, wherever the frame beneath it is the
// same; anywhere else (another background, labels that touch, text beyond its row) it is
// drawn with drawText as before.
class TickLabelPictures {
public:
    // The frame picture beneath the labels of the coming paint, at `frameOrigin` in the
    // painter's coordinates; the painter draws into a 32-bit image (ExactPictureFormat).
    void beginPaint(const QImage& frame, QPoint frameOrigin);
    // As painter.drawText(rect, flags, text) with the painter's font and pen, over the frame.
    void draw(QPainter& painter, const QRect& rect, int flags, const QString& text);
    // Drops the pictures of labels this paint did not show.
    void endPaint();
    // Forgets every picture, as when the frame changes.
    void clear();

private:
    struct Picture {
        QString text;
        QFont font;
        QColor colour;
        int flags = 0;
        QRect rect;        // where it was drawn, in the painter's coordinates
        QRect area;        // `rect` with a margin round it, within the frame
        QImage background; // the frame's pixels beneath `area`
        QImage picture;    // the same with the label drawn
        QRect marks;       // the pixels the label changed, within the pictures; empty: none
        // All of them within `rect`: drawText clips text that does not fit its rectangle,
        // but a glyph's ink may still reach past it over what lies beside the label.
        bool marksInRow = false;
        bool used = false;
    };

    Picture* find(const QPainter& painter, const QRect& rect, int flags, const QString& text);
    Picture* make(const QPainter& painter, const QRect& rect, int flags, const QString& text);
    bool frameMatches(const Picture& picture, QPoint offset) const;
    bool clearOfLabelsDrawn(const QRect& area) const;

    std::vector<Picture> pictures_;
    std::vector<QRect> drawnThisPaint_;
    const QImage* frame_ = nullptr;
    QPoint frameOrigin_;
};
