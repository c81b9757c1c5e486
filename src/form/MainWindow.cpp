/*
 * Builds and runs the main window: a navigation column beside a tab widget that holds one
 * StackedConfigWidget page per connected remote, or a "not connected" placeholder page while none
 * is, plus a tray icon and the top-right menus for themes, menu pages and debug tools. A device
 * comes in through addDevice, which stores its context by key in deviceContexts, adds its page and
 * creates a FunctionImpl kept in functions. removeDevice undoes this in a fixed order and parks
 * the dispatcher in releasing until its last recording has been saved; deleteFunctions and
 * quitApplication tear everything down at once. Closing only hides the window to the tray, except
 * while the session is being saved, and settings are written once, by quitting or by the
 * application's own end. UpgradeHelper's signals drive an UpgradeDialog and add a progress entry
 * to the tray menu while a download runs.
 */
#include "form/MainWindow.h"

#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "form/ContainerDialog.h"
#include "form/DeviceTabStyle.h"
#include "form/LoginDialog.h"
#include "form/NavForm.h"
#include "form/RecordVolumeDialog.h"
#include "form/RegisterDialog.h"
#include "form/SaveProgressDialog.h"
#include "form/StackedConfigWidget.h"
#include "form/TopRightPanel.h"
#include "form/UpgradeDialog.h"
#include "form/tab/AboutTab.h"
#include "form/tab/GuideTab.h"
#include "form/tab/MKeyTab.h"
#include "form/tab/SoftwareSettingTab.h"
#include "log/Logger.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/FunctionImpl.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/HidDevice.h"
#include "logic/device/IDevice.h"
#include "orm/AudioRecordVO.h"
#include "util/Clock.h"
#include "util/ThemeHelper.h"
#include "util/Toast.h"
#include "util/UpgradeHelper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Display times in milliseconds for the arrival and removal toasts and for the save outcome shown
// in the progress dialog.
constexpr int ArrivalToastMs = 4000;
constexpr int RemovalToastMs = 2000;
constexpr int SaveOutcomeMs = 2000;

// The colour themes' names, for the translation tools: the style menu shows
// them translated.
[[maybe_unused]] const char* const ThemeTitles[]
    = {QT_TRANSLATE_NOOP("TUI", "银色"), QT_TRANSLATE_NOOP("TUI", "蓝色"), QT_TRANSLATE_NOOP("TUI", "浅蓝色"),
        QT_TRANSLATE_NOOP("TUI", "深蓝色"), QT_TRANSLATE_NOOP("TUI", "灰色"), QT_TRANSLATE_NOOP("TUI", "浅灰色"),
        QT_TRANSLATE_NOOP("TUI", "深灰色"), QT_TRANSLATE_NOOP("TUI", "黑色"), QT_TRANSLATE_NOOP("TUI", "浅黑色"),
        QT_TRANSLATE_NOOP("TUI", "深黑色"), QT_TRANSLATE_NOOP("TUI", "PS黑色"), QT_TRANSLATE_NOOP("TUI", "黑色扁平"),
        QT_TRANSLATE_NOOP("TUI", "白色扁平"), QT_TRANSLATE_NOOP("TUI", "Volto"), QT_TRANSLATE_NOOP("TUI", "Volto2")};
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ConfigWindow"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::Window);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setProperty("canMove", QVariant(true));
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo.ico")));
    setWindowTitle(QStringLiteral("PelmarDesk"));
    resize(1000, 680);

    // Order matters: buildForm makes nav and tabWidget, which createTopRightPanel and addDevice
    // use. addDevice(nullptr) only puts up the placeholder page, as no device is connected yet.
    buildForm();
    createTray();
    createTopRightPanel();
    addDevice(nullptr);

    // The update signals are connected last, so their slots always find the tray menu and its
    // actions already made.
    UpgradeHelper* upgrade = UpgradeHelper::instance();
    connect(upgrade, &UpgradeHelper::newVersion, this, &MainWindow::upgrade_newVersion);
    connect(upgrade, &UpgradeHelper::downloadComplete, this, &MainWindow::upgrade_downloadComplete);
    connect(upgrade, &UpgradeHelper::downloadProgress, this, &MainWindow::upgrade_downloadProgress);
    connect(upgrade, &UpgradeHelper::downloadStop, this, &MainWindow::upgrade_downloadStop);
    // Ties the settings to the application's end however it comes; saveSettings' flag keeps this
    // from writing a second time after quitApplication already did.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveSettings);
}

