/*
 * Reads a named setting through the held context, giving an invalid QVariant when the context or
 * its settings are missing.
 */
#include "logic/common/ContextContainer.h"

#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"

QVariant ContextContainer::settingValue(const QString& name) const
{
    if (!context || !context->setting)
        return QVariant();
    return context->setting->value(name);
}
