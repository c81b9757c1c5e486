/*
 * Tests the full-screen overlay's three effects (spotlight, magnifier and electronic cursor) on
 * the primary screen, each time through a Remote whose context the overlay is given with
 * setContext before start(mode). Level steps go through a fixed table per mode, are written back
 * into the remote's LasserControlSetting and are logged, which LogCapture counts. What is drawn is
 * checked through spotlightImage against spotlightReference and through the Magnifier returned by
 * lens(). Tests that use ManualClock drive the follow and grab timers by hand and expect no
 * pending timer once stop() has run.
 */
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/Remote.h"
#include "common/SpotlightReference.h"
#include "config/LasserControlSetting.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/Magnifier.h"
#include "logic/businessLogic/DeviceContext.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {
// Reads the level of `mode` as text so that one QStringList of expectations serves every mode:
// both radii are turned into numbers as text, while the magnifier size stays a "W*H" string; any
// mode other than spotlight or magnifier reads the cursor radius.
QString currentLevel(const LasserControlSetting& s, int mode)
{
    switch (mode) {
    case FullScreenWidget::SpotLightMode:
        return QString::number(s.mKey_spotLightRadius);
    case FullScreenWidget::MagnifierMode:
        return s.mKey_magnifierSize;
    default:
        return QString::number(s.mKey_cursorRadius);
    }
}

// Counterpart of currentLevel; a radius that is not a number is stored as 0, since toInt returns 0
// on failure.
void setLevel(LasserControlSetting& s, int mode, const QString& value)
{
    switch (mode) {
    case FullScreenWidget::SpotLightMode:
        s.mKey_spotLightRadius = value.toInt();
        break;
    case FullScreenWidget::MagnifierMode:
        s.mKey_magnifierSize = value;
        break;
    default:
        s.mKey_cursorRadius = value.toInt();
        break;
    }
}

// initTestCase has already verified that a primary screen exists, so this never dereferences null
// inside a test slot.
QRect screenGeometry()
{
    return QGuiApplication::primaryScreen()->geometry();
}
} // namespace

class TestFullScreenWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void levels_data();
    void levels();
    void levelStepReachesTheOverlay();
    void spotlightFollowsTheCursor();
    void switchingModesWithoutStop();
    void restartWithoutMovingShowsSpotlight();
    void followsOnTheClockUntilStopped_data();
    void followsOnTheClockUntilStopped();
    void magnifierGrabsOnceOwnDrawingsAreGone();
    void badSettings_data();
    void badSettings();
    void withoutContext();
};

void TestFullScreenWidget::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    // Every test then begins with the cursor at a known place, even one that sets no position of
    // its own.
    QCursor::setPos(screenGeometry().center());
}

// Mode 0 is the spotlight, 1 the magnifier and 2 the cursor, the same order as the done[] messages
// in levels. The tables these rows walk are 150/250/400 for the spotlight, 25/50/100 for the
// cursor and 300*200/400*266/600*400 for the magnifier. A step past either end keeps the level and
// logs no change, so "uuu" from 150 gives 250, 400, 400 with 2 changes. A value that is not in the
// table (cursor 30, or "600,400") logs one warning: up goes to the lowest level, and down leaves
// the value as it was.
void TestFullScreenWidget::levels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("steps"); // u = levelUp, d = levelDown
    QTest::addColumn<QStringList>("expected"); // the setting after each step
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("changes"); // steps that stored a new level

    QTest::newRow("spotlight up to the top") << 0 << "150"
                                             << "uuu" << QStringList {"250", "400", "400"} << 0 << 2;
    QTest::newRow("spotlight down from the bottom") << 0 << "150"
                                                    << "d" << QStringList {"150"} << 0 << 0;
    QTest::newRow("spotlight down") << 0 << "400"
                                    << "dd" << QStringList {"250", "150"} << 0 << 2;
    QTest::newRow("cursor 30 up goes to the lowest level") << 2 << "30"
                                                           << "u" << QStringList {"25"} << 1 << 1;
    QTest::newRow("cursor 30 down stays") << 2 << "30"
                                          << "d" << QStringList {"30"} << 1 << 0;
    QTest::newRow("cursor up to the top") << 2 << "25"
                                          << "uuu" << QStringList {"50", "100", "100"} << 0 << 2;
    QTest::newRow("magnifier down") << 1 << "600*400"
                                    << "ddd" << QStringList {"400*266", "300*200", "300*200"} << 0 << 2;
    QTest::newRow("magnifier up") << 1 << "300*200"
                                  << "u" << QStringList {"400*266"} << 0 << 1;
    QTest::newRow("magnifier size with a comma is not a level") << 1 << "600,400"
                                                                << "u" << QStringList {"300*200"} << 1 << 1;
}

