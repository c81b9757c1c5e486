/*
 * Tests the HID monitor singleton against a scripted backend. It covers which interfaces a scan
 * opens and registers under a vendor/product key, hotplug watching with one delayed rescan per
 * burst of changes, and removal through listener signals or the main window. It also checks the
 * deferred start-up order of device scan, update check and pending upload on a manual clock. init
 * installs a fresh backend per test. cleanup releases every context first, so listeners stop
 * before the backend goes, then drops signal connections tests made to the singleton and clears
 * stored device settings. RequestCollector stands in for the update server.
 */
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "form/MainWindow.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/device/lassercontrol/LaserControl1Device.h"
#include "main/StartupHelper.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace DeviceFixture;

namespace {
// 51720 and 43976 are 0xCA08 and 0xABC8 in decimal, the product and vendor of the "CA08 FF01" row
// below; the key holds no serial number.
const QString PelmarKey = QStringLiteral("Pelmar-Laser Pointer-51720-43976");

// Takes HTTP requests and never answers; keeps what each connection sent.
class RequestCollector : public QTcpServer
{
public:
    // Never writes a reply, so clients stay waiting. Each connection gets its own slot, and the
    // index captured in the lambda sends later reads to that slot.
    RequestCollector()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, not just one per signal.
            while (QTcpSocket* socket = nextPendingConnection()) {
                const int index = received.size();
                received.append(QByteArray());
                connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, index] { received[index] += socket->readAll(); });
            }
        });
    }
    // Connections whose request starts with head.
    int requestsTo(const QByteArray& head) const
    {
        // Counts by prefix of the raw request, e.g. "POST /getUpdateInfo" matches the request line
        // whatever follows.
        return int(std::count_if(
            received.cbegin(), received.cend(), [&head](const QByteArray& data) { return data.startsWith(head); }));
    }
    QList<QByteArray> received;
};
} // namespace

class TestHidMonitor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void metaTypes_data();
    void metaTypes();
    void scanRegistersReceiver();
    void scanMatches_data();
    void scanMatches();
    void sameIdentityIgnored();
    void severalInterfacesUseFirst();
    void openFailureRetriedOnNextScan();
    void unplugRemovesAndReplugRegistersAgain();
    void hotplugBurstGivesOneScan_data();
    void hotplugBurstGivesOneScan();
    void releaseAllEndsBlockedListeners();

    void removalFromAReceiver_data();
    void removalFromAReceiver();
    void windowRunsRemovalOnUnplug();
    void goneBeforeWindowConnects();
    void windowIgnoresUnknownDevice();
    void firstScanAfterStart();

private:
    HidMonitor* monitor() { return HidMonitor::instance(); }
    // Removes a context when its listener reports the device gone.
    void removeOnDelete(DeviceContext* context)
    {
        connect(context->listener, &HidDeviceListener::deleteDevice, monitor(),
            [context] { HidMonitor::instance()->removeDevice(context); });
    }

    std::unique_ptr<TestAppDir> appDir;
    std::unique_ptr<ScriptedHidBackend> backend;
};

void TestHidMonitor::initTestCase()
{
    appDir = std::make_unique<TestAppDir>();
    Logging::Logger::instance().setLevel(Logging::TraceLevel);
    VoltoTypes::registerMetaTypes();
}

void TestHidMonitor::init()
{
    backend = std::make_unique<ScriptedHidBackend>();
    HidBackend::setInstance(backend.get());
}

void TestHidMonitor::cleanup()
{
    // Must come before the backend is reset, so no listener is still reading from it.
    monitor()->releaseAll();
    // The monitor outlives tests, so connections a test made to it would otherwise fire in later
    // tests.
    monitor()->disconnect();
    QVERIFY(HidHelper::instance()->devices.isEmpty());
    HidBackend::setInstance(nullptr);
    backend.reset();
    DeviceConfigHelper::clear();
}

void TestHidMonitor::metaTypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("enumeration");
    QTest::newRow("HidDeiveStatus") << QByteArray("HidDeiveStatus") << false;
    QTest::newRow("Volto_Action_Type") << QByteArray("Volto_Action_Type") << true;
    QTest::newRow("Operation_Type") << QByteArray("Operation_Type") << true;
    QTest::newRow("Volto_Function_Flags") << QByteArray("Volto_Function_Flags") << false;
    QTest::newRow("NotifyType") << QByteArray("NotifyType") << true;
    QTest::newRow("HidDevice*") << QByteArray("HidDevice*") << false;
}

