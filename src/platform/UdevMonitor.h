#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Device add and remove events of one kernel subsystem, from udev, delivered
// by the event loop of the thread that started the monitor.
class UdevMonitor : public QObject
{
    Q_OBJECT
public:
    explicit UdevMonitor(const QString& subsystem, QObject* parent = nullptr);
    ~UdevMonitor() override;

    // False (and a log line) when udev cannot be reached.
    bool start();
    bool isActive() const { return notifier != nullptr; }

signals:
    void deviceAdded(const QString& node);
    void deviceRemoved(const QString& node);
    // Any add or remove.
    void changed();

private:
    void readEvents();
    void stop();

    QString subsystem;
    struct udev* context = nullptr;
    struct udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;
};
