#include "common/ManualClock.h"
#include "common/Remote.h"
#include "common/WindowWait.h"
#include "config/LasserControlSetting.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/Magnifier.h"
#include "form/floating/ScreenCheck.h"
#include "form/floating/ScreenSize.h"
#include "logic/businessLogic/DeviceContext.h"

#include <QCursor>
#include <QScreen>
#include <QtTest>

class TestGuiPointerEffects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void spotlight();
    void spotlightAgainAfterStop();
    void spotlightFollowsCursorEventsWithoutATimer();
    void dot();
    void lens();
    void lensAfterSpotlightShowsTheUndimmedScreen();
    void lensNearTheEdgeShowsBlackOutside();
    void lensKeepsTheScreenOfItsStart();
    void overAFocusedFullScreenWindow();
    void effectsFollowTheScreenSize();
    void effectsAtTheScreensPixelRatio();

private:
    // Like the dispatcher: start, then show.
    void start(int mode)
    {
        overlay->start(mode);
        overlay->show();
        QVERIFY(syncWithWindowManager());
    }

    Backdrop* backdrop = nullptr;
    Remote* remote = nullptr;
    FullScreenWidget* overlay = nullptr;
};

void TestGuiPointerEffects::initTestCase()
{
    backdrop = new Backdrop;
    QVERIFY(QTest::qWaitForWindowExposed(backdrop, WindowWaitMs));
    WAIT_PIXEL(QPoint(100, 100), Backdrop::left());
}

void TestGuiPointerEffects::init()
{
    remote = new Remote;
    overlay = new FullScreenWidget;
    // Shown by its constructor and hidden at once by its owner. A window
    // mapped again while the window manager still handles its withdrawal can
    // stay unmapped: the withdrawal ends first, as it does in use (an effect
    // starts on a key press, long after the overlay was made).
    QVERIFY(QTest::qWaitForWindowExposed(overlay, WindowWaitMs));
    overlay->hide();
    QVERIFY(syncWithWindowManager());
    overlay->setContext(&remote->context);
}

void TestGuiPointerEffects::cleanup()
{
    overlay->stop();
    overlay->hide();
    delete overlay;
    delete remote;
    QVERIFY(syncWithWindowManager());
}

void TestGuiPointerEffects::spotlight()
{
    const QColor dark = blend(Qt::black, 150, Backdrop::left());
    QCursor::setPos(600, 540);
    start(FullScreenWidget::SpotLightMode);

    WAIT_PIXEL(QPoint(100, 100), dark);
    QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(600, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(600 + 145, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(600 + 155, 540), dark);
    COMPARE_PIXEL(screen, QPoint(600, 540 - 145), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(600, 540 - 155), dark);
    COMPARE_PIXEL(screen, QPoint(600 + 100, 540 + 100), Backdrop::left()); // distance 141
    COMPARE_PIXEL(screen, QPoint(600 + 110, 540 + 110), dark); // distance 156

    // A 40-pixel move: the old disc's left part goes dark again, the new disc
    // is clear.
    QCursor::setPos(640, 540);
    WAIT_PIXEL(QPoint(470, 540), dark);
    screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(470, 540), dark);
    COMPARE_PIXEL(screen, QPoint(640 + 140, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(640 + 155, 540), dark);

    // One level up: radius 250 from the next movement on.
    overlay->levelUp();
    QCOMPARE(remote->setting.mKey_spotLightRadius, 250);
    QCursor::setPos(650, 540);
    WAIT_PIXEL(QPoint(650 + 245, 540), Backdrop::left());
    screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(650 + 245, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(650 - 245, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(650 - 255, 540), dark);
    COMPARE_PIXEL(screen, QPoint(650, 540 + 255), dark);

    // A jump far away: nothing of the old disc stays clear.
    QCursor::setPos(300, 200);
    WAIT_PIXEL(QPoint(300, 200), Backdrop::left());
    screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(650, 540), dark);
    COMPARE_PIXEL(screen, QPoint(300, 200), Backdrop::left());
}

void TestGuiPointerEffects::spotlightAgainAfterStop()
{
    const QColor dark = blend(Qt::black, 150, Backdrop::left());
    QCursor::setPos(500, 500);
    start(FullScreenWidget::SpotLightMode);
    overlay->stop();
    overlay->hide();
    WAIT_PIXEL(QPoint(100, 100), Backdrop::left());

    start(FullScreenWidget::SpotLightMode); // the mouse has not moved
    WAIT_PIXEL(QPoint(100, 100), dark);
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(500, 500), Backdrop::left());
}