// StartupHelper must register every name in the table, with the enumeration flag matching the row;
// HidDeiveStatus must also be flagged movable.
void TestHidMonitor::metaTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, enumeration);
    StartupHelper::registerMetaTypes();
    const int id = QMetaType::type(name.constData());
    QVERIFY2(id != QMetaType::UnknownType, name.constData());
    QCOMPARE(bool(QMetaType::typeFlags(id) & QMetaType::IsEnumeration), enumeration);
    if (name == "HidDeiveStatus")
        QVERIFY(QMetaType::typeFlags(id) & QMetaType::MovableType);
}

// One scan of one receiver yields one newDevice context. It is registered under PelmarKey with the
// device's path, an open handle, its stored setting and a running listener, and one
// start-of-listening log line.
void TestHidMonitor::scanRegistersReceiver()
{
    backend->plug(pelmar("/sim/a"));
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    LogCapture log;
    monitor()->scan();

    QCOMPARE(spy.count(), 1);
    auto* context = spy.first().first().value<DeviceContext*>();
    QVERIFY(context);
    QCOMPARE(monitor()->context(PelmarKey), context);
    QCOMPARE(context->device->key, PelmarKey);
    QCOMPARE(context->device->path, QStringLiteral("/sim/a"));
    QVERIFY(context->device->handle);
    QCOMPARE(context->setting, DeviceConfigHelper::getSetting(PelmarKey));
    QVERIFY(context->listener->isRunning());
    QCOMPARE(backend->openCount("/sim/a"), 1);
    QCOMPARE(log.count(QStringLiteral("开启设备监听: Laser Pointer")), 1);
}

// Accepted pairs: CA08 with usage page FF01, CA01 with FF03, A217 with FF01. Other pages of the
// same products, and a mouse, are neither opened nor registered. Only A217 gets the
// LaserControl1Device model.
void TestHidMonitor::scanMatches_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("usagePage");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("secondModel");

    QTest::newRow("CA08 FF01") << 0xABC8 << 0xCA08 << 0xFF01 << true << false;
    QTest::newRow("CA01 FF03") << 0xABC8 << 0xCA01 << 0xFF03 << true << false;
    QTest::newRow("CA01 FF04") << 0xABC8 << 0xCA01 << 0xFF04 << false << false;
    QTest::newRow("A217 FF01") << 0xB75C << 0xA217 << 0xFF01 << true << true;
    QTest::newRow("A217 FF02") << 0xB75C << 0xA217 << 0xFF02 << false << false;
    QTest::newRow("a mouse") << 0x046D << 0xC077 << 0x0001 << false << false;
}

void TestHidMonitor::scanMatches()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(int, usagePage);
    QFETCH(bool, registered);
    QFETCH(bool, secondModel);

    // Starts from the default receiver and overrides only its ids.
    ScriptedHidBackend::Interface iface = pelmar("/sim/x");
    iface.vendorId = static_cast<unsigned short>(vendor);
    iface.productId = static_cast<unsigned short>(product);
    iface.usagePage = static_cast<unsigned short>(usagePage);
    backend->plug(iface);
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    monitor()->scan();
    QCOMPARE(spy.count(), registered ? 1 : 0);
    QCOMPARE(backend->openCount("/sim/x"), registered ? 1 : 0);
    if (registered) {
        auto* context = spy.first().first().value<DeviceContext*>();
        QCOMPARE(qobject_cast<LaserControl1Device*>(context->model) != nullptr, secondModel);
    }
}

// Both receivers map to the same key because it ignores serials. Only the first found is opened,
// and a repeat scan adds nothing.
void TestHidMonitor::sameIdentityIgnored()
{
    backend->plug(pelmar("/sim/a", 0xFF01, 0xCA08, QStringLiteral("SN-A")));
    backend->plug(pelmar("/sim/b", 0xFF01, 0xCA08, QStringLiteral("SN-B")));
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    monitor()->scan();
    monitor()->scan();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(backend->openCount("/sim/a"), 1);
    QCOMPARE(backend->openCount("/sim/b"), 0);
    QCOMPARE(monitor()->contexts().size(), 1);
}

