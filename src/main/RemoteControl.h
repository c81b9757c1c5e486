#pragma once

#include "platform/InstanceChannel.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MainWindow;
struct DeviceContext;

// Carries out the command line's commands in the running program. They act
// on the first connected remote (the first tab), or the one whose serial
// number (or identity) the command names, through that remote's model and
// dispatcher exactly as its keys do:
//
// - spotlight, magnifier, cursor on/off: what the M key does when it stands
//   for that function. "on" when that effect shows already and "off" when it
//   does not are answered without doing anything; "off" never ends another
//   effect. toggle: off when the named effect shows, else on (taking over
//   from another effect, as the M key does).
// - record, subtitle start/stop: the remote's record and subtitle keys. A
//   start while that kind of run goes on, and a stop while it does not, do
//   nothing; a start while the other kind runs is refused, so that run is
//   not cut short. toggle: stop when that kind runs, else start.
// - level up/down: the volume keys, for the effect that shows; refused when
//   none does.
// - show: the window comes to the front. quit: the tray's quit, after the
//   reply has gone out.
//
// The reply comes once the dispatcher has acted, and says whether the
// function is now in the state asked for.
class RemoteControl : public QObject
{
    Q_OBJECT
public:
    explicit RemoteControl(MainWindow* window, QObject* parent = nullptr);

    void execute(const ControlCommand& command, const InstanceChannel::Reply& reply);

private:
    // The remote to act on; null (and a reply sent) when there is none.
    DeviceContext* findRemote(const QString& serial, const InstanceChannel::Reply& reply) const;
    void pointerCommand(
        DeviceContext* context, const QString& name, const QString& action, const InstanceChannel::Reply& reply);
    void recordCommand(
        DeviceContext* context, const QString& name, const QString& action, const InstanceChannel::Reply& reply);
    void levelCommand(DeviceContext* context, bool up, const InstanceChannel::Reply& reply);
    // Runs `check` after the actions dispatched so far have been carried out.
    void afterDispatch(std::function<void()> check);

    QPointer<MainWindow> window;
};
