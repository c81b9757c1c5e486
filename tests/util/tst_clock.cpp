/*
 * Checks the Clock facade in its two modes. While a ManualClock object lives, Clock's static time
 * queries and Clock::after timers follow it, and timers fire only inside advance. Without one,
 * they run on real time and the event loop. Each timer is tied to a receiver QObject and returns a
 * ClockTimer handle that cancelClockTimer nulls. Timers fire in due-time order, and ties fire in
 * start order. System-clock tests wait with the QTRY macros, which spin the event loop until the
 * condition holds.
 */
#include "common/ManualClock.h"
#include "util/Clock.h"

#include <QThread>
#include <QtTest>

#include <memory>

// The clock everything timed goes through: the manual clock the tests move
// by hand, and the system clock the program runs on.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void manualTimersFireInOrder_data();
    void manualTimersFireInOrder();
    void manualTimerStartedByACallback();
    void cancelledOrOrphanedTimersNeverFire_data();
    void cancelledOrOrphanedTimersNeverFire();
    void manualClockMovesTheTime();
    void installedClockIsSeenByOtherThreads();
    void systemClockFiresOnItsReceiversThread();
    void systemClockTimerCancelled();
};

void TestClock::manualTimersFireInOrder_data()
{
    QTest::addColumn<QList<int>>("delays"); // started in this order
    QTest::addColumn<int>("advance");
    QTest::addColumn<QList<int>>("fired"); // indexes into delays
    // Delays 300, 100 and 200 with an advance of 300 fire indexes 1, 2 and 0: due-time order, not
    // start order.
    QTest::newRow("by due time") << QList<int> {300, 100, 200} << 300 << QList<int> {1, 2, 0};
    QTest::newRow("same time in start order") << QList<int> {50, 50, 50} << 50 << QList<int> {0, 1, 2};
    QTest::newRow("only what is due") << QList<int> {100, 101} << 100 << QList<int> {0};
    // A negative delay counts as zero, so both fire at advance 0, in start order.
    QTest::newRow("negative is now") << QList<int> {-5, 0} << 0 << QList<int> {0, 1};
    QTest::newRow("nothing due") << QList<int> {1} << 0 << QList<int> {};
}

void TestClock::manualTimersFireInOrder()
{
    QFETCH(QList<int>, delays);
    QFETCH(int, advance);
    QFETCH(QList<int>, fired);
    ManualClock clock;
    QObject receiver;
    QList<int> seen;
    for (int i = 0; i < delays.size(); ++i)
        Clock::after(delays[i], &receiver, [&seen, i] { seen << i; });
    clock.advance(advance);
    QCOMPARE(seen, fired);
    // Anything not yet fired stays pending, e.g. the 101 ms timer in the "only what is due" row.
    QCOMPARE(clock.pendingTimers(), delays.size() - fired.size());
}

// A callback that starts another timer: it fires within the same advance
// when it falls due there, at its own time.
void TestClock::manualTimerStartedByACallback()
{
    ManualClock clock;
    QObject receiver;
    QList<qint64> firedAt;
    const qint64 start = Clock::monotonicMs();
    Clock::after(100, &receiver, [&] {
        firedAt << Clock::monotonicMs() - start;
        // Started at time 100 inside the callback, so it is due at 150.
        Clock::after(50, &receiver, [&] { firedAt << Clock::monotonicMs() - start; });
    });
    clock.advance(140);
    // By 140 only the first has fired, and nextDueIn shows the nested timer 10 ms away.
    QCOMPARE(firedAt, (QList<qint64> {100}));
    QCOMPARE(clock.nextDueIn(), qint64(10));
    clock.advance(1000);
    // Recorded at 150, not 1140, so advance moves the time to each due timer before running it.
    // nextDueIn gives -1 once nothing is pending.
    QCOMPARE(firedAt, (QList<qint64> {100, 150}));
    QCOMPARE(Clock::monotonicMs() - start, qint64(1140));
    QCOMPARE(clock.nextDueIn(), qint64(-1));
}

