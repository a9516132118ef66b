#include "app/widgets/Artwork.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QImage Transparent(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Grey, lighter and fainter: the usual look of a control that cannot be used, made here
// rather than left to the style so the buttons look the same on every platform.
QImage Greyed(const QImage& picture) {
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]) * 3 / 4);
        }
    }
    return grey;
}

QIcon WithDisabledPicture(const QImage& picture) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(Greyed(picture)), QIcon::Disabled);
    return icon;
}

QImage Tick(int side) {
    QImage image = Transparent(side);
    QPainter painter(&image);
    PaintProgramIcon(painter, side);
    return image;
}

// Drawn pixel by pixel: at 16 x 16 a smoothed outline would only blur the small shapes.
QImage PageArrowFloppy() {
    static const char* const rows[16] = {
        "kkkkk...........", //
        "kwwwkk.rrrrrr...", //
        "kwwwkkkrrrrrr...", //
        "kwlllwk....rr...", //
        "kwwwwwk....rr...", //
        "kwllllk..rrrrrr.", //
        "kwwwwwk...rrrr..", //
        "kwllllBBBBBrrBBB", //
        "kwwwwwBbbsssssbB", //
        "kkkkkkBbbssbssbB", //
        "......BbbssbssbB", //
        "......BbbbbbbbbB", //
        "......BbWWWWWWbB", //
        "......BbWLLLLWbB", //
        "......BbWWWWWWbB", //
        "......BBBBBBBBBB", //
    };
    auto colour = [](char code) -> QRgb {
        switch (code) {
        case 'k':
            return qRgb(90, 90, 90); // page edge
        case 'w':
            return qRgb(255, 255, 255); // page
        case 'l':
            return qRgb(140, 150, 170); // lines of text on the page
        case 'r':
            return qRgb(220, 0, 0); // the arrow
        case 'B':
            return qRgb(16, 32, 96); // disk edge
        case 'b':
            return qRgb(48, 80, 180); // disk body
        case 's':
            return qRgb(205, 205, 215); // metal shutter
        case 'W':
            return qRgb(255, 255, 255); // paper label
        case 'L':
            return qRgb(150, 160, 200); // writing on the label
        default:
            return qRgba(0, 0, 0, 0);
        }
    };
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, colour(rows[y][x]));
    return image;
}

QImage OpenFolder() {
    QImage image = Transparent(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor rim(130, 90, 0);

    // The back of the folder with its tab.
    painter.setPen(QPen(rim, 1));
    painter.setBrush(QColor(215, 165, 30));
    painter.drawPolygon(
        QPolygonF({{0.5, 2.5}, {5.5, 2.5}, {6.5, 3.5}, {12.5, 3.5}, {12.5, 13.5}, {0.5, 13.5}}));
    // A sheet inside.
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.drawRect(QRectF(2.5, 5.5, 8, 5));
    // The front cover, swung open towards the viewer.
    painter.setPen(QPen(rim, 1));
    QLinearGradient cover(0, 7, 0, 14);
    cover.setColorAt(0, QColor(255, 235, 110));
    cover.setColorAt(1, QColor(245, 195, 40));
    painter.setBrush(cover);
    painter.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}, {0.5, 13.5}}));
    return image;
}

} // namespace

void PaintProgramIcon(QPainter& painter, qreal side) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32 x 32 square, the size it was made for.
    painter.scale(side / 32, side / 32);
    QPainterPath tick;
    tick.moveTo(5.5, 17);
    tick.lineTo(12.5, 24.5);
    tick.lineTo(26.5, 7);
    // A dark rim first, so the tick stands out on light and dark title bars alike.
    painter.setPen(QPen(QColor(0, 90, 0), 7.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    // The green band inside is filled as an outline rather than drawn with a pen, since Qt's
    // SVG writer keeps a gradient on a fill but not on a pen.
    QPainterPathStroker band(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QLinearGradient fill(0, 6, 0, 26);
    fill.setColorAt(0, QColor(120, 230, 80));
    fill.setColorAt(1, QColor(20, 170, 20));
    painter.fillPath(band.createStroke(tick), fill);
    painter.restore();
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int side : kProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(Tick(side)));
    return icon;
}

QIcon SaveButtonIcon() {
    return WithDisabledPicture(PageArrowFloppy());
}

QIcon OpenButtonIcon() {
    return WithDisabledPicture(OpenFolder());
}
