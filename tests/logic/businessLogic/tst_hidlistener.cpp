/*
 * Tests the HID listener end to end against a scripted backend, and its click counter on its own.
 * ListenerRig plugs a simulated receiver, opens it, stores a recording model and a listener in one
 * context and starts the listener thread. Each test then pushes raw reports through the backend
 * and checks the model's key events, the device record and the change notices the recorder caught.
 * init installs a fresh backend for each test and cleanup removes it; the rig lives inside the
 * test function, so its destructor tears the context down while the backend is still installed.
 */
#include "common/ManualClock.h"
#include "common/Remote.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>
#include <memory>

using namespace DeviceFixture;

// One opened simulated receiver with a recording model and a running
// listener.
struct ListenerRig
{
    // Order matters: the interface is plugged before HidHelper::open looks the path up, and model,
    // listener and recorder are all in place before start(), so no early report or notice is
    // missed. Tests that fire reports back to back pass a pause of 0.
    ListenerRig(ScriptedHidBackend* backend, const QString& serial = QString(), int pause = 50)
        : backend(backend)
    {
        // Usage page 0xFF01 with product 0xCA08 is a combination the monitor accepts (the "CA08
        // FF01" row of the monitor tests).
        backend->plug(pelmar(path, 0xFF01, 0xCA08, serial));
        context = new DeviceContext;
        device = new HidDevice;
        device->path = QString::fromLatin1(path);
        device->product = QStringLiteral("Laser Pointer");
        device->serialNumber = serial;
        HidHelper::open(device);
        context->device = device;
        model = new RecordingModel(context);
        context->model = model;
        listener = new HidDeviceListener(context);
        listener->setReportPause(pause);
        context->listener = listener;
        recorder.attach(listener);
        listener->start();
    }
    // Runs before TestHidListener::cleanup, which drops the backend only after the test function
    // and its rig are gone.
    ~ListenerRig() { HidMonitor::destroyContext(context); }

    // Fails the test unless the backend took exactly one report for this path.
    void send(const QByteArray& bytes) { QCOMPARE(backend->report(path, bytes), 1); }
    // Sends a report with a key and waits until the model has it.
    bool sendAndWait(const QByteArray& bytes)
    {
        const int before = model->events.size();
        // The key sits at byte 5 of a report, so bytes must hold at least six bytes.
        const int key = quint8(bytes.at(5));
        backend->report(path, bytes);
        // Gives up after 5 s and returns false. It succeeds only when a new event arrived and the
        // newest one carries this key, so reports sent earlier must already have been handled.
        return QTest::qWaitFor([&] { return model->events.size() > before && model->events.last().key == key; }, 5000);
    }
    QList<int> clickCounts() const
    {
        QList<int> counts;
        for (const KeyEvent& event : model->events)
            counts << event.clickCount;
        return counts;
    }

    const QByteArray path = "/sim/listener";
    ScriptedHidBackend* backend;
    DeviceContext* context;
    HidDevice* device;
    RecordingModel* model;
    HidDeviceListener* listener;
    Recorder recorder;
};

class TestHidListener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickCounter_data();
    void clickCounter();
    void clickCounting_data();
    void clickCounting();
    void clickIntervalAcrossRelease_data();
    void clickIntervalAcrossRelease();
    void consumedEventRestartsCount();
    void timeoutIsNotAReport();
    void keysHandledOnGuiThread();

    void serialSynthesised();
    void serialFromUsbKept();
    void batteryChanges();

    void unplugEndsListener();
    void interruptionEndsBlockedRead();
    void badReportsNeverStopTheListener();

private:
    std::unique_ptr<ScriptedHidBackend> backend;
};

void TestHidListener::initTestCase()
{
    VoltoTypes::registerMetaTypes();
}

void TestHidListener::init()
{
    backend = std::make_unique<ScriptedHidBackend>();
    HidBackend::setInstance(backend.get());
}

void TestHidListener::cleanup()
{
    HidBackend::setInstance(nullptr);
    backend.reset();
}

