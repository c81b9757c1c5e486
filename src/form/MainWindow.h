#pragma once

#include "logic/device/VoltoDefines.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class AudioRecordVO;
class FunctionImpl;
class HidDevice;
struct DeviceContext;

// The program's main window: frameless, draggable, with its tray icon.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QSystemTrayIcon* trayIcon() const { return tray; }
    // The function dispatcher of a connected remote, by its identity.
    FunctionImpl* functionImpl(const QString& key) const { return functions.value(key); }

public slots:
    // Saves the remotes' settings, tears the devices down and ends the process.
    void quitApplication();
    // Writes the remotes' settings once; the application's end writes them
    // too, however it comes.
    void saveSettings();
    // A device was found and started: the window keeps its context.
    void addDevice(DeviceContext* context);
    // The device can no longer be read: the removal sequence.
    void removeDevice(HidDevice* device);
    // A remote's status (battery, connection) changed.
    void deviceStatusChange(NotifyType type, HidDevice* device, QVariant oldStatus, QVariant newStatus);

    // Progress and outcome of saving a recording.
    void SaveRecord_Start(AudioRecordVO* record);
    void SaveRecord_Doing(AudioRecordVO* record, QString msg);
    void SaveRecord_Finish(AudioRecordVO* record, int code, QString msg);

signals:
    void aboutToQuit();

protected:
    // Closing the window (its close button, Alt+F4, the taskbar) only hides
    // it: the program goes on in the tray.
    void closeEvent(QCloseEvent* event) override;

private:
    void createTray();
    // The placeholder page lists the connected remotes.
    void updateDeviceList();
    // Ends every remote's functions at once; a running recording is kept by
    // its recording flow for a later upload.
    void deleteFunctions();

    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu = nullptr;
    QLabel* deviceLabel = nullptr;
    QAction* openAction = nullptr;
    QAction* checkUpdateAction = nullptr;
    QAction* quitAction = nullptr;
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
