/*
 * Builds simulated HID interfaces and input reports for the scripted backend, and records what the
 * device layer emits so tests can check it. pelmar and second fill a ScriptedHidBackend::Interface
 * with fixed vendor, product and usage fields, and report lays out one 32-byte report with values
 * at fixed offsets. RecordingModel stands in for a device model and keeps every key event together
 * with the thread that handled it. Recorder gathers the signals of a model or a listener into
 * plain lists, and it only sees signals emitted after attach was called.
 */
#pragma once

#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/KeyEvent.h"
#include "logic/common/HidDeiveStatus.h"
#include "logic/common/HidDevice.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "logic/device/IDevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QVector>

// Shared pieces of the device-layer tests: simulated receivers, reports, and
// recorders of what the device layer emits.
namespace DeviceFixture {

// Fixed vendor and product fields with usage 1; a test can vary usagePage, productId and serial to
// build several related interfaces of one receiver.
inline ScriptedHidBackend::Interface pelmar(const QByteArray& path, unsigned short usagePage = 0xFF01,
    unsigned short productId = 0xCA08, const QString& serial = QString())
{
    ScriptedHidBackend::Interface iface;
    iface.path = path;
    iface.vendorId = 0xABC8;
    iface.productId = productId;
    iface.usagePage = usagePage;
    iface.usage = 1;
    iface.manufacturer = QStringLiteral("Pelmar");
    iface.product = QStringLiteral("Laser Pointer");
    iface.serialNumber = serial;
    return iface;
}

// Another fixed vendor and product id. Unlike pelmar, this does not set usage or serial, so they
// keep the struct's own defaults.
inline ScriptedHidBackend::Interface second(const QByteArray& path, unsigned short usagePage = 0xFF01)
{
    ScriptedHidBackend::Interface iface;
    iface.path = path;
    iface.vendorId = 0xB75C;
    iface.productId = 0xA217;
    iface.usagePage = usagePage;
    iface.manufacturer = QStringLiteral("Volto");
    iface.product = QStringLiteral("Remote");
    return iface;
}

// A full report: id 0x0A, battery, key and optionally the identity bytes
// 10, 12, 13 and 15.
inline QByteArray report(int key, int battery = 100, QVector<int> identity = {})
{
    // The buffer is zero-filled, so any byte not set below reads 0. Battery and key are cut to
    // char and keep only their low 8 bits; for example, report(3) gives byte 0 = 0x0A, byte 3 =
    // 100 and byte 5 = 3.
    QByteArray bytes(32, '\0');
    bytes[0] = char(0x0A);
    bytes[3] = char(battery);
    bytes[5] = char(key);
    // If identity does not have exactly four values, bytes 10, 12, 13 and 15 stay zero.
    if (identity.size() == 4) {
        bytes[10] = char(identity[0]);
        bytes[12] = char(identity[1]);
        bytes[13] = char(identity[2]);
        bytes[15] = char(identity[3]);
    }
    return bytes;
}

// One invokeFunction emission. Type and flags are stored as plain ints, so lists of actions
// compare without the enum types.
struct Action
{
    int type;
    int flags;
    QString msg;
};

// A model that records the key events it gets (on the thread that runs it).
class RecordingModel : public IDevice
{
public:
    using IDevice::IDevice;
    bool drawTab(int, const QStyleOption*, QPainter*) override { return false; }
    bool fillName(int, AudioRecordVO*) override { return false; }
    QString displayName() override { return QStringLiteral("recording"); }
    bool handleKey(KeyEvent* event) override
    {
        // The event is copied into the list, so the record stays valid after the caller's event is
        // gone.
        events.append(*event);
        threads.append(QThread::currentThread());
        // The test sets consume, and that value is what the caller sees as handled or not.
        return consume;
    }
    QList<KeyEvent> events;
    QList<QThread*> threads; // where each event was handled
    bool consume = false;
};

// Receives the device signals on the test's thread (queued when they come
// from a listener thread).
class Recorder : public QObject
{
public:
    struct Notice
    {
        NotifyType type;
        HidDevice* device;
        QVariant oldValue;
        QVariant newValue;
    };

    QList<Action> actions;
    QList<HidDevice*> deleted;
    QList<Notice> notices;

    // Counts the notices of one type; it returns 0 when none were recorded.
    int noticesOf(NotifyType type) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.type == type ? 1 : 0;
        return n;
    }

    void attach(IDevice* model)
    {
        // The connection uses this as its context, so when the model emits from another thread,
        // the lambda runs queued on the recorder's thread.
        connect(model, &IDevice::invokeFunction, this,
            [this](Volto_Action_Type type, Volto_Function_Flags flags, const QString& msg) {
                actions.append({int(type), int(flags), msg});
            });
    }
    void attach(HidDeviceListener* listener)
    {
        connect(
            listener, &HidDeviceListener::deleteDevice, this, [this](HidDevice* device) { deleted.append(device); });
        connect(listener, &HidDeviceListener::notifyChange, this,
            [this](NotifyType type, HidDevice* device, const QVariant& oldValue, const QVariant& newValue) {
                notices.append({type, device, oldValue, newValue});
            });
    }
};

} // namespace DeviceFixture
