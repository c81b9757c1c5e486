#include "form/MainWindow.h"

#include "config/DeviceConfigHelper.h"
#include "log/Logger.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/HidDevice.h"
#include "logic/device/IDevice.h"
#include "orm/AudioRecordVO.h"
#include "util/Toast.h"
#include "util/UpgradeHelper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("PelmarDesk"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setProperty("canMove", true);
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo.png")));
    resize(960, 640);

    auto* layout = new QVBoxLayout(this);
    deviceLabel = new QLabel(this);
    deviceLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(deviceLabel);
    updateDeviceList();

    createTray();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveSettings);
}

MainWindow::~MainWindow()
{
    deleteFunctions();
}

void MainWindow::deleteFunctions()
{
    // Their windows and overlays go first; the contexts they point at are
    // still there.
    const QList<FunctionImpl*> active = functions.values();
    functions.clear();
    qDeleteAll(active);
    const QList<QPointer<FunctionImpl>> leaving = releasing;
    releasing.clear();
    for (const QPointer<FunctionImpl>& impl : leaving)
        delete impl.data();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // At the end of the session the window lets itself be closed, so as not
    // to hold the logout up; the program ends with the session.
    if (qApp->isSavingSession()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    hide();
}

void MainWindow::createTray()
{
    tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/logo/logo.png")), this);
    tray->setToolTip(QStringLiteral("PelmarDesk"));
    trayMenu = new QMenu(this);
    openAction = trayMenu->addAction(tr("&打开"), this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    checkUpdateAction
        = trayMenu->addAction(tr("&检查更新"), this, [] { UpgradeHelper::instance()->checkUpdate(false, false); });
    quitAction = trayMenu->addAction(tr("&退出"), this, &MainWindow::quitApplication);
    tray->setContextMenu(trayMenu);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            showNormal();
            raise();
            activateWindow();
        }
    });
    tray->show();
}

void MainWindow::quitApplication()
{
    LOG_INFO() << "退出程序";
    saveSettings();
    // Not released one by one: an upload started now would be cut off by
    // the end of the process.
    deleteFunctions();
    // Every remote is torn down before the process ends; the window keeps
    // no pointer to a freed context.
    HidMonitor::instance()->releaseAll();
    deviceContexts.clear();
    updateDeviceList();
    emit aboutToQuit();
    tray->hide();
    UpgradeHelper::instance()->stopDownload();
    QApplication::exit(0);
}

void MainWindow::saveSettings()
{
    if (settingsSaved)
        return;
    settingsSaved = true;
    if (!DeviceConfigHelper::saveAll()) {
        LOG_WARN() << "退出时有设备设置没有保存";
    }
}

void MainWindow::addDevice(DeviceContext* context)
{
    if (!context || !context->device)
        return;
    LOG_INFO() << "开始初始化设备界面...";
    const QString name = context->model ? context->model->displayName() : context->device->product;
    const QString text = tr("%1设备接入!").arg(name);
    Toast::instance()->show(0, text, 4000);
    deviceContexts.insert(context->device->key, context);
    updateDeviceList();
    if (context->listener) {
        connect(context->listener, &HidDeviceListener::deleteDevice, this, &MainWindow::removeDevice);
        // By name, as the remote's dispatcher connects it too: the two
        // requests then make one connection.
        connect(context->listener, SIGNAL(notifyChange(NotifyType, HidDevice*, QVariant, QVariant)), this,
            SLOT(deviceStatusChange(NotifyType, HidDevice*, QVariant, QVariant)), Qt::UniqueConnection);
    }

    auto* impl = new FunctionImpl(this, context, this);
    functions.insert(context->device->key, impl);
    if (context->model) {
        // Actions are carried out from the event loop, after the report that
        // caused them has been handled.
        connect(context->model, &IDevice::invokeFunction, impl, &FunctionImpl::invokeFunction, Qt::QueuedConnection);
    }
    AudioRecordBL* recorder = impl->recorder();
    connect(recorder, &AudioRecordBL::SaveRecord_Start, this, &MainWindow::SaveRecord_Start);
    connect(recorder, &AudioRecordBL::SaveRecord_Doing, this, &MainWindow::SaveRecord_Doing);
    connect(recorder, &AudioRecordBL::SaveRecord_Finish, this, &MainWindow::SaveRecord_Finish);
}

