#pragma once

#include "util/Clock.h"

#include <QObject>
#include <QPointer>

class ToastDlg;

// Short notices: one toast window for the whole program that shows a line of
// text for a given time. A new toast replaces the one on screen.
class Toast : public QObject
{
    Q_OBJECT
public:
    enum Type { Information = 0, Error = 1, Warning = 2 };

    static Toast* instance();

    // Shows text on the colour of type for timeoutMs milliseconds. Safe to call
    // from any thread: calls from elsewhere are handed to the GUI thread.
    void show(int type, const QString& text, int timeoutMs);
    void hide();
    // Stops the hide timer and leaves the window as it is.
    void stopTimer();

    // The toast window, created on first use.
    ToastDlg* dialog();
    // True while a hide is pending.
    bool isHidePending() const { return !hideTimer.isNull(); }

private:
    Toast();
    Q_DISABLE_COPY(Toast)

    ToastDlg* dlg = nullptr;
    ClockTimer hideTimer;
};
