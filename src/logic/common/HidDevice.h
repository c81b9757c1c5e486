#pragma once

#include "logic/common/HidDeiveStatus.h"

#include <QMetaType>
#include <QString>

#include <hidapi/hidapi.h>

// One HID interface found on the bus, and once opened its handle.
//
// Threads: the record is created and freed on the GUI thread. While the
// device's listener runs, the listener thread only reads `handle` and the
// fields that never change after the scan (ids, strings); `serialNumber` and
// `status` are written on the GUI thread alone (the listener hands its
// findings over through queued calls), so the GUI reads them without a lock.
class HidDevice
{
public:
    HidDevice() = default;
    explicit HidDevice(const hid_device_info* info);
    virtual ~HidDevice() = default;

    // Stores newStatus; true when it differs from oldStatus in battery class,
    // usb or bluetooth.
    virtual bool setStatus(const HidDeiveStatus& oldStatus, const HidDeiveStatus& newStatus);

    // "manufacturer-product-productId-vendorId" (decimal ids).
    static QString identity(const QString& manufacturer, const QString& product, int productId, int vendorId);
    QString identity() const { return identity(manufacturer, product, productId, vendorId); }

    // One-line description for log records.
    QString toString() const;

    QString key;
    QString serialNumber;
    int productId = 0;
    int vendorId = 0;
    QString path;
    QString manufacturer;
    QString product;
    int releaseNumber = 0;
    int usagePage = 0;
    int usage = 0;
    int interfaceNumber = 0;
    hid_device* handle = nullptr;
    HidDeiveStatus status;

private:
    Q_DISABLE_COPY(HidDevice)
};

Q_DECLARE_METATYPE(HidDevice*)
