#pragma once

#include <QList>

#include <hidapi/hidapi.h>

class HidDevice;
struct DeviceContext;

// Recognises the HID interfaces of one family of remotes and builds the
// context of an opened one.
class IDeviceFactory
{
public:
    virtual ~IDeviceFactory() = default;

    virtual bool matches(const hid_device_info* info) = 0;
    // Context with model, settings and listener (not started); null on failure.
    virtual DeviceContext* createContext(HidDevice* device) = 0;

    // Every factory, in the order the monitor tries them.
    static const QList<IDeviceFactory*>& factories();
};