void TestClock::cancelledOrOrphanedTimersNeverFire_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("manual clock") << true;
    QTest::newRow("system clock") << false;
}

void TestClock::cancelledOrOrphanedTimersNeverFire()
{
    QFETCH(bool, manual);
    // Null means no ManualClock, so the system clock runs the timers.
    std::unique_ptr<ManualClock> clock(manual ? new ManualClock : nullptr);
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    ClockTimer cancelled = Clock::after(0, receiver.get(), [&calls] { ++calls; });
    QVERIFY(cancelled);
    cancelClockTimer(cancelled);
    QVERIFY(cancelled.isNull());
    cancelClockTimer(cancelled); // twice is harmless
    // Its receiver is destroyed before it can fire, which must drop the timer.
    Clock::after(0, receiver.get(), [&calls] { ++calls; });
    receiver.reset();

    // A later timer that does fire: the two before it would have come first.
    QObject other;
    bool later = false;
    // With the manual clock, advance(1) runs it at once; with the system clock, QTRY_VERIFY spins
    // the event loop until it fires.
    Clock::after(1, &other, [&later] { later = true; });
    if (clock)
        clock->advance(1);
    QTRY_VERIFY(later);
    QCOMPARE(calls, 0);
}

void TestClock::manualClockMovesTheTime()
{
    const QDateTime start(QDate(2026, 3, 1), QTime(23, 59, 59));
    ManualClock clock(start);
    QCOMPARE(Clock::currentDateTime(), start);
    const qint64 origin = Clock::monotonicMs();
    QVERIFY(origin > 0);
    clock.advance(1500);
    QCOMPARE(Clock::currentDateTime(), start.addMSecs(1500));
    QCOMPARE(Clock::monotonicMs() - origin, qint64(1500));
    clock.advance(-20); // never backwards
    QCOMPARE(Clock::monotonicMs() - origin, qint64(1500));
}

// Threads that only measure time (the HID listener) read the installed
// clock.
void TestClock::installedClockIsSeenByOtherThreads()
{
    ManualClock clock;
    clock.advance(250);
    qint64 seen = 0;
    std::unique_ptr<QThread> thread(QThread::create([&seen] { seen = Clock::monotonicMs(); }));
    thread->start();
    QVERIFY(thread->wait(10000));
    // elapsed() is the manual clock's total advance, here 250.
    QCOMPARE(seen, clock.elapsed());
}

void TestClock::systemClockFiresOnItsReceiversThread()
{
    QThread worker;
    worker.start();
    QObject receiver;
    receiver.moveToThread(&worker);
    QThread* ranOn = nullptr;
    qint64 elapsed = -1;
    // Started on the receiver's own thread.
    QMetaObject::invokeMethod(&receiver, [&] {
        // Runs on the worker: the receiver was moved there, so invokeMethod queues this lambda to
        // that thread and the timer is started there.
        const qint64 start = Clock::monotonicMs();
        Clock::after(30, &receiver, [&, start] {
            elapsed = Clock::monotonicMs() - start;
            ranOn = QThread::currentThread();
        });
    });
    QTRY_COMPARE(ranOn, &worker);
    // One millisecond of slack below 30 for timer and clock granularity; the message prints the
    // measured time.
    QVERIFY2(elapsed >= 29, qPrintable(QString::number(elapsed)));
    worker.quit();
    QVERIFY(worker.wait(10000));
}

void TestClock::systemClockTimerCancelled()
{
    QObject receiver;
    bool fired = false;
    ClockTimer timer = Clock::after(10, &receiver, [&fired] { fired = true; });
    // A pending system timer exists as a child of its receiver, so an empty child list after the
    // cancel shows it was torn down.
    QCOMPARE(receiver.children().size(), 1); // the pending timer
    cancelClockTimer(timer);
    QVERIFY(receiver.children().isEmpty());
    bool later = false;
    Clock::after(20, &receiver, [&later] { later = true; });
    QTRY_VERIFY(later);
    // The later 20 ms timer has fired, so the cancelled 10 ms one's due time has passed without it
    // running.
    QVERIFY(!fired);
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
