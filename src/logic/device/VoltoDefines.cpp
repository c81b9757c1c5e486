#include "logic/device/VoltoDefines.h"

#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/HidDeiveStatus.h"
#include "logic/common/HidDevice.h"

void VoltoTypes::registerMetaTypes()
{
    qRegisterMetaType<HidDeiveStatus>("HidDeiveStatus");
    qRegisterMetaType<Volto_Action_Type>("Volto_Action_Type");
    qRegisterMetaType<Operation_Type>("Operation_Type");
    qRegisterMetaType<Volto_Function_Flags>("Volto_Function_Flags");
    qRegisterMetaType<NotifyType>("NotifyType");
    // The device pointer travels with deleteDevice and notifyChange; without
    // it the queued calls of those signals could not be made.
    qRegisterMetaType<HidDevice*>("HidDevice*");
    qRegisterMetaType<DeviceContext*>("DeviceContext*");
}
