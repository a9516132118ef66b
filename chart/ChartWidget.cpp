#include "chart/ChartWidget.h"

#include "chart/AxisRange.h"
#include "chart/AxisTracking.h"
#include "chart/ChartPropertiesDialog.h"
#include "chart/ChartRenderer.h"
#include "chart/ChartToolbar.h"
#include "chart/export/PictureExport.h"
#include "dialogs/DialogSeam.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegion>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// A zoom box smaller than this is taken as a slip of the mouse.
constexpr int kSmallestZoomBox = 3;
// Dragging an axis this many pixels in zoom mode halves or doubles its span.
constexpr double kPixelsPerZoomStep = 100;
// One wheel notch scrolls a tenth of the span, or zooms by this factor.
constexpr double kWheelScrollShare = 0.1;
constexpr double kWheelZoomFactor = 0.8;

const AxisBand* BandAt(const std::vector<AxisBand>& bands, QPoint pos) {
    const auto found = std::find_if(bands.begin(), bands.end(), [pos](const AxisBand& band) {
        return band.rect.contains(pos);
    });
    return found == bands.end() ? nullptr : &*found;
}

} // namespace

ChartWidget::ChartWidget(DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), toolbar_(new ChartToolbar(this)) {
    setMinimumSize(320, 240);
    // The frame's gradient covers every pixel: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    model_.setChangeListener([this] { updateAfterChange(); });
    connectToolbar();
}

ChartWidget::~ChartWidget() {
    model_.setChangeListener({});
}

void ChartWidget::connectToolbar() {
    const auto onClick = [this](ChartTool tool, void (ChartWidget::*command)()) {
        connect(toolButton(tool), &QToolButton::clicked, this,
                [this, command] { runCommand([this, command] { (this->*command)(); }); });
    };
    onClick(ChartTool::ResumeAll, &ChartWidget::resumeAll);
    onClick(ChartTool::PauseAll, &ChartWidget::pauseAll);
    onClick(ChartTool::ZoomOutAll, &ChartWidget::zoomOutAll);
    onClick(ChartTool::ZoomInAll, &ChartWidget::zoomInAll);
    onClick(ChartTool::Properties, &ChartWidget::showProperties);
    onClick(ChartTool::CopyToClipboard, &ChartWidget::copyToClipboard);
    onClick(ChartTool::SaveToFile, &ChartWidget::saveToFile);
    onClick(ChartTool::Print, &ChartWidget::print);
    connect(toolButton(ChartTool::Cursor), &QToolButton::toggled, this,
            [this](bool shown) { runCommand([this, shown] { showCursor(shown); }); });
}

// While the frame stays, a new point repaints only what moves: neither the toolbar's buttons
// nor the rest of the frame beneath it. Readings faster than the window paints mark the same
// area again and again until the paint: once is enough.
void ChartWidget::updateAfterChange() {
    QRegion area = frameCache_.changedArea(model_, rect(), toolbarHeight());
    if (marked_ && area == markedArea_) return;
    markedArea_ = std::move(area);
    marked_ = true;
    update(markedArea_);
}

QToolButton* ChartWidget::toolButton(ChartTool tool) const {
    return toolbar_->button(tool);
}

int ChartWidget::toolbarHeight() const {
    return toolbar_->sizeHint().height();
}

ChartLayout ChartWidget::chartLayout() const {
    return frameCache_.layoutFor(model_, rect(), toolbarHeight());
}

QSize ChartWidget::pictureSize() const {
    return QSize(width(), std::max(1, height() - toolbarHeight() - 2));
}

void ChartWidget::paintPicture(QPainter& painter, QSize size) const {
    PaintChart(painter, model_, LayOutChart(model_, QRect(QPoint(0, 0), size), 0));
}

QImage ChartWidget::picture() const {
    QImage image(pictureSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    paintPicture(painter, image.size());
    return image;
}

void ChartWidget::resumeAll() {
    model_.resumeAll();
}

void ChartWidget::pauseAll() {
    model_.pauseAll();
}

void ChartWidget::zoomOutAll() {
    model_.zoomAll(2.0);
}

void ChartWidget::zoomInAll() {
    model_.zoomAll(0.5);
}

void ChartWidget::showCursor(bool shown) {
    {
        const QSignalBlocker quiet(toolButton(ChartTool::Cursor));
        toolButton(ChartTool::Cursor)->setChecked(shown);
    }
    DataCursor& cursor = model_.cursor();
    cursor.visible = shown;
    if (shown) {
        model_.pauseAll();
        // Start in view, so the cursor is seen at once.
        const Channel* channel = model_.findChannel(cursor.channelName);
        const Axis* axis = channel ? model_.findXAxis(channel->xAxisName) : nullptr;
        if (axis && (cursor.x < axis->min || cursor.x > axis->max()))
            cursor.x = axis->min + axis->span / 2;
    }
    update();
}

void ChartWidget::showProperties() {
    const ChartProperties shown = PropertiesOf(model_);
    ChartPropertiesDialog dialog(shown, this);
    if (dialogs_.runDialog(dialog)) ApplyProperties(model_, shown, dialog.properties());
}

void ChartWidget::copyToClipboard() {
    QGuiApplication::clipboard()->setImage(picture());
}

void ChartWidget::saveToFile() {
    const auto path = dialogs_.chooseSaveFile(this, QStringLiteral("Untitled"));
    if (!path) return;
    const QSize size = pictureSize();
    // An ending that names no picture format writes nothing and says nothing.
    chartexport::SavePicture(*path, size,
                             [this, size](QPainter& painter) { paintPicture(painter, size); });
}

void ChartWidget::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Untitled"));
    if (!dialogs_.runPrintDialog(this, printer)) return;

    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("Cannot start printing");
    const QSize size = pictureSize();
    const QRect page = painter.viewport();
    const double scale = std::min(page.width() / static_cast<double>(size.width()),
                                  page.height() / static_cast<double>(size.height()));
    painter.translate(page.x() + (page.width() - size.width() * scale) / 2,
                      page.y() + (page.height() - size.height() * scale) / 2);
    painter.scale(scale, scale);
    paintPicture(painter, size);
    painter.end();
}