MainWindow::~MainWindow()
{
    // Dispatchers are deleted here, before the window's child objects are destroyed.
    deleteFunctions();
}

void MainWindow::buildForm()
{
    auto* mainWidget = new QWidget(this);
    mainWidget->setObjectName(QStringLiteral("mainWidget"));
    // The window itself is translucent: the content paints the background.
    mainWidget->setAttribute(Qt::WA_StyledBackground, true);
    mainWidget->setAutoFillBackground(true);
    auto* horizontalLayout = new QHBoxLayout(mainWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->setSpacing(0);

    nav = new NavForm(mainWidget);
    horizontalLayout->addWidget(nav);
    connect(nav, &NavForm::loginRequested, this, &MainWindow::loginRequested);
    connect(this, &MainWindow::loginRequested, this, &MainWindow::openLoginDialog);
    nav->updateUserInfo();

    auto* verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    tabWidget = new QTabWidget(mainWidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setStyleSheet(QStringLiteral("background-color: rgb(243, 243, 243);"));
    tabWidget->setDocumentMode(true);
    // Made after the tab widget, so it outlives the tab bar that uses it.
    tabStyle = new DeviceTabStyle(tabWidget);
    // QTabBar::setStyle does not take ownership, so the style is parented to the window and
    // deleted with it.
    tabStyle->setParent(this);
    tabWidget->tabBar()->setStyle(tabStyle);
    verticalLayout->addWidget(tabWidget);
    horizontalLayout->addLayout(verticalLayout);
    setCentralWidget(mainWidget);
}

void MainWindow::createTray()
{
    // Made once and owned by the window; rebuildTrayMenu only adds them again, it never creates
    // new ones.
    openAction = new QAction(tr("&打开"), this);
    checkUpdateAction = new QAction(tr("&检查更新"), this);
    showProgressAction = new QAction(tr("&显示更新进度"), this);
    quitAction = new QAction(tr("&退出"), this);
    connect(openAction, &QAction::triggered, this, &MainWindow::openTriggered);
    connect(checkUpdateAction, &QAction::triggered, this, &MainWindow::checkUpgradeTriggered);
    connect(showProgressAction, &QAction::triggered, this, &MainWindow::showProgressTriggered);
    connect(quitAction, &QAction::triggered, this, &MainWindow::quitApplication);

    trayMenu = new QMenu(this);
    rebuildTrayMenu(false);
    tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/logo/logo.ico")), this);
    tray->setToolTip(QStringLiteral("PelmarDesk"));
    tray->setContextMenu(trayMenu);
    connect(tray, &QSystemTrayIcon::activated, this, &MainWindow::activatedSysTrayIcon);
    tray->show();
}

void MainWindow::rebuildTrayMenu(bool downloading)
{
    // clear() drops the menu entries but not these actions, which belong to the window, so the
    // same actions can be added back each time.
    trayMenu->clear();
    trayMenu->addAction(openAction);
    trayMenu->addAction(checkUpdateAction);
    if (downloading)
        trayMenu->addAction(showProgressAction);
    trayMenu->addAction(quitAction);
}

void MainWindow::createTopRightPanel()
{
    topRightPanel = new TopRightPanel(Configurations::instance().enableDebugUI, tabWidget);

    auto* styleMenu = new QMenu(topRightPanel->tbStyle);
    const QStringList themes = ThemeHelper::themeNames();
    for (const QString& theme : themes) {
        // The menu shows the theme name translated in the "TUI" context listed in ThemeTitles; the
        // untranslated name is kept in the action's data for applyTheme.
        QAction* action = styleMenu->addAction(QCoreApplication::translate("TUI", theme.toUtf8().constData()));
        action->setData(theme);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, &MainWindow::onChangeStyle);
        styleActions << action;
    }
    topRightPanel->tbStyle->setMenu(styleMenu);

    auto* mainMenu = new QMenu(topRightPanel->tbMenu);
    const QString entries[] = {tr("软件设置"), tr("使用引导"), tr("关于我们")};
    for (int i = 0; i < 3; ++i) {
        QAction* action = mainMenu->addAction(entries[i]);
        // The index is read back by onOpenMenu: 0 opens the software settings page, 1 the guide
        // and 2 the about page.
        action->setData(i);
        connect(action, &QAction::triggered, this, &MainWindow::onOpenMenu);
    }
    topRightPanel->tbMenu->setMenu(mainMenu);

    auto* debugMenu = new QMenu(topRightPanel->tbDebug);
    const QString debugEntries[] = {tr("登录页面"), tr("录音(encode)"), tr("录音(原始PCM数据)")};
    for (int i = 0; i < 3; ++i) {
        QAction* action = debugMenu->addAction(debugEntries[i]);
        // onOpenDebugMenu acts on index 2 only, opening the record-volume dialog; the other
        // entries return there without effect.
        action->setData(i);
        connect(action, &QAction::triggered, this, &MainWindow::onOpenDebugMenu);
    }
    topRightPanel->tbDebug->setMenu(debugMenu);

    connect(topRightPanel->btnMin, &QPushButton::clicked, this, &MainWindow::btnMenu_Min_clicked);
    connect(topRightPanel->btnExit, &QPushButton::clicked, this, &MainWindow::btnMenu_Close_clicked);
    tabWidget->setCornerWidget(topRightPanel, Qt::TopRightCorner);
}

bool MainWindow::systemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MainWindow::hideToTray()
{
    // The update dialog hides with the window; the tray's progress entry or a click on the icon
    // shows it again.
    if (upgradeDialog)
        upgradeDialog->hide();
    // A hidden window could not be reached again without a tray icon, so it is minimised to the
    // taskbar instead.
    if (systemTrayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::showAndActivate()
{
    // showNormal also brings back a hidden or minimised window before it is raised and activated.
    showNormal();
    raise();
    activateWindow();
}

void MainWindow::openLoginDialog()
{
    // One account dialog at a time: asked again, the open one comes to the
    // front (log-in, registration and password reset take each other's place).
    for (QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only a visible dialog counts; a hidden one left among the children does not stop a new
        // dialog being made.
        if ((qobject_cast<LoginDialog*>(dialog) || qobject_cast<RegisterDialog*>(dialog)) && dialog->isVisible()) {
            dialog->raise();
            dialog->activateWindow();
            return;
        }
    }
    auto* dialog = new LoginDialog(this);
    dialog->show();
}

void MainWindow::deleteFunctions()
{
    // Their windows and overlays go first; the contexts they point at are
    // still there.
    const QList<FunctionImpl*> active = functions.values();
    // The map is emptied before deleting, so that functionImpl no longer hands out a dispatcher
    // that is being deleted.
    functions.clear();
    qDeleteAll(active);
    // Iterates over a copy: a release callback that runs during a delete calls
    // releasing.removeAll. A QPointer already cleared gives null, and deleting null does nothing.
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
        QMainWindow::closeEvent(event);
        return;
    }
    // Ignoring the event keeps the window alive; it is only hidden.
    event->ignore();
    hideToTray();
}

void MainWindow::btnMenu_Min_clicked(bool)
{
    showMinimized();
}

void MainWindow::btnMenu_Close_clicked(bool)
{
    hideToTray();
}

void MainWindow::openTriggered()
{
    showAndActivate();
}

void MainWindow::checkUpgradeTriggered()
{
    UpgradeHelper::instance()->checkUpdate(false, false);
}

void MainWindow::showProgressTriggered()
{
    if (upgradeDialog) {
        upgradeDialog->show();
        upgradeDialog->raise();
    }
}

void MainWindow::activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    // A single click shows the window and also the update dialog, if there is one; a double click
    // only shows the window.
    case QSystemTrayIcon::Trigger:
        showAndActivate();
        showProgressTriggered();
        break;
    case QSystemTrayIcon::DoubleClick:
        showAndActivate();
        break;
    default:
        break;
    }
}