void TestGuiPointerEffects::spotlightFollowsCursorEventsWithoutATimer()
{
    // The clock stands still: no poll can move the disc, only the cursor's
    // own events.
    ManualClock clock;
    const QColor dark = blend(Qt::black, 150, Backdrop::left());
    QCursor::setPos(600, 540);
    start(FullScreenWidget::SpotLightMode);
    QVERIFY(overlay->cursorWatcher().followsInputEvents());
    WAIT_PIXEL(QPoint(100, 100), dark);
    QCOMPARE(clock.pendingTimers(), 0);

    for (const QPoint& pos : {QPoint(300, 300), QPoint(340, 310), QPoint(700, 200)}) {
        QCursor::setPos(pos);
        WAIT_PIXEL(pos + QPoint(140, 0), Backdrop::left());
        COMPARE_PIXEL(grabScreen(), pos + QPoint(160, 0), dark);
    }
    COMPARE_PIXEL(grabScreen(), QPoint(600, 540), dark);
    // Still nothing waits to wake the program while the cursor rests.
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestGuiPointerEffects::dot()
{
    remote->setting.mKey_cursorRadius = 25;
    remote->setting.mKey_cursorColor = QStringLiteral("#FF0000");
    QCursor::setPos(300, 300);
    start(FullScreenWidget::CursorMode);

    QCOMPARE(overlay->lens()->geometry(), QRect(275, 275, 50, 50));
    WAIT_PIXEL(QPoint(300, 300), QColor(Qt::red));
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(300, 300), QColor(Qt::red));
    COMPARE_PIXEL(screen, QPoint(300 + 20, 300), QColor(Qt::red));
    COMPARE_PIXEL(screen, QPoint(300, 300 - 20), QColor(Qt::red));
    COMPARE_PIXEL(screen, QPoint(300 + 30, 300), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(276, 276), Backdrop::left()); // the square's corner is transparent

    // The dot follows the cursor.
    QCursor::setPos(400, 320);
    WAIT_PIXEL(QPoint(400, 320), QColor(Qt::red));
    COMPARE_PIXEL(grabScreen(), QPoint(300, 300), Backdrop::left());
}

void TestGuiPointerEffects::lens()
{
    // Cursor 10 pixels left of the colour boundary: at ratio 2 the boundary
    // shows 20 pixels right of the cursor inside the lens.
    const int middle = backdrop->middle();
    const QPoint cursor(middle - 10, 540);
    QCursor::setPos(cursor);
    start(FullScreenWidget::MagnifierMode);

    const QRect lens(cursor - QPoint(300, 200), QSize(600, 400));
    QCOMPARE(overlay->lens()->geometry(), lens);
    const QColor frame(33, 33, 33);
    WAIT_PIXEL(QPoint(lens.left(), cursor.y()), frame);
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(lens.left(), cursor.y()), frame);
    COMPARE_PIXEL(screen, QPoint(lens.left() + 598, cursor.y()), frame);
    COMPARE_PIXEL(screen, QPoint(cursor.x(), lens.top()), frame);
    COMPARE_PIXEL(screen, QPoint(cursor.x(), lens.top() + 398), frame);
    COMPARE_PIXEL(screen, cursor + QPoint(15, 0), Backdrop::left());
    COMPARE_PIXEL(screen, cursor + QPoint(27, 0), Backdrop::right());
    // Outside the lens the screen is untouched.
    COMPARE_PIXEL(screen, QPoint(lens.left() - 5, cursor.y()), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(lens.right() + 5, cursor.y()), Backdrop::right());
}

void TestGuiPointerEffects::lensAfterSpotlightShowsTheUndimmedScreen()
{
    const int middle = backdrop->middle();
    const QPoint cursor(middle - 10, 540);
    QCursor::setPos(cursor);
    start(FullScreenWidget::SpotLightMode);
    start(FullScreenWidget::MagnifierMode); // no stop in between

    // Far from the cursor: dimmed while the spotlight shows, plain once the
    // lens took over (near the cursor both look alike).
    WAIT_PIXEL(QPoint(100, 100), Backdrop::left());
    WAIT_PIXEL(cursor + QPoint(27, 0), Backdrop::right());
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(100, 100), Backdrop::left()); // no longer dimmed
    // The lens is 600 x 400 around the cursor; its corners lie outside the
    // old spotlight disc and show the undimmed screen too.
    COMPARE_PIXEL(screen, cursor + QPoint(-290, -190), Backdrop::left());
    COMPARE_PIXEL(screen, cursor + QPoint(290, 190), Backdrop::right());
    COMPARE_PIXEL(screen, cursor + QPoint(27, 0), Backdrop::right());
}