template <typename Command> void ChartWidget::runCommand(Command command) {
    try {
        command();
    } catch (const std::exception& error) {
        emit commandFailed(QString::fromUtf8(error.what()));
    }
}

void ChartWidget::paintEvent(QPaintEvent*) {
    marked_ = false; // all that was marked is painted now
    QPainter painter(this);
    const ChartLayout& layout = frameCache_.layoutFor(model_, rect(), toolbarHeight());
    frameCache_.paint(painter, model_);
    if (drag_ == Drag::ZoomBox) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(dragStart_, dragLast_).normalized().intersected(layout.plot));
    }
}

void ChartWidget::resizeEvent(QResizeEvent*) {
    toolbar_->setGeometry(chartLayout().toolbar);
}

bool ChartWidget::zoomsAxes() const {
    return toolButton(ChartTool::ZoomAxes)->isChecked();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const ChartLayout layout = chartLayout();
    const QPoint pos = event->position().toPoint();
    dragStart_ = dragLast_ = pos;
    drag_ = Drag::None;
    if (layout.plot.contains(pos)) {
        if (toolButton(ChartTool::ZoomBox)->isChecked()) {
            model_.pauseAll();
            drag_ = Drag::ZoomBox;
        } else if (model_.cursor().visible) {
            drag_ = Drag::Cursor;
            moveCursorTo(pos.x(), layout);
        }
    } else if (const AxisBand* band = BandAt(layout.xAxes, pos)) {
        drag_ = Drag::XAxis;
        dragAxis_ = band->index;
        PauseTracking(model_.xAxis(band->index));
    } else if (const AxisBand* band = BandAt(layout.yAxes, pos)) {
        drag_ = Drag::YAxis;
        dragAxis_ = band->index;
        PauseTracking(model_.yAxis(band->index));
    }
    update();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint delta = pos - dragLast_;
    dragLast_ = pos;
    switch (drag_) {
    case Drag::XAxis:
    case Drag::YAxis:
        dragAxis(delta);
        break;
    case Drag::ZoomBox:
        update();
        break;
    case Drag::Cursor:
        moveCursorTo(pos.x(), chartLayout());
        break;
    case Drag::None:
        break;
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (drag_ == Drag::ZoomBox) {
        dragLast_ = event->position().toPoint();
        finishZoomBox(chartLayout());
    }
    drag_ = Drag::None;
    update();
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
    const ChartLayout layout = chartLayout();
    const QPoint pos = event->position().toPoint();
    const double notches = event->angleDelta().y() / 120.0;
    Axis* axis = nullptr;
    if (const AxisBand* band = BandAt(layout.xAxes, pos))
        axis = &model_.xAxis(band->index);
    else if (const AxisBand* band = BandAt(layout.yAxes, pos))
        axis = &model_.yAxis(band->index);
    if (!axis || notches == 0) {
        event->ignore();
        return;
    }
    PauseTracking(*axis);
    if (zoomsAxes())
        ZoomAboutCentre(*axis, std::pow(kWheelZoomFactor, notches));
    else
        ScrollBy(*axis, notches * axis->span * kWheelScrollShare);
    model_.notifyChanged();
    event->accept();
}

void ChartWidget::dragAxis(QPoint delta) {
    const QRect plot = chartLayout().plot;
    const bool isX = drag_ == Drag::XAxis;
    if (dragAxis_ >= (isX ? model_.xAxisCount() : model_.yAxisCount())) return;
    Axis& axis = isX ? model_.xAxis(dragAxis_) : model_.yAxis(dragAxis_);
    // Towards larger values (right, up) the content follows the mouse when scrolling and
    // the span shrinks when zooming.
    const double towardsLarger = isX ? delta.x() : -delta.y();
    if (zoomsAxes()) {
        ZoomAboutCentre(axis, std::pow(2.0, -towardsLarger / kPixelsPerZoomStep));
    } else {
        const double length = isX ? plot.width() : plot.height();
        ScrollBy(axis, -towardsLarger * axis.span / length);
    }
    model_.notifyChanged();
}

void ChartWidget::finishZoomBox(const ChartLayout& layout) {
    const QRect& plot = layout.plot;
    const QRect box = QRect(dragStart_, dragLast_).normalized().intersected(plot);
    if (box.width() < kSmallestZoomBox || box.height() < kSmallestZoomBox) return;
    for (int i = 0; i < model_.xAxisCount(); ++i) {
        Axis& axis = model_.xAxis(i);
        const ScaleMap map = XScaleOf(axis, plot);
        ShowRange(axis, map.toValue(box.left()), map.toValue(box.left() + box.width()));
    }
    for (int i = 0; i < model_.yAxisCount(); ++i) {
        Axis& axis = model_.yAxis(i);
        const ScaleMap map = YScaleOf(axis, plot);
        ShowRange(axis, map.toValue(box.top() + box.height()), map.toValue(box.top()));
    }
    model_.notifyChanged();
}

void ChartWidget::moveCursorTo(double pixelX, const ChartLayout& layout) {
    DataCursor& cursor = model_.cursor();
    const Channel* channel = model_.findChannel(cursor.channelName);
    const Axis* axis = channel ? model_.findXAxis(channel->xAxisName) : nullptr;
    if (!axis) return;
    cursor.x = XScaleOf(*axis, layout.plot).toValue(pixelX);
    update();
}