void MainWindow::onChangeStyle()
{
    auto* chosen = qobject_cast<QAction*>(sender());
    if (!chosen)
        return;
    // Exactly one theme entry stays checked, like a radio group.
    for (QAction* action : qAsConst(styleActions))
        action->setChecked(action == chosen);
    ThemeHelper::applyTheme(chosen->data().toString());
}

void MainWindow::onOpenMenu()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int entry = action->data().toInt();
    // Only the three entries built in createTopRightPanel are opened.
    if (entry < 0 || entry > 2)
        return;
    // Each page has one dialog, titled like its menu entry; choosing the entry
    // again brings that dialog to the front instead of opening a second one.
    if (QDialog* open = menuDialogs.value(entry)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new ContainerDialog(this);
    dialog->setWindowTitle(action->text());
    QWidget* page = nullptr;
    if (entry == 0)
        page = new SoftwareSettingTab();
    else if (entry == 1)
        page = new GuideTab();
    else
        page = new AboutTab();
    dialog->setWidget(page);
    menuDialogs.insert(entry, dialog);
    dialog->show();
}

void MainWindow::onOpenDebugMenu()
{
    auto* action = qobject_cast<QAction*>(sender());
    // Only entry 2 has an action here.
    if (!action || action->data().toInt() != 2)
        return;
    auto* dialog = new RecordVolumeDialog(this);
    // Freed on close; no pointer is kept, so each choice opens a new dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::quitApplication()
{
    LOG_INFO() << "退出程序";
    // Written while the device contexts still exist, before any teardown below.
    saveSettings();
    // Not released one by one: an upload started now would be cut off by
    // the end of the process.
    deleteFunctions();
    // Every remote is torn down before the process ends; the window keeps
    // no pointer to a freed context.
    for (int i = tabWidget->count() - 1; i >= 0; --i) {
        if (qobject_cast<StackedConfigWidget*>(tabWidget->widget(i))) {
            QWidget* page = tabWidget->widget(i);
            tabWidget->removeTab(i);
            delete page;
        }
    }
    HidMonitor::instance()->releaseAll();
    // The map is cleared because its contexts have just been freed; updatePlaceholder then shows
    // the "not connected" page.
    deviceContexts.clear();
    updatePlaceholder();
    emit aboutToQuit();
    tray->hide();
    UpgradeHelper::instance()->stopDownload();
    // Leaves the event loop; the application's aboutToQuit then calls saveSettings again, which
    // returns at once.
    QApplication::exit(0);
}

void MainWindow::saveSettings()
{
    // The flag is set before saving, so a failed save is only logged and never retried by a second
    // call.
    if (settingsSaved)
        return;
    settingsSaved = true;
    if (!DeviceConfigHelper::saveAll()) {
        LOG_WARN() << "退出时有设备设置没有保存";
    }
}

StackedConfigWidget* MainWindow::devicePage(const QString& key) const
{
    // An unknown key gives a null context and the loop never runs. Pages are matched by their
    // context pointer, not by tab text.
    DeviceContext* context = deviceContexts.value(key);
    for (int i = 0; context && i < tabWidget->count(); ++i) {
        auto* page = qobject_cast<StackedConfigWidget*>(tabWidget->widget(i));
        if (page && page->context() == context)
            return page;
    }
    return nullptr;
}

void MainWindow::updatePlaceholder()
{
    // The placeholder exists exactly while no device is connected: made once when the map is
    // empty, removed and deleted when a device arrives.
    if (deviceContexts.isEmpty()) {
        if (!placeholder) {
            placeholder = new QWidget(tabWidget);
            placeholder->setObjectName(QStringLiteral("noDevice"));
            auto* layout = new QVBoxLayout(placeholder);
            auto* hint = new QLabel(tr("请插入翻页笔接收器"), placeholder);
            hint->setObjectName(QStringLiteral("lbNoDevice"));
            hint->setAlignment(Qt::AlignCenter);
            layout->addWidget(hint);
            tabWidget->addTab(placeholder, tr("未连接"));
        }
    } else if (placeholder) {
        tabWidget->removeTab(tabWidget->indexOf(placeholder));
        delete placeholder;
        placeholder = nullptr;
    }
}

void MainWindow::addDevice(DeviceContext* context)
{
    // A null context, or one without a device, only updates the placeholder; this is how the
    // constructor shows the empty state.
    if (!context || !context->device) {
        updatePlaceholder();
        return;
    }
    LOG_INFO() << "开始初始化设备界面...";
    // Tab and toast use the model's display name, or the device's product string when no model was
    // recognised.
    const QString name = context->model ? context->model->displayName() : context->device->product;
    const QString text = tr("%1设备接入!").arg(name);
    Toast::instance()->show(0, text, ArrivalToastMs);

    deviceContexts.insert(context->device->key, context);
    auto* page = new StackedConfigWidget(context, tabWidget);
    // The new page opens on the navigation column's current page and then follows its displayTab
    // signal.
    page->setCurrentPage(nav->currentIndex());
    connect(nav, &NavForm::displayTab, page, &StackedConfigWidget::setCurrentPage);
    const int tab = tabWidget->addTab(page, name);
    tabWidget->setTabToolTip(tab, name);
    updatePlaceholder();

    if (context->listener) {
        connect(context->listener, &HidDeviceListener::deleteDevice, this, &MainWindow::removeDevice);
        // By name, as the remote's dispatcher connects it too: the two
        // requests then make one connection.
        connect(context->listener, SIGNAL(notifyChange(NotifyType, HidDevice*, QVariant, QVariant)), this,
            SLOT(deviceStatusChange(NotifyType, HidDevice*, QVariant, QVariant)), Qt::UniqueConnection);
    }

    // One dispatcher per device key, found by functionImpl and taken back by removeDevice.
    auto* impl = new FunctionImpl(this, context, this);
    functions.insert(context->device->key, impl);
    if (context->model) {
        // Actions are carried out from the event loop, after the report that
        // caused them has been handled.
        connect(context->model, &IDevice::invokeFunction, impl, &FunctionImpl::invokeFunction, Qt::QueuedConnection);
        // After the dispatcher's: the page then reads the levels that the
        // dispatcher has just changed.
        connect(context->model, &IDevice::invokeFunction, page->mKeyTab(), &MKeyTab::mkeyTab_invokeFunction,
            Qt::QueuedConnection);
    }
    // Every dispatcher's recorder reports to the one shared progress dialog.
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
    // Compares addresses only; the device record is never read here.
    for (auto it = deviceContexts.cbegin(); it != deviceContexts.cend(); ++it) {
        if (it.value()->device == device) {
            key = it.key();
            context = it.value();
            break;
        }
    }
    // A second notice for a device already removed ends here, with a warning.
    if (!context) {
        LOG_WARN() << "删除设备时没有找到!" << static_cast<const void*>(device);
        return;
    }
    LOG_TRACE() << "设备列表中清除!";
    StackedConfigWidget* page = devicePage(key);
    // The device leaves the monitor and the map first, so that nothing finds it by key while it is
    // torn down.
    HidMonitor::instance()->unregisterDevice(key);
    deviceContexts.remove(key);
    // The tab leaves the bar before its model goes, so that it is never
    // painted with a freed model.
    if (page)
        tabWidget->removeTab(tabWidget->indexOf(page));

    LOG_TRACE() << "关闭功能!";
    // No more deleteDevice or status notices arrive from this listener.
    if (context->listener)
        disconnect(context->listener, nullptr, this, nullptr);
    // take() removes the dispatcher from functions, so functionImpl no longer returns it.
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
        // The callback can run after the window or the dispatcher has gone; both pointers become
        // null then, and each is checked before use.
        const QPointer<MainWindow> window(this);
        const QPointer<FunctionImpl> guard(impl);
        // If releaseDevice throws, the dispatcher stays in releasing, and deleteFunctions deletes
        // it at quit.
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
                    // Example: a remote unplugged while recording whose save then succeeded has
                    // its recorder in savedAfterRelease, so no warning is shown; a failed save
                    // shows its message here.
                    if (!message.isEmpty() && !saved)
                        Toast::instance()->show(Toast::Warning, message, 4000);
                }
                // Deleting a null pointer does nothing, so a dispatcher already freed by
                // deleteFunctions is not deleted twice.
                delete guard.data();
            });
        } catch (...) {
            LOG_WARN() << "删除设备时,关闭其功能时出现异常!";
        }
    }

    const QString text = tr("设备拔出或无法连接!");
    Toast::instance()->show(0, text, RemovalToastMs);

    LOG_TRACE() << "清理设备上下文!";
    // The context goes after the dispatcher has been detached and its tab has left the bar.
    HidMonitor::destroyContext(context);
    LOG_TRACE() << "更新UI!";
    delete page;
    // The removed page is deleted, and the placeholder comes back if this was the last remote.
    updatePlaceholder();
    LOG_TRACE() << "设备移除完成!";
}

