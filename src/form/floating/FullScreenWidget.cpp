/*
 * A full-screen overlay that runs one of three pointer aids chosen by start(): a spotlight painted
 * on this window through a mask, a magnifier lens, or a coloured dot, the last two drawn by a
 * separate Magnifier window. CursorWatcher reports pointer moves to follow(), which moves the mask
 * or the Magnifier for the current mode; levelUp and levelDown step the matching setting through a
 * fixed table and rebuild the mode. The modes share screen state: screen and covered name the
 * screen this window last sized itself to, capture holds that screen's picture for the lens, and
 * mask with maskReady holds the spotlight; stop() and a removed screen clear them.
 */
#include "form/floating/FullScreenWidget.h"

#include "config/LasserControlSetting.h"
#include "form/floating/Magnifier.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "util/AppHelper.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
// Bounds for the dot's radius in cursorRadius; DefaultLensSize is used when the lens size setting
// cannot be read.
constexpr int DefaultCursorRadius = 25;
constexpr int MaxCursorRadius = 1000;
const QSize DefaultLensSize(600, 400);
} // namespace

FullScreenWidget::FullScreenWidget(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("#Widget{background-color: rgba(0, 0, 0, 255);}"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);

    connect(&watcher, &CursorWatcher::moved, this, &FullScreenWidget::follow);
    // A screen that goes away must not be used again.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* removed) {
        // Only the screen this window covers matters; losing any other screen changes nothing.
        if (removed != screen)
            return;
        screen = nullptr;
        covered = QRect();
        mask.reset();
        maskReady = false;
        capture = QImage();
    });

    // The overlay is shown at construction, before any mode has started.
    showFullScreen();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

FullScreenWidget::~FullScreenWidget()
{
    watcher.stop();
    // The Magnifier is created without a parent in start(), so it is deleted here; it is null if
    // start() never ran.
    delete magnifier;
}

QStringList FullScreenWidget::levels(int mode)
{
    // The tables are text because step() looks the setting's text form up in them: a lens size
    // must read exactly like "400*266" to be found.
    switch (mode) {
    case SpotLightMode:
        return {QStringLiteral("150"), QStringLiteral("250"), QStringLiteral("400")};
    case MagnifierMode:
        return {QStringLiteral("300*200"), QStringLiteral("400*266"), QStringLiteral("600*400")};
    case CursorMode:
        return {QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("100")};
    default:
        return {};
    }
}

const LasserControlSetting& FullScreenWidget::settings() const
{
    // Without a context or its setting, a default-constructed LasserControlSetting shared by all
    // calls is read instead.
    if (context && context->setting)
        return *context->setting;
    static const LasserControlSetting defaults;
    return defaults;
}

int FullScreenWidget::scaled(int value) const
{
    // Truncates toward zero, then clamps into int: 25 with sizeFactor 1.5 gives 37.5 and so 37,
    // and -25 gives -37.
    const double result = std::trunc(double(value) * double(sizeFactor));
    return int(std::clamp(result, double(INT_MIN), double(INT_MAX)));
}

QSize FullScreenWidget::lensSize() const
{
    const QString text = settings().mKey_magnifierSize;
    QSize size = LasserControlSetting::sizeFromText(text);
    // A non-positive width or height falls back to 600 by 400, still scaled: with sizeFactor 1.5
    // the lens is 900 by 600.
    if (size.width() <= 0 || size.height() <= 0) {
        LOG_WARN() << "放大镜尺寸无效, 使用默认尺寸:" << qUtf8Printable(text);
        size = DefaultLensSize;
    }
    return QSize(scaled(size.width()), scaled(size.height()));
}

int FullScreenWidget::cursorRadius() const
{
    // Scaling comes before the bounds: a setting of 25 with factor 2 gives 50, while 800 gives
    // 1600 and so 1000.
    const int radius = scaled(settings().mKey_cursorRadius);
    if (radius <= 0) {
        LOG_WARN() << "光标半径无效, 使用默认半径:" << radius;
        return DefaultCursorRadius;
    }
    if (radius > MaxCursorRadius) {
        LOG_WARN() << "光标半径过大:" << radius;
        return MaxCursorRadius;
    }
    return radius;
}

void FullScreenWidget::start(int mode)
{
    // Created on the first start and reused by every later one.
    if (!magnifier)
        magnifier = new Magnifier();
    // Anything outside SpotLightMode to NoMode runs as NoMode, which sets nothing up.
    if (mode < SpotLightMode || mode > NoMode) {
        LOG_WARN() << "未知的功能:" << mode;
        mode = NoMode;
    }
    currentMode = mode;
    LOG_TRACE() << qUtf8Printable(QStringLiteral("启动功能: ") + LasserControlSetting::functionName(mode));
    setupMode(mode);
    // Whatever the previous mode drew on this window goes.
    update();
    watcher.setQuietWindow(winId());
    watcher.start();
}

