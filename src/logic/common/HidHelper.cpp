/*
 * Opens HID devices through the shared backend and keeps each opened one in the singleton's list
 * until remove() drops it. open() is static but still appends to instance()'s list, so every
 * device it opens ends up in the one list the GUI reads.
 */
#include "logic/common/HidHelper.h"

#include "log/Logger.h"
#include "logic/common/HidDevice.h"
#include "logic/common/hid/HidBackend.h"

HidHelper* HidHelper::instance()
{
    static HidHelper helper;
    return &helper;
}

bool HidHelper::open(HidDevice* device)
{
    if (!device)
        return false;
    if (device->product.isEmpty() && device->path.isEmpty()) {
        LOG_WARN() << "设备路径无效：" << qUtf8Printable(device->toString());
        return false;
    }
    HidBackend* backend = HidBackend::instance();
    // The Latin-1 copy is kept in a local so its constData() stays valid for both openPath() and
    // the permission check after a failure.
    const QByteArray path = device->path.toLatin1();
    device->handle = backend->openPath(path.constData());
    if (!device->handle) {
        LOG_WARN() << "获取设备句柄失败：" << qUtf8Printable(device->toString())
                   << "; Error:" << qUtf8Printable(backend->error(nullptr));
        // The hint about the udev rules is logged only when the backend reports the node as
        // access-denied, not for other open failures.
        if (backend->accessDenied(path.constData())) {
            LOG_WARN() << "No permission to read" << path.constData() << "- install the udev rules" << RulesFile
                       << "(they give the user at the seat access to the receiver)";
        }
        return false;
    }
    // Only a device whose handle opened is listed; append does not check for duplicates, so
    // opening the same record twice lists it twice.
    instance()->devices.append(device);
    return true;
}

void HidHelper::remove(HidDevice* device)
{
    devices.removeAll(device);
}
