/*
 * Fake Clock that installs itself as Clock::instance() and only moves when advance() is called.
 * singleShot() queues callbacks with a due offset in milliseconds from the start time; advance()
 * fires them in due order and then settles at the target time.
 */
#include "common/ManualClock.h"

#include <algorithm>

ManualClock::ManualClock(const QDateTime& start)
    : origin(start)
{
    // From here on, Clock::instance() returns this object until the destructor resets it to null.
    Clock::setInstance(this);
}

ManualClock::~ManualClock()
{
    Clock::setInstance(nullptr);
    for (const Pending& p : qAsConst(pending))
        delete p.timer.data();
}

QDateTime ManualClock::now() const
{
    return origin.addMSecs(current.load());
}

qint64 ManualClock::elapsed() const
{
    // Never zero, like a real monotonic clock that has run for a while.
    return 1'000'000 + current.load();
}

QObject* ManualClock::singleShot(int ms, QObject* receiver, std::function<void()> callback)
{
    // Parenting to receiver means deleting the receiver deletes the timer; the QPointer then reads
    // null and the entry counts as cancelled.
    auto* timer = new QObject(receiver);
    timer->setObjectName(QStringLiteral("ManualClockTimer"));
    // A negative ms is due immediately, and sequence breaks ties between equal due times in the
    // order they were scheduled.
    pending.append(Pending {current.load() + qMax(0, ms), sequence++, timer, std::move(callback)});
    return timer;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 target = current.load() + qMax<qint64>(0, ms);
    for (;;) {
        pending.erase(std::remove_if(pending.begin(), pending.end(), [](const Pending& p) { return p.timer.isNull(); }),
            pending.end());
        // Earliest due time first, then the earliest scheduled, re-searched each loop so timers
        // added by callbacks join in.
        auto next = std::min_element(pending.begin(), pending.end(),
            [](const Pending& a, const Pending& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
        if (next == pending.end() || next->due > target)
            break;
        // Copied before erasing, because the callback may append to pending.
        Pending fired = *next;
        pending.erase(next);
        current.store(qMax(current.load(), fired.due));
        // The timer is deleted before the callback runs, so the callback no longer sees it as
        // pending. Example: with timers due at 1000 and 2500 ms, advance(3000) fires them at 1000
        // then 2500, then stops at 3000.
        delete fired.timer.data();
        fired.callback();
    }
    current.store(target);
}

int ManualClock::pendingTimers() const
{
    return int(std::count_if(pending.begin(), pending.end(), [](const Pending& p) { return !p.timer.isNull(); }));
}

qint64 ManualClock::nextDueIn() const
{
    qint64 best = -1;
    for (const Pending& p : pending) {
        if (!p.timer.isNull() && (best < 0 || p.due < best))
            best = p.due;
    }
    return best < 0 ? -1 : best - current.load();
}
