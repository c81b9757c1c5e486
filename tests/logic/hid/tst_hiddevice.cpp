/*
 * Tests for the device record, its battery-status rules, opening through the helper and the
 * decoding of input reports, all against a scripted backend rather than hardware. Each test gets a
 * fresh ScriptedHidBackend, installed as the global backend in init, so HidHelper::open reaches
 * the simulated bus. Cleanup closes whatever the helper still holds and removes the backend again.
 * Log output is captured to check which message an open failure leaves behind.
 */
#include "common/LogCapture.h"
#include "logic/common/HidDeiveStatus.h"
#include "logic/common/HidDevice.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/HidReport.h"
#include "logic/common/hid/ScriptedHidBackend.h"

#include <QtTest>

#include <memory>

class TestHidDevice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusChange_data();
    void statusChange();
    void statusText();
    void fromDeviceInfo();
    void identity();
    void deviceText();

    void open_data();
    void open();
    void openDeniedNamesRules();

    void decode_data();
    void decode();
    void serialSynthesis_data();
    void serialSynthesis();

private:
    // Owned here but also installed as the global HidBackend instance, so it must outlive every
    // call that goes through HidBackend::instance() during a test.
    std::unique_ptr<ScriptedHidBackend> backend;
};

void TestHidDevice::init()
{
    Logging::Logger::instance().setLevel(Logging::TraceLevel);
    backend = std::make_unique<ScriptedHidBackend>();
    HidBackend::setInstance(backend.get());
}

void TestHidDevice::cleanup()
{
    // The helper's device list is shared across tests, so devices a test left registered would
    // otherwise keep handles into a backend that is about to be destroyed.
    for (HidDevice* device : HidHelper::instance()->devices)
        backend->close(device->handle);
    HidHelper::instance()->devices.clear();
    // The global instance is unset before the backend is freed so it never points at a destroyed
    // object; the next init installs a new one.
    HidBackend::setInstance(nullptr);
    backend.reset();
}

// Battery levels are compared by band, not by value: 80 and above, 40 to 79, 0 to 39, and below
// zero. E.g. 81 to 79 leaves the top band and counts, 85 to 80 does not, and 255 to 100 stays in
// the top band. A change in the second or third constructor argument counts as well, as the last
// rows show.
void TestHidDevice::statusChange_data()
{
    QTest::addColumn<HidDeiveStatus>("before");
    QTest::addColumn<HidDeiveStatus>("after");
    QTest::addColumn<bool>("changed");

    QTest::newRow("85 -> 81 stays full") << HidDeiveStatus(85, -1, 1) << HidDeiveStatus(81, -1, 1) << false;
    QTest::newRow("81 -> 79 full to half") << HidDeiveStatus(81, -1, 1) << HidDeiveStatus(79, -1, 1) << true;
    QTest::newRow("85 -> 80 stays full") << HidDeiveStatus(85, -1, 1) << HidDeiveStatus(80, -1, 1) << false;
    QTest::newRow("80 -> 79") << HidDeiveStatus(80, -1, 1) << HidDeiveStatus(79, -1, 1) << true;
    QTest::newRow("40 -> 39 half to empty") << HidDeiveStatus(40, -1, 1) << HidDeiveStatus(39, -1, 1) << true;
    QTest::newRow("39 -> 0 stays empty") << HidDeiveStatus(39, -1, 1) << HidDeiveStatus(0, -1, 1) << false;
    QTest::newRow("0 -> -1 below zero") << HidDeiveStatus(0, -1, 1) << HidDeiveStatus(-1, -1, 1) << true;
    QTest::newRow("255 -> 100 both full") << HidDeiveStatus(255, -1, 1) << HidDeiveStatus(100, -1, 1) << false;
    QTest::newRow("usb lost") << HidDeiveStatus(90, -1, 1) << HidDeiveStatus(90, -1, 0) << true;
    QTest::newRow("bluetooth reported") << HidDeiveStatus(90, -1, 1) << HidDeiveStatus(90, 1, 1) << true;
    QTest::newRow("same") << HidDeiveStatus() << HidDeiveStatus() << false;
}

void TestHidDevice::statusChange()
{
    QFETCH(HidDeiveStatus, before);
    QFETCH(HidDeiveStatus, after);
    QFETCH(bool, changed);

    HidDevice device;
    device.status = before;
    QCOMPARE(device.setStatus(before, after), changed);
    // The new status is stored whether or not it counts as a change.
    QCOMPARE(device.status, after);
}

void TestHidDevice::statusText()
{
    // toString names only the battery, so the other two values do not appear in the text.
    QCOMPARE(HidDeiveStatus(85, 1, 0).toString(), QStringLiteral("battery : 85 ,"));
    const HidDeiveStatus defaults;
    QCOMPARE(defaults, HidDeiveStatus(100, -1, 1));
}

