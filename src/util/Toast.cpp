#include "util/Toast.h"

#include "util/ToastDlg.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// Runs while the application object is being destroyed, before its event
// dispatcher goes: a toast still on screen must not leave a timer behind.
void stopToastTimer()
{
    Toast::instance()->stopTimer();
}
} // namespace

Toast::Toast()
{
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    qAddPostRoutine(stopToastTimer);
}

Toast* Toast::instance()
{
    static Toast toast;
    return &toast;
}

ToastDlg* Toast::dialog()
{
    // The window lives until the process ends; it is never deleted because
    // the application object (which it needs) is gone by then.
    if (!dlg)
        dlg = new ToastDlg();
    return dlg;
}

void Toast::show(int type, const QString& text, int timeoutMs)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, type, text, timeoutMs] { show(type, text, timeoutMs); }, Qt::QueuedConnection);
        return;
    }

    ToastDlg* window = dialog();
    window->setType(type);
    window->setText(text);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->placeOnScreen();
    window->show();
    window->raise();

    cancelClockTimer(hideTimer);
    hideTimer = Clock::after(qMax(0, timeoutMs), this, [this] {
        hideTimer.clear();
        if (dlg)
            dlg->hide();
    });
}

void Toast::hide()
{
    stopTimer();
    if (dlg)
        dlg->hide();
}

void Toast::stopTimer()
{
    cancelClockTimer(hideTimer);
}
