/*
 * Carries out, inside the running program, the commands sent over the instance channel, and
 * answers each of them exactly once through `reply`, by `fail` or by `done`. `execute` checks the
 * words on its own and deals with show and quit directly. For the other commands it finds the
 * remote through `findRemote` and passes it to one of three handlers. Each handler acts through
 * the remote's model, either with `emitAction` or with a simulated key press. It then queues a
 * check with `afterDispatch`, and that check reads the overlay or the recorder to decide the
 * reply. The objects the check captures are held as QPointer, so a remote unplugged in the
 * meantime is answered as NoRemote instead of being touched.
 */
#include "main/RemoteControl.h"

#include "form/MainWindow.h"
#include "form/StackedConfigWidget.h"
#include "form/floating/FullScreenWidget.h"
#include "log/Logger.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/KeyEvent.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/HidDevice.h"
#include "logic/device/IDevice.h"
#include "logic/device/lassercontrol/LaserControl1Device.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"

#include <QTabWidget>

namespace {
// Logs why the command was not carried out, then sends the error reply with that exit code and
// text.
void fail(const InstanceChannel::Reply& reply, int code, const QString& text)
{
    LOG_INFO() << "命令未执行:" << qUtf8Printable(text);
    reply(ControlCommand::errorReply(code, text));
}

void done(const InstanceChannel::Reply& reply)
{
    reply(ControlCommand::okReply());
}

// The remote's key for a start or stop of a recording or subtitle run; 0
// when the remote has none.
int recordKey(IDevice* model, bool subtitle, bool start)
{
    // This model has record keys but no subtitle keys, so a subtitle request gets 0 and the caller
    // refuses it.
    if (qobject_cast<LaserControl1Device*>(model)) {
        if (subtitle)
            return 0;
        return start ? LaserControl1Device::Key_RecordStart : LaserControl1Device::Key_RecordStop;
    }
    if (qobject_cast<LaserControlDevice*>(model)) {
        if (subtitle)
            return start ? LaserControlDevice::Key_SubtitleStart : LaserControlDevice::Key_SubtitleStop;
        return start ? LaserControlDevice::Key_RecordStart : LaserControlDevice::Key_RecordStop;
    }
    return 0;
}

// A single press as the listener hands it to the model.
void press(IDevice* model, int key)
{
    // The event lives on the stack; `handleKey` gets its address only for the length of the call.
    KeyEvent event;
    event.clickCount = 1;
    event.key = key;
    model->handleKey(&event);
}
} // namespace

RemoteControl::RemoteControl(MainWindow* window, QObject* parent)
    : QObject(parent)
    , window(window)
{
}

void RemoteControl::afterDispatch(std::function<void()> check)
{
    // The dispatcher gets its actions queued: a call queued now runs after them.
    QMetaObject::invokeMethod(this, std::move(check), Qt::QueuedConnection);
}

