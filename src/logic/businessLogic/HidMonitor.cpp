/*
 * Finds supported HID receivers and manages the lifetime of their contexts. Bus changes from
 * udev's hidraw events, or from the scripted backend, are folded into one delayed scan. Each scan
 * enumerates the interfaces, asks every factory whether it matches, and opens each identity not
 * yet registered. It then builds a context, registers it under its key, starts its listener and
 * emits newDevice. Teardown takes the entry out of the registry and destroys the context in a
 * fixed order: listener, model, device record, context.
 */
#include "logic/businessLogic/HidMonitor.h"

#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/common/HidDevice.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "logic/device/IDevice.h"
#include "logic/device/IDeviceFactory.h"
#include "platform/UdevMonitor.h"

#include <memory>

HidMonitor* HidMonitor::instance()
{
    static HidMonitor monitor;
    return &monitor;
}

HidMonitor::HidMonitor() = default;

void HidMonitor::startWatching()
{
    // With the scripted backend no udev monitor is made, and scriptStarted keeps the script from
    // being played twice.
    if (auto* scripted = dynamic_cast<ScriptedHidBackend*>(HidBackend::instance())) {
        connect(scripted, &ScriptedHidBackend::devicesChanged, this, &HidMonitor::scheduleScan, Qt::UniqueConnection);
        const QString script = qEnvironmentVariable(HidBackend::ScriptEnv);
        if (!script.isEmpty() && !scriptStarted)
            scriptStarted = scripted->play(script);
        return;
    }
    // A second call keeps the existing monitor.
    if (udev)
        return;
    udev = new UdevMonitor(QStringLiteral("hidraw"), this);
    connect(udev, &UdevMonitor::changed, this, &HidMonitor::scheduleScan);
    // On failure udev is reset to null, so a later startWatching tries again.
    if (!udev->start()) {
        LOG_WARN() << "No hotplug notifications: receivers plugged in later are found only after a restart";
        delete udev;
        udev = nullptr;
    }
}

void HidMonitor::stopWatching()
{
    if (auto* scripted = dynamic_cast<ScriptedHidBackend*>(HidBackend::instance()))
        disconnect(scripted, &ScriptedHidBackend::devicesChanged, this, &HidMonitor::scheduleScan);
    delete udev;
    udev = nullptr;
    cancelClockTimer(rescanTimer);
}

void HidMonitor::scheduleScan()
{
    // Each change restarts the delay, so a burst becomes one scan: changes at 0 and 60 ms give a
    // single scan at about 160 ms.
    cancelClockTimer(rescanTimer);
    rescanTimer = Clock::after(RescanDelay, this, [this] {
        rescanTimer.clear();
        scan();
    });
}

void HidMonitor::scan()
{
    HidBackend* backend = HidBackend::instance();
    hid_device_info* list = backend->enumerate(0, 0);
    for (const hid_device_info* info = list; info; info = info->next) {
        // One interface may match several factories; once the first has registered its key, the
        // next ones skip it at the registry check.
        for (IDeviceFactory* factory : IDeviceFactory::factories()) {
            if (!factory->matches(info))
                continue;
            // Until the release below, every continue frees this record through the unique_ptr.
            auto device = std::make_unique<HidDevice>(info);
            device->key = device->identity();
            if (registry.contains(device->key))
                continue;
            LOG_TRACE() << "找到devcie:" << qUtf8Printable(device->toString());
            if (!HidHelper::open(device.get())) {
                LOG_WARN() << "设备打开失败:" << qUtf8Printable(device->toString());
                continue;
            }
            DeviceContext* context = factory->createContext(device.get());
            if (!context) {
                LOG_WARN() << "设备环境创建失败:" << qUtf8Printable(device->product);
                HidHelper::instance()->remove(device.get());
                backend->close(device->handle);
                continue;
            }
            HidDevice* opened = device.release();
            LOG_INFO() << "开启设备监听:" << qUtf8Printable(opened->product);
            // Registered before the listener starts and newDevice goes out, so a scan started
            // meanwhile already sees the key.
            registry.insert(opened->key, context);
            if (context->listener)
                context->listener->start();
            emit newDevice(context);
        }
    }
    backend->freeEnumeration(list);
}

bool HidMonitor::unregisterDevice(const QString& key)
{
    // Keys are unique, so remove returns 0 or 1.
    return registry.remove(key) > 0;
}

void HidMonitor::destroyContext(DeviceContext* context)
{
    if (!context)
        return;
    // The listener goes first: until it has ended it reads the device.
    if (context->listener) {
        context->listener->requestInterruption();
        context->listener->wait();
        // Deleting it also drops what it had handed to the GUI thread and
        // not yet applied.
        delete context->listener;
        context->listener = nullptr;
    }
    // The model is freed only once the listener, whose applied key events reach it, is gone.
    delete context->model;
    context->model = nullptr;
    if (HidDevice* device = context->device) {
        HidHelper::instance()->remove(device);
        if (device->handle)
            HidBackend::instance()->close(device->handle);
        delete device;
        context->device = nullptr;
    }
    delete context;
}

void HidMonitor::removeDevice(DeviceContext* context)
{
    if (!context)
        return;
    // The registry is keyed by identity, so the context is looked up by value.
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it.value() == context) {
            registry.erase(it);
            break;
        }
    }
    // Destroyed even when it was not registered.
    destroyContext(context);
}

void HidMonitor::releaseAll()
{
    stopWatching();
    // The registry is emptied before any context is freed, so it never holds a freed pointer.
    const QList<DeviceContext*> all = registry.values();
    registry.clear();
    // All listeners are asked first, so that they end together.
    for (DeviceContext* context : all) {
        if (context->listener)
            context->listener->requestInterruption();
    }
    // Each wait here overlaps with the others, since every listener was already asked to stop.
    for (DeviceContext* context : all)
        destroyContext(context);
}
