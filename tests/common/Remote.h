#pragma once

#include "config/LasserControlSetting.h"
#include "logic/businessLogic/DeviceContext.h"

// A remote's context holding its own settings object with the defaults, as
// the overlays and workers see it once a receiver is connected.
struct Remote
{
    LasserControlSetting setting;
    DeviceContext context;
    Remote() { context.setting = &setting; }
};