// Each row feeds key presses with their times to one counter and lists the click count and
// interval each press must yield. In "first keeps the previous interval", 0x78 at 0 and 40 give
// counts 1, 2 with interval 40. 0x71 at 100 starts over at count 1 but still reports 40. 0x71 at
// 700 gives 2 with 700 − 100 = 600.
void TestHidListener::clickCounter_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("intervals");

    QTest::newRow("double click 300 ms") << QList<int> {0x71, 0x71} << QList<qint64> {1000, 1300} << QList<int> {1, 2}
                                         << QList<int> {0, 300};
    QTest::newRow("key change restarts") << QList<int> {0x71, 0x72} << QList<qint64> {1000, 1100} << QList<int> {1, 1}
                                         << QList<int> {0, 0};
    QTest::newRow("first keeps the previous interval")
        << QList<int> {0x78, 0x78, 0x71, 0x71} << QList<qint64> {0, 40, 100, 700} << QList<int> {1, 2, 1, 2}
        << QList<int> {0, 40, 40, 600};
    // Time never resets the count: three presses of 0x71 give 1, 2, 3, and the last interval is
    // 60000 − 5000 = 55000.
    QTest::newRow("count grows regardless of time") << QList<int> {0x71, 0x71, 0x71} << QList<qint64> {0, 5000, 60000}
                                                    << QList<int> {1, 2, 3} << QList<int> {0, 5000, 55000};
    // Gaps an int cannot hold stay long: 30 days, and 2^32 + 100 ms, which
    // wrapped would read as a quick 100 ms.
    const int longest = std::numeric_limits<int>::max();
    // 30 days is 2 592 000 000 ms, more than the 2 147 483 647 an int holds, so the interval
    // saturates at that maximum.
    QTest::newRow("30 days") << QList<int> {0x71, 0x71} << QList<qint64> {1000, 1000 + 30LL * 24 * 3600 * 1000}
                             << QList<int> {1, 2} << QList<int> {0, longest};
    QTest::newRow("2^32 + 100 ms") << QList<int> {0x71, 0x71} << QList<qint64> {1000, 1000 + (1LL << 32) + 100}
                                   << QList<int> {1, 2} << QList<int> {0, longest};
    // A backward step of 200 ms is not read as a short gap; it also reads as the maximum.
    QTest::newRow("clock went back") << QList<int> {0x71, 0x71} << QList<qint64> {5000, 4800} << QList<int> {1, 2}
                                     << QList<int> {0, longest};
}

void TestHidListener::clickCounter()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<qint64>, times);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, intervals);

    // A fresh counter per row, so no row inherits another's last key or time.
    ClickCounter counter;
    for (int i = 0; i < keys.size(); ++i) {
        const KeyEvent event = counter.press(keys[i], times[i]);
        QCOMPARE(event.key, keys[i]);
        QCOMPARE(event.clickCount, counts[i]);
        QCOMPARE(event.clickIntervel, intervals[i]);
    }
}

// Key 0 is a release. Releases yield no events of their own ("releases only" gives none) and do
// not break a run of the same key. Another key between two presses of 0x71 does.
void TestHidListener::clickCounting_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("press, release, press") << QList<int> {0x71, 0, 0x71} << QList<int> {1, 2};
    QTest::newRow("releases in between") << QList<int> {0x78, 0, 0, 0x78, 0, 0x78} << QList<int> {1, 2, 3};
    QTest::newRow("key change") << QList<int> {0x71, 0x72} << QList<int> {1, 1};
    QTest::newRow("back to the first key") << QList<int> {0x71, 0, 0x72, 0, 0x71} << QList<int> {1, 1, 1};
    QTest::newRow("releases only") << QList<int> {0, 0, 0} << QList<int> {};
}

void TestHidListener::clickCounting()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, counts);

    // The 0x55 closer must not appear among the keys of any row, or sendAndWait could return
    // early.
    ListenerRig rig(backend.get(), QString(), 0);
    for (int key : keys)
        rig.send(report(key));
    // A different key closes the sequence; its event shows all before it
    // were handled.
    QVERIFY(rig.sendAndWait(report(0x55)));
    QList<int> seen = rig.clickCounts();
    // Drops the 0x55 closer's own event before comparing.
    seen.removeLast();
    QCOMPARE(seen, counts);
    // No release reached the model as an event.
    for (int i = 0; i < counts.size(); ++i)
        QVERIFY(rig.model->events[i].key != 0);
}

// The boundary rows show that a gap equal to DoubleClickInterval no longer counts as a double
// click; one millisecond less still does.
void TestHidListener::clickIntervalAcrossRelease_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("300 ms") << 300 << true;
    QTest::newRow("just under the limit") << LaserControlDevice::DoubleClickInterval - 1 << true;
    QTest::newRow("at the limit") << LaserControlDevice::DoubleClickInterval << false;
    QTest::newRow("700 ms") << 700 << false;
}

