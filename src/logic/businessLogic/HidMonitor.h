#pragma once

#include "util/Clock.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class HidDevice;
class UdevMonitor;
struct DeviceContext;

// Finds the supported receivers, opens each new one, builds and starts its
// context and announces it. Lives on the GUI thread; every member is called
// there.
class HidMonitor : public QObject
{
    Q_OBJECT
public:
    static HidMonitor* instance();

    // Delay of the scan that follows a change of the bus (ms).
    static constexpr int RescanDelay = 100;

    // Watches the bus and turns every change into a delayed scan: udev's
    // hidraw events, or the scripted backend's own (which starts playing its
    // script here).
    void startWatching();
    void stopWatching();

    // Identities connected now, and their contexts.
    bool isRegistered(const QString& key) const { return registry.contains(key); }
    DeviceContext* context(const QString& key) const { return registry.value(key); }
    QList<DeviceContext*> contexts() const { return registry.values(); }

    // Takes the identity out of the registry, so that the next scan may find
    // the device again. False when it was not there.
    bool unregisterDevice(const QString& key);
    // Tears a context down: stops the listener and waits for it, destroys the
    // model, closes and frees the device record, frees the context.
    static void destroyContext(DeviceContext* context);
    // Both of the above for a registered context.
    void removeDevice(DeviceContext* context);

public slots:
    // One pass over the HID interfaces of the machine.
    void scan();
    // A scan after RescanDelay; a change within that time postpones it.
    void scheduleScan();
    // Tears down every registered context and stops watching (quit).
    void releaseAll();

signals:
    // Once per newly started device, synchronously from scan().
    void newDevice(DeviceContext* context);

private:
    HidMonitor();

    QMap<QString, DeviceContext*> registry;
    ClockTimer rescanTimer;
    UdevMonitor* udev = nullptr;
    bool scriptStarted = false;
};
