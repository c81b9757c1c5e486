/*
 * Singleton factory for the 0xB75C:0xA217 receiver. It keeps the base factory's context building
 * and changes only which interfaces match and which model is built.
 */
#include "logic/device/lassercontrol/LaserControl1Factory.h"

#include "logic/device/lassercontrol/LaserControl1Device.h"

LaserControl1Factory* LaserControl1Factory::instance()
{
    static LaserControl1Factory factory;
    return &factory;
}

bool LaserControl1Factory::matches(const hid_device_info* info)
{
    return info && info->vendor_id == 0xB75C && info->product_id == 0xA217 && info->usage_page == 0xFF01;
}

IDevice* LaserControl1Factory::createModel(DeviceContext* context)
{
    return new LaserControl1Device(context);
}
