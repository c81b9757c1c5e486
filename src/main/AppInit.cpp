/*
 * Lazily created application singleton. Its start() keeps the program alive with no windows and
 * installs it as an application-wide event filter. The filter drags any widget whose canMove
 * property is true. A left press stores the cursor's offset from the widget's position, and while
 * the button is held each move places the widget at the cursor minus that offset. One press state
 * is shared by all such widgets.
 */
#include "main/AppInit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMutex>
#include <QWidget>

AppInit::AppInit(QObject* parent)
    : QObject(parent)
{
}

AppInit* AppInit::instance()
{
    static QMutex mutex;
    static AppInit* self = nullptr;
    // The unlocked test skips the mutex after creation; the locked test stops two racing threads
    // from each creating an instance.
    if (!self) {
        QMutexLocker locker(&mutex);
        if (!self)
            self = new AppInit;
    }
    return self;
}

void AppInit::start()
{
    // The program lives in the tray: closing its last window leaves it running.
    QApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
}

bool AppInit::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->property("canMove").toBool())
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            mousePressed = true;
            mousePoint = mouse->globalPos() - widget->pos();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        mousePressed = false;
        break;
    case QEvent::MouseMove:
        if (mousePressed) {
            widget->move(static_cast<QMouseEvent*>(event)->globalPos() - mousePoint);
            // The move is consumed so the widget does not also handle it.
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
