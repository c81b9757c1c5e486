#pragma once

#include <QNetworkInterface>
#include <QString>
#include <QVector>

// The address recording names and the speech service's id start with: the
// hardware (MAC) address of one of this machine's real network interfaces,
// else a stable id of this install written like one, so that names always
// look alike and never start with a blank.
class HardwareAddress
{
public:
    // What the choice needs to know of one network interface.
    struct Interface
    {
        QString name;
        // "AA:BB:CC:DD:EE:FF" as QNetworkInterface gives it; may be empty.
        QString address;
        QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
        bool up = false;
        bool running = false;
        bool loopback = false;
        // The system says no device is behind the interface (Linux: it has no
        // /sys/class/net/<name>/device or lives under /sys/devices/virtual/net).
        // False when the system cannot tell.
        bool virtualDevice = false;
    };

    // The address of the best real interface, in upper case. Skipped: an
    // address that is empty, all zero, a group address or not six bytes long,
    // loopback interfaces and virtual ones (tunnels, bridges, containers,
    // virtual machines), known by what the system says, by type and by name.
    // Of the rest, an interface that is up and running comes first, then one
    // that is up, then one that is down (a real interface that is down still
    // beats having none); the list's order decides among equals. Empty when
    // no interface qualifies.
    static QString choose(const QVector<Interface>& interfaces);

    // The interfaces of this machine.
    static QVector<Interface> systemInterfaces();

    // choose(interfaces), else installId().
    static QString fromInterfaces(const QVector<Interface>& interfaces);
    // fromInterfaces(systemInterfaces()).
    static QString current();

    // A random, locally administered address made on first use and kept in
    // installIdFile(), so it stays the same from run to run. A file that does
    // not hold an address is replaced. When the file cannot be written, the
    // id made holds for the rest of the run.
    static QString installId();
    static QString installIdFile();

    // "XX:XX:XX:XX:XX:XX" with hex digits of either case.
    static bool isAddressText(const QString& text);
};