void TestFullScreenWidget::levels()
{
    QFETCH(int, mode);
    QFETCH(QString, initial);
    QFETCH(QString, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, warnings);
    QFETCH(int, changes);

    // Installed before the overlay exists, so no warning or completion message is missed.
    auto log = LogCapture::install();
    Remote remote;
    setLevel(remote.setting, mode, initial);
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    overlay.start(mode);
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i) == QLatin1Char('u'))
            overlay.levelUp();
        else
            overlay.levelDown();
        // Written into the remote's own settings object.
        QCOMPARE(currentLevel(remote.setting, mode), expected.at(i));
        QCOMPARE(overlay.mode(), mode);
    }
    // The warning is matched with the initial value appended, so the count covers only the value
    // this row started from.
    QCOMPARE(log->count(QStringLiteral("调节档位时没有找到对应的档位: ") + initial), warnings);
    // Indexed by mode, which works only because the rows use 0..2 in the spotlight, magnifier,
    // cursor order.
    static const char* const done[] = {"完成聚光灯的设置...: ", "完成放大镜的设置...: ", "完成电子光标的设置...: "};
    QCOMPARE(log->count(QString::fromUtf8(done[mode])), changes);
    // The last stored level also appears in a completion message, so the log reports what was
    // written.
    if (changes > 0)
        QVERIFY(log->count(QString::fromUtf8(done[mode]) + expected.last()) > 0);
    overlay.stop();
}

// The Remote's defaults are cursor radius 25, which gives a 50x50 dot (twice the radius), and
// magnifier 600*400, one step down to 400*266. The lens widget takes that lens size too.
void TestFullScreenWidget::levelStepReachesTheOverlay()
{
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);

    overlay.start(FullScreenWidget::CursorMode);
    QCOMPARE(overlay.lens()->radius(), 25);
    QCOMPARE(overlay.lens()->size(), QSize(50, 50));
    overlay.levelUp();
    QCOMPARE(overlay.lens()->radius(), 50);
    QCOMPARE(overlay.lens()->size(), QSize(100, 100));

    overlay.start(FullScreenWidget::MagnifierMode);
    QCOMPARE(overlay.lens()->lensSize(), QSize(600, 400));
    overlay.levelDown();
    QCOMPARE(overlay.lens()->lensSize(), QSize(400, 266));
    QCOMPARE(overlay.lens()->size(), QSize(400, 266));

    // The spotlight's new radius is drawn at once, while the mouse rests.
    const QPoint pos = screenGeometry().center();
    QCursor::setPos(pos);
    overlay.start(FullScreenWidget::SpotLightMode);
    QCOMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), pos, 150));
    overlay.levelUp();
    QCOMPARE(remote.setting.mKey_spotLightRadius, 250);
    QCOMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), pos, 250));
    // And follows the cursor at that radius.
    QCursor::setPos(pos + QPoint(7, 3));
    // QTRY because the image follows the cursor only on a later tick or event, not at once.
    QTRY_COMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), pos + QPoint(7, 3), 250));
    overlay.stop();
    QCursor::setPos(pos);
}

