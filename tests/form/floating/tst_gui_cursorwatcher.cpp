#include "common/ManualClock.h"
#include "platform/CursorWatcher.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

// The watcher on a real X display, the pointer moved as a mouse moves it (by
// relative steps, xdotool through XTest) over no window of this program: only
// the raw motion on the root window tells. The clock stands still, so a poll
// cannot be what reports the moves.
class TestGuiCursorWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devicesMovesAreReported_data();
    void devicesMovesAreReported();
    void oneStopLeavesTheOtherWatcherHearing();
    void stoppedWatcherHearsNothing();

private:
    // Puts the pointer at `pos` (a warp: no raw motion).
    bool placePointer(const QPoint& pos)
    {
        return QProcess::execute(
                   xdotool, {QStringLiteral("mousemove"), QString::number(pos.x()), QString::number(pos.y())})
            == 0;
    }
    // Moves the pointer by `step`, as a mouse does.
    bool movePointer(const QPoint& step)
    {
        const QStringList arguments = {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
            QString::number(step.x()), QString::number(step.y())};
        return QProcess::execute(xdotool, arguments) == 0;
    }
    static bool reported(const QSignalSpy& spy, const QPoint& pos)
    {
        return !spy.isEmpty() && spy.last().at(0).toPoint() == pos;
    }

    QString xdotool;
};

void TestGuiCursorWatcher::initTestCase()
{
    xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed");
    QVERIFY(placePointer(QPoint(10, 10)));
}

void TestGuiCursorWatcher::devicesMovesAreReported_data()
{
    // Steps from (200, 200).
    QTest::addColumn<QList<QPoint>>("steps");
    QTest::newRow("one step") << QList<QPoint> {QPoint(40, 0)};
    QTest::newRow("a few steps") << QList<QPoint> {QPoint(20, 0), QPoint(-40, 20), QPoint(1, 1)};
    QTest::newRow("into the corner") << QList<QPoint> {QPoint(-200, -200), QPoint(5, 0)};
}

void TestGuiCursorWatcher::devicesMovesAreReported()
{
    QFETCH(QList<QPoint>, steps);
    ManualClock clock;
    QPoint pos(200, 200);
    QVERIFY(placePointer(pos));
    CursorWatcher watcher;
    QSignalSpy spy(&watcher, &CursorWatcher::moved);
    watcher.start();
    QVERIFY(watcher.followsInputEvents());
    // Nothing runs while the pointer stands still.
    QCOMPARE(clock.pendingTimers(), 0);
    for (const QPoint& step : steps) {
        QVERIFY(movePointer(step));
        pos += step;
        QTRY_VERIFY2(reported(spy, pos), qPrintable(QStringLiteral("no move to %1,%2").arg(pos.x()).arg(pos.y())));
    }
    QCOMPARE(clock.pendingTimers(), 0);
    watcher.stop();
}

void TestGuiCursorWatcher::oneStopLeavesTheOtherWatcherHearing()
{
    // Two effects (two remotes) watch at once; one of them ends.
    ManualClock clock;
    CursorWatcher first;
    CursorWatcher second;
    QSignalSpy spy(&second, &CursorWatcher::moved);
    first.start();
    second.start();
    first.stop();
    QVERIFY(placePointer(QPoint(640, 480)));
    QVERIFY(movePointer(QPoint(10, 10)));
    QTRY_VERIFY(reported(spy, QPoint(650, 490)));
    second.stop();
}

void TestGuiCursorWatcher::stoppedWatcherHearsNothing()
{
    ManualClock clock;
    CursorWatcher stopped;
    QSignalSpy silent(&stopped, &CursorWatcher::moved);
    stopped.start();
    stopped.stop();
    QVERIFY(!stopped.isRunning());
    // A watcher started afterwards hears the move: by then the stopped one
    // would have heard it too.
    CursorWatcher running;
    QSignalSpy spy(&running, &CursorWatcher::moved);
    QVERIFY(placePointer(QPoint(800, 100)));
    running.start();
    QVERIFY(movePointer(QPoint(-10, 10)));
    QTRY_VERIFY(reported(spy, QPoint(790, 110)));
    QCoreApplication::processEvents();
    QCOMPARE(silent.count(), 0);
    running.stop();
}

QTEST_MAIN(TestGuiCursorWatcher)
#include "tst_gui_cursorwatcher.moc"
