/*
 * Stores each action in the model's context as the latest action, then emits it.
 */
#include "logic/device/IDevice.h"

#include "logic/businessLogic/DeviceContext.h"

IDevice::IDevice(DeviceContext* context)
    : context(context)
{
}

void IDevice::emitAction(Volto_Action_Type type, Volto_Function_Flags flags, const QString& msg)
{
    // With no context, the action is still emitted but not recorded.
    if (context) {
        context->lastActionType = type;
        context->lastActionFlags = int(flags);
        context->lastActionMessage = msg;
    }
    emit invokeFunction(type, flags, msg);
}
