#include "chart/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

const QColor Stroke(235, 235, 235);
const QColor Accent(255, 210, 80);

void Magnifier(QPainter& p) {
    p.setPen(QPen(Stroke, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    p.setPen(QPen(Stroke, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
}

void Arrow(QPainter& p, QPointF from, QPointF to) {
    p.drawLine(from, to);
    const QPointF direction = (to - from) / QLineF(from, to).length();
    const QPointF across(-direction.y(), direction.x());
    const QPointF base = to - direction * 3;
    p.drawLine(to, base + across * 2.5);
    p.drawLine(to, base - across * 2.5);
}

void Draw(QPainter& p, ChartTool tool) {
    p.setPen(QPen(Stroke, 1.4));
    p.setBrush(Qt::NoBrush);
    switch (tool) {
    case ChartTool::ResumeAll:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 230, 90));
        p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)}));
        break;
    case ChartTool::PauseAll:
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawRect(QRectF(3.5, 3, 3.2, 10));
        p.drawRect(QRectF(9.3, 3, 3.2, 10));
        break;
    case ChartTool::ScrollAxes:
        for (const QPointF tip :
             {QPointF(8, 1.5), QPointF(8, 14.5), QPointF(1.5, 8), QPointF(14.5, 8)})
            Arrow(p, {8, 8}, tip);
        break;
    case ChartTool::ZoomAxes:
        Magnifier(p);
        p.setPen(QPen(Accent, 1.2));
        Arrow(p, {6.5, 6.5}, {9, 6.5});
        Arrow(p, {6.5, 6.5}, {4, 6.5});
        break;
    case ChartTool::ZoomOutAll:
        Magnifier(p);
        p.setPen(QPen(Accent, 1.6));
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        break;
    case ChartTool::ZoomInAll:
        Magnifier(p);
        p.setPen(QPen(Accent, 1.6));
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        break;
    case ChartTool::ZoomBox:
        p.setPen(QPen(Stroke, 1.2, Qt::DashLine));
        p.drawRect(QRectF(1.5, 1.5, 10, 8));
        p.setPen(QPen(Accent, 1.6));
        p.drawLine(QPointF(9, 13), QPointF(15, 13));
        p.drawLine(QPointF(12, 10), QPointF(12, 16));
        break;
    case ChartTool::Cursor:
        p.drawEllipse(QPointF(8, 8), 4, 4);
        p.drawLine(QPointF(8, 0.5), QPointF(8, 5));
        p.drawLine(QPointF(8, 11), QPointF(8, 15.5));
        p.drawLine(QPointF(0.5, 8), QPointF(5, 8));
        p.drawLine(QPointF(11, 8), QPointF(15.5, 8));
        break;
    case ChartTool::Properties:
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(Accent, 1.4));
        for (double y : {5.0, 8.0, 11.0})
            p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
    case ChartTool::CopyToClipboard:
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        p.setBrush(QColor(60, 60, 90));
        p.drawRect(QRectF(6.5, 4.5, 8, 10));
        break;
    case ChartTool::SaveToFile:
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Stroke);
        p.drawRect(QRectF(4.5, 1.5, 7, 4));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Accent, 1.4));
        p.drawRect(QRectF(4, 9, 8, 5));
        break;
    case ChartTool::Print:
        p.drawRect(QRectF(4.5, 1.5, 7, 4));
        p.setBrush(QColor(60, 60, 90));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        p.setPen(QPen(Accent, 1.4));
        p.drawPoint(QPointF(12.5, 7.5));
        break;
    }
}

} // namespace

QIcon ChartToolIcon(ChartTool tool) {
    // Drawn at twice the size so it stays sharp on high-density screens.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, tool);
    painter.end();
    return QIcon(pixmap);
}
