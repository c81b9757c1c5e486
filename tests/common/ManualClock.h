#pragma once

#include "util/Clock.h"

#include <QList>
#include <QPointer>

#include <atomic>

// A clock that moves only when the test says so. Installed for its lifetime:
//
//     ManualClock clock;            // Clock::instance() is now this clock
//     Toast::instance()->show(...);
//     clock.advance(3000);          // fires what was due, in order
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime& start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~ManualClock() override;

    QDateTime now() const override;
    qint64 elapsed() const override;
    QObject* singleShot(int ms, QObject* receiver, std::function<void()> callback) override;

    // Moves time forward by ms, firing every timer that falls due on the way
    // in the order of its due time (timers started by a callback included).
    void advance(qint64 ms);
    // Timers still waiting (not fired, not cancelled, receiver alive).
    int pendingTimers() const;
    // Milliseconds until the next pending timer fires, -1 when none waits.
    qint64 nextDueIn() const;

private:
    struct Pending
    {
        qint64 due;
        quint64 order;
        QPointer<QObject> timer;
        std::function<void()> callback;
    };

    QDateTime origin;
    std::atomic<qint64> current {0};
    quint64 sequence = 0;
    QList<Pending> pending;
};