// The listener measures the gap between two M clicks, a release between
// them, on the clock; the remote's model takes a quick second click as a
// double click and moves on to its next function.
void TestHidListener::clickIntervalAcrossRelease()
{
    QFETCH(int, gap);
    QFETCH(bool, doubleClick);
    ManualClock clock; // outlives the listener, which reads it
    ListenerRig rig(backend.get(), QString(), 0);
    QVERIFY(rig.sendAndWait(report(LaserControlDevice::Key_MDoubleClick)));
    // The listener takes its times from this clock, so the second event's interval is exactly gap.
    clock.advance(gap);
    // A release between the two presses does not restart the count (1 then 2).
    rig.send(report(0));
    QVERIFY(rig.sendAndWait(report(LaserControlDevice::Key_MDoubleClick)));
    QCOMPARE(rig.clickCounts(), (QList<int> {1, 2}));
    QCOMPARE(rig.model->events[0].clickIntervel, 0);
    QCOMPARE(rig.model->events[1].clickIntervel, gap);

    // The recorded events are replayed into a real device model on a test remote. handleKey takes
    // a non-const pointer, so each event is copied into the loop variable. The M key's function
    // index moves from 0 to 1 only when the second click is taken as a double click.
    Remote remote;
    LaserControlDevice laser(&remote.context);
    for (KeyEvent event : qAsConst(rig.model->events))
        laser.handleKey(&event);
    QCOMPARE(remote.setting.mKey_functionIndex, doubleClick ? 1 : 0);
}

// While the model consumes events, each press comes out with count 1. After consuming stops, the
// next press is still 1, because the last consumed press restarted the count; only the fourth
// press reaches 2.
void TestHidListener::consumedEventRestartsCount()
{
    ListenerRig rig(backend.get(), QString(), 0);
    rig.model->consume = true;
    QVERIFY(rig.sendAndWait(report(0x71)));
    QVERIFY(rig.sendAndWait(report(0x71)));
    rig.model->consume = false;
    QVERIFY(rig.sendAndWait(report(0x71)));
    QVERIFY(rig.sendAndWait(report(0x71)));
    QCOMPARE(rig.clickCounts(), (QList<int> {1, 1, 1, 2}));
}

// Uses the default pause of 50. report's second argument is the battery level; the rig checks it
// in device->status.battery.
void TestHidListener::timeoutIsNotAReport()
{
    ListenerRig rig(backend.get());
    QVERIFY(rig.sendAndWait(report(0x71, 85)));
    // Several read timeouts pass without a report.
    QTRY_VERIFY(backend->timedOutReads(rig.path) >= 3);
    // Delivers anything the listener thread queued for this thread before counting events.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.model->events.size(), 1);
    QVERIFY(rig.recorder.notices.isEmpty());
    QVERIFY(rig.listener->isRunning());
    QCOMPARE(rig.device->status.battery, 85);

    // The timeouts also leave the click run intact: the next 0x71 counts as 2.
    QVERIFY(rig.sendAndWait(report(0x71, 85)));
    QCOMPARE(rig.clickCounts(), (QList<int> {1, 2}));
}

// The model records the thread of each key it handles. Every one must be the test's own thread, so
// events cross from the listener thread before reaching the model.
void TestHidListener::keysHandledOnGuiThread()
{
    ListenerRig rig(backend.get(), QString(), 0);
    QVERIFY(rig.sendAndWait(report(0x72)));
    QVERIFY(rig.sendAndWait(report(0x73)));
    for (QThread* thread : rig.model->threads)
        QCOMPARE(thread, QThread::currentThread());
}

// With no USB serial, the first identity in a report becomes the serial number and later
// identities are ignored. Exactly one SerialNumberChanged notice follows; it names the device and
// carries empty old and new values.
void TestHidListener::serialSynthesised()
{
    ListenerRig rig(backend.get());
    QVERIFY(rig.sendAndWait(report(0x41))); // no identity
    QVERIFY(rig.device->serialNumber.isEmpty());
    QVERIFY(rig.sendAndWait(report(0x42, 100, {0x1A, 0x2B, 0x3C, 0x4D}))); // first identity
    QVERIFY(rig.sendAndWait(report(0x43, 100, {0x11, 0x22, 0x33, 0x44}))); // later ones change nothing
    QCOMPARE(rig.device->serialNumber, QStringLiteral("kprv1a002b3c084d"));
    QCOMPARE(rig.recorder.noticesOf(SerialNumberChanged), 1);
    const Recorder::Notice& notice = rig.recorder.notices.first();
    QCOMPARE(notice.device, rig.device);
    QCOMPARE(notice.oldValue.toString(), QString());
    QCOMPARE(notice.newValue.toString(), QString());
}