void RemoteControl::execute(const ControlCommand& command, const InstanceChannel::Reply& reply)
{
    const QStringList& words = command.words;
    // `window` is a QPointer and turns null once the main window is gone, so a command that
    // arrives during shutdown is answered with NotRunning.
    if (!window) {
        fail(reply, ControlCommand::NotRunning, tr("程序正在退出"));
        return;
    }
    const bool single = words.size() == 1;
    if (single && (words.first() == QLatin1String("show") || words.first() == QLatin1String("quit"))) {
        if (!command.remote.isEmpty()) {
            fail(reply, ControlCommand::BadCommand, tr("%1 不针对某个翻页笔").arg(words.first()));
            return;
        }
        // Both show and quit are answered before they act. Quit is queued so that
        // `quitApplication` runs only after `execute` has returned.
        done(reply);
        if (words.first() == QLatin1String("show")) {
            window->showAndActivate();
        } else {
            LOG_INFO() << "命令行请求退出";
            // After the reply has left: the program ends in the quit.
            QMetaObject::invokeMethod(window.data(), &MainWindow::quitApplication, Qt::QueuedConnection);
        }
        return;
    }

    // The words are checked again here rather than trusting the sender, because the channel
    // delivers whatever words it receives.
    const bool function = words.size() == 3 && words.first() == QLatin1String("function");
    const bool level = words.size() == 2 && words.first() == QLatin1String("level")
        && (words.at(1) == QLatin1String("up") || words.at(1) == QLatin1String("down"));
    const QStringList pointerNames
        = {QStringLiteral("spotlight"), QStringLiteral("magnifier"), QStringLiteral("cursor")};
    const QStringList pointerActions = {QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("toggle")};
    const QStringList recordNames = {QStringLiteral("record"), QStringLiteral("subtitle")};
    const QStringList recordActions = {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("toggle")};
    // `function` guarantees three words, so `at(1)` and `at(2)` are read only when they exist.
    const bool pointer = function && pointerNames.contains(words.at(1)) && pointerActions.contains(words.at(2));
    const bool record = function && recordNames.contains(words.at(1)) && recordActions.contains(words.at(2));
    if (!pointer && !record && !level) {
        fail(reply, ControlCommand::BadCommand, tr("未知的命令: %1").arg(words.join(QLatin1Char(' '))));
        return;
    }

    // On failure `findRemote` has already replied, so the command returns without replying again.
    DeviceContext* context = findRemote(command.remote, reply);
    if (!context)
        return;
    if (pointer)
        pointerCommand(context, words.at(1), words.at(2), reply);
    else if (record)
        recordCommand(context, words.at(1), words.at(2), reply);
    else
        levelCommand(context, words.at(1) == QLatin1String("up"), reply);
}

// A tab counts only when it has a context with a device, a model and a function implementation.
// With an empty serial the first such tab wins. Otherwise the serial must equal the device's
// serial number or its key. The error text separates "no usable remote" from "none with that
// serial".
DeviceContext* RemoteControl::findRemote(const QString& serial, const InstanceChannel::Reply& reply) const
{
    // The tabs are in the order the remotes were connected.
    QTabWidget* tabs = window->tabs();
    bool any = false;
    for (int i = 0; i < tabs->count(); ++i) {
        auto* page = qobject_cast<StackedConfigWidget*>(tabs->widget(i));
        DeviceContext* context = page ? page->context() : nullptr;
        if (!context || !context->device || !context->model || !window->functionImpl(context->device->key))
            continue;
        any = true;
        if (serial.isEmpty() || context->device->serialNumber == serial || context->device->key == serial)
            return context;
    }
    if (!any)
        fail(reply, ControlCommand::NoRemote, tr("没有连接的翻页笔"));
    else
        fail(reply, ControlCommand::NoRemote, tr("没有序列号为 %1 的翻页笔").arg(serial));
    return nullptr;
}

void RemoteControl::pointerCommand(
    DeviceContext* context, const QString& name, const QString& action, const InstanceChannel::Reply& reply)
{
    // Spotlight is the default; the name has already been checked to be one of the three pointer
    // names.
    int mode = FullScreenWidget::SpotLightMode;
    Volto_Action_Type type = Action_Spotlight;
    if (name == QLatin1String("magnifier")) {
        mode = FullScreenWidget::MagnifierMode;
        type = Action_Magnifier;
    } else if (name == QLatin1String("cursor")) {
        mode = FullScreenWidget::CursorMode;
        type = Action_Cursor;
    }
    const QPointer<FullScreenWidget> overlay = window->functionImpl(context->device->key)->pointerOverlay();
    // Another effect on screen counts as "not shown". For example, "off spotlight" while the
    // magnifier shows gives on == shown == false, so the command is answered done and the
    // magnifier stays.
    const bool shown = overlay->mode() == mode && overlay->isVisible();
    const bool on = action == QLatin1String("on") || (action == QLatin1String("toggle") && !shown);
    if (on == shown) {
        done(reply);
        return;
    }
    LOG_INFO() << "命令行:" << qUtf8Printable(name) << (on ? "打开" : "关闭");
    context->model->emitAction(
        type, on ? Flag_Open : Flag_Close, on ? QStringLiteral("M Start") : QStringLiteral("M Stop"));
    // The check compares only the mode. After "on" the overlay must be in this mode; after "off"
    // it must be in another mode.
    afterDispatch([reply, overlay, mode, on] {
        if (!overlay)
            fail(reply, ControlCommand::NoRemote, tr("翻页笔已断开"));
        else if ((overlay->mode() == mode) == on)
            done(reply);
        else
            fail(reply, ControlCommand::NotCarriedOut, on ? tr("功能没有打开") : tr("功能没有关闭"));
    });
}

