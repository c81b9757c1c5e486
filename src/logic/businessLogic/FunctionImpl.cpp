#include "logic/businessLogic/FunctionImpl.h"

#include "form/RecordVolumeDialog.h"
#include "form/floating/FullScreenWidget.h"
#include "form/floating/SubtitleWidget.h"
#include "log/Logger.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/HidDevice.h"
#include "orm/AudioRecordVO.h"
#include "util/AppHelper.h"
#include "util/Toast.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMetaMethod>
#include <QScreen>
#include <QWidget>

#include <memory>

namespace {
constexpr int NoticeMs = 2000;

void notice(int type, const QString& text)
{
    Toast::instance()->show(type, text, NoticeMs);
}
} // namespace

FunctionImpl::FunctionImpl(QWidget* window, DeviceContext* context, QObject* parent)
    : QObject(parent)
{
    overlay = new FullScreenWidget();
    overlay->hide();

    audio = new AudioRecordBL();
    audio->init();

    volumeDialog = new RecordVolumeDialog(window);
    if (QScreen* screen = AppHelper::screenAt()) {
        const QRect available = screen->availableGeometry();
        volumeDialog->move(
            available.right() + 1 - volumeDialog->width(), available.bottom() + 1 - volumeDialog->height());
    }

    subtitle = new SubtitleWidget();

    setContext(context);

    textConnection = connect(audio, &AudioRecordBL::text, this, &FunctionImpl::subtitle_showText);
    translatedConnection
        = connect(audio, &AudioRecordBL::translatedText, this, &FunctionImpl::subtitle_showTranslatedText);

    // The main window shows the remote's status (battery, connection).
    QWidget* mainWindow = AppHelper::mainWidget();
    if (context && context->listener && mainWindow) {
        const QMetaObject* meta = mainWindow->metaObject();
        const int slot = meta->indexOfSlot("deviceStatusChange(NotifyType,HidDevice*,QVariant,QVariant)");
        if (slot >= 0) {
            notifyConnection = connect(context->listener, QMetaMethod::fromSignal(&HidDeviceListener::notifyChange),
                mainWindow, meta->method(slot), Qt::UniqueConnection);
        }
    }
}

FunctionImpl::~FunctionImpl()
{
    // A run still going on is finished and kept by the recording flow.
    delete audio;
    delete subtitle;
    delete overlay;
    delete volumeDialog.data();
}

RecordVolumeDialog* FunctionImpl::volumeIndicator() const
{
    return volumeDialog.data();
}

void FunctionImpl::setContext(DeviceContext* newContext)
{
    ContextContainer::setContext(newContext);
    audio->setContext(newContext);
    subtitle->setContext(newContext);
    overlay->setContext(newContext);
}

QString FunctionImpl::functionName(Volto_Action_Type type)
{
    return type == Action_Subtitle ? QCoreApplication::translate("TNotify", "字幕")
                                   : QCoreApplication::translate("TNotify", "录音");
}

QString FunctionImpl::mKeyFunctionName(int code)
{
    switch (code) {
    case 0:
        return QCoreApplication::translate("TUI", "聚光灯");
    case 1:
        return QCoreApplication::translate("TUI", "放大镜");
    case 2:
        return QCoreApplication::translate("TUI", "数码光");
    default:
        // The remote treats every other code as the air mouse.
        return QCoreApplication::translate("TUI", "飞鼠");
    }
}

int FunctionImpl::mKeyFunctionCode() const
{
    bool ok = false;
    const int fixed = settingValue(QStringLiteral("mKey_function")).toInt(&ok);
    // Without a usable value the remote's M key is an air mouse.
    int code = ok ? fixed : 3;
    if (code >= 0)
        return code;
    const QString list = settingValue(QStringLiteral("mKey_functions")).toString();
    const QStringList parts = list.split(QLatin1Char(','));
    const int index = settingValue(QStringLiteral("mKey_functionIndex")).toInt(&ok);
    if (!list.isEmpty() && ok && index >= 0 && index < parts.size())
        code = parts.at(index).toInt(); // 0 when it is not a number
    return code;
}

void FunctionImpl::invokeFunction(Volto_Action_Type messageType, Volto_Function_Flags flags, QString msg)
{
    LOG_DEBUG() << qUtf8Printable(
        QStringLiteral("唤起功能: functionType - %1, flags -  %2").arg(int(messageType)).arg(int(flags)));
    if (released) {
        LOG_DEBUG() << "设备已移除, 不再执行功能";
        return;
    }
    switch (messageType) {
    case Action_Record:
    case Action_Subtitle:
        recordAction(messageType, flags);
        break;
    case Action_Cursor:
        overlayAction(FullScreenWidget::CursorMode, flags);
        break;
    case Action_Magnifier:
        overlayAction(FullScreenWidget::MagnifierMode, flags);
        break;
    case Action_Spotlight:
        overlayAction(FullScreenWidget::SpotLightMode, flags);
        break;
    case Action_MKey:
        mKeyAction(flags, msg);
        break;
    case Action_Volume:
        volumeAction(flags);
        break;
    default:
        break;
    }
}