void MainWindow::deviceStatusChange(NotifyType type, HidDevice*, QVariant, QVariant)
{
    // Only status changes repaint the bar; the other notice types are ignored.
    if (type == StatusChanged)
        tabWidget->tabBar()->update();
}

SaveProgressDialog* MainWindow::ensureProgressDialog()
{
    // Made on first use as a child of the window, then reused for every later save.
    if (!progressDialog)
        progressDialog = new SaveProgressDialog(this);
    return progressDialog;
}

void MainWindow::SaveRecord_Start(AudioRecordVO* record)
{
    LOG_INFO() << "开始保存录音:" << qUtf8Printable(record ? record->recordTitle : QString());
    ensureProgressDialog()->showMessage(tr("正在保存录音..."));
}

void MainWindow::SaveRecord_Doing(AudioRecordVO*, QString msg)
{
    LOG_INFO() << "保存录音:" << qUtf8Printable(msg);
    ensureProgressDialog()->showMessage(msg);
}

void MainWindow::SaveRecord_Finish(AudioRecordVO*, int code, QString msg)
{
    LOG_INFO() << "保存录音结束:" << code << qUtf8Printable(msg);
    if (code == 0) {
        // A successful save whose sender is the recorder of a dispatcher still in releasing is
        // remembered, so that the release callback does not warn about that recording as well.
        for (const QPointer<FunctionImpl>& impl : qAsConst(releasing)) {
            if (impl && impl->recorder() == sender())
                savedAfterRelease.insert(sender());
        }
    }
    // Code 0 gives the success text; any other code gives the message, or a general failure text
    // when the message is empty.
    const QString text = code == 0 ? tr("录音记录保存成功!") : (msg.isEmpty() ? tr("录音记录保存失败") : msg);
    ensureProgressDialog()->showOutcome(text, SaveOutcomeMs);
}