void RemoteControl::recordCommand(
    DeviceContext* context, const QString& name, const QString& action, const InstanceChannel::Reply& reply)
{
    const bool subtitle = name == QLatin1String("subtitle");
    const QString shownName = FunctionImpl::functionName(subtitle ? Action_Subtitle : Action_Record);
    const QPointer<AudioRecordBL> audio = window->functionImpl(context->device->key)->recorder();
    // A remote without a subtitle key records with the subtitle bar shown:
    // its every run is a recording.
    const bool subtitleKey = recordKey(context->model, true, true) != 0;
    // When the remote has no subtitle key, `isSubtitle` is ignored and every run counts as a
    // recording. "subtitle stop" then finds no run of its kind and is answered done, and "subtitle
    // start" is refused later because the key is 0.
    const auto runOfKind = [subtitleKey, subtitle](const AudioRecordBL* run) {
        return run->isRunning() && (subtitleKey && run->isSubtitle()) == subtitle;
    };
    const bool running = audio->isRunning();
    const bool ours = runOfKind(audio);
    const bool start = action == QLatin1String("start") || (action == QLatin1String("toggle") && !ours);
    if (start == ours) {
        // Already so; a stop never ends the other kind of run.
        done(reply);
        return;
    }
    // A start while the other kind of run goes on is refused, so that run is not ended by the key
    // press.
    if (start && running) {
        fail(reply, ControlCommand::NotCarriedOut,
            tr("%1正在进行, 请先结束").arg(FunctionImpl::functionName(subtitle ? Action_Record : Action_Subtitle)));
        return;
    }
    const int key = recordKey(context->model, subtitle, start);
    if (key == 0) {
        fail(reply, ControlCommand::NotCarriedOut, tr("这个翻页笔没有%1功能").arg(shownName));
        return;
    }
    LOG_INFO() << "命令行:" << qUtf8Printable(name) << (start ? "开始" : "结束");
    press(context->model, key);
    // A start succeeds only if a run of the asked kind now goes on. When it fails, the message
    // tells a missing login apart from a plain failure. A stop succeeds only if no run of either
    // kind is left.
    afterDispatch([reply, audio, runOfKind, start, shownName] {
        if (!audio) {
            fail(reply, ControlCommand::NoRemote, tr("翻页笔已断开"));
        } else if (start && !runOfKind(audio)) {
            const bool loggedIn = LoginBL::instance()->isLogin();
            fail(reply, ControlCommand::NotCarriedOut,
                loggedIn ? tr("%1没有开始").arg(shownName) : tr("%1功能请先登录").arg(shownName));
        } else if (!start && audio->isRunning()) {
            fail(reply, ControlCommand::NotCarriedOut, tr("%1没有结束").arg(shownName));
        } else {
            done(reply);
        }
    });
}

void RemoteControl::levelCommand(DeviceContext* context, bool up, const InstanceChannel::Reply& reply)
{
    const QPointer<FullScreenWidget> overlay = window->functionImpl(context->device->key)->pointerOverlay();
    // Volume actions adjust the effect that is on screen, so with no mode set there is nothing to
    // adjust.
    if (overlay->mode() == FullScreenWidget::NoMode) {
        fail(reply, ControlCommand::NotCarriedOut, tr("没有打开的指针效果, 无法调节档位"));
        return;
    }
    LOG_INFO() << "命令行: 档位" << (up ? "调高" : "调低");
    context->model->emitAction(
        Action_Volume, up ? Flag_Up : Flag_Down, up ? QStringLiteral("Volume Up") : QStringLiteral("Volume Down"));
    // The check confirms only that the remote is still there; it does not read back the new level.
    afterDispatch([reply, overlay] {
        if (!overlay)
            fail(reply, ControlCommand::NoRemote, tr("翻页笔已断开"));
        else
            done(reply);
    });
}
