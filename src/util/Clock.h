#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

// The one source of time of the program. Everything that waits or measures
// time asks the installed clock: the wall clock for time stamps, a monotonic
// millisecond count for intervals and ages, and single-shot timers for what
// happens later. Tests install a clock they move by hand (ManualClock in the
// test support library) and advance it instead of sleeping.
class Clock
{
public:
    virtual ~Clock();

    // Wall-clock time (local time zone).
    virtual QDateTime now() const = 0;
    // Milliseconds on a monotonic clock from an arbitrary origin; only
    // differences mean anything. Callable from any thread.
    virtual qint64 elapsed() const = 0;

    // Calls `callback` once, on the receiver's thread, `ms` milliseconds from
    // now, unless the receiver is destroyed first. The returned timer object
    // is a child of the receiver; deleting it cancels the call. It deletes
    // itself after firing.
    virtual QObject* singleShot(int ms, QObject* receiver, std::function<void()> callback) = 0;

    // The installed clock; the system clock unless a test installed another.
    static Clock* instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock* clock);

    // Shorthands of instance()->...
    static QDateTime currentDateTime() { return instance()->now(); }
    static qint64 monotonicMs() { return instance()->elapsed(); }
    static QObject* after(int ms, QObject* receiver, std::function<void()> callback)
    {
        return instance()->singleShot(ms, receiver, std::move(callback));
    }
};

// A pending single-shot call of Clock::after, kept so it can be cancelled.
// Holding a QPointer makes a fired or cancelled timer read as null.
using ClockTimer = QPointer<QObject>;

// Cancels a pending call, if any, and clears the handle.
void cancelClockTimer(ClockTimer& timer);