void MainWindow::upgrade_newVersion(QString version, bool isMandatory, QString title, QString content)
{
    // The window is shown first, so that the offer is seen even while the program is in the tray.
    showAndActivate();
    // A dialog already on screen keeps its current offer; a later signal does not replace it.
    if (upgradeDialog && upgradeDialog->isVisible())
        return;
    if (!upgradeDialog) {
        upgradeDialog = new UpgradeDialog(this);
        // Lets the dialog end the program through the normal quit sequence.
        upgradeDialog->setQuitHandler([this] { quitApplication(); });
        // A dismissed offer is not shown again by the tray; the next check
        // makes a new dialog.
        connect(upgradeDialog.data(), &QDialog::finished, upgradeDialog.data(), &QObject::deleteLater);
    }
    upgradeDialog->setOffer(version, isMandatory, title, content);
    upgradeDialog->show();
    upgradeDialog->raise();
}

void MainWindow::upgrade_downloadProgress(double percent)
{
    // The progress entry is added on the first progress signal only; later ticks find it already
    // there and leave the menu alone.
    if (!trayMenu->actions().contains(showProgressAction))
        rebuildTrayMenu(true);
    if (upgradeDialog)
        upgradeDialog->setProgress(int(percent * 100));
}

void MainWindow::upgrade_downloadStop(QString message)
{
    if (!message.isEmpty()) {
        LOG_INFO() << "下载停止:" << qUtf8Printable(message);
    }
    if (upgradeDialog) {
        upgradeDialog->finish();
        // Clearing the pointer means the next offer builds a new dialog; the progress entry leaves
        // the tray menu below.
        upgradeDialog = nullptr;
    }
    rebuildTrayMenu(false);
}

void MainWindow::upgrade_downloadComplete(QString path)
{
    if (upgradeDialog) {
        upgradeDialog->finish();
        upgradeDialog = nullptr;
    }
    rebuildTrayMenu(false);
    // The update helper hands the package to the desktop's installer.
    if (!QFileInfo::exists(path)) {
        // A missing package is only logged; the tray menu has already been reset above.
        LOG_ERROR() << qUtf8Printable(QStringLiteral("下载出错: 找不到文件 ") + path);
    }
}