void TestHidDevice::fromDeviceInfo()
{
    // Every field of the enumeration entry is copied, and the wide strings become QString,
    // non-Latin text included.
    wchar_t serial[] = L"S1";
    wchar_t manufacturer[] = L"Pelmar";
    wchar_t product[] = L"翻页笔";
    char path[] = "/dev/hidraw3";
    hid_device_info info {};
    info.path = path;
    info.vendor_id = 0xABC8;
    info.product_id = 0xCA08;
    info.serial_number = serial;
    info.release_number = 0x0102;
    info.manufacturer_string = manufacturer;
    info.product_string = product;
    info.usage_page = 0xFF02;
    info.usage = 1;
    info.interface_number = 2;

    const HidDevice device(&info);
    QCOMPARE(device.serialNumber, QStringLiteral("S1"));
    QCOMPARE(device.productId, 0xCA08);
    QCOMPARE(device.vendorId, 0xABC8);
    QCOMPARE(device.path, QStringLiteral("/dev/hidraw3"));
    QCOMPARE(device.manufacturer, QStringLiteral("Pelmar"));
    QCOMPARE(device.product, QStringLiteral("翻页笔"));
    QCOMPARE(device.releaseNumber, 0x0102);
    QCOMPARE(device.usagePage, 0xFF02);
    QCOMPARE(device.usage, 1);
    QCOMPARE(device.interfaceNumber, 2);
    // A device built from an enumeration entry is not open yet and starts from the default status.
    QVERIFY(!device.handle);
    QCOMPARE(device.status, HidDeiveStatus(100, -1, 1));

    // Missing strings come out empty.
    hid_device_info bare {};
    const HidDevice empty(&bare);
    QVERIFY(empty.product.isEmpty() && empty.path.isEmpty() && empty.serialNumber.isEmpty());
}

void TestHidDevice::identity()
{
    // Manufacturer, product, productId and vendorId are joined by dashes, with the ids in decimal:
    // 0xCA08 is 51720 and 0xABC8 is 43976.
    QCOMPARE(HidDevice::identity(QStringLiteral("M"), QStringLiteral("P"), 0xCA08, 0xABC8),
        QStringLiteral("M-P-51720-43976"));
    // Text that looks like a placeholder stays as it is.
    QCOMPARE(HidDevice::identity(QStringLiteral("50%1"), QStringLiteral("%2"), 1, 2), QStringLiteral("50%1-%2-1-2"));
}

void TestHidDevice::deviceText()
{
    HidDevice device;
    device.key = QStringLiteral("M-P-51720-43976");
    device.product = QStringLiteral("P");
    device.manufacturer = QStringLiteral("M");
    device.productId = 0xCA08;
    device.vendorId = 0xABC8;
    device.path = QStringLiteral("/dev/hidraw1");
    device.releaseNumber = 256;
    device.usagePage = 0xFF01;
    device.usage = 1;
    device.interfaceNumber = 0;
    // Each field prints as 'name : value ,'. The ids appear twice, first in decimal and then as
    // lowercase hex, and the empty serial leaves two spaces before its comma.
    QCOMPARE(device.toString(),
        QStringLiteral("key : M-P-51720-43976 ,product : P ,serialNumber :  ,manufacturer : M ,"
                       "productId : 51720 ,vendorId : 43976 ,productId : 0xca08 ,vendorId : 0xabc8 ,"
                       "path : /dev/hidraw1 ,releaseNumber : 256 ,usagePage : 65281 ,usage : 1 ,"
                       "interfaceNumber : 0 ,"));
}

void TestHidDevice::open_data()
{
    // Only the path matters for opening. An empty product still opens, while an empty path fails
    // before the backend is asked and logs the invalid-path message. /sim/9 is never plugged, so
    // the backend open fails there instead.
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("logged");

    QTest::newRow("product and path") << "P"
                                      << "/sim/0" << true << "";
    QTest::newRow("path without product") << ""
                                          << "/sim/0" << true << "";
    QTest::newRow("neither") << ""
                             << "" << false << "设备路径无效：";
    QTest::newRow("path not on the bus") << "P"
                                         << "/sim/9" << false << "获取设备句柄失败：";
}

void TestHidDevice::open()
{
    QFETCH(QString, product);
    QFETCH(QString, path);
    QFETCH(bool, opened);
    QFETCH(QString, logged);

    ScriptedHidBackend::Interface iface;
    iface.path = "/sim/0";
    backend->plug(iface);
    LogCapture log;

    HidDevice device;
    device.product = product;
    device.path = path;
    // On success the device gets a handle and joins the helper's shared device list; on failure
    // neither happens.
    QCOMPARE(HidHelper::open(&device), opened);
    QCOMPARE(device.handle != nullptr, opened);
    QCOMPARE(HidHelper::instance()->devices.contains(&device), opened);
    if (!logged.isEmpty()) {
        QCOMPARE(log.count(logged), 1);
    }
    // The backend's error text is appended to the helper's failure message after '; Error: '.
    if (path == QLatin1String("/sim/9"))
        QCOMPARE(log.records().filter(QStringLiteral("; Error: Failed to open a device")).size(), 1);
    // The device lives on the stack, so it must leave the shared list before the test returns, or
    // cleanup would read it after it is gone.
    HidHelper::instance()->remove(&device);
    backend->close(device.handle);
}

