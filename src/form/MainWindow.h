#pragma once

#include <QMap>
#include <QWidget>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;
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

    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu = nullptr;
    QLabel* deviceLabel = nullptr;
    QAction* openAction = nullptr;
    QAction* checkUpdateAction = nullptr;
    QAction* quitAction = nullptr;
    // The connected devices by identity.
    QMap<QString, DeviceContext*> deviceContexts;
    bool settingsSaved = false;
};
