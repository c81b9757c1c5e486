#pragma once

#include <QMetaType>
#include <QString>

class HidDevice;
class LasserControlSetting;
class IDevice;
class HidDeviceListener;

// Everything that belongs to one connected remote. Created by a device
// factory, owned by the main window from its announcement to its removal.
struct DeviceContext
{
    HidDevice* device = nullptr; // the opened interface (owned)
    LasserControlSetting* setting = nullptr; // the remote's settings (owned by DeviceConfigHelper)
    int mode = 2;
    IDevice* model = nullptr; // the remote's model (owned)
    HidDeviceListener* listener = nullptr; // the reading thread
    int lastActionType = 0;
    int lastActionFlags = 0;
    QString lastActionMessage;
};

Q_DECLARE_METATYPE(DeviceContext*)
