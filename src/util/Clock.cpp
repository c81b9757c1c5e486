/*
 * Holds the installed clock in an atomic pointer; while it is null, instance() returns a system
 * clock made on first use.
 */
#include "util/Clock.h"

#include "util/SystemClock.h"

#include <atomic>

namespace {
std::atomic<Clock*> installed {nullptr};

Clock* systemClock()
{
    static SystemClock clock;
    return &clock;
}
} // namespace

Clock::~Clock() = default;

Clock* Clock::instance()
{
    Clock* clock = installed.load(std::memory_order_acquire);
    return clock ? clock : systemClock();
}

void Clock::setInstance(Clock* clock)
{
    installed.store(clock, std::memory_order_release);
}

void cancelClockTimer(ClockTimer& timer)
{
    // A fired or already deleted timer reads as null here, and deleting a null pointer does
    // nothing.
    delete timer.data();
    timer.clear();
}