void FullScreenWidget::stop()
{
    // The overlay window itself stays as it is; cleared state makes the next start build a new
    // mask and capture.
    currentMode = NoMode;
    capture = QImage();
    mask.reset();
    maskReady = false;
    cancelClockTimer(grabTimer);
    if (magnifier)
        magnifier->hide();
    watcher.stop();
}

void FullScreenWidget::setupMode(int mode)
{
    // The pointer's position now seeds the mode, so it appears without waiting for the first move.
    const QPoint pos = QCursor::pos();
    switch (mode) {
    case SpotLightMode: {
        setWindowTitle(tr("聚光灯"));
        cancelClockTimer(grabTimer);
        LOG_TRACE() << "完成聚光灯的设置... ";
        // The lens or dot of a previous mode would stand still on the screen.
        magnifier->hide();
        QRect dirty;
        // The dirty rectangle is not used here: on success the whole window is repainted.
        buildMask(pos, &dirty);
        if (maskReady) {
            update();
            raise();
            // Recorded so that keepOnTop waits RaiseInterval from this raise.
            lastRaise = Clock::monotonicMs();
        }
        break;
    }
    case MagnifierMode: {
        // Our own spotlight or dot must not end up in the screenshot: when one
        // is on the screen it is cleared now and the screen grabbed a moment
        // later, once the window system has redrawn.
        const bool ownDrawing
            = maskReady || !grabTimer.isNull() || (magnifier->isVisible() && magnifier->mode() != Magnifier::LensMode);
        const QSize size = lensSize();
        magnifier->setMode(Magnifier::LensMode);
        magnifier->setRatio(settings().mKey_magnifierRatio);
        magnifier->setLensSize(size.width(), size.height());
        magnifier->fitWindow(size.width(), size.height());
        LOG_DEBUG() << "mKey_magnifierSize:" << size
                    << ", sizeFactor:" << qUtf8Printable(QString::number(sizeFactor, 'g', 6));
        setWindowTitle(tr("放大镜"));
        if (ownDrawing) {
            mask.reset();
            maskReady = false;
            capture = QImage();
            magnifier->hide();
            cancelClockTimer(grabTimer);
            grabTimer = Clock::after(GrabDelay, this, [this] { grabAfterDelay(); });
        } else {
            // After a level step in lens mode, a capture of the same screen is kept, so only the
            // lens size changes.
            prepareCapture(pos);
            magnifier->refresh();
            magnifier->moveTo(pos);
            magnifier->show();
        }
        LOG_TRACE() << "完成放大镜的设置... ";
        break;
    }
    case CursorMode: {
        const int radius = cursorRadius();
        const QString color = settings().mKey_cursorColor;
        magnifier->setMode(Magnifier::DotMode);
        // The dot is drawn at ratio 1.0: nothing is magnified.
        magnifier->setRatio(1.0);
        magnifier->setRadius(radius);
        magnifier->setColor(color);
        LOG_DEBUG() << "color:" << qUtf8Printable(color);
        // The window fits the diameter: radius 25 gives a 50 by 50 window.
        magnifier->fitWindow(2 * radius, 2 * radius);
        setWindowTitle(tr("光标"));
        cancelClockTimer(grabTimer);
        magnifier->refresh();
        magnifier->moveTo(pos);
        magnifier->show();
        LOG_TRACE() << "完成电子光标的设置... ";
        break;
    }
    default:
        break;
    }
}

void FullScreenWidget::keepOnTop()
{
    // A window that came up over the overlay goes under it again. Not at
    // every move: each raise is a restack for the window manager, the X server
    // and the compositor.
    const qint64 now = Clock::monotonicMs();
    // A negative lastRaise lets the call through at once.
    if (lastRaise >= 0 && now - lastRaise < RaiseInterval)
        return;
    lastRaise = now;
    raise();
}

void FullScreenWidget::grabAfterDelay()
{
    // The fired timer's handle is cleared, which lets follow() move the lens again.
    grabTimer = nullptr;
    // The mode may have changed during the delay; then nothing is grabbed.
    if (currentMode != MagnifierMode)
        return;
    // Cleared so that prepareCapture grabs again even on the screen it already covers.
    capture = QImage();
    magnifier->refresh();
    const QPoint pos = QCursor::pos();
    prepareCapture(pos);
    magnifier->moveTo(pos);
    magnifier->raise();
}

void FullScreenWidget::follow(const QPoint& pos)
{
    switch (currentMode) {
    case SpotLightMode: {
        QRect dirty;
        if (buildMask(pos, &dirty)) {
            update(dirty);
            keepOnTop();
        }
        break;
    }
    case MagnifierMode:
        if (!grabTimer.isNull())
            break; // the lens shows once the screen has been grabbed
        prepareCapture(pos);
        magnifier->moveTo(pos);
        magnifier->raise();
        break;
    case CursorMode:
        magnifier->moveTo(pos);
        magnifier->raise();
        break;
    default:
        break;
    }
}

