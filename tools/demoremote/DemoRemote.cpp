/*
 * Builds a frameless window that never takes focus, whose buttons drive a RemoteScript: key
 * buttons turn Qt pressed and released signals into script presses and releases, the page buttons
 * run xdotool, and a shell command can say a sample sentence. The script's keyStateChanged signal
 * is the one path back. It refreshes the labels through showState and, when the M key is latched
 * down, grabs the mouse. While the mouse is grabbed, mousePressEvent and mouseReleaseEvent route
 * clicks to the child buttons by hand through heldTarget; otherwise a press and move drags the
 * window. keepAbove raises the window again on a repeating timer.
 */
#include "DemoRemote.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// How often the window puts itself back on top of a full-screen effect.
constexpr int RaiseInterval = 300;
} // namespace

DemoRemote::DemoRemote(RemoteScript* script, const QString& sampleCommand, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus)
    , script(script)
    , sampleCommand(sampleCommand)
{
    // The object name lets the style sheet's #DemoRemote selector draw the border on this window
    // only, not on its child widgets.
    setObjectName(QStringLiteral("DemoRemote"));
    setWindowTitle(tr("PelmarDesk demo remote"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#DemoRemote { border: 1px solid #555; }"));

    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(tr("<b>Demo remote</b> (drag to move)"), this);
    titleRow->addWidget(title, 1);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFocusPolicy(Qt::NoFocus);
    // Close quits the whole application, not just this window.
    connect(close, &QPushButton::clicked, qApp, &QApplication::quit);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    plugButton = new QPushButton(this);
    plugButton->setObjectName(QStringLiteral("btnPlug"));
    plugButton->setFocusPolicy(Qt::NoFocus);
    // plug emits no keyStateChanged, so showState must be called here or the button text and key
    // states would stay stale after plugging in.
    connect(plugButton, &QPushButton::clicked, this, [this] {
        if (this->script->isPlugged())
            this->script->unplug();
        else
            this->script->plug();
        showState();
    });
    layout->addWidget(plugButton);

    auto* grid = new QGridLayout;
    grid->addWidget(addKey(RemoteScript::LaserKey, tr("Laser (M)")), 0, 0);
    grid->addWidget(addKey(RemoteScript::NextFunction, tr("Next function (M twice)")), 0, 1);

    auto* pageUp = new QPushButton(tr("Page up"), this);
    auto* pageDown = new QPushButton(tr("Page down"), this);
    // The page buttons are enabled only if an xdotool executable is found on PATH, checked once at
    // construction.
    const bool canType = !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    for (QPushButton* button : {pageUp, pageDown}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(canType);
        if (!canType)
            button->setToolTip(tr("Needs xdotool to type into the focused window."));
    }
    pageUp->setObjectName(QStringLiteral("btnPageUp"));
    pageDown->setObjectName(QStringLiteral("btnPageDown"));
    // "Prior" and "Next" are xdotool's key names for Page Up and Page Down.
    connect(pageUp, &QPushButton::clicked, this, [this] { sendPageKey(QStringLiteral("Prior")); });
    connect(pageDown, &QPushButton::clicked, this, [this] { sendPageKey(QStringLiteral("Next")); });
    grid->addWidget(pageUp, 1, 0);
    grid->addWidget(pageDown, 1, 1);

    grid->addWidget(addKey(RemoteScript::LevelUp, tr("Level +")), 2, 0);
    grid->addWidget(addKey(RemoteScript::LevelDown, tr("Level -")), 2, 1);
    grid->addWidget(addKey(RemoteScript::SubtitleStart, tr("Subtitles start")), 3, 0);
    grid->addWidget(addKey(RemoteScript::SubtitleStop, tr("Subtitles stop")), 3, 1);
    grid->addWidget(addKey(RemoteScript::RecordStart, tr("Record start")), 4, 0);
    grid->addWidget(addKey(RemoteScript::RecordClose, tr("Record close")), 4, 1);
    layout->addLayout(grid);

    latch = new QCheckBox(tr("Keep M held until clicked again"), this);
    latch->setObjectName(QStringLiteral("cbLatch"));
    latch->setFocusPolicy(Qt::NoFocus);
    latch->setToolTip(tr("The levels change while the M key is held."));
    latch->setChecked(script->latchesLaserKey());
    // setLatchLaserKey(false) has to come before release, because release ignores the M key while
    // the latch is on; with the latch off, a held M key is let go with its release code.
    connect(latch, &QCheckBox::toggled, this, [this](bool on) {
        this->script->setLatchLaserKey(on);
        // Without the latch a held M key has nothing left to let it go.
        if (!on)
            this->script->release(RemoteScript::LaserKey);
    });
    layout->addWidget(latch);

    if (!sampleCommand.isEmpty()) {
        auto* say = new QPushButton(tr("Play the sample sentence"), this);
        say->setObjectName(QStringLiteral("btnSample"));
        say->setFocusPolicy(Qt::NoFocus);
        say->setToolTip(tr("There is no microphone: the sentence goes into the virtual one."));
        connect(say, &QPushButton::clicked, this, &DemoRemote::playSample);
        layout->addWidget(say);
    }

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("lbStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);

    // holdMouse gets true only when the M key went down while latched, so an M key held by an
    // ordinary button press never grabs the mouse.
    connect(script, &RemoteScript::keyStateChanged, this, [this](RemoteScript::Key key, bool isDown) {
        if (key == RemoteScript::LaserKey)
            holdMouse(isDown && this->script->latchesLaserKey());
        showState();
    });
    // A failed write means nothing reaches the program any more, so the window shows the error and
    // quits.
    connect(script, &RemoteScript::writeFailed, this, [this](const QString& error) {
        qWarning("demo remote: the program no longer reads the receiver's reports: %s", qUtf8Printable(error));
        status->setText(tr("PelmarDesk is gone: %1").arg(error));
        QApplication::quit();
    });
    showState();

    // The window is sized before it is moved so the offset applies to the laid-out window.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The top left: the subtitle bar takes the bottom of the screen.
        move(area.left() + 20, area.top() + 20);
    }
    // Starts the raise loop, which keeps itself going from here on.
    keepAbove();
}

DemoRemote::~DemoRemote()
{
    cancelClockTimer(raiseTimer);
    // A sample that is still playing is killed, and the destructor waits up to 2000 ms for it to
    // end.
    if (sample && sample->state() != QProcess::NotRunning) {
        sample->kill();
        sample->waitForFinished(2000);
    }
}

QPushButton* DemoRemote::keyButton(RemoteScript::Key key) const
{
    // Linear search over the pairs added by addKey; nullptr for a key that has no button.
    for (const auto& entry : keys)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

QPushButton* DemoRemote::addKey(RemoteScript::Key key, const QString& text)
{
    auto* button = new QPushButton(text, this);
    // Named by the enum's value, e.g. LevelUp (2) gives "btnKey2".
    button->setObjectName(QStringLiteral("btnKey%1").arg(int(key)));
    button->setFocusPolicy(Qt::NoFocus);
    // pressed and released are used rather than clicked, so the script's key stays down exactly as
    // long as the mouse button is held on it.
    connect(button, &QPushButton::pressed, this, [this, key] { pressKey(key); });
    connect(button, &QPushButton::released, this, [this, key] { script->release(key); });
    keys.append({key, button});
    return button;
}

void DemoRemote::pressKey(RemoteScript::Key key)
{
    // press returns false while unplugged or when the write failed, so the sample plays only after
    // a report has actually gone out.
    if (!script->press(key))
        return;
    if (key == RemoteScript::SubtitleStart || key == RemoteScript::RecordStart)
        playSample();
}

// Started detached and never waited for; only a failure to start shows in the status label.
void DemoRemote::sendPageKey(const QString& keyName)
{
    // To the window that has the focus, as the remote's keyboard part does.
    if (!QProcess::startDetached(
            QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keyName}))
        status->setText(tr("Could not run xdotool."));
}

void DemoRemote::playSample()
{
    if (sampleCommand.isEmpty())
        return;
    // The QProcess is made on first use and parented to the window, and its output goes to this
    // program's own stdout and stderr.
    if (!sample) {
        sample = new QProcess(this);
        sample->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // One sample at a time: a click while it plays does nothing.
    if (sample->state() != QProcess::NotRunning)
        return; // still saying it
    // Run through /bin/sh -c, so the command may hold several words, quoting and pipes.
    sample->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), sampleCommand});
}