// Of three interfaces of one receiver, only the first (FF01) is opened.
void TestHidMonitor::severalInterfacesUseFirst()
{
    backend->plug(pelmar("/sim/if1", 0xFF01));
    backend->plug(pelmar("/sim/if2", 0xFF02));
    backend->plug(pelmar("/sim/if3", 0xFF03));
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    monitor()->scan();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(monitor()->context(PelmarKey)->device->usagePage, 0xFF01);
    QCOMPARE(backend->openCount("/sim/if1"), 1);
    QCOMPARE(backend->openCount("/sim/if2"), 0);
    QCOMPARE(backend->openCount("/sim/if3"), 0);
}

// A denied open logs the failure and names the rules file, and leaves nothing registered. The next
// scan after access returns registers the device.
void TestHidMonitor::openFailureRetriedOnNextScan()
{
    backend->plug(pelmar("/sim/a"));
    backend->denyAccess("/sim/a", true);
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    {
        LogCapture log;
        monitor()->scan();
        QCOMPARE(log.count(QStringLiteral("设备打开失败:")), 1);
        QCOMPARE(log.count(QStringLiteral("70-pelmardesk.rules")), 1);
    }
    QCOMPARE(spy.count(), 0);
    QVERIFY(!monitor()->isRegistered(PelmarKey));

    backend->denyAccess("/sim/a", false);
    monitor()->scan();
    QCOMPARE(spy.count(), 1);
}

void TestHidMonitor::unplugRemovesAndReplugRegistersAgain()
{
    // With watching on, plugs and unplugs trigger scans later, hence the QTRY waits.
    monitor()->startWatching();
    connect(monitor(), &HidMonitor::newDevice, this, &TestHidMonitor::removeOnDelete);
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);

    backend->plug(pelmar("/sim/a"));
    QTRY_COMPARE(spy.count(), 1);
    backend->unplug("/sim/a");
    QTRY_VERIFY(!monitor()->isRegistered(PelmarKey));
    // The handle is closed as well as the context removed.
    QCOMPARE(backend->openCount("/sim/a"), 0); // the handle was closed
    QVERIFY(HidHelper::instance()->devices.isEmpty());

    backend->plug(pelmar("/sim/a"));
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(monitor()->isRegistered(PelmarKey));
    QVERIFY(monitor()->context(PelmarKey)->listener->isRunning());
}

// The i-th entry of changeAt is when interfaces[i] is plugged; scanAt is when the one scan must
// run. In "change within the delay postpones", plugs at 0 and delay/2 move the scan to delay/2 +
// delay. A burst of all three plugs registers 2 devices, because two are interfaces of one remote.
void TestHidMonitor::hotplugBurstGivesOneScan_data()
{
    QTest::addColumn<QList<int>>("changeAt");
    QTest::addColumn<int>("scanAt");
    QTest::addColumn<int>("devices");
    const int delay = HidMonitor::RescanDelay;
    QTest::newRow("one change") << QList<int> {0} << delay << 1;
    QTest::newRow("burst at once") << QList<int> {0, 0, 0} << delay << 2;
    QTest::newRow("change within the delay postpones") << QList<int> {0, delay / 2} << delay / 2 + delay << 1;
    QTest::newRow("changes just under the delay apart")
        << QList<int> {0, delay - 1, 2 * delay - 2} << 3 * delay - 2 << 2;
}

