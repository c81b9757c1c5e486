/*
 * Tests for the scripted HID backend and the script player that drives it. The backend keeps a
 * list of plugged interfaces, answers enumerate, open and read calls, and queues reports per open
 * handle. The player turns script lines, from a string, a file or a FIFO, into plug, unplug,
 * report and wait steps against that backend. Sleeps in a script follow the ManualClock, so they
 * pass only when a test advances it.
 */
#include "common/ManualClock.h"
#include "logic/common/hid/HidScriptPlayer.h"
#include "logic/common/hid/ScriptedHidBackend.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The simulated bus and the scripts that drive it (the program's run without
// hardware depends on both).
class TestHidScript : public QObject
{
    Q_OBJECT
private slots:
    void enumerateFilters();
    void readsBlockTimeOutAndFail();
    void reportsOnlyReachOpenHandles();

    void tokenize_data();
    void tokenize();
    void parseBytes_data();
    void parseBytes();
    void scriptFile();
    void scriptWaitsForOpen();
    void scriptFifo();
};

namespace {
// Every interface gets the product string P, so the enumeration test can check the wide-string
// conversion.
ScriptedHidBackend::Interface iface(const QByteArray& path, unsigned short vendor, unsigned short product)
{
    ScriptedHidBackend::Interface i;
    i.path = path;
    i.vendorId = vendor;
    i.productId = product;
    i.product = QStringLiteral("P");
    return i;
}

// A null list counts as 0.
int count(hid_device_info* list)
{
    int n = 0;
    for (; list; list = list->next)
        ++n;
    return n;
}
} // namespace

void TestHidScript::enumerateFilters()
{
    ScriptedHidBackend backend;
    backend.plug(iface("/a", 1, 2));
    backend.plug(iface("/b", 1, 3));
    backend.plug(iface("/c", 4, 2));
    struct Case
    {
        unsigned short vendor, product;
        int expected;
    };
    // A zero vendor or product id matches anything: (1, 0) finds /a and /b, (0, 2) finds /a and
    // /c, and vendor 9 matches none.
    for (const Case& c : {Case {0, 0, 3}, Case {1, 0, 2}, Case {0, 2, 2}, Case {1, 3, 1}, Case {9, 0, 0}}) {
        hid_device_info* list = backend.enumerate(c.vendor, c.product);
        QCOMPARE(count(list), c.expected);
        backend.freeEnumeration(list);
    }
    hid_device_info* list = backend.enumerate(0, 0);
    QCOMPARE(QByteArray(list->path), QByteArray("/a")); // in plugging order
    QCOMPARE(QString::fromWCharArray(list->product_string), QStringLiteral("P"));
    backend.freeEnumeration(list);
}

void TestHidScript::readsBlockTimeOutAndFail()
{
    ScriptedHidBackend backend;
    backend.plug(iface("/a", 1, 2));
    hid_device* handle = backend.openPath("/a");
    QVERIFY(handle);
    unsigned char buffer[32] = {};
    // With nothing queued, a read waits out its timeout, returns 0 and is counted as timed out; a
    // read that gets data is not counted.
    QCOMPARE(backend.readTimeout(handle, buffer, sizeof buffer, 20), 0);
    QCOMPARE(backend.timedOutReads("/a"), 1);
    backend.report("/a", QByteArray("\x0a\x01\x02", 3));
    QCOMPARE(backend.readTimeout(handle, buffer, sizeof buffer, 20), 3);
    QCOMPARE(backend.timedOutReads("/a"), 1);
    QCOMPARE(buffer[2], 0x02);
    backend.unplug("/a");
    // After an unplug, even a blocking read (timeout -1) returns -1 with an error, and the path
    // can no longer be opened.
    QCOMPARE(backend.readTimeout(handle, buffer, sizeof buffer, -1), -1);
    QVERIFY(!backend.error(handle).isEmpty());
    QVERIFY(!backend.openPath("/a"));
    QVERIFY(backend.error(nullptr).contains(QStringLiteral("/a")));
    // The stale handle must still be closed to bring the open count of /a back to 0.
    backend.close(handle);
    QCOMPARE(backend.openCount("/a"), 0);
}

void TestHidScript::reportsOnlyReachOpenHandles()
{
    ScriptedHidBackend backend;
    backend.plug(iface("/a", 1, 2));
    // report returns how many open handles got a copy: with none open it reaches nobody, and each
    // open handle gets its own.
    QCOMPARE(backend.report("/a", QByteArray(32, '\0')), 0);
    hid_device* first = backend.openPath("/a");
    hid_device* second = backend.openPath("/a");
    QCOMPARE(backend.report("/a", QByteArray(32, '\0')), 2);
    QCOMPARE(backend.pendingReports("/a"), 2);
    backend.close(first);
    backend.close(second);
}