void TestFullScreenWidget::spotlightFollowsTheCursor()
{
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    const QRect screen = screenGeometry();
    const QPoint start = screen.center();
    QCursor::setPos(start);
    overlay.start(FullScreenWidget::SpotLightMode);
    QVERIFY(overlay.isSpotlightReady());
    QCOMPARE(overlay.spotlightImage(), spotlightReference(screen, start, 150));

    // Both corners are included, so a spotlight centred on the screen's edge must still match the
    // reference.
    for (const QPoint& pos : {start + QPoint(40, 0), QPoint(0, 0), screen.bottomRight(), start}) {
        QCursor::setPos(pos);
        QTRY_COMPARE(overlay.spotlightImage(), spotlightReference(screen, pos, 150));
    }
    overlay.stop();
    // After stop() both the image and the ready flag are cleared.
    QVERIFY(overlay.spotlightImage().isNull());
    QVERIFY(!overlay.isSpotlightReady());
}

void TestFullScreenWidget::switchingModesWithoutStop()
{
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    QCursor::setPos(screenGeometry().center());

    overlay.start(FullScreenWidget::SpotLightMode);
    QVERIFY(overlay.isSpotlightReady());

    // The magnifier waits a few ticks before grabbing, so that the dimmed screen
    // does not end up in its screenshot.
    overlay.start(FullScreenWidget::MagnifierMode);
    QCOMPARE(overlay.mode(), int(FullScreenWidget::MagnifierMode));
    QVERIFY(!overlay.isSpotlightReady());
    QTRY_VERIFY(!overlay.screenshot().isNull());
    QTRY_VERIFY(overlay.lens()->isVisible());
    QCOMPARE(overlay.lens()->mode(), int(Magnifier::LensMode));
    QVERIFY(overlay.lens()->isLensReady());

    overlay.start(FullScreenWidget::CursorMode);
    QCOMPARE(overlay.lens()->mode(), int(Magnifier::DotMode));
    QVERIFY(overlay.lens()->isVisible());
    const QPoint pos = screenGeometry().center();
    // The dot is centred on the cursor: its top-left corner is the centre minus the radius of 25
    // on each axis.
    QCOMPARE(overlay.lens()->geometry(), QRect(pos - QPoint(25, 25), QSize(50, 50)));

    // The dot does not stay behind, frozen, under the spotlight.
    overlay.start(FullScreenWidget::SpotLightMode);
    QVERIFY(!overlay.lens()->isVisible());
    QVERIFY(overlay.isSpotlightReady());

    overlay.stop();
    QCOMPARE(overlay.mode(), int(FullScreenWidget::NoMode));
    QVERIFY(!overlay.lens()->isVisible());
}

// The second start happens with the cursor unmoved, so the spotlight must be drawn from the
// current position at start, not only after a move.
void TestFullScreenWidget::restartWithoutMovingShowsSpotlight()
{
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    const QPoint pos = screenGeometry().center() + QPoint(11, -7);
    QCursor::setPos(pos);
    overlay.start(FullScreenWidget::SpotLightMode);
    overlay.stop();
    overlay.start(FullScreenWidget::SpotLightMode);
    QVERIFY(overlay.isSpotlightReady());
    QCOMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), pos, 150));
    overlay.stop();
}

void TestFullScreenWidget::followsOnTheClockUntilStopped_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("spotlight") << int(FullScreenWidget::SpotLightMode);
    QTest::newRow("magnifier") << int(FullScreenWidget::MagnifierMode);
    QTest::newRow("electronic cursor") << int(FullScreenWidget::CursorMode);
}