// A serial number from USB enumeration wins over any identity in reports, and no notice is sent.
void TestHidListener::serialFromUsbKept()
{
    ListenerRig rig(backend.get(), QStringLiteral("USB-SN-1"));
    QVERIFY(rig.sendAndWait(report(0x42, 100, {0x1A, 0x2B, 0x3C, 0x4D})));
    QCOMPARE(rig.device->serialNumber, QStringLiteral("USB-SN-1"));
    QCOMPARE(rig.recorder.noticesOf(SerialNumberChanged), 0);
}

// Observed cases: 85 is stored first, then a fall to 81 is stored with no notice. The next fall to
// 79 sends a StatusChanged notice carrying the old and new status, and a rise to 80 sends a second
// one.
void TestHidListener::batteryChanges()
{
    ListenerRig rig(backend.get());
    QVERIFY(rig.sendAndWait(report(0x41, 85)));
    QCOMPARE(rig.device->status.battery, 85);
    QVERIFY(rig.sendAndWait(report(0x42, 81)));
    QCOMPARE(rig.device->status.battery, 81); // stored without a notice
    QCOMPARE(rig.recorder.noticesOf(StatusChanged), 0);

    QVERIFY(rig.sendAndWait(report(0x43, 79)));
    QCOMPARE(rig.recorder.noticesOf(StatusChanged), 1);
    const Recorder::Notice& notice = rig.recorder.notices.last();
    QCOMPARE(notice.device, rig.device);
    QCOMPARE(notice.oldValue.value<HidDeiveStatus>(), HidDeiveStatus(81, -1, 1));
    QCOMPARE(notice.newValue.value<HidDeiveStatus>(), HidDeiveStatus(79, -1, 1));

    QVERIFY(rig.sendAndWait(report(0x44, 80)));
    QCOMPARE(rig.recorder.noticesOf(StatusChanged), 2);
    QCOMPARE(rig.device->status, HidDeiveStatus(80, -1, 1));
}

// An unplug yields one deleteDevice notice naming the device, ends the listener thread and takes
// the device out of HidHelper's list. Flushing posted events afterwards must not add a second
// notice.
void TestHidListener::unplugEndsListener()
{
    ListenerRig rig(backend.get());
    QVERIFY(rig.sendAndWait(report(0x72)));
    QVERIFY(HidHelper::instance()->devices.contains(rig.device));
    backend->unplug(rig.path);
    QTRY_COMPARE(rig.recorder.deleted.size(), 1);
    QCOMPARE(rig.recorder.deleted.first(), rig.device);
    QVERIFY(rig.listener->wait(5000));
    // Whatever the ended thread handed over is delivered now.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.recorder.deleted.size(), 1);
    QVERIFY(!HidHelper::instance()->devices.contains(rig.device));
}

void TestHidListener::interruptionEndsBlockedRead()
{
    ListenerRig rig(backend.get());
    // Waits until the listener is blocked in a read, so the interruption has to break that read.
    QVERIFY(backend->waitForReaders(rig.path, 1, 5000));
    rig.listener->requestInterruption();
    QVERIFY(rig.listener->wait(5000));
    QCoreApplication::sendPostedEvents();
    // A device ended on purpose is not reported as gone.
    QVERIFY(rig.recorder.deleted.isEmpty());
}

// Feeds every length from 0 to 31 of 0x71 bytes, 32 zero bytes, an overlong report and 2000 random
// reports of 0 to 39 bytes. The seed is fixed, so a failing run repeats. The listener must still
// apply the final report, including its battery of 90, and still end on unplug.
void TestHidListener::badReportsNeverStopTheListener()
{
    ListenerRig rig(backend.get(), QString(), 0);
    for (int length = 0; length < 32; ++length)
        rig.send(QByteArray(length, char(0x71)));
    rig.send(QByteArray(32, '\0'));
    rig.send(QByteArray(64, char(0xFF))); // longer than a report: cut to 32 bytes
    QRandomGenerator random(20261212);
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes(int(random.bounded(40)), '\0');
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        // Only the final report may carry 0x55 at byte 5, so sendAndWait cannot match a random
        // one.
        if (bytes.size() > 5 && bytes[5] == char(0x55))
            bytes[5] = char(0x54); // 0x55 marks the end
        rig.send(bytes);
    }
    QVERIFY(rig.sendAndWait(report(0x55, 90)));
    QVERIFY(rig.listener->isRunning());
    QCOMPARE(rig.device->status.battery, 90);
    backend->unplug(rig.path);
    QTRY_COMPARE(rig.recorder.deleted.size(), 1);
    QVERIFY(rig.listener->wait(5000));
}

QTEST_GUILESS_MAIN(TestHidListener)
#include "tst_hidlistener.moc"
