#include "form/MainWindow.h"

#include "config/DeviceConfigHelper.h"
#include "log/Logger.h"

#include <QApplication>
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
    auto* title = new QLabel(tr("请插入翻页笔接收器"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    createTray();
}

MainWindow::~MainWindow() = default;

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
    DeviceConfigHelper::saveAll();
    emit aboutToQuit();
    tray->hide();
    QApplication::exit(0);
}
