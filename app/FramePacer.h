#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Gathers the paints that readings cause into one per frame of the display (about 60 a second),
// however fast readings come. Every reading still reaches its widgets at once, in order, and
// marks what it changed; only the window's painting of what was marked waits for the frame's
// end. The operator's own actions then paint at the next frame at the latest.
class FramePacer : public QObject {
public:
    static constexpr int kFrameMs = 16;

    explicit FramePacer(QWidget& window);

    // Before a reading reaches the widgets: a frame has passed since the last paint, so this
    // one paints as usual; or it comes within a frame, so the window holds its paint until the
    // frame is over.
    void beforeReading();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endOfFrame();

    QWidget& window_;
    QElapsedTimer sinceFrame_;
    QTimer frame_;
    bool holding_ = false;
    bool paintHeld_ = false;
};
