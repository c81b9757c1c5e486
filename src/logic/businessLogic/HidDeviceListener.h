#pragma once

#include "logic/businessLogic/KeyEvent.h"
#include "logic/common/HidDeiveStatus.h"
#include "logic/device/VoltoDefines.h"

#include <QThread>
#include <QVariant>

#include <atomic>

class HidDevice;
struct DeviceContext;

// Reads one receiver's input reports on a thread of its own.
//
// The thread only reads and decodes: what a report means for the device
// record (a discovered serial number, the status) and for the model (a key
// event) is applied on the GUI thread, in report order, through one queued
// call per report. So the device's serialNumber and status, the remote's
// settings and the context are touched by the GUI thread alone, and the
// signals reach their receivers in the order the reports came.
class HidDeviceListener : public QThread
{
    Q_OBJECT
public:
    explicit HidDeviceListener(DeviceContext* context);
    // Stops the thread first if it still runs.
    ~HidDeviceListener() override;

    // A read gives up after this long (ms) so that the loop sees an
    // interruption request even when the receiver sends nothing.
    static constexpr int ReadTimeout = 200;
    // The pause after each report (ms).
    static constexpr int ReportPause = 50;
    void setReportPause(int ms) { pauseMs = ms; }

    DeviceContext* context = nullptr;

signals:
    // The device can no longer be read. Emitted on the GUI thread, after the
    // effects of the reports before it.
    void deleteDevice(HidDevice* device);
    // SerialNumberChanged: both values empty strings. StatusChanged: the old
    // and new HidDeiveStatus.
    void notifyChange(NotifyType type, HidDevice* device, QVariant oldStatus, QVariant newStatus);

protected:
    void run() override;

private:
    // What one report means, handed from the thread to the GUI thread.
    struct Effect
    {
        QString serial;
        bool hasStatus = false;
        HidDeiveStatus status;
        bool hasKey = false;
        KeyEvent key;
    };
    void apply(const Effect& effect);

    int pauseMs = ReportPause;
    // Set on the GUI thread when the model consumed a key event; the thread
    // then restarts its click count.
    std::atomic<bool> consumed {false};
};
