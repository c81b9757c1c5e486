#include "logic/businessLogic/HidDeviceListener.h"

#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/HidDevice.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/HidReport.h"
#include "logic/device/IDevice.h"
#include "platform/SignalStackGuard.h"
#include "util/Clock.h"

#include <QPointer>

#include <cstring>

HidDeviceListener::HidDeviceListener(DeviceContext* context)
    : context(context)
{
    VoltoTypes::registerMetaTypes();
}

HidDeviceListener::~HidDeviceListener()
{
    requestInterruption();
    wait();
}

void HidDeviceListener::run()
{
    // A fault on this thread (a stack overflow included) still gets a crash
    // report.
    const SignalStackGuard signalStack;
    if (!context || !context->device || !context->model)
        return;
    HidDevice* device = context->device;
    hid_device* handle = device->handle;
    const QString product = device->product;
    // Written only by the GUI thread, and only through apply(), which runs
    // after this.
    bool serialKnown = !device->serialNumber.isEmpty();
    HidBackend* backend = HidBackend::instance();
    // Click intervals are measured on the monotonic clock: a step of the
    // wall clock must not make two slow clicks a double click.
    ClickCounter clicks;
    uint8_t buffer[HidReport::Size];

    LOG_INFO() << "消息处理中...";
    while (!isInterruptionRequested()) {
        std::memset(buffer, 0, sizeof buffer);
        buffer[0] = 0x0A;
        const int read = handle ? backend->readTimeout(handle, buffer, sizeof buffer, ReadTimeout) : -1;
        if (read < 0) {
            LOG_INFO() << "设备读取失败 ：" << qUtf8Printable(handle ? backend->error(handle) : QString());
            if (!isInterruptionRequested()) {
                // Emitted on the GUI thread like every other effect: a receiver
                // connected after the thread started (the window connects once
                // the monitor has announced the device) still gets it, and it
                // is dropped with the listener if the device was torn down
                // meanwhile. The receiver may free the device and this
                // listener: nothing is touched after the signal.
                QMetaObject::invokeMethod(
                    this,
                    [this, device] {
                        HidHelper::instance()->remove(device);
                        emit deleteDevice(device);
                    },
                    Qt::QueuedConnection);
            }
            break;
        }
        if (read == 0)
            continue; // nothing within the timeout: not a report

        const HidReport report = HidReport::decode(buffer, size_t(read));
        Effect effect;
        if (!serialKnown && report.hasIdentity) {
            serialKnown = true;
            effect.serial = report.serial();
            LOG_ERROR() << "serialNumber:" << qUtf8Printable(effect.serial);
        }
        if (report.hasBattery) {
            effect.hasStatus = true;
            effect.status = HidDeiveStatus(report.battery, -1, 1);
        }
        if (report.key != 0) {
            if (consumed.exchange(false))
                clicks.restart();
            const QString hex = QStringLiteral("%1").arg(report.key, 2, 16, QLatin1Char('0'));
            if (report.key == clicks.lastKey)
                LOG_TRACE() << qUtf8Printable(product) << ":[无变化] Typing Key : 0x" << qUtf8Printable(hex);
            else
                LOG_TRACE() << qUtf8Printable(product) << ":[变化] Typing Key: 0x" << qUtf8Printable(hex);
            effect.hasKey = true;
            effect.key = clicks.press(report.key, Clock::monotonicMs());
        }
        QMetaObject::invokeMethod(
            this, [this, effect] { apply(effect); }, Qt::QueuedConnection);
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
}

void HidDeviceListener::apply(const Effect& effect)
{
    HidDevice* device = context ? context->device : nullptr;
    if (!device)
        return;
    // A receiver may run a nested event loop in which the device is removed
    // and this listener deleted; nothing is touched after that.
    const QPointer<HidDeviceListener> alive(this);
    if (!effect.serial.isEmpty() && device->serialNumber.isEmpty()) {
        device->serialNumber = effect.serial;
        emit notifyChange(SerialNumberChanged, device, QVariant(QStringLiteral("")), QVariant(QStringLiteral("")));
        if (!alive)
            return;
    }
    if (effect.hasStatus) {
        const HidDeiveStatus old = device->status;
        if (device->setStatus(old, effect.status)) {
            LOG_TRACE() << qUtf8Printable(QStringLiteral("设备(%1)状态变化: 新 %2 , 老 %3")
                                              .arg(device->product, effect.status.toString(), old.toString()));
            emit notifyChange(StatusChanged, device, QVariant::fromValue(old), QVariant::fromValue(effect.status));
            if (!alive)
                return;
        }
    }
    if (effect.hasKey && context->model) {
        KeyEvent event = effect.key;
        const bool consumedNow = context->model->handleKey(&event);
        if (alive && consumedNow)
            consumed.store(true);
    }
}
