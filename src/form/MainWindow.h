#pragma once

#include "form/UpgradeDialog.h"
#include "logic/device/VoltoDefines.h"

#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>
#include <QVariant>

class QAction;
class QCloseEvent;

class QMenu;
class QTabWidget;
class AudioRecordVO;
class DeviceTabStyle;
class FunctionImpl;
class HidDevice;
class NavForm;
class SaveProgressDialog;
class StackedConfigWidget;
class TopRightPanel;
struct DeviceContext;

// The program's main window: frameless and draggable, the navigation column
// on the left, one tab per connected remote, and the tray icon that keeps the
// program reachable while the window is hidden.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QSystemTrayIcon* trayIcon() const { return tray; }
    QMenu* trayContextMenu() const { return trayMenu; }
    // The function dispatcher of a connected remote, by its identity.
    FunctionImpl* functionImpl(const QString& key) const { return functions.value(key); }
    NavForm* navForm() const { return nav; }
    QTabWidget* tabs() const { return tabWidget; }
    TopRightPanel* panel() const { return topRightPanel; }
    // The tab page of a connected remote, by its identity.
    StackedConfigWidget* devicePage(const QString& key) const;
    // Created on the first save of a recording.
    SaveProgressDialog* saveProgressDialog() const { return progressDialog; }
    UpgradeDialog* updateDialog() const { return upgradeDialog; }
    // The page dialogs of the main menu (software settings, guide, about),
    // by menu entry, while they exist.
    QDialog* menuDialog(int entry) const { return menuDialogs.value(entry); }

    // Whether a notification area can hold the tray icon. Without one,
    // closing the window only minimises it, so that the program stays
    // reachable.
    virtual bool systemTrayAvailable() const;

public slots:
    // Shows the window in front, active (the tray's open entry, a second start).
    void showAndActivate();
    // Opens the log-in dialog, or brings the open account dialog to the front.
    void openLoginDialog();
    // Saves the remotes' settings, tears the devices down and ends the process.
    void quitApplication();
    // Writes the remotes' settings once; the application's end writes them
    // too, however it comes.
    void saveSettings();
    // A device was found and started: the window keeps its context and shows
    // its tab. Without a context the "not connected" page is shown (if no
    // remote is connected).
    void addDevice(DeviceContext* context);
    // The device can no longer be read: the removal sequence.
    void removeDevice(HidDevice* device);
    // A remote's status (battery, connection) changed: its tab is redrawn.
    void deviceStatusChange(NotifyType type, HidDevice* device, QVariant oldStatus, QVariant newStatus);

    // Progress and outcome of saving a recording.
    void SaveRecord_Start(AudioRecordVO* record);
    void SaveRecord_Doing(AudioRecordVO* record, QString msg);
    void SaveRecord_Finish(AudioRecordVO* record, int code, QString msg);

    void btnMenu_Min_clicked(bool checked = false);
    void btnMenu_Close_clicked(bool checked = false);
    void openTriggered();
    void checkUpgradeTriggered();
    void showProgressTriggered();
    void activatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onChangeStyle();
    void onOpenMenu();
    void onOpenDebugMenu();

    // The update offer and its download.
    void upgrade_newVersion(QString version, bool isMandatory, QString title, QString content);
    void upgrade_downloadComplete(QString path);
    void upgrade_downloadProgress(double percent);
    void upgrade_downloadStop(QString message);

signals:
    void aboutToQuit();
    // Log-in asked for from the navigation column.
    void loginRequested();

protected:
    // Closing the window (its close button, Alt+F4, the taskbar) only hides
    // it: the program goes on in the tray.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildForm();
    void createTray();
    // The tray menu, with the download entry while a download runs.
    void rebuildTrayMenu(bool downloading);
    void createTopRightPanel();
    // Hides the window into the tray, or minimises it when there is no tray.
    void hideToTray();
    // The "not connected" page while no remote is connected.
    void updatePlaceholder();
    // Ends every remote's functions at once; a running recording is kept by
    // its recording flow for a later upload.
    void deleteFunctions();
    SaveProgressDialog* ensureProgressDialog();

    NavForm* nav = nullptr;
    QTabWidget* tabWidget = nullptr;
    DeviceTabStyle* tabStyle = nullptr;
    QWidget* placeholder = nullptr;
    TopRightPanel* topRightPanel = nullptr;
    QList<QAction*> styleActions;

    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* checkUpdateAction = nullptr;
    QAction* showProgressAction = nullptr;
    QAction* quitAction = nullptr;

    SaveProgressDialog* progressDialog = nullptr;
    QPointer<UpgradeDialog> upgradeDialog;
    // One dialog per main-menu entry: opening an entry again raises it.
    QMap<int, QPointer<QDialog>> menuDialogs;

    // The connected devices by identity.
    QMap<QString, DeviceContext*> deviceContexts;
    // The function dispatcher of each connected remote, by identity.
    QMap<QString, FunctionImpl*> functions;
    // Dispatchers of removed remotes still saving their last recording.
    QList<QPointer<FunctionImpl>> releasing;
    // Their recording flows that reported a successful save.
    QSet<QObject*> savedAfterRelease;
    bool settingsSaved = false;
};
