#pragma once

#include <QFlags>
#include <QMetaType>

// The action vocabulary between the remote models and the function
// dispatcher, and the kinds of device notifications.

enum Volto_Action_Type {
    Action_Record = 0, // smart voice recording
    Action_Subtitle = 1, // live subtitles
    Action_Cursor = 2, // electronic cursor
    Action_Magnifier = 3, // magnifier
    Action_Spotlight = 4, // spotlight
    Action_MKey = 5, // M-key function switch, or a message for the user
    Action_Volume = 6, // volume keys
    Action_AirMouse = 7, // air mouse: no on-screen effect
};

enum Volto_Function_Flag {
    Flag_Open = 0x1,
    Flag_Close = 0x2,
    Flag_Up = 0x4,
    Flag_Down = 0x8,
    Flag_Recognize = 0x10,
    Flag_Translate = 0x20,
    Flag_ShowSubtitle = 0x40,
    Flag_ShowVolume = 0x80,
    Flag_Message = 0x10000,
};
Q_DECLARE_FLAGS(Volto_Function_Flags, Volto_Function_Flag)
Q_DECLARE_OPERATORS_FOR_FLAGS(Volto_Function_Flags)

enum NotifyType {
    SerialNumberChanged = 0, // the listener synthesised the device serial
    StatusChanged = 1, // battery, bluetooth or usb state changed
};

enum Operation_Type {
    Operation_None = 0,
    Operation_Open = 1,
    Operation_Close = 2,
};

Q_DECLARE_METATYPE(Volto_Action_Type)
Q_DECLARE_METATYPE(Volto_Function_Flags)
Q_DECLARE_METATYPE(NotifyType)
Q_DECLARE_METATYPE(Operation_Type)

namespace VoltoTypes {
// Registers the types that travel through the device signals (idempotent).
void registerMetaTypes();
} // namespace VoltoTypes
