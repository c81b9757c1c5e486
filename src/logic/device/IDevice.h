#pragma once

#include "logic/businessLogic/KeyEvent.h"
#include "logic/device/VoltoDefines.h"

#include <QObject>
#include <QString>

class AudioRecordVO;
class QPainter;
class QStyleOption;
struct DeviceContext;

// The model of one family of presentation remotes: turns key events into
// actions (invokeFunction) and draws the remote's tab.
//
// A model lives on the GUI thread, and its key handling runs there: the
// listener hands each key event over through a queued call. The settings the
// models read and change (the M key's function list, index and fixed
// function) and the context's last-action fields are thus touched by the GUI
// thread alone, as are the settings pages that edit them.
class IDevice : public QObject
{
    Q_OBJECT
public:
    explicit IDevice(DeviceContext* context = nullptr);

    // Paints the device's tab; false when the element is not one it paints.
    virtual bool drawTab(int element, const QStyleOption* option, QPainter* painter) = 0;
    // Kind 0: sets the record's product name. False for a null record.
    virtual bool fillName(int kind, AudioRecordVO* record) = 0;
    virtual QString displayName() = 0;
    // Decides and emits the actions of a key event; true when the event was
    // consumed (the click count then starts again).
    virtual bool handleKey(KeyEvent* event) = 0;

    // Stores the action in the context's last-action fields (when there is a
    // context) and emits it.
    void emitAction(Volto_Action_Type type, Volto_Function_Flags flags, const QString& msg);

    DeviceContext* context = nullptr;

signals:
    void invokeFunction(Volto_Action_Type messageType, Volto_Function_Flags flags, QString msg);
};
