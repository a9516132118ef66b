#include "chart/ExactPictureTarget.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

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

void DrawImageByRects(QPainter& painter, QPoint at, const QImage& image) {
    const QRect placed(at, image.size());
    const QTransform transform = painter.deviceTransform();
    const QRegion painted = painter.paintEngine()->systemClip().translated(
        -static_cast<int>(transform.dx()), -static_cast<int>(transform.dy()));
    if (painted.isEmpty()) { // no area given: the whole device is painted
        painter.drawImage(at, image);
        return;
    }
    for (const QRect& rect : painted& placed) {
        painter.setClipRect(rect);
        painter.drawImage(rect.topLeft(), image, rect.translated(-at));
    }
    painter.setClipping(false);
}
