/*
 * Tests how a device address and a fallback id are obtained. HardwareAddress::choose takes a list
 * of interface records built by nic() and loopback() and must return one normalised six-byte
 * address, or an empty string. It ranks real devices over virtual ones, up over down and linked
 * over unlinked, and rejects some addresses and kinds outright. installId keeps a generated id in
 * a single file whose path must lie under the TestAppDir folder. fromInterfaces returns the chosen
 * address or, when nothing qualifies, that same install id; AppHelper::macAddress is checked on
 * the real machine.
 */
#include "common/TestAppDir.h"
#include "util/AppHelper.h"
#include "util/HardwareAddress.h"

#include <QFile>
#include <QtTest>

using Interface = HardwareAddress::Interface;
using Interfaces = QVector<Interface>;
// Lets QTest data columns and QFETCH carry the vector of interface records.
Q_DECLARE_METATYPE(Interfaces)

namespace {
// nic() turns these into its two flags: UpRunning sets up and running, UpNoLink sets up only, Down
// sets neither.
enum State { UpRunning, UpNoLink, Down };

// By default the record is a non-virtual Ethernet device that is up and running. The loopback
// field is not set here; only loopback() sets it.
Interface nic(const char* name, const char* address, State state = UpRunning,
    QNetworkInterface::InterfaceType type = QNetworkInterface::Ethernet, bool virtualDevice = false)
{
    Interface iface;
    iface.name = QString::fromLatin1(name);
    iface.address = QString::fromLatin1(address);
    iface.type = type;
    iface.up = state != Down;
    iface.running = state == UpRunning;
    iface.virtualDevice = virtualDevice;
    return iface;
}

Interface loopback()
{
    Interface iface = nic("lo", "00:00:00:00:00:00", UpRunning, QNetworkInterface::Loopback);
    iface.loopback = true;
    return iface;
}

// A file that cannot be opened reads as an empty array, so a missing file compares like an empty
// one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are created first. A failed QVERIFY here only returns from this helper, and the
// calling test goes on after the failure is recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A random id marked as locally administered and naming one device.
bool isLocalId(const QString& id)
{
    // The id must be address text, upper case, and the low two bits of its first byte must be
    // binary 10. For example, "06" gives 0x06 & 3 = 2 and passes, while "FF" gives 3 and is
    // rejected as a group address.
    return HardwareAddress::isAddressText(id) && id == id.toUpper()
        && (id.leftRef(2).toUInt(nullptr, 16) & 0x03) == 0x02;
}
} // namespace

class TestHardwareAddress : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void installId_data();
    void installId();
    void noInterfaceGivesTheInstallId();
    void thisMachine();
};

// Each row lists the interfaces in the order the system would report them and gives the address
// choose must return, or an empty string when none qualifies.
void TestHardwareAddress::choose_data()
{
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<QString>("address");

    const Interface wired = nic("enp3s0", "3C:52:82:1A:2B:3C");
    const Interface wireless = nic("wlp2s0", "A4:C3:F0:11:22:33");

    // In these rows something listed ahead of the wired card is skipped. The reason is its type,
    // its name, an all-zero address, an empty address, or a container or bridge name.
    QTest::newRow("tunnel first") << Interfaces {nic("tun0", "", UpRunning, QNetworkInterface::Virtual), wired}
                                  << "3C:52:82:1A:2B:3C";
    QTest::newRow("tunnel known by name only")
        << Interfaces {nic("tap0", "5E:00:11:22:33:44", UpRunning, QNetworkInterface::Unknown), wired}
        << "3C:52:82:1A:2B:3C";
    QTest::newRow("all-zero address") << Interfaces {nic("eth1", "00:00:00:00:00:00"), wired} << "3C:52:82:1A:2B:3C";
    QTest::newRow("empty address") << Interfaces {nic("wwan0", ""), wired} << "3C:52:82:1A:2B:3C";
    QTest::newRow("docker, veth and bridge")
        << Interfaces {nic("docker0", "02:42:AC:11:00:01"), nic("veth9f3a2b1", "6A:1F:22:33:44:55"),
               nic("br-5d2c1e0f", "02:42:11:22:33:44"), nic("virbr0", "52:54:00:12:34:56"), wired}
        << "3C:52:82:1A:2B:3C";
    // Ranking rows: a down real interface beats an up virtual one. The virtualDevice flag excludes
    // lan0 even though its type is Ethernet.
    QTest::newRow("down real beats up virtual")
        << Interfaces {nic("docker0", "02:42:AC:11:00:01"), nic("wlp2s0", "A4:C3:F0:11:22:33", Down)}
        << "A4:C3:F0:11:22:33";
    QTest::newRow("virtual by what the system says") << Interfaces {
        nic("lan0", "8E:B7:EA:1B:4A:22", UpRunning, QNetworkInterface::Ethernet, true),
        nic("eth0", "00:1B:21:0A:0B:0C", Down)} << "00:1B:21:0A:0B:0C";
    QTest::newRow("up beats down") << Interfaces {nic("enp3s0", "3C:52:82:1A:2B:3C", Down), wireless}
                                   << "A4:C3:F0:11:22:33";
    QTest::newRow("link beats no link") << Interfaces {nic("enp3s0", "3C:52:82:1A:2B:3C", UpNoLink), wireless}
                                        << "A4:C3:F0:11:22:33";
    // Among equal ranks the first listed wins. Lower-case text comes back in upper case.
    QTest::newRow("first of equals") << Interfaces {wired, wireless} << "3C:52:82:1A:2B:3C";
    QTest::newRow("lower case") << Interfaces {nic("eth0", "3c:52:82:1a:2b:3c")} << "3C:52:82:1A:2B:3C";
    QTest::newRow("group address") << Interfaces {nic("eth0", "FF:FF:FF:FF:FF:FF"), wireless} << "A4:C3:F0:11:22:33";
    QTest::newRow("not six bytes") << Interfaces {
        nic("ib0", "80:00:02:08:FE:80:00:00:00:00:00:00:00:02:C9:03:00:0A:0B:0C"),
        wireless} << "A4:C3:F0:11:22:33";
    // A point-to-point or loopback interface is never chosen, even when it is the only one.
    QTest::newRow("point to point") << Interfaces {nic("ppp0", "11:22:33:44:55:66", UpRunning, QNetworkInterface::Ppp)}
                                    << QString();
    QTest::newRow("loopback only") << Interfaces {loopback()} << QString();
    QTest::newRow("only virtual") << Interfaces {loopback(), nic("docker0", "02:42:AC:11:00:01")} << QString();
    QTest::newRow("none at all") << Interfaces {} << QString();
}