void TestHidDevice::openDeniedNamesRules()
{
    ScriptedHidBackend::Interface iface;
    iface.path = "/sim/0";
    backend->plug(iface);
    // With access denied, the open fails with a permission message that also names the udev rules
    // file, and each is logged exactly once.
    backend->denyAccess("/sim/0", true);
    LogCapture log;

    HidDevice device;
    device.path = QStringLiteral("/sim/0");
    QVERIFY(!HidHelper::open(&device));
    QCOMPARE(log.count(QStringLiteral("Permission denied")), 1);
    QCOMPARE(log.count(QStringLiteral("resources/udev/70-pelmardesk.rules")), 1);

    // Lifting the denial lets the same device open, so the earlier failure came only from the
    // denial.
    backend->denyAccess("/sim/0", false);
    QVERIFY(HidHelper::open(&device));
    HidHelper::instance()->remove(&device);
    backend->close(device.handle);
}

void TestHidDevice::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasBattery");
    QTest::addColumn<int>("battery");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("hasIdentity");

    // Report layout the rows rely on: battery at byte 3 once at least 4 bytes arrive, key at byte
    // 5 once at least 6, and identity only with 16 or more bytes and a nonzero byte 10.
    QByteArray full(32, '\0');
    full[3] = char(85);
    full[5] = char(0x72);
    QByteArray withIdentity = full;
    withIdentity[10] = char(0x1A);
    QByteArray zeroFirstIdentity = full;
    zeroFirstIdentity[12] = char(0x2B); // byte 10 is 0: no identity

    QTest::newRow("full report") << full << true << 85 << 0x72 << false;
    QTest::newRow("identity") << withIdentity << true << 85 << 0x72 << true;
    QTest::newRow("identity needs byte 10") << zeroFirstIdentity << true << 85 << 0x72 << false;
    QTest::newRow("all zero") << QByteArray(32, '\0') << true << 0 << 0 << false;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0 << false;
    QTest::newRow("3 bytes: no battery") << full.left(3) << false << 0 << 0 << false;
    QTest::newRow("4 bytes: battery only") << full.left(4) << true << 85 << 0 << false;
    QTest::newRow("6 bytes: battery and key") << full.left(6) << true << 85 << 0x72 << false;
    QTest::newRow("15 bytes: identity cut") << withIdentity.left(15) << true << 85 << 0x72 << false;
    QTest::newRow("16 bytes: identity") << withIdentity.left(16) << true << 85 << 0x72 << true;
    // The battery byte is read unsigned, so 0xFF gives 255, not -1.
    QTest::newRow("battery 255") << QByteArray(4, char(0xFF)) << true << 255 << 0 << false;
}

void TestHidDevice::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hasBattery);
    QFETCH(int, battery);
    QFETCH(int, key);
    QFETCH(bool, hasIdentity);

    const HidReport report
        = HidReport::decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    QCOMPARE(report.hasBattery, hasBattery);
    QCOMPARE(report.battery, battery);
    QCOMPARE(report.key, key);
    QCOMPARE(report.hasIdentity, hasIdentity);
}

void TestHidDevice::serialSynthesis_data()
{
    QTest::addColumn<int>("b10");
    QTest::addColumn<int>("b12");
    QTest::addColumn<int>("b13");
    QTest::addColumn<int>("b15");
    QTest::addColumn<QString>("serial");

    // The serial is a fixed four-letter prefix followed by two lowercase hex digits per part: byte
    // 10, then 00, bytes 12 and 13, then 08, then byte 15. The 00 and 08 are the same in every
    // row. E.g. 0x01 becomes 01, and 4 + 6 × 2 gives 16 characters.
    QTest::newRow("example") << 0x1A << 0x2B << 0x3C << 0x4D << "kprv1a002b3c084d";
    QTest::newRow("small bytes zero-filled") << 0x01 << 0x00 << 0xFF << 0x0A << "kprv010000ff080a";
    QTest::newRow("all ff") << 0xFF << 0xFF << 0xFF << 0xFF << "kprvff00ffff08ff";
}

void TestHidDevice::serialSynthesis()
{
    QFETCH(int, b10);
    QFETCH(int, b12);
    QFETCH(int, b13);
    QFETCH(int, b15);
    QFETCH(QString, serial);

    QByteArray bytes(32, '\0');
    bytes[10] = char(b10);
    bytes[11] = char(0x77); // bytes 11 and 14 are not part of it
    bytes[12] = char(b12);
    bytes[13] = char(b13);
    bytes[14] = char(0x77);
    bytes[15] = char(b15);
    const HidReport report = HidReport::decode(reinterpret_cast<const uint8_t*>(bytes.constData()), 32);
    QVERIFY(report.hasIdentity);
    QCOMPARE(report.serial(), serial);
    QCOMPARE(report.serial().size(), 16);
}

QTEST_GUILESS_MAIN(TestHidDevice)
#include "tst_hiddevice.moc"
