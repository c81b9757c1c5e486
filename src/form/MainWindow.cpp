#include "form/MainWindow.h"

#include "config/DeviceConfigHelper.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/HidDevice.h"
#include "logic/device/IDevice.h"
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

MainWindow::~MainWindow() = default;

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
    if (context->listener)
        connect(context->listener, &HidDeviceListener::deleteDevice, this, &MainWindow::removeDevice);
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
    if (context->model)
        disconnect(context->model, nullptr, this, nullptr);

    const QString text = tr("设备拔出或无法连接!");
    Toast::instance()->show(0, text, 2000);

    LOG_TRACE() << "清理设备上下文!";
    HidMonitor::destroyContext(context);
    LOG_TRACE() << "更新UI!";
    updateDeviceList();
    LOG_TRACE() << "设备移除完成!";
}

void MainWindow::updateDeviceList()
{
    QStringList names;
    for (DeviceContext* context : qAsConst(deviceContexts))
        names << (context->model ? context->model->displayName() : context->device->product);
    deviceLabel->setText(
        names.isEmpty() ? tr("请插入翻页笔接收器") : tr("已连接: %1").arg(names.join(QStringLiteral(", "))));
}
