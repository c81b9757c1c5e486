#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QSystemTrayIcon;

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

signals:
    void aboutToQuit();

private:
    void createTray();

    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu = nullptr;
    QAction* openAction = nullptr;
    QAction* quitAction = nullptr;
};
