#include "log/Logger.h"
#include "logic/common/HidDevice.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/HidapiBackend.h"
#include "platform/UdevMonitor.h"

#include <QtTest>

// The production backend and the hotplug monitor on this machine. The test
// machine has no receiver, so only what needs none is checked.
class TestHidapiBackend : public QObject
{
    Q_OBJECT
private slots:
    void defaultIsHidapi();
    void enumerateAndFree();
    void openMissingNodeFails();
    void udevMonitorStartsOrSaysWhy();
};

void TestHidapiBackend::defaultIsHidapi()
{
    qunsetenv(HidBackend::ScriptEnv);
    HidBackend::setInstance(nullptr);
    QVERIFY(dynamic_cast<HidapiBackend*>(HidBackend::instance()));
}

void TestHidapiBackend::enumerateAndFree()
{
    HidapiBackend backend;
    hid_device_info* list = backend.enumerate(0, 0);
    for (hid_device_info* info = list; info; info = info->next)
        QVERIFY(info->path);
    backend.freeEnumeration(list);
}

void TestHidapiBackend::openMissingNodeFails()
{
    HidBackend::setInstance(nullptr);
    HidDevice device;
    device.path = QStringLiteral("/dev/hidraw-does-not-exist");
    QVERIFY(!HidHelper::open(&device));
    QVERIFY(!device.handle);
    QVERIFY(!HidBackend::instance()->error(nullptr).isEmpty());
    // A missing node is not a permission problem.
    QVERIFY(!HidBackend::instance()->accessDenied("/dev/hidraw-does-not-exist"));
}

void TestHidapiBackend::udevMonitorStartsOrSaysWhy()
{
    UdevMonitor monitor(QStringLiteral("hidraw"));
    const bool started = monitor.start();
    QCOMPARE(monitor.isActive(), started);
    QCOMPARE(monitor.start(), started);
    if (!started)
        QSKIP("udev is not reachable here");
    QSignalSpy changes(&monitor, &UdevMonitor::changed);
    // Starting announces no change by itself.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
}

QTEST_GUILESS_MAIN(TestHidapiBackend)
#include "tst_hidapibackend.moc"
