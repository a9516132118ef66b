#include "app/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

FramePacer::FramePacer(QWidget& window) : QObject(&window), window_(window) {
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &FramePacer::endOfFrame);
    window_.installEventFilter(this);
}

void FramePacer::beforeReading() {
    if (holding_) return;
    if (!sinceFrame_.isValid() || sinceFrame_.elapsed() >= kFrameMs) return;
    holding_ = true;
    frame_.start(static_cast<int>(kFrameMs - sinceFrame_.elapsed()));
}

// The window paints everything its widgets marked in one pass, when it gets an update request;
// held, the request is answered at the frame's end, and what was marked meanwhile joins it.
bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::UpdateRequest)
        return QObject::eventFilter(watched, event);
    if (holding_) {
        paintHeld_ = true;
        return true;
    }
    sinceFrame_.start(); // the window paints now
    return false;
}

void FramePacer::endOfFrame() {
    holding_ = false;
    if (!paintHeld_) return;
    paintHeld_ = false;
    QCoreApplication::postEvent(&window_, new QEvent(QEvent::UpdateRequest));
}