void TestFullScreenWidget::followsOnTheClockUntilStopped()
{
    // Without X input events (this platform) the effect polls the cursor on
    // the program's clock while it runs, and nothing is left waiting after it
    // stopped.
    QFETCH(int, mode);
    ManualClock clock;
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    const QPoint start = screenGeometry().center();
    QCursor::setPos(start);
    overlay.start(mode);
    // ManualClock holds the timers, so no report arrives unless the clock is advanced.
    QVERIFY(!overlay.cursorWatcher().followsInputEvents());
    QVERIFY(clock.pendingTimers() > 0);

    const QPoint target = start + QPoint(40, -20);
    QCursor::setPos(target);
    // A single FollowInterval has to be enough for the effect to catch up with the new cursor
    // position.
    clock.advance(FullScreenWidget::FollowInterval);
    if (mode == FullScreenWidget::SpotLightMode)
        QCOMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), target, 150));
    else
        QCOMPARE(overlay.lens()->pos(), target - QPoint(overlay.lens()->width() / 2, overlay.lens()->height() / 2));

    overlay.stop();
    QCOMPARE(clock.pendingTimers(), 0);
    QCursor::setPos(start);
}

void TestFullScreenWidget::magnifierGrabsOnceOwnDrawingsAreGone()
{
    ManualClock clock;
    Remote remote;
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    QCursor::setPos(screenGeometry().center());

    // From the spotlight: the screen is grabbed a moment later, on the clock.
    overlay.start(FullScreenWidget::SpotLightMode);
    overlay.start(FullScreenWidget::MagnifierMode);
    QVERIFY(overlay.screenshot().isNull());
    // One tick short of GrabDelay there is still no screenshot and the lens is still hidden. The
    // next tick takes the grab and shows the lens.
    clock.advance(FullScreenWidget::GrabDelay - 1);
    QVERIFY(overlay.screenshot().isNull());
    QVERIFY(!overlay.lens()->isVisible());
    clock.advance(1);
    QVERIFY(!overlay.screenshot().isNull());
    QVERIFY(overlay.lens()->isVisible());
    QVERIFY(overlay.lens()->isLensReady());
    overlay.stop();

    // Another effect before the moment came: no grab, the dot stays a dot.
    overlay.start(FullScreenWidget::SpotLightMode);
    overlay.start(FullScreenWidget::MagnifierMode);
    overlay.start(FullScreenWidget::CursorMode);
    // Switching to the cursor before the delay ran out means the pending grab must not fire, and
    // the stop after it must leave no timer behind.
    clock.advance(FullScreenWidget::GrabDelay);
    QVERIFY(overlay.screenshot().isNull());
    QCOMPARE(overlay.lens()->mode(), int(Magnifier::DotMode));
    overlay.stop();
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestFullScreenWidget::badSettings_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("mode");

    QTest::newRow("cursor colour not a colour") << "mKey_cursorColor" << QVariant("no colour") << 2;
    QTest::newRow("cursor colour empty") << "mKey_cursorColor" << QVariant("") << 2;
    QTest::newRow("cursor radius negative") << "mKey_cursorRadius" << QVariant(-40) << 2;
    QTest::newRow("cursor radius 0") << "mKey_cursorRadius" << QVariant(0) << 2;
    QTest::newRow("cursor radius huge") << "mKey_cursorRadius" << QVariant(100000000) << 2;
    QTest::newRow("cursor radius at the null value") << "mKey_cursorRadius" << QVariant(2147483647) << 2;
    QTest::newRow("lens size abc") << "mKey_magnifierSize" << QVariant("abc") << 1;
    QTest::newRow("lens size 0*0") << "mKey_magnifierSize" << QVariant("0*0") << 1;
    QTest::newRow("lens size negative") << "mKey_magnifierSize" << QVariant("-600*400") << 1;
    QTest::newRow("lens size huge") << "mKey_magnifierSize" << QVariant("99999999*99999999") << 1;
    QTest::newRow("ratio 0") << "mKey_magnifierRatio" << QVariant(0.0) << 1;
    QTest::newRow("ratio negative") << "mKey_magnifierRatio" << QVariant(-3.0) << 1;
    QTest::newRow("ratio huge") << "mKey_magnifierRatio" << QVariant(1e300) << 1;
    QTest::newRow("spotlight radius negative") << "mKey_spotLightRadius" << QVariant(-150) << 0;
    QTest::newRow("spotlight radius huge") << "mKey_spotLightRadius" << QVariant(100000000) << 0;
    QTest::newRow("spotlight radius at the null value") << "mKey_spotLightRadius" << QVariant(2147483647) << 0;
}