void TestGuiPointerEffects::lensNearTheEdgeShowsBlackOutside()
{
    // At ratio 0.5 the lens shows a piece twice its size: near the left edge
    // its left part lies beyond the screenshot and is black.
    remote->setting.mKey_magnifierRatio = 0.5;
    const QPoint cursor(100, 540);
    QCursor::setPos(cursor);
    start(FullScreenWidget::MagnifierMode);

    WAIT_PIXEL(QPoint(20, 540), QColor(0, 0, 2));
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, QPoint(80, 540), Backdrop::left());
    COMPARE_PIXEL(screen, QPoint(cursor.x(), 540 - 200), QColor(33, 33, 33)); // the top frame

    // At ratio 2 the lens picture holds the black part beyond the left edge
    // (its left 2 x (150 - 100) = 100 columns) even though it lies off screen.
    remote->setting.mKey_magnifierRatio = 2.0;
    overlay->start(FullScreenWidget::MagnifierMode);
    const QImage picture = overlay->lens()->lensImage();
    QCOMPARE(picture.size(), QSize(600, 400));
    QCOMPARE(picture.pixelColor(50, 200), QColor(0, 0, 2));
    QVERIFY(near(picture.pixelColor(150, 200), Backdrop::left()));
}

void TestGuiPointerEffects::lensKeepsTheScreenOfItsStart()
{
    const QPoint cursor(400, 400);
    QCursor::setPos(cursor);
    start(FullScreenWidget::MagnifierMode);
    WAIT_PIXEL(cursor, Backdrop::left());

    // A window opened over the screen afterwards does not show in the lens.
    QWidget cover;
    cover.setWindowFlags(Qt::FramelessWindowHint);
    cover.setStyleSheet(QStringLiteral("background: #00ff00;"));
    cover.setGeometry(0, 0, 800, 800);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover, WindowWaitMs));
    QCursor::setPos(cursor + QPoint(10, 0));
    WAIT_PIXEL(QPoint(50, 50), QColor(0, 255, 0)); // outside the lens: the new window
    const QImage screen = grabScreen();
    COMPARE_PIXEL(screen, cursor + QPoint(10, 0), Backdrop::left());
    COMPARE_PIXEL(screen, cursor + QPoint(100, 100), Backdrop::left());
}

void TestGuiPointerEffects::overAFocusedFullScreenWindow()
{
    // A slide show: a full-screen window that has the focus (window managers
    // stack a focused full-screen window above ordinary stay-on-top ones).
    QWidget show;
    show.setStyleSheet(QStringLiteral("background: #00ff00;"));
    show.showFullScreen();
    show.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&show, WindowWaitMs));
    WAIT_PIXEL(QPoint(100, 100), QColor(0, 255, 0));

    QCursor::setPos(600, 540);
    start(FullScreenWidget::SpotLightMode);
    WAIT_PIXEL(QPoint(100, 100), blend(Qt::black, 150, QColor(0, 255, 0)));
    COMPARE_PIXEL(grabScreen(), QPoint(600, 540), QColor(0, 255, 0));

    start(FullScreenWidget::CursorMode);
    WAIT_PIXEL(QPoint(600, 540), QColor(Qt::red));
    WAIT_PIXEL(QPoint(100, 100), QColor(0, 255, 0));
}

void TestGuiPointerEffects::effectsFollowTheScreenSize()
{
    // The lens on a small screen, then the spotlight on a larger one (and
    // back): each covers the whole screen it runs on.
    ScreenSize screenSize;
    if (!screenSize.unavailable().isEmpty())
        QSKIP(qPrintable(screenSize.unavailable()));
    const QSize large = screenSize.originalSize();
    const QSize small(large.width() * 2 / 3, large.height() * 2 / 3);
    QScreen* screen = QGuiApplication::primaryScreen();

    QVERIFY2(screenSize.resize(small), qPrintable(screenSize.unavailable()));
    QTRY_COMPARE(screen->geometry(), QRect(QPoint(0, 0), small));
    QCursor::setPos(small.width() / 2, small.height() / 2);
    start(FullScreenWidget::MagnifierMode);
    QTRY_COMPARE(overlay->screenshot().size(), small);
    QTRY_COMPARE(overlay->geometry(), QRect(QPoint(0, 0), small));
    overlay->stop();
    overlay->hide();

    QVERIFY2(screenSize.resize(large), qPrintable(screenSize.unavailable()));
    QTRY_COMPARE(screen->geometry(), QRect(QPoint(0, 0), large));
    const QPoint cursor(large.width() - 200, large.height() - 200);
    QCursor::setPos(cursor);
    start(FullScreenWidget::SpotLightMode);
    QTRY_COMPARE(overlay->geometry(), QRect(QPoint(0, 0), large));
    QCOMPARE(overlay->spotlightImage().size(), large);
    // Dimmed up to the far corner, which lies outside the small screen.
    const QColor dark = blend(Qt::black, 150, Backdrop::right());
    const QPoint corner(large.width() - 5, large.height() - 5);
    WAIT_PIXEL(corner, dark);
    QImage shot = grabScreen();
    COMPARE_PIXEL(shot, cursor, Backdrop::right());
    COMPARE_PIXEL(shot, QPoint(small.width() + 10, 10), dark);
    overlay->stop();
    overlay->hide();

    // The lens again on the small screen, then the spotlight there: it covers
    // the small screen and nothing beyond.
    QVERIFY2(screenSize.resize(small), qPrintable(screenSize.unavailable()));
    QTRY_COMPARE(screen->geometry(), QRect(QPoint(0, 0), small));
    QCursor::setPos(small.width() / 2, small.height() / 2);
    start(FullScreenWidget::MagnifierMode);
    QTRY_COMPARE(overlay->screenshot().size(), small);
    start(FullScreenWidget::SpotLightMode);
    QTRY_COMPARE(overlay->geometry(), QRect(QPoint(0, 0), small));
    QCOMPARE(overlay->spotlightImage().size(), small);
}

