/*
 * Watches udev for one subsystem. start creates a context and a netlink monitor filtered to that
 * subsystem, then hands the monitor's descriptor to a notifier. readEvents drains the events the
 * notifier announces, and stop frees the notifier, monitor and context in that order. A second
 * start on a running monitor returns at once, and stop serves both a failed start and the
 * destructor.
 */
#include "platform/UdevMonitor.h"

#include "log/Logger.h"

#include <QSocketNotifier>

#include <libudev.h>

UdevMonitor::UdevMonitor(const QString& subsystem, QObject* parent)
    : QObject(parent)
    , subsystem(subsystem)
{
}

UdevMonitor::~UdevMonitor()
{
    stop();
}

bool UdevMonitor::start()
{
    if (notifier)
        return true;
    context = udev_new();
    if (context)
        monitor = udev_monitor_new_from_netlink(context, "udev");
    const QByteArray name = subsystem.toLatin1();
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, name.constData(), nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        LOG_WARN() << "udev monitor for" << name.constData() << "could not be started";
        // stop() frees whatever part was created, so a later start() begins afresh.
        stop();
        return false;
    }
    const int fd = udev_monitor_get_fd(monitor);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
    return true;
}

void UdevMonitor::stop()
{
    delete notifier;
    notifier = nullptr;
    if (monitor)
        udev_monitor_unref(monitor);
    monitor = nullptr;
    if (context)
        udev_unref(context);
    context = nullptr;
}

void UdevMonitor::readEvents()
{
    // The socket is non-blocking: take every event that is queued.
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const QString nodeName = node ? QString::fromLocal8Bit(node) : QString();
        const QByteArray what(action ? action : "");
        // Action and node are copied first, so the device can be released before the signals are
        // emitted. Actions other than add and remove, and events without an action, emit nothing.
        udev_device_unref(device);
        if (what == "add") {
            LOG_DEBUG() << "udev: added" << qUtf8Printable(nodeName);
            emit deviceAdded(nodeName);
            emit changed();
        } else if (what == "remove") {
            LOG_DEBUG() << "udev: removed" << qUtf8Printable(nodeName);
            emit deviceRemoved(nodeName);
            emit changed();
        }
    }
}
