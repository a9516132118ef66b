#include "chart/ExactPictureTarget.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

QImage::Format ExactPictureFormat(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return QImage::Format_Invalid;
    const auto* image = static_cast<const QImage*>(engine->paintDevice());
    const QTransform transform = painter.deviceTransform();
    if (image->devicePixelRatio() != 1 || transform.type() > QTransform::TxTranslate ||
        transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy()))
        return QImage::Format_Invalid;
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
               ? format
               : QImage::Format_Invalid;
}

void DrawImageInBands(QPainter& painter, QPoint at, const QImage& image, const QRect& source) {
    // Two rectangles of the clip side by side in a band still stay below Qt's threshold.
    constexpr int kRowsAtOnce = 32;
    const QRect from = source.intersected(image.rect());
    for (int top = from.top(); top <= from.bottom(); top += kRowsAtOnce) {
        const QRect band(from.left(), top, from.width(),
                         std::min(kRowsAtOnce, from.bottom() + 1 - top));
        painter.drawImage(at + band.topLeft() - source.topLeft(), image, band);
    }
}