void DemoRemote::showState()
{
    const bool plugged = script->isPlugged();
    plugButton->setText(plugged ? tr("Unplug the receiver") : tr("Plug the receiver in"));
    // Each key button is disabled while the receiver is out, since press and release would write
    // nothing then.
    for (const auto& entry : qAsConst(keys))
        entry.second->setEnabled(plugged);
    if (QPushButton* laser = keyButton(RemoteScript::LaserKey))
        laser->setText(script->isDown(RemoteScript::LaserKey) ? tr("Laser (M): held") : tr("Laser (M)"));
    status->setText(plugged ? tr("The receiver is plugged in.") : tr("The receiver is out."));
}

void DemoRemote::keepAbove()
{
    // The pointer effects cover the screen and stay on top; an unmanaged
    // window is stacked where it raises itself.
    if (isVisible())
        raise();
    // Each call schedules the next one after RaiseInterval (300 ms) through Clock::after, so the
    // window is raised about three times a second; while hidden the raise is skipped but the loop
    // goes on.
    raiseTimer = Clock::after(RaiseInterval, this, [this] { keepAbove(); });
}

void DemoRemote::holdMouse(bool hold)
{
    // A repeated call with the same state does nothing, so each grabMouse is paired with one
    // releaseMouse.
    if (hold == holdingMouse)
        return;
    holdingMouse = hold;
    if (hold)
        grabMouse();
    else
        releaseMouse();
}