// The spotlight, the dot and the lens where the cursor is, at their sizes, whatever the
// screen's device pixel ratio: positions and sizes are logical, the picture
// of the screen is in device pixels. (Run at a ratio of 2 as a test of its own.)
void TestGuiPointerEffects::effectsAtTheScreensPixelRatio()
{
    QScreen* display = QGuiApplication::primaryScreen();
    const qreal ratio = display->devicePixelRatio();
    const auto device = [ratio](const QPoint& logical) { return (QPointF(logical) * ratio).toPoint(); };
    const QRect area = display->geometry();
    const QPoint cursor(area.left() + area.width() / 4, area.top() + area.height() / 2);
    const QColor dark = blend(Qt::black, 150, Backdrop::left());

    QCursor::setPos(cursor);
    start(FullScreenWidget::SpotLightMode);
    WAIT_PIXEL(device(cursor + QPoint(0, -200)), dark);
    QImage screen = grabScreen();
    QCOMPARE(screen.size(), (QSizeF(area.size()) * ratio).toSize());
    COMPARE_PIXEL(screen, device(cursor), Backdrop::left());
    COMPARE_PIXEL(screen, device(cursor + QPoint(140, 0)), Backdrop::left());
    COMPARE_PIXEL(screen, device(cursor + QPoint(-140, 0)), Backdrop::left());
    COMPARE_PIXEL(screen, device(cursor + QPoint(160, 0)), dark);
    COMPARE_PIXEL(screen, device(cursor + QPoint(0, -160)), dark);
    overlay->stop();

    remote->setting.mKey_cursorRadius = 25;
    remote->setting.mKey_cursorColor = QStringLiteral("#FF0000");
    start(FullScreenWidget::CursorMode);
    WAIT_PIXEL(device(cursor), QColor(Qt::red));
    screen = grabScreen();
    COMPARE_PIXEL(screen, device(cursor + QPoint(20, 0)), QColor(Qt::red));
    COMPARE_PIXEL(screen, device(cursor + QPoint(0, -20)), QColor(Qt::red));
    COMPARE_PIXEL(screen, device(cursor + QPoint(32, 0)), Backdrop::left());
    overlay->stop();

    // The lens, 10 points left of the colour boundary, enlarges twice: the
    // boundary shows 20 points right of the cursor.
    const QPoint nearBoundary(area.left() + backdrop->middle() - 10, cursor.y());
    QCursor::setPos(nearBoundary);
    start(FullScreenWidget::MagnifierMode);
    const QRect lens(nearBoundary - QPoint(300, 200), QSize(600, 400));
    QCOMPARE(overlay->lens()->geometry(), lens);
    const QColor frame(33, 33, 33);
    WAIT_PIXEL(device(QPoint(lens.left(), nearBoundary.y())), frame);
    screen = grabScreen();
    COMPARE_PIXEL(screen, device(nearBoundary + QPoint(15, 0)), Backdrop::left());
    COMPARE_PIXEL(screen, device(nearBoundary + QPoint(27, 0)), Backdrop::right());
    COMPARE_PIXEL(screen, device(QPoint(lens.left() - 5, nearBoundary.y())), Backdrop::left());
    COMPARE_PIXEL(screen, device(QPoint(lens.right() + 5, nearBoundary.y())), Backdrop::right());
}

QTEST_MAIN(TestGuiPointerEffects)
#include "tst_gui_pointereffects.moc"
