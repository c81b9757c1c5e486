/*
 * Finds a stable machine identifier. systemInterfaces gathers each network interface's name,
 * address, type and flags, and on Linux also asks sysfs whether a device backs it. choose drops
 * virtual and non-unicast entries and picks the best-ranked one that is left. When none is left,
 * installId reads a random, locally administered address from a file under the application
 * directory, or makes one and stores it. An id that cannot be stored is kept per path in a
 * mutex-guarded table, so later calls in the same run return it.
 */
#include "util/HardwareAddress.h"

#include "log/Logger.h"
#include "util/AppHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Interfaces that other software makes: containers, bridges, tunnels, VPNs and
// virtual machines. Their addresses are random or change with each start.
bool hasVirtualName(const QString& name)
{
    // Compiled once. The alternatives match as prefixes, so "docker0" and "veth12ab" match, while
    // "br" must be followed by a dash or a digit: "br0" and "br-lan" match, "bravo" does not.
    static const QRegularExpression virtualNames(
        QStringLiteral("^(docker|veth|virbr|vmnet|vboxnet|vnet|tun|tap|utun|wg|zt|lxcbr|lxdbr|cni|flannel|cali|"
                       "tailscale|podman|dummy|kube|weave|vxlan|bridge|ifb)|^br[-0-9]"));
    return virtualNames.match(name).hasMatch();
}

bool hasVirtualType(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Loopback:
    case QNetworkInterface::Virtual:
    case QNetworkInterface::Ppp:
    case QNetworkInterface::Slip:
    case QNetworkInterface::CanBus:
        return true;
    default:
        return false;
    }
}

// A unique address of one device: six bytes, not all zero, not a group address.
bool isDeviceAddress(const QString& address)
{
    if (!HardwareAddress::isAddressText(address))
        return false;
    // The lowest bit of the first byte marks a group (multicast) address: "01:00:5E:..." gives
    // 0x01 and is rejected, while "00:1A:..." passes.
    if (address.mid(0, 2).toUInt(nullptr, 16) & 0x01)
        return false;
    // Any character other than 0 or a colon proves the address is not all zero;
    // "00:00:00:00:00:00" falls through to false.
    for (const QChar c : address) {
        if (c != QLatin1Char('0') && c != QLatin1Char(':'))
            return true;
    }
    return false;
}

// Up and running first, then up, then down.
int rank(const HardwareAddress::Interface& iface)
{
    // Lower is better: up and running gives 0, up only gives 1, and down gives 2 whatever the
    // running flag says.
    return iface.up ? (iface.running ? 0 : 1) : 2;
}

QString newInstallId()
{
    quint8 bytes[6];
    for (quint8& byte : bytes)
        byte = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
    // Locally administered, one device (not a group).
    bytes[0] = static_cast<quint8>((bytes[0] & 0xFC) | 0x02);
    QStringList parts;
    for (quint8 byte : bytes)
        parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

// Ids that could not be stored, by file: they hold for the rest of the run.
QMutex unstoredLock;
// A function-local static, so the table exists on first use; callers hold unstoredLock while using
// it.
QHash<QString, QString>& unstoredIds()
{
    static QHash<QString, QString> ids;
    return ids;
}

} // namespace

bool HardwareAddress::isAddressText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return pattern.match(text).hasMatch();
}

QString HardwareAddress::choose(const QVector<Interface>& interfaces)
{
    const Interface* best = nullptr;
    for (const Interface& iface : interfaces) {
        if (iface.loopback || iface.virtualDevice || hasVirtualType(iface.type) || hasVirtualName(iface.name)
            || !isDeviceAddress(iface.address))
            continue;
        // Strictly less: an equal rank keeps the earlier interface, so list order breaks ties.
        if (!best || rank(iface) < rank(*best))
            best = &iface;
    }
    return best ? best->address.toUpper() : QString();
}

QVector<HardwareAddress::Interface> HardwareAddress::systemInterfaces()
{
    QVector<Interface> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : all) {
        Interface info;
        info.name = iface.name();
        info.address = iface.hardwareAddress();
        info.type = iface.type();
        const auto flags = iface.flags();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        // Linux lists every interface here; a real one links to its device.
        const QFileInfo sys(QStringLiteral("/sys/class/net/") + info.name);
        // Off Linux, or for a name sysfs does not list, the path is missing and virtualDevice
        // stays false.
        if (sys.exists()) {
            // No device link means nothing physical backs the interface; canonicalFilePath
            // resolves the /sys/class/net symlink to its real location, to see whether it sits
            // under the virtual tree.
            info.virtualDevice = !QFileInfo::exists(sys.filePath() + QStringLiteral("/device"))
                || sys.canonicalFilePath().startsWith(QLatin1String("/sys/devices/virtual/"));
        }
        out.append(info);
    }
    return out;
}

QString HardwareAddress::fromInterfaces(const QVector<Interface>& interfaces)
{
    const QString chosen = choose(interfaces);
    if (!chosen.isEmpty())
        return chosen;
    LOG_INFO() << "no hardware network interface, the install id stands for the MAC address";
    return installId();
}

QString HardwareAddress::current()
{
    return fromInterfaces(systemInterfaces());
}

QString HardwareAddress::installIdFile()
{
    return AppHelper::appDir() + QStringLiteral("/config/install-id");
}

QString HardwareAddress::installId()
{
    const QString path = installIdFile();
    // A file that exists but cannot be read is not replaced: the id it holds
    // may become readable again.
    bool store = true;
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            // At most 64 bytes are read; a stored "aa:bb:cc:dd:ee:ff" followed by a newline trims
            // to an address and is returned in upper case.
            const QString stored = QString::fromLatin1(file.read(64)).trimmed();
            if (isAddressText(stored))
                return stored.toUpper();
            LOG_WARN() << "install id file holds no address, a new id replaces it:" << path;
        } else {
            LOG_WARN() << "cannot read the install id file" << path << file.errorString();
            store = false;
        }
    }

    QMutexLocker locker(&unstoredLock);
    // A path that failed to store earlier in this run yields the same id again instead of a new
    // random one.
    const QString unstored = unstoredIds().value(path);
    if (!unstored.isEmpty())
        return unstored;

    const QString id = newInstallId();
    if (store) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        // The write must cover the id's 17 characters plus the newline, 18 bytes, and commit
        // replaces the file in one step; any failure falls through to the run-only id.
        if (out.open(QIODevice::WriteOnly) && out.write(id.toLatin1() + '\n') == id.size() + 1 && out.commit())
            return id;
        LOG_WARN() << "cannot store the install id in" << path << out.errorString();
    }
    LOG_WARN() << "the install id" << id << "holds for this run only";
    // Recorded so that later calls in this run, which still find no usable file, return this same
    // id.
    unstoredIds().insert(path, id);
    return id;
}