void MainWindow::removeDevice(HidDevice* device)
{
    // Found by the record's address: a notice that comes after the device
    // was torn down must not read the freed record.
    QString key;
    DeviceContext* context = nullptr;
    for (auto it = deviceContexts.cbegin(); it != deviceContexts.cend(); ++it) {
        if (it.value()->device == device) {
            key = it.key();
            context = it.value();
            break;
        }
    }
    if (!context) {
        LOG_WARN() << "删除设备时没有找到!" << static_cast<const void*>(device);
        return;
    }
    LOG_TRACE() << "设备列表中清除!";
    HidMonitor::instance()->unregisterDevice(key);
    deviceContexts.remove(key);

    LOG_TRACE() << "关闭功能!";
    if (context->listener)
        disconnect(context->listener, nullptr, this, nullptr);
    FunctionImpl* impl = functions.take(key);
    if (context->model) {
        disconnect(context->model, nullptr, this, nullptr);
        if (impl)
            disconnect(context->model, nullptr, impl, nullptr);
    }
    if (impl) {
        // The dispatcher is deleted once its last recording has been saved;
        // until then it stays on the list, so that a quit meanwhile still
        // deletes it (and the recording flow keeps the run).
        releasing.append(impl);
        const QPointer<MainWindow> window(this);
        const QPointer<FunctionImpl> guard(impl);
        try {
            impl->releaseDevice([window, guard](const QString& message) {
                if (!message.isEmpty()) {
                    LOG_INFO() << "移除设备的录音:" << qUtf8Printable(message);
                }
                if (window) {
                    window->releasing.removeAll(guard);
                    // A success was announced by the recording flow already;
                    // a failure only comes here.
                    const bool saved = guard && window->savedAfterRelease.remove(guard->recorder());
                    if (!message.isEmpty() && !saved)
                        Toast::instance()->show(Toast::Warning, message, 4000);
                }
                delete guard.data();
            });
        } catch (...) {
            LOG_WARN() << "删除设备时,关闭其功能时出现异常!";
        }
    }

    const QString text = tr("设备拔出或无法连接!");
    Toast::instance()->show(0, text, 2000);

    LOG_TRACE() << "清理设备上下文!";
    HidMonitor::destroyContext(context);
    LOG_TRACE() << "更新UI!";
    updateDeviceList();
    LOG_TRACE() << "设备移除完成!";
}

void MainWindow::deviceStatusChange(NotifyType type, HidDevice*, QVariant, QVariant)
{
    if (type == StatusChanged)
        update();
}

void MainWindow::SaveRecord_Start(AudioRecordVO* record)
{
    LOG_INFO() << "开始保存录音:" << qUtf8Printable(record ? record->recordTitle : QString());
}

void MainWindow::SaveRecord_Doing(AudioRecordVO*, QString msg)
{
    LOG_INFO() << "保存录音:" << qUtf8Printable(msg);
}

void MainWindow::SaveRecord_Finish(AudioRecordVO*, int code, QString msg)
{
    LOG_INFO() << "保存录音结束:" << code << qUtf8Printable(msg);
    if (code == 0) {
        for (const QPointer<FunctionImpl>& impl : qAsConst(releasing)) {
            if (impl && impl->recorder() == sender())
                savedAfterRelease.insert(sender());
        }
    }
    if (code == 0)
        Toast::instance()->show(Toast::Information, tr("录音记录保存成功!"), 2000);
    else
        Toast::instance()->show(Toast::Warning, msg.isEmpty() ? tr("录音记录保存失败") : msg, 4000);
}

void MainWindow::updateDeviceList()
{
    QStringList names;
    for (DeviceContext* context : qAsConst(deviceContexts))
        names << (context->model ? context->model->displayName() : context->device->product);
    deviceLabel->setText(
        names.isEmpty() ? tr("请插入翻页笔接收器") : tr("已连接: %1").arg(names.join(QStringLiteral(", "))));
}
