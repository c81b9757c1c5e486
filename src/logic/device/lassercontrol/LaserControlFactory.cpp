/*
 * Singleton factory for the base remote family. It claims the receivers' vendor-specific
 * interfaces and builds a context holding the model, the settings for the device's key and a
 * listener. A subclass can replace the matching and the model it creates while keeping this
 * context building.
 */
#include "logic/device/lassercontrol/LaserControlFactory.h"

#include "config/DeviceConfigHelper.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/common/HidDevice.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"

LaserControlFactory* LaserControlFactory::instance()
{
    static LaserControlFactory factory;
    return &factory;
}

bool LaserControlFactory::matches(const hid_device_info* info)
{
    if (!info || info->vendor_id != 0xABC8)
        return false;
    if (info->product_id != 0xCA08 && info->product_id != 0xCA01)
        return false;
    // An interface on any other usage page is not claimed, even on a matching receiver.
    return info->usage_page == 0xFF01 || info->usage_page == 0xFF02 || info->usage_page == 0xFF03;
}

IDevice* LaserControlFactory::createModel(DeviceContext* context)
{
    return new LaserControlDevice(context);
}

DeviceContext* LaserControlFactory::createContext(HidDevice* device)
{
    if (!device)
        return nullptr;
    auto* context = new DeviceContext;
    context->device = device;
    context->model = createModel(context);
    context->setting = DeviceConfigHelper::getSetting(device->key);
    // The listener is built last, once model and settings are set, and is left unstarted for the
    // caller.
    context->listener = new HidDeviceListener(context);
    return context;
}