void FunctionImpl::recordAction(Volto_Action_Type type, Volto_Function_Flags flags)
{
    LoginBL* login = LoginBL::instance();
    // A login kept from an earlier run is read from the user file on first use.
    login->currentUser();
    if (!login->isLogin()) {
        notice(Toast::Information, tr("%1 功能请先登录!").arg(functionName(type)));
        return;
    }
    if (flags & Flag_Open)
        startRecording(type, flags);
    else if (flags & Flag_Close)
        stopRecording();
}

QString FunctionImpl::cacheName() const
{
    // The cache file of a run, below the record folder's temporary folder.
    // Remotes recording at the same time must not write into one file: each
    // receiver gets a name of its own, stable for its key.
    const QString base = QStringLiteral("temp");
    if (!context || !context->device || context->device->key.isEmpty())
        return base;
    const QByteArray digest = QCryptographicHash::hash(context->device->key.toUtf8(), QCryptographicHash::Sha1);
    return base + QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(12));
}

void FunctionImpl::startRecording(Volto_Action_Type type, Volto_Function_Flags flags)
{
    // A start while a run goes on (the subtitle key during a recording, or
    // the other way round) would drop that run's audio: it is ended and saved
    // first, as its close key would.
    if (audio->isRunning())
        stopRecording();
    notice(Toast::Information, tr("%1开始!").arg(functionName(type)));
    audio->start(
        cacheName(), flags.testFlag(Flag_Recognize), flags.testFlag(Flag_Translate), flags.testFlag(Flag_ShowSubtitle));
    if (flags & Flag_ShowSubtitle) {
        subtitle->setText1(QString());
        subtitle->setText2(QString());
        subtitle->placeOnScreen();
        subtitle->applySettings();
        subtitle->show();
    }
    if ((flags & Flag_ShowVolume) && volumeDialog) {
        volumeDialog->show();
        if (!volumeConnection)
            volumeConnection = connect(audio, &AudioRecordBL::recording, volumeDialog, &RecordVolumeDialog::recording);
    }
}

void FunctionImpl::stopRecording()
{
    // A stop without a run lets the recording flow's own notice stand (the
    // run was started before the program, or was stopped already).
    const bool wasRunning = audio->isRunning();
    audio->stop(nullptr);
    if (wasRunning) {
        notice(
            Toast::Information, tr("%1结束!").arg(functionName(audio->isSubtitle() ? Action_Subtitle : Action_Record)));
    }
    if (subtitle->isVisible()) {
        subtitle->setText1(QString());
        subtitle->setText2(QString());
        subtitle->hide();
    }
    if (volumeDialog && volumeDialog->isVisible()) {
        volumeDialog->hide();
        disconnect(volumeConnection);
        volumeConnection = QMetaObject::Connection();
    }
}

void FunctionImpl::overlayAction(int mode, Volto_Function_Flags flags)
{
    if (flags & Flag_Open) {
        // Another running effect is replaced without a stop in between.
        overlay->start(mode);
        overlay->show();
    } else if (flags & Flag_Close) {
        overlay->stop();
        overlay->hide();
    }
}

void FunctionImpl::mKeyAction(Volto_Function_Flags flags, const QString& msg)
{
    if (flags & Flag_Open) {
        const int code = mKeyFunctionCode();
        if (code < 0 || code > 3) {
            LOG_WARN() << "飞鼠键的功能无效:" << code;
        }
        notice(Toast::Information, tr("飞鼠键切换至: %1 ").arg(mKeyFunctionName(code)));
    } else if (flags & Flag_Message) {
        notice(Toast::Warning, msg);
    }
}

void FunctionImpl::volumeAction(Volto_Function_Flags flags)
{
    if (overlay->mode() == FullScreenWidget::NoMode)
        return;
    if (flags & Flag_Up)
        overlay->levelUp();
    else if (flags & Flag_Down)
        overlay->levelDown();
}

void FunctionImpl::subtitle_showText(QString text)
{
    subtitle->setText1(text);
}

void FunctionImpl::subtitle_showTranslatedText(QString text)
{
    subtitle->setText2(text);
}

void FunctionImpl::releaseDevice(ReleaseCallback callback)
{
    released = true;
    disconnect(notifyConnection);
    notifyConnection = QMetaObject::Connection();

    // Called once, whoever calls it first.
    auto pending = std::make_shared<ReleaseCallback>(std::move(callback));
    auto deliver = [pending](const QString& message) {
        ReleaseCallback call = std::move(*pending);
        *pending = nullptr;
        if (call)
            call(message);
    };

    const bool running = audio->isRunning();
    if (running) {
        disconnect(textConnection);
        disconnect(translatedConnection);
        disconnect(volumeConnection);
        volumeConnection = QMetaObject::Connection();
        audio->uninit();
        // The outcome is passed on from the event loop, once the recording
        // flow has returned: the owner may then delete this object, and the
        // flow with it.
        audio->stop([deliver](const QString& message) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [deliver, message] { deliver(message); }, Qt::QueuedConnection);
        });
    }
    subtitle->hide();
    overlay->stop();
    overlay->hide();
    if (volumeDialog)
        volumeDialog->hide();
    // The context goes with the remote; the stop above took what it needs.
    setContext(nullptr);

    if (!running)
        deliver(QString());
}
