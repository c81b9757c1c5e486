#pragma once

#include "logic/device/IDeviceFactory.h"

class IDevice;

// Receivers 0xABC8:0xCA08 and 0xABC8:0xCA01, vendor usage pages 0xFF01-0xFF03.
class LaserControlFactory : public IDeviceFactory
{
public:
    static LaserControlFactory* instance();

    bool matches(const hid_device_info* info) override;
    DeviceContext* createContext(HidDevice* device) override;

protected:
    virtual IDevice* createModel(DeviceContext* context);
};
