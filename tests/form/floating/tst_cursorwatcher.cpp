#include "common/ManualClock.h"
#include "platform/CursorWatcher.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

// The watcher where there are no X input events (the offscreen platform): it
// polls the cursor on the program's clock, and only while it runs.
class TestCursorWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void polls_data();
    void polls();
    void stopEndsThePoll();
    void restartTakesThePositionOfTheMoment();
};

void TestCursorWatcher::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
}

void TestCursorWatcher::polls_data()
{
    // Cursor positions set one poll interval apart (a repeated one is a
    // cursor that stands still), and the positions reported.
    QTest::addColumn<QList<QPoint>>("positions");
    QTest::addColumn<QList<QPoint>>("reported");

    const QPoint a(100, 100), b(140, 100), c(0, 0);
    QTest::newRow("one move") << QList<QPoint> {b} << QList<QPoint> {b};
    QTest::newRow("standing still") << QList<QPoint> {a, a, a} << QList<QPoint> {};
    QTest::newRow("move, rest, move back") << QList<QPoint> {b, b, a} << QList<QPoint> {b, a};
    QTest::newRow("to the corner and on") << QList<QPoint> {c, b, b, c} << QList<QPoint> {c, b, c};
}

void TestCursorWatcher::polls()
{
    QFETCH(QList<QPoint>, positions);
    QFETCH(QList<QPoint>, reported);

    ManualClock clock;
    QCursor::setPos(100, 100);
    CursorWatcher watcher;
    QSignalSpy spy(&watcher, &CursorWatcher::moved);
    watcher.start();
    QVERIFY(watcher.isRunning());
    QVERIFY(!watcher.followsInputEvents());

    for (const QPoint& pos : positions) {
        QCursor::setPos(pos);
        const int before = spy.count();
        clock.advance(CursorWatcher::PollInterval - 1);
        QCOMPARE(spy.count(), before); // not before the interval is over
        clock.advance(1);
    }
    QList<QPoint> seen;
    for (const QList<QVariant>& signal : qAsConst(spy))
        seen.append(signal.at(0).toPoint());
    QCOMPARE(seen, reported);
    watcher.stop();
}

void TestCursorWatcher::stopEndsThePoll()
{
    ManualClock clock;
    CursorWatcher watcher;
    QSignalSpy spy(&watcher, &CursorWatcher::moved);
    watcher.start();
    QCOMPARE(clock.pendingTimers(), 1);
    watcher.stop();
    QVERIFY(!watcher.isRunning());
    // Nothing wakes the program any more.
    QCOMPARE(clock.pendingTimers(), 0);
    QCursor::setPos(QCursor::pos() + QPoint(30, 20));
    clock.advance(10 * CursorWatcher::PollInterval);
    QCOMPARE(spy.count(), 0);

    // A second start polls once again, not twice.
    watcher.start();
    watcher.start();
    QCOMPARE(clock.pendingTimers(), 1);
    watcher.stop();
}

void TestCursorWatcher::restartTakesThePositionOfTheMoment()
{
    // A cursor that moved while the watcher was stopped is where the effect
    // starts, not a move to report.
    ManualClock clock;
    QCursor::setPos(200, 200);
    CursorWatcher watcher;
    QSignalSpy spy(&watcher, &CursorWatcher::moved);
    watcher.start();
    watcher.stop();
    QCursor::setPos(300, 250);
    watcher.start();
    clock.advance(CursorWatcher::PollInterval);
    QCOMPARE(spy.count(), 0);
    QCursor::setPos(310, 250);
    clock.advance(CursorWatcher::PollInterval);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toPoint(), QPoint(310, 250));
    watcher.stop();
}

QTEST_MAIN(TestCursorWatcher)
#include "tst_cursorwatcher.moc"