// Changes of the bus close together give one scan, the delay after the last.
void TestHidMonitor::hotplugBurstGivesOneScan()
{
    QFETCH(QList<int>, changeAt);
    QFETCH(int, scanAt);
    QFETCH(int, devices);
    ManualClock clock;
    monitor()->startWatching();
    QSignalSpy spy(monitor(), &HidMonitor::newDevice);
    // Two interfaces of one remote, then another remote.
    const QList<ScriptedHidBackend::Interface> interfaces {
        pelmar("/sim/if1", 0xFF01), pelmar("/sim/if2", 0xFF02), second("/sim/other")};
    int now = 0;
    for (int i = 0; i < changeAt.size(); ++i) {
        clock.advance(changeAt[i] - now);
        now = changeAt[i];
        // No scan may run before any later change.
        QCOMPARE(spy.count(), 0);
        backend->plug(interfaces[i]);
    }
    // One millisecond before scanAt nothing has been registered; the scan runs on the next
    // millisecond.
    clock.advance(scanAt - 1 - now);
    QCOMPARE(spy.count(), 0);
    clock.advance(1);
    QCOMPARE(spy.count(), devices);
    // No second scan follows, and no timer is left waiting.
    clock.advance(10 * HidMonitor::RescanDelay);
    QCOMPARE(spy.count(), devices);
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestHidMonitor::releaseAllEndsBlockedListeners()
{
    backend->plug(pelmar("/sim/a"));
    backend->plug(second("/sim/b"));
    monitor()->scan();
    QCOMPARE(monitor()->contexts().size(), 2);
    // Both listeners are blocked in reads before the release starts.
    QVERIFY(backend->waitForReaders("/sim/a", 1, 5000));
    QVERIFY(backend->waitForReaders("/sim/b", 1, 5000));

    QElapsedTimer timer;
    timer.start();
    monitor()->releaseAll();
    // Logs how long releaseAll took to end the two blocked listeners.
    qInfo("two blocked listeners ended in %lld ms", timer.elapsed());
    QVERIFY(monitor()->contexts().isEmpty());
    QCOMPARE(backend->openCount("/sim/a"), 0);
    QCOMPARE(backend->openCount("/sim/b"), 0);
}

void TestHidMonitor::removalFromAReceiver_data()
{
    QTest::addColumn<bool>("onSerialNotice");
    QTest::newRow("on the serial notice") << true;
    QTest::newRow("on the action") << false;
}

// The one report carries key 0x74, a battery level and an identity. The identity brings the serial
// notice and the key the model's action, so either hook removes the device mid-report.
void TestHidMonitor::removalFromAReceiver()
{
    QFETCH(bool, onSerialNotice);
    // A receiver that removes the device while its report is being applied
    // (as a nested event loop of a receiver could): nothing of it is used
    // after.
    connect(monitor(), &HidMonitor::newDevice, this, [onSerialNotice](DeviceContext* context) {
        auto remove = [context] { HidMonitor::instance()->removeDevice(context); };
        if (onSerialNotice)
            connect(context->listener, &HidDeviceListener::notifyChange, HidMonitor::instance(), remove);
        else
            connect(context->model, &IDevice::invokeFunction, HidMonitor::instance(), remove);
    });
    backend->plug(pelmar("/sim/a"));
    monitor()->scan();
    backend->report("/sim/a", report(0x74, 20, {0x1A, 0x2B, 0x3C, 0x4D}));
    QTRY_VERIFY(!monitor()->isRegistered(PelmarKey));
    QCOMPARE(backend->openCount("/sim/a"), 0);
}

// MainWindow::addDevice takes each new context, and an unplug then runs the window's removal. Each
// removal log line appears once, and the not-found line never does.
void TestHidMonitor::windowRunsRemovalOnUnplug()
{
    MainWindow window;
    connect(monitor(), &HidMonitor::newDevice, &window, &MainWindow::addDevice);
    backend->plug(pelmar("/sim/a"));
    monitor()->scan();
    QVERIFY(monitor()->isRegistered(PelmarKey));
    // Key reports still reach the model on the way out.
    DeviceContext* context = monitor()->context(PelmarKey);
    QSignalSpy actions(context->model, &IDevice::invokeFunction);
    backend->report("/sim/a", report(0x74));
    QTRY_COMPARE(actions.count(), 1);

    LogCapture log;
    backend->unplug("/sim/a");
    QTRY_VERIFY(!monitor()->isRegistered(PelmarKey));
    QCOMPARE(backend->openCount("/sim/a"), 0);
    QCOMPARE(log.count(QStringLiteral("设备列表中清除!")), 1);
    QCOMPARE(log.count(QStringLiteral("清理设备上下文!")), 1);
    QCOMPARE(log.count(QStringLiteral("设备移除完成!")), 1);
    QCOMPARE(log.count(QStringLiteral("删除设备时没有找到!")), 0);
}

void TestHidMonitor::goneBeforeWindowConnects()
{
    // The receiver fails its first read while the window is still setting
    // the device up: the window connects after the listener has ended, and
    // still runs the removal.
    MainWindow window;
    bool first = true;
    // Connected before the window, so on the first newDevice this runs first: it unplugs and waits
    // for the listener to end before addDevice sees the context.
    connect(monitor(), &HidMonitor::newDevice, this, [this, &first](DeviceContext* context) {
        if (!first)
            return;
        first = false;
        backend->unplug("/sim/a");
        QVERIFY(context->listener->wait(5000));
    });
    connect(monitor(), &HidMonitor::newDevice, &window, &MainWindow::addDevice);
    backend->plug(pelmar("/sim/a"));
    monitor()->scan();
    QTRY_VERIFY(!monitor()->isRegistered(PelmarKey));
    QCOMPARE(backend->openCount("/sim/a"), 0);
    QVERIFY(HidHelper::instance()->devices.isEmpty());

    // Plugged again, it is found again.
    backend->plug(pelmar("/sim/a"));
    monitor()->scan();
    QVERIFY(monitor()->isRegistered(PelmarKey));
}

void TestHidMonitor::windowIgnoresUnknownDevice()
{
    MainWindow window;
    LogCapture log;
    // Never read: the record may be gone already.
    window.removeDevice(reinterpret_cast<HidDevice*>(quintptr(0x10)));
    QCOMPARE(log.count(QStringLiteral("删除设备时没有找到!")), 1);
}

// Start-up scans for receivers after a delay, checks for an update a while
// later and then tries the recordings left waiting for upload.
void TestHidMonitor::firstScanAfterStart()
{
    // The update check goes to a local server that only takes requests.
    RequestCollector server;
    // Any free local port; base then points the update URL at it.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), base + QStringLiteral("/getUpdateInfo"));
    ManualClock clock;
    MainWindow window;
    backend->plug(pelmar("/sim/a"));
    // A recording of an earlier run; nobody is logged in, so a try only
    // counts an attempt in its queue file.
    QTemporaryDir queue;
    // Pending recordings are looked for in this temporary folder.
    RecordUploader::instance()->setPendingFolder(queue.path());
    AudioRecordVO record;
    record.userid = 7;
    QVERIFY(RecordUploader::instance()->enqueue(record, queue.filePath(QStringLiteral("a.wav"))));
    // Reads the attempts count from the queue file a.json; -1 if the file cannot be opened or has
    // no such field.
    const auto attempts = [&queue] {
        QFile file(queue.filePath(QStringLiteral("a.json")));
        return file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("attempts")).toInt(-1)
            : -1;
    };
    // Schedules the start-up steps on the manual clock, so each fires only when the clock reaches
    // its delay.
    StartupHelper::startDeferred(&window);

    // Each step is checked one millisecond before its time and then at it.
    clock.advance(StartupHelper::DeviceScanDelay - 1);
    QVERIFY(!monitor()->isRegistered(PelmarKey));
    clock.advance(1);
    QVERIFY(monitor()->isRegistered(PelmarKey));

    // Just before its time, a request sent now reaches the server and the
    // update check has sent none before it.
    clock.advance(StartupHelper::UpdateCheckDelay - StartupHelper::DeviceScanDelay - 1);
    QNetworkAccessManager probe;
    std::unique_ptr<QNetworkReply> probeReply(probe.get(QNetworkRequest(QUrl(base + QStringLiteral("/probe")))));
    QTRY_COMPARE(server.requestsTo("GET /probe "), 1);
    // The probe has already arrived, so an update request sent before it would have arrived too.
    QCOMPARE(server.requestsTo("POST /getUpdateInfo"), 0);
    clock.advance(1);
    QTRY_COMPARE(server.requestsTo("POST /getUpdateInfo"), 1);
    // The body of the update request carries "checkVersion".
    QTRY_VERIFY(server.received.last().contains("checkVersion"));

    clock.advance(StartupHelper::PendingUploadDelay - StartupHelper::UpdateCheckDelay - 1);
    QCOMPARE(attempts(), 0);
    clock.advance(1);
    QCOMPARE(attempts(), 1);
    // The temporary folder is deleted when this test ends, so the uploader is pointed away from
    // it.
    RecordUploader::instance()->setPendingFolder(QString());

    // The window took the receiver: an unplug runs its removal.
    backend->unplug("/sim/a");
    QTRY_VERIFY(!monitor()->isRegistered(PelmarKey));
}

QTEST_MAIN(TestHidMonitor)
#include "tst_hidmonitor.moc"