void TestFullScreenWidget::badSettings()
{
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    QFETCH(int, mode);

    Remote remote;
    remote.setting.setValue(member, value);
    // For the rows whose values are skipped here (the empty string and 2147483647), the stored
    // value is not compared with what was written.
    if (!value.toString().isEmpty() && value.toInt() != 2147483647) // those two read back as null
        QCOMPARE(remote.setting.value(member), value);
    FullScreenWidget overlay;
    overlay.setContext(&remote.context);
    const QPoint pos = screenGeometry().center();
    QCursor::setPos(pos);
    overlay.start(mode);
    const QPoint target = pos + QPoint(40, 0);
    QCursor::setPos(target);
    if (mode == FullScreenWidget::SpotLightMode) {
        // A radius out of range is drawn as the nearest one that makes sense.
        QTRY_COMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), target, value.toInt()));
    } else {
        // The lens or dot follows the cursor on its own ticks.
        QTRY_VERIFY((overlay.lens()->geometry().center() - target).manhattanLength() <= 2);
    }
    // A step up then a step down from a bad value must leave the effect running in the same mode.
    overlay.levelUp();
    overlay.levelDown();
    QCOMPARE(overlay.mode(), mode);

    Magnifier* lens = overlay.lens();
    if (member == QLatin1String("mKey_cursorColor")) {
        // A colour that cannot be parsed is drawn in red.
        QCOMPARE(lens->color(), QColor(Qt::red));
    } else if (member == QLatin1String("mKey_cursorRadius")) {
        // Whatever was stored, the dot's radius ends up between 1 and 1000, and its widget stays a
        // square twice the radius.
        QVERIFY(lens->radius() >= 1 && lens->radius() <= 1000);
        QCOMPARE(lens->size(), QSize(2 * lens->radius(), 2 * lens->radius()));
    } else if (member == QLatin1String("mKey_magnifierSize")) {
        QVERIFY(lens->isLensReady());
        QVERIFY(lens->width() >= 1 && lens->width() <= Magnifier::MaxLensSide);
    } else if (member == QLatin1String("mKey_magnifierRatio")) {
        QVERIFY(lens->isLensReady());
        QVERIFY(lens->ratio() >= Magnifier::MinRatio && lens->ratio() <= Magnifier::MaxRatio);
    } else {
        // The steps land on the first level of the table.
        QCOMPARE(remote.setting.mKey_spotLightRadius, 150);
        QVERIFY(overlay.isSpotlightReady());
    }
    overlay.stop();
}

void TestFullScreenWidget::withoutContext()
{
    // No settings: the defaults are drawn and the levels stay untouched.
    FullScreenWidget overlay;
    const QPoint pos = screenGeometry().center();
    QCursor::setPos(pos);
    overlay.start(FullScreenWidget::SpotLightMode);
    // With no settings to step, levelUp changes nothing and the spotlight stays at the default
    // radius of 150.
    overlay.levelUp();
    QCOMPARE(overlay.spotlightImage(), spotlightReference(screenGeometry(), pos, 150));
    overlay.start(FullScreenWidget::CursorMode);
    QCOMPARE(overlay.lens()->radius(), 25);
    overlay.stop();
}

// Creates the application object and runs each private slot of TestFullScreenWidget in declaration
// order; the moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFullScreenWidget)
#include "tst_fullscreenwidget.moc"
