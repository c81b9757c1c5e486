/*
 * Factory of the second remote family: it overrides interface matching and the model built by the
 * inherited createContext.
 */
#pragma once

#include "logic/device/lassercontrol/LaserControlFactory.h"

// Receiver 0xB75C:0xA217, usage page 0xFF01.
class LaserControl1Factory : public LaserControlFactory
{
public:
    static LaserControl1Factory* instance();

    bool matches(const hid_device_info* info) override;

protected:
    IDevice* createModel(DeviceContext* context) override;
};
