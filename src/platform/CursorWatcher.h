#pragma once

#include "util/Clock.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <qwindowdefs.h>

// Tells when the mouse cursor moved, anywhere on the desktop.
//
// On X11 with the XInput 2 extension it listens to the pointer's raw motion on
// the root window and to the motion events of the program's own windows (which
// also report warps of the pointer). Over our windows the motion events carry
// the position; elsewhere it asks the server once per batch of raw motion.
// Nothing runs while the cursor stands still.
// Elsewhere (other platforms, no XInput 2, the offscreen platform of the
// tests) it polls the cursor position every PollInterval milliseconds.
class CursorWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    static constexpr int PollInterval = 40;

    explicit CursorWatcher(QObject* parent = nullptr);
    ~CursorWatcher() override;

    // Starts watching; the position at this moment counts as known.
    void start();
    void stop();
    bool isRunning() const { return running; }
    // True while X input events drive the watcher, false while it polls.
    bool followsInputEvents() const { return eventDriven; }

    // The pointer's plain motion over `window` (no button held) is only
    // followed here and not passed on to its widget: a full-screen overlay
    // that has no use for mouse moves then costs no mouse event per move.
    void setQuietWindow(WId window) { quietWindow = window; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void moved(const QPoint& pos);

private:
    bool selectRawMotion();
    // Looks at the cursor soon (once per burst of calls), as if it had moved.
    void check();
    void look();
    void report(const QPoint& pos);
    void poll();

    ClockTimer pollTimer;
    QPoint lastPos;
    WId quietWindow = 0;
    bool motionSeen = false; // a motion event reported the position since the last look
    bool overOwnWindow = false; // the pointer is in one of the program's windows
    quint8 inputOpcode = 0; // the XInput extension's major opcode; 0 when absent
    bool running = false;
    bool eventDriven = false;
    bool lookPending = false;
    bool filterInstalled = false;
    bool selected = false; // raw motion selected on the root window
};