bool FullScreenWidget::buildMask(const QPoint& pos, QRect* dirty)
{
    // A new level (a volume key, or the settings page) shows at once, even
    // while the mouse rests.
    const int radius = scaled(settings().mKey_spotLightRadius);
    // An unchanged position and radius with a mask present means nothing to repaint.
    if (pos == lastPos && radius == lastRadius && !mask.isNull())
        return false;
    // Lowered before any work, so paintEvent never draws a mask that failed to move.
    maskReady = false;
    lastPos = pos;
    lastRadius = radius;

    // The screen under the position at hand: asking the server again at
    // every move would cost a round trip.
    QScreen* current = AppHelper::screenAt(&pos);
    // With no screen under the position, the spotlight is not painted until a later move finds
    // one.
    if (!current)
        return false;
    const QRect geometry = current->geometry();
    // The mask is rebuilt for a new screen, a missing mask, or a screen whose geometry changed.
    if (current != screen || mask.isNull() || geometry != covered) {
        mask.reset();
        // The picture covers exactly this window.
        cover(current);
    }
    *dirty = mask.moveTo(geometry, pos, radius);
    maskReady = !mask.isNull();
    return maskReady;
}

void FullScreenWidget::prepareCapture(const QPoint& pos)
{
    QScreen* current = AppHelper::screenAt(&pos);
    // No new grab for the screen already captured at the same geometry.
    if (!current || (current == screen && !capture.isNull() && current->geometry() == covered))
        return;
    const QRect geometry = current->geometry();
    // Window id 0 grabs the whole screen.
    QImage image = current->grabWindow(0).toImage();
    if (image.isNull()) {
        // The lens then shows black instead of grabbing again at every move.
        LOG_WARN() << "截屏失败";
        image = QImage(geometry.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
    } else if (image.size() != geometry.size()) {
        // A grab in device pixels is brought to the screen's logical width, aspect kept: a
        // 3840-wide grab of a 1920-wide screen becomes 1920 wide.
        image = image.scaledToWidth(geometry.width(), Qt::SmoothTransformation);
    }
    capture = image;
    cover(current);
    magnifier->setScreenImage(capture, geometry);
}

void FullScreenWidget::cover(QScreen* target)
{
    // The screen's geometry at this moment: screens differ in size, and one
    // may change its size while the program runs. Nothing else bounds the
    // window's size, so it takes any screen's.
    screen = target;
    covered = target->geometry();
    setGeometry(covered);
}

void FullScreenWidget::levelUp()
{
    step(+1);
}

void FullScreenWidget::levelDown()
{
    step(-1);
}

void FullScreenWidget::step(int delta)
{
    // NoMode has no table, so nothing changes and the mode is not rebuilt.
    const QStringList table = levels(currentMode);
    if (table.isEmpty())
        return;
    if (!context || !context->setting) {
        LOG_WARN() << "调节档位时没有设置";
        return;
    }
    LasserControlSetting* setting = context->setting;
    QString current;
    switch (currentMode) {
    case SpotLightMode:
        current = QString::number(setting->mKey_spotLightRadius);
        break;
    case MagnifierMode:
        current = setting->mKey_magnifierSize;
        break;
    default:
        current = QString::number(setting->mKey_cursorRadius);
        break;
    }
    // An unknown value gives -1: levelUp then moves to the first entry (-1 + 1 = 0), for example a
    // spotlight radius of 300 becomes 150, while levelDown gives -2 and changes nothing.
    const int index = table.indexOf(current);
    if (index < 0) {
        LOG_WARN() << qUtf8Printable(QStringLiteral("调节档位时没有找到对应的档位: ") + current);
    }
    const int next = index + delta;
    // At either end the step falls outside the table: index 2 plus 1 is 3, and the setting stays.
    if (next >= 0 && next < table.size()) {
        const QString level = table.at(next);
        switch (currentMode) {
        case SpotLightMode:
            setting->mKey_spotLightRadius = level.toInt();
            LOG_TRACE() << qUtf8Printable(QStringLiteral("完成聚光灯的设置...: ") + level);
            break;
        case MagnifierMode:
            setting->mKey_magnifierSize = level;
            LOG_TRACE() << qUtf8Printable(QStringLiteral("完成放大镜的设置...: ") + level);
            break;
        default:
            setting->mKey_cursorRadius = level.toInt();
            LOG_TRACE() << qUtf8Printable(QStringLiteral("完成电子光标的设置...: ") + level);
            break;
        }
    }
    // The mode is rebuilt even when the level did not change.
    setupMode(currentMode);
}

void FullScreenWidget::paintEvent(QPaintEvent* event)
{
    // Only a ready spotlight mask is painted; every other case takes the default painting of the
    // translucent window.
    if (currentMode == SpotLightMode && maskReady) {
        QPainter painter(this);
        mask.paint(painter, event->rect());
        return;
    }
    QWidget::paintEvent(event);
}
