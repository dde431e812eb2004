/*
 * Holds a step back until the window's first paint event, which a one-shot event filter catches
 * before it queues the step and deletes itself.
 */
#include "window/first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QObject& context, std::function<void()> step) : QObject(&context), step_(std::move(step)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The filter sees the event before the window has painted, so the step is queued
            // rather than called; parent() is the context.
            QTimer::singleShot(0, parent(), std::move(step_));
            // Deferred, as this object's own method is still running.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> step_;
};

} // namespace

void AfterFirstFrame(QWidget& window, QObject& context, std::function<void()> step) {
    window.installEventFilter(new FirstPaintWatch(context, std::move(step)));
}