void DemoRemote::mousePressEvent(QMouseEvent* event)
{
    if (holdingMouse) {
        // The buttons get nothing while the mouse is held: the press goes to
        // what is under the pointer here, and outside lets the M key go.
        QWidget* target = rect().contains(event->pos()) ? childAt(event->pos()) : nullptr;
        // A press outside the window has no target; inside, the child under the pointer is kept so
        // that the release goes to the same widget.
        heldTarget = target;
        const auto* button = qobject_cast<QPushButton*>(target);
        // A key button gets its press at once, as its pressed signal would; a disabled one falls
        // through.
        for (const auto& entry : qAsConst(keys)) {
            if (entry.second == button && button->isEnabled()) {
                pressKey(entry.first);
                return;
            }
        }
        // The mouse is held only while the M key is latched down, so this press sends the M key's
        // release code and ends the hold.
        if (!rect().contains(event->pos()))
            script->press(RemoteScript::LaserKey);
        return;
    }
    // Example: window at (20,20) and press at global (50,30) gives an offset of (30,10); a move to
    // (150,130) then puts the window at (120,120).
    dragOffset = event->globalPos() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void DemoRemote::mouseReleaseEvent(QMouseEvent* event)
{
    // Ends a press taken while the mouse was held: a key button gets its script release, pairing
    // with the press in mousePressEvent, and any other enabled button is clicked here because its
    // own click never arrives.
    if (heldTarget) {
        QWidget* target = heldTarget;
        heldTarget = nullptr;
        for (const auto& entry : qAsConst(keys)) {
            if (entry.second == target) {
                script->release(entry.first);
                return;
            }
        }
        // The remote's other buttons (plug, page keys, the sample) act on a click.
        if (auto* button = qobject_cast<QAbstractButton*>(target); button && button->isEnabled())
            button->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DemoRemote::mouseMoveEvent(QMouseEvent* event)
{
    // Only a left-button drag moves the window, keeping the offset recorded at the press.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPos() - dragOffset);
    QWidget::mouseMoveEvent(event);
}