void TestHardwareAddress::choose()
{
    QFETCH(Interfaces, interfaces);
    QFETCH(QString, address);
    QCOMPARE(HardwareAddress::choose(interfaces), address);
}

void TestHardwareAddress::installId_data()
{
    QTest::addColumn<QByteArray>("stored"); // the file's content before; empty: no file
    QTest::addColumn<QString>("expected"); // empty: a new id

    QTest::newRow("first use") << QByteArray() << QString();
    QTest::newRow("stored") << QByteArray("06:1A:2B:3C:4D:5E\n") << "06:1A:2B:3C:4D:5E";
    QTest::newRow("stored in lower case") << QByteArray("06:1a:2b:3c:4d:5e") << "06:1A:2B:3C:4D:5E";
    QTest::newRow("garbage replaced") << QByteArray("not an address\n") << QString();
    QTest::newRow("empty file replaced") << QByteArray("\n") << QString();
}

void TestHardwareAddress::installId()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    // TestAppDir must contain the id file, so each row starts from its own folder.
    TestAppDir app;
    const QString path = HardwareAddress::installIdFile();
    QVERIFY(path.startsWith(app.path()));
    if (!stored.isEmpty())
        writeFile(path, stored);

    // When no address is expected, any locally administered single-device id passes, since it is
    // random.
    const QString id = HardwareAddress::installId();
    if (expected.isEmpty())
        QVERIFY2(isLocalId(id), qPrintable(id));
    else
        QCOMPARE(id, expected);
    // The same from now on, and kept in the file.
    QCOMPARE(HardwareAddress::installId(), id);
    // Only a case-insensitive match is checked, so a stored lower-case id may stay in lower case
    // in the file.
    QCOMPARE(QString::fromLatin1(readFile(path)).trimmed().toUpper(), id);
    // Hidden files are listed too: nothing but install-id may be left in the folder.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList {"install-id"});
}

void TestHardwareAddress::noInterfaceGivesTheInstallId()
{
    TestAppDir app;
    // Loopback plus a container bridge leaves nothing to choose, so the install id is returned. A
    // real card's address would be returned instead, as the next check shows.
    const QString id = HardwareAddress::fromInterfaces({loopback(), nic("docker0", "02:42:AC:11:00:01")});
    QVERIFY2(isLocalId(id), qPrintable(id));
    QCOMPARE(id, HardwareAddress::installId());
    QCOMPARE(HardwareAddress::fromInterfaces({nic("eth0", "00:1B:21:0A:0B:0C")}), QStringLiteral("00:1B:21:0A:0B:0C"));

    // Where the id cannot be kept, it still holds for the whole run.
    TestAppDir blocked;
    // A plain file sits where the config folder would be created, so the id cannot be written.
    writeFile(blocked.filePath("/config"), "a file where the folder would be");
    const QString unstored = HardwareAddress::fromInterfaces({});
    QVERIFY2(isLocalId(unstored), qPrintable(unstored));
    // The new TestAppDir has no stored id, so a fresh one is made and it differs from the first.
    QVERIFY(unstored != id);
    QCOMPARE(HardwareAddress::fromInterfaces({}), unstored);
    QVERIFY(!QFileInfo(HardwareAddress::installIdFile()).exists());
}

// Whatever the machine has, the address is a device address, never blank.
void TestHardwareAddress::thisMachine()
{
    TestAppDir app;
    // The two calls must agree: the result stays the same for the run.
    const QString address = AppHelper::macAddress();
    QVERIFY2(HardwareAddress::isAddressText(address), qPrintable(address));
    QVERIFY(address != QLatin1String("00:00:00:00:00:00"));
    QCOMPARE(AppHelper::macAddress(), address);
}

QTEST_GUILESS_MAIN(TestHardwareAddress)
#include "tst_hardwareaddress.moc"
