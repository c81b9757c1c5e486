#pragma once

#include "logic/common/hid/HidBackend.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <deque>
#include <memory>
#include <vector>

class HidScriptPlayer;

// Simulated receivers behind the same calls as hidapi: interfaces are plugged
// and unplugged, and reports queued for them, by tests or by a script
// (HidScriptPlayer). Every call is thread-safe; reads block like hidapi's.
class ScriptedHidBackend : public QObject, public HidBackend
{
    Q_OBJECT
public:
    struct Interface
    {
        QByteArray path;
        unsigned short vendorId = 0;
        unsigned short productId = 0;
        unsigned short usagePage = 0;
        unsigned short usage = 0;
        int interfaceNumber = 0;
        unsigned short releaseNumber = 0;
        QString manufacturer;
        QString product;
        QString serialNumber;
    };

    explicit ScriptedHidBackend(QObject* parent = nullptr);
    ~ScriptedHidBackend() override;

    // --- HidBackend
    hid_device_info* enumerate(unsigned short vendorId, unsigned short productId) override;
    void freeEnumeration(hid_device_info* devices) override;
    hid_device* openPath(const char* path) override;
    int readTimeout(hid_device* device, unsigned char* data, size_t length, int milliseconds) override;
    QString error(hid_device* device) override;
    void close(hid_device* device) override;
    bool accessDenied(const char* path) override;

    // --- the simulated bus
    // Adds an interface at the end of the enumeration order (replacing one
    // with the same path).
    void plug(const Interface& iface);
    // Removes the interface; reads on its open handles fail from then on.
    void unplug(const QByteArray& path);
    // Queues a report for every open handle of the path; returns how many
    // handles got it (a report nobody reads is lost, as on the real bus).
    int report(const QByteArray& path, const QByteArray& bytes);
    // Opens of the path fail for lack of permission while set.
    void denyAccess(const QByteArray& path, bool deny);
    // Handles of the path opened and not closed.
    int openCount(const QByteArray& path) const;
    // Threads blocked in a read of the path right now.
    int readersWaiting(const QByteArray& path) const;
    // Waits up to `ms` until `count` threads are blocked reading the path.
    bool waitForReaders(const QByteArray& path, int count, int ms);
    // Reports queued for the path and not read yet.
    int pendingReports(const QByteArray& path) const;
    // Reads of the path that ended by their timeout, without a report.
    int timedOutReads(const QByteArray& path) const;

    // Plays a script file or FIFO (see HidScriptPlayer) on the calling
    // thread's event loop; false when it cannot be opened.
    bool play(const QString& fileName);

signals:
    // An interface was plugged or unplugged (the bus changed).
    void devicesChanged();
    // A handle of the path was opened.
    void opened(const QByteArray& path);

private:
    struct Handle
    {
        QByteArray path;
        std::deque<QByteArray> reports;
        bool gone = false;
        int waiting = 0;
        int timeouts = 0;
        QString error;
    };
    Handle* find(hid_device* device) const;

    mutable QMutex mutex;
    QWaitCondition reportsChanged; // readers wait for a report or the end
    QWaitCondition readersChanged; // a reader started waiting
    QVector<Interface> interfaces;
    QVector<QByteArray> denied;
    std::vector<std::unique_ptr<Handle>> handles;
    QString lastError;
    HidScriptPlayer* player = nullptr;
};
