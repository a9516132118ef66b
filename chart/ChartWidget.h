#pragma once

#include "chart/ChartFrameCache.h"
#include "chart/ChartLayout.h"
#include "chart/ChartModel.h"
#include "chart/ChartTools.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

class ChartToolbar;
class DialogSeam;
class QPainter;
class QToolButton;

// The chart on screen: draws its model under a toolbar and lets the mouse scroll and zoom
// axes, drag a zoom box and move the data cursor. Any change made through the model's
// operations (adding a point above all) only marks the widget for repainting, so a burst of
// points is drawn once.
class ChartWidget : public QWidget {
    Q_OBJECT

public:
    // Its file, print and properties dialogs go through `dialogs`.
    explicit ChartWidget(DialogSeam& dialogs, QWidget* parent = nullptr);
    ~ChartWidget() override;

    ChartModel& model() { return model_; }
    const ChartModel& model() const { return model_; }

    // Throws std::runtime_error("Exceed Maximum List Size") when the channel is full.
    void addPoint(int channel, double x, double y) { model_.addPoint(channel, x, y); }

    QToolButton* toolButton(ChartTool tool) const;

    // Where everything sits at the widget's current size.
    ChartLayout chartLayout() const;

    // The chart as pictures show it: the widget's look without the toolbar's strip.
    QSize pictureSize() const;
    void paintPicture(QPainter& painter, QSize size) const;
    QImage picture() const;

    // The toolbar's commands. The buttons run them guarded, a failure going to
    // commandFailed; called directly, saveToFile and print throw std::runtime_error.
    void resumeAll();
    void pauseAll();
    void zoomOutAll();
    void zoomInAll();
    void showCursor(bool shown);
    void showProperties();
    void copyToClipboard();
    void saveToFile();
    void print();

    QSize sizeHint() const override { return {770, 600}; }

signals:
    // A toolbar command failed; `message` is the text for the operator.
    void commandFailed(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Drag { None, XAxis, YAxis, ZoomBox, Cursor };

    void connectToolbar();
    void updateAfterChange();
    int toolbarHeight() const;
    bool zoomsAxes() const;
    void dragAxis(QPoint delta);
    void finishZoomBox(const ChartLayout& layout);
    void moveCursorTo(double pixelX, const ChartLayout& layout);
    // Runs a toolbar command; a failure goes to commandFailed instead of into Qt.
    template <typename Command> void runCommand(Command command);

    ChartModel model_;
    DialogSeam& dialogs_;
    ChartToolbar* toolbar_ = nullptr;
    // Mutable: the layout it keeps serves the const queries too.
    mutable ChartFrameCache frameCache_;
    // What a change marked for repainting since the last paint.
    bool marked_ = false;
    QRegion markedArea_;

    Drag drag_ = Drag::None;
    int dragAxis_ = 0;
    QPoint dragStart_;
    QPoint dragLast_;
};
