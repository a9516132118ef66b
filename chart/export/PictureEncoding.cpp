#include "chart/export/PictureEncoding.h"

#include "chart/export/EmfWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace chartexport {
namespace {

using Paint = std::function<void(QPainter&)>;

// Thin lines and small text on the chart's gradient smear at Qt's default JPEG quality of 75.
constexpr int kJpegQuality = 90;
constexpr double kPointsPerPixel = 72.0 / kEmfDotsPerInch;

QImage RenderImage(QSize size, const Paint& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

QByteArray EncodeImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality)) return {};
    return bytes;
}

QByteArray EncodeSvg(QSize size, const Paint& paint, const QString& name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setResolution(kEmfDotsPerInch);
    generator.setTitle(name);
    QPainter painter;
    if (!painter.begin(&generator)) return {};
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    paint(painter);
    painter.end();
    return bytes;
}

QByteArray EncodePdf(QSize size, const Paint& paint, const QString& name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(name);
    writer.setCreator(QCoreApplication::applicationName());
    // At 96 dpi the painter's units are the canvas pixels and point-sized fonts come out as on
    // screen.
    writer.setResolution(kEmfDotsPerInch);
    const QPageSize page(QSizeF(size) * kPointsPerPixel, QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    // The page is kept in whole points, so it can be up to half a point off the canvas; a scale
    // within half a percent of 1 makes the canvas fill the page exactly instead of being cut or
    // leaving a strip.
    const QSizeF pagePixels = QSizeF(writer.pageLayout().fullRectPoints().size()) / kPointsPerPixel;
    painter.scale(pagePixels.width() / size.width(), pagePixels.height() / size.height());
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    paint(painter);
    painter.end();
    return bytes;
}

} // namespace

QByteArray EncodePicture(PictureFormat format, QSize size, const Paint& paint,
                         const QString& name) {
    switch (format) {
    case PictureFormat::Bmp:
        return EncodeImage(RenderImage(size, paint), "BMP", -1);
    case PictureFormat::Jpeg:
        return EncodeImage(RenderImage(size, paint), "JPEG", kJpegQuality);
    case PictureFormat::Png:
        return EncodeImage(RenderImage(size, paint), "PNG", -1);
    case PictureFormat::Emf:
        return EmfFromImage(RenderImage(size, paint), QCoreApplication::applicationName(), name);
    case PictureFormat::Svg:
        return EncodeSvg(size, paint, name);
    case PictureFormat::Pdf:
        return EncodePdf(size, paint, name);
    }
    return {};
}

} // namespace chartexport
