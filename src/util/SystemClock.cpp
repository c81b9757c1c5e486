/*
 * Implements Clock with the system wall time, a monotonic timer started at construction, and
 * self-deleting one-shot QTimers.
 */
#include "util/SystemClock.h"

#include <QTimer>

SystemClock::SystemClock()
{
    monotonic.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsed() const
{
    return monotonic.elapsed();
}

// The timer is a child of receiver, so it is destroyed with it and cannot fire afterwards.
// Negative delays fire at once, and the timer object is returned as the handle.
QObject* SystemClock::singleShot(int ms, QObject* receiver, std::function<void()> callback)
{
    auto* timer = new QTimer(receiver);
    timer->setSingleShot(true);
    // Long waits do not need millisecond precision; short ones do.
    timer->setTimerType(ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, receiver, [timer, callback = std::move(callback)] {
        timer->deleteLater();
        callback();
    });
    timer->start(qMax(0, ms));
    return timer;
}