void TestHidScript::tokenize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("plain") << "key /a 0x72" << QStringList {"key", "/a", "0x72"};
    QTest::newRow("quoted value") << "plug /a name=\"Laser Pointer\" serial=\"\""
                                  << QStringList {"plug", "/a", "name=Laser Pointer", "serial="};
    QTest::newRow("blanks") << "  sleep   10  " << QStringList {"sleep", "10"};
    QTest::newRow("empty") << "" << QStringList {};
}

void TestHidScript::tokenize()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    QCOMPARE(HidScriptPlayer::tokenize(line), words);
}

void TestHidScript::parseBytes_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("hex") << QStringList {"0a", "0x00", "FF"} << true << QByteArray("\x0a\x00\xff", 3);
    // Each word must be one byte in hex, with or without 0x, so 100 exceeds 0xFF and fails.
    QTest::newRow("too big") << QStringList {"100"} << false << QByteArray();
    QTest::newRow("not hex") << QStringList {"zz"} << false << QByteArray();
}

void TestHidScript::parseBytes()
{
    QFETCH(QStringList, words);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QByteArray out;
    QCOMPARE(HidScriptPlayer::parseBytes(words, &out), ok);
    if (ok)
        QCOMPARE(out, bytes);
}

void TestHidScript::scriptFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bus.txt"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("# a receiver comes and goes\n"
              "plug /sim/a vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar name=\"Laser Pointer\"\n"
              "nonsense here\n"
              "sleep 50\n"
              "unplug /sim/a\n");
    out.close();

    ManualClock clock;
    ScriptedHidBackend backend;
    QSignalSpy changes(&backend, &ScriptedHidBackend::devicesChanged);
    // The nonsense line is skipped without failing play. The plug takes effect at once, but the
    // unplug waits for the sleep.
    QVERIFY(backend.play(file));
    QCOMPARE(changes.count(), 1);
    hid_device_info* list = backend.enumerate(0, 0);
    QVERIFY(list);
    QCOMPARE(list->vendor_id, 0xABC8);
    QCOMPARE(list->product_id, 0xCA08);
    QCOMPARE(list->usage_page, 0xFF01);
    QCOMPARE(QString::fromWCharArray(list->product_string), QStringLiteral("Laser Pointer"));
    backend.freeEnumeration(list);
    // The script sleeps on the clock before the unplug.
    clock.advance(49);
    QCOMPARE(changes.count(), 1);
    clock.advance(1);
    QCOMPARE(changes.count(), 2);
    QVERIFY(!backend.enumerate(0, 0));
    // play returns false for a file that cannot be opened.
    QVERIFY(!backend.play(dir.filePath(QStringLiteral("missing"))));
}

void TestHidScript::scriptWaitsForOpen()
{
    ScriptedHidBackend backend;
    HidScriptPlayer player(&backend);
    // wait-open holds the script until /a has an open handle, so the key report has a handle to
    // reach. QTRY is needed because the player resumes only through the event loop.
    player.feed(QStringLiteral("plug /a vendor=1 product=2\nwait-open /a\nkey /a 0x72 55\n"));
    QCOMPARE(backend.pendingReports("/a"), 0);
    hid_device* handle = backend.openPath("/a");
    QTRY_COMPARE(backend.pendingReports("/a"), 1);
    unsigned char buffer[32] = {};
    // The key line builds a full 32-byte report with 0x0A at byte 0, the second number at byte 3
    // and the key at byte 5, the same bytes HidReport::decode reads battery and key from.
    QCOMPARE(backend.readTimeout(handle, buffer, sizeof buffer, 0), 32);
    QCOMPARE(buffer[0], 0x0A);
    QCOMPARE(buffer[3], 55);
    QCOMPARE(buffer[5], 0x72);
    backend.close(handle);
}

void TestHidScript::scriptFifo()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("bus.fifo")));
    // mkfifo returns 0 on success, and play has to accept the FIFO path just like a regular file.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    ScriptedHidBackend backend;
    QVERIFY(backend.play(QFile::decodeName(fifo)));

    // Two writers one after the other: the player keeps reading.
    for (const char* line : {"plug /a vendor=1 product=2\n", "plug /b vendor=1 product=3\n"}) {
        QFile writer(QFile::decodeName(fifo));
        QVERIFY(writer.open(QIODevice::WriteOnly));
        writer.write(line);
        writer.close();
    }
    auto present = [&backend] {
        hid_device_info* list = backend.enumerate(0, 0);
        const int n = count(list);
        backend.freeEnumeration(list);
        return n;
    };
    // Plugs arrive only as the player reads them, so the test polls until both interfaces are
    // listed.
    QTRY_COMPARE(present(), 2);
}

QTEST_GUILESS_MAIN(TestHidScript)
#include "tst_hidscript.moc"
