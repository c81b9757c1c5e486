/*
 * Simulates hidapi in memory with plugged interfaces, open handles and per-handle report queues,
 * all guarded by one mutex. The script player or a test calls plug, unplug and report, while the
 * device layer enumerates, opens, and blocks in readTimeout on reportsChanged. The hid_device
 * pointer a caller holds is the Handle itself, and unplug only marks it gone. readersChanged and
 * the counters let tests wait until a reader actually blocks.
 */
#include "logic/common/hid/ScriptedHidBackend.h"

#include "logic/common/hid/HidScriptPlayer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>

namespace {
// Reports a reader has not taken yet are dropped beyond this, oldest first,
// as the kernel's hidraw buffer does.
constexpr size_t MaxQueuedReports = 1024;

// Heap copies ending in a null terminator, released with delete[] in freeEnumeration, because the
// hid_device_info fields own their strings.
char* copyText(const QByteArray& text)
{
    auto* out = new char[size_t(text.size()) + 1];
    std::memcpy(out, text.constData(), size_t(text.size()));
    out[text.size()] = '\0';
    return out;
}

wchar_t* copyText(const QString& text)
{
    // toWCharArray writes at most one unit per QChar, so the doubled buffer always holds the text
    // and its terminator.
    auto* out = new wchar_t[size_t(text.size()) * 2 + 1];
    const int n = text.toWCharArray(out);
    out[n] = L'\0';
    return out;
}
} // namespace

ScriptedHidBackend::ScriptedHidBackend(QObject* parent)
    : QObject(parent)
{
}

ScriptedHidBackend::~ScriptedHidBackend()
{
    delete player;
}

hid_device_info* ScriptedHidBackend::enumerate(unsigned short vendorId, unsigned short productId)
{
    QMutexLocker locker(&mutex);
    hid_device_info* first = nullptr;
    // tail points at the next link to fill, so the list keeps the plug order in a single pass.
    hid_device_info** tail = &first;
    for (const Interface& iface : qAsConst(interfaces)) {
        if ((vendorId && iface.vendorId != vendorId) || (productId && iface.productId != productId))
            continue;
        auto* info = new hid_device_info {};
        info->path = copyText(iface.path);
        info->vendor_id = iface.vendorId;
        info->product_id = iface.productId;
        info->serial_number = copyText(iface.serialNumber);
        info->release_number = iface.releaseNumber;
        info->manufacturer_string = copyText(iface.manufacturer);
        info->product_string = copyText(iface.product);
        info->usage_page = iface.usagePage;
        info->usage = iface.usage;
        info->interface_number = iface.interfaceNumber;
        info->bus_type = HID_API_BUS_USB;
        *tail = info;
        tail = &info->next;
    }
    return first;
}

void ScriptedHidBackend::freeEnumeration(hid_device_info* devices)
{
    while (devices) {
        hid_device_info* next = devices->next;
        delete[] devices->path;
        delete[] devices->serial_number;
        delete[] devices->manufacturer_string;
        delete[] devices->product_string;
        delete devices;
        devices = next;
    }
}

hid_device* ScriptedHidBackend::openPath(const char* path)
{
    const QByteArray wanted(path ? path : "");
    Handle* handle = nullptr;
    {
        QMutexLocker locker(&mutex);
        const bool present = std::any_of(
            interfaces.cbegin(), interfaces.cend(), [&](const Interface& iface) { return iface.path == wanted; });
        if (!present) {
            lastError = QStringLiteral("Failed to open a device with path '%1': No such file or directory")
                            .arg(QString::fromLatin1(wanted));
            return nullptr;
        }
        if (denied.contains(wanted)) {
            lastError = QStringLiteral("Failed to open a device with path '%1': Permission denied")
                            .arg(QString::fromLatin1(wanted));
            return nullptr;
        }
        // Handles are owned by the unique_ptr list and their objects never move, so the raw
        // pointer handed out stays valid until close.
        handles.push_back(std::make_unique<Handle>());
        handle = handles.back().get();
        handle->path = wanted;
        lastError.clear();
    }
    // Emitted after the lock is released, so a slot may call back into the backend without
    // deadlocking on the mutex.
    emit opened(wanted);
    return reinterpret_cast<hid_device*>(handle);
}

ScriptedHidBackend::Handle* ScriptedHidBackend::find(hid_device* device) const
{
    for (const auto& handle : handles) {
        if (reinterpret_cast<hid_device*>(handle.get()) == device)
            return handle.get();
    }
    return nullptr;
}

int ScriptedHidBackend::readTimeout(hid_device* device, unsigned char* data, size_t length, int milliseconds)
{
    QMutexLocker locker(&mutex);
    Handle* handle = find(device);
    if (!handle)
        return -1;
    // A negative time waits forever, as hid_read_timeout does; 0 gives an already expired
    // deadline, so a read with nothing queued returns 0 at once.
    QDeadlineTimer deadline(milliseconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(milliseconds));
    while (!handle->gone && handle->reports.empty()) {
        // waiting counts blocked readers, and readersChanged wakes waitForReaders, so a test can
        // inject a report only once a reader sits here.
        ++handle->waiting;
        readersChanged.wakeAll();
        const bool woken = reportsChanged.wait(&mutex, deadline);
        --handle->waiting;
        // A timeout counts only if nothing arrived meanwhile; a wakeup meant for another handle
        // loops and waits again with the same deadline.
        if (!woken && handle->reports.empty() && !handle->gone) {
            ++handle->timeouts;
            return 0;
        }
    }
    // gone is checked before the queue, so reports still queued when the path was unplugged are
    // never delivered and the read returns -1.
    if (handle->gone) {
        handle->error = QStringLiteral("hid_read_timeout: unexpected poll error (device disconnected)");
        return -1;
    }
    const QByteArray report = handle->reports.front();
    handle->reports.pop_front();
    // A report longer than the buffer is cut to length and the rest is lost: a 32-byte report read
    // into 16 bytes returns 16.
    const size_t n = std::min(length, size_t(report.size()));
    if (n)
        std::memcpy(data, report.constData(), n);
    return int(n);
}

QString ScriptedHidBackend::error(hid_device* device)
{
    QMutexLocker locker(&mutex);
    if (!device)
        return lastError;
    Handle* handle = find(device);
    return handle ? handle->error : QString();
}

void ScriptedHidBackend::close(hid_device* device)
{
    QMutexLocker locker(&mutex);
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                      [device](const std::unique_ptr<Handle>& handle) {
                          return reinterpret_cast<hid_device*>(handle.get()) == device;
                      }),
        handles.end());
    reportsChanged.wakeAll();
}

bool ScriptedHidBackend::accessDenied(const char* path)
{
    QMutexLocker locker(&mutex);
    return denied.contains(QByteArray(path ? path : ""));
}

void ScriptedHidBackend::plug(const Interface& iface)
{
    {
        QMutexLocker locker(&mutex);
        // Plugging a path that is already present replaces its interface, so each path appears at
        // most once in enumeration; open handles on it keep working.
        interfaces.erase(std::remove_if(interfaces.begin(), interfaces.end(),
                             [&](const Interface& other) { return other.path == iface.path; }),
            interfaces.end());
        interfaces.append(iface);
    }
    emit devicesChanged();
}

void ScriptedHidBackend::unplug(const QByteArray& path)
{
    {
        QMutexLocker locker(&mutex);
        interfaces.erase(std::remove_if(interfaces.begin(), interfaces.end(),
                             [&](const Interface& iface) { return iface.path == path; }),
            interfaces.end());
        // Open handles are marked gone rather than freed, so their readers wake and get -1 while
        // the caller's pointer stays valid until close.
        for (const auto& handle : handles) {
            if (handle->path == path)
                handle->gone = true;
        }
        reportsChanged.wakeAll();
    }
    emit devicesChanged();
}

int ScriptedHidBackend::report(const QByteArray& path, const QByteArray& bytes)
{
    QMutexLocker locker(&mutex);
    // Each open, not-gone handle of the path gets its own copy; the return is how many handles
    // received it, or 0 when the path is not open.
    int delivered = 0;
    for (const auto& handle : handles) {
        if (handle->path != path || handle->gone)
            continue;
        handle->reports.push_back(bytes);
        // Keeps at most MaxQueuedReports per handle by dropping the oldest, so the 1025th unread
        // report pushes out the first.
        if (handle->reports.size() > MaxQueuedReports)
            handle->reports.pop_front();
        ++delivered;
    }
    if (delivered)
        reportsChanged.wakeAll();
    return delivered;
}

void ScriptedHidBackend::denyAccess(const QByteArray& path, bool deny)
{
    QMutexLocker locker(&mutex);
    denied.removeAll(path);
    if (deny)
        denied.append(path);
}

int ScriptedHidBackend::openCount(const QByteArray& path) const
{
    QMutexLocker locker(&mutex);
    return int(std::count_if(
        handles.cbegin(), handles.cend(), [&](const std::unique_ptr<Handle>& handle) { return handle->path == path; }));
}

int ScriptedHidBackend::readersWaiting(const QByteArray& path) const
{
    QMutexLocker locker(&mutex);
    int waiting = 0;
    for (const auto& handle : handles) {
        if (handle->path == path)
            waiting += handle->waiting;
    }
    return waiting;
}

bool ScriptedHidBackend::waitForReaders(const QByteArray& path, int count, int ms)
{
    // The deadline starts before the lock is taken, so time spent waiting for the mutex counts
    // against ms.
    QDeadlineTimer deadline(ms);
    QMutexLocker locker(&mutex);
    for (;;) {
        int waiting = 0;
        for (const auto& handle : handles) {
            if (handle->path == path)
                waiting += handle->waiting;
        }
        if (waiting >= count)
            return true;
        if (!readersChanged.wait(&mutex, deadline))
            return false;
    }
}

int ScriptedHidBackend::pendingReports(const QByteArray& path) const
{
    QMutexLocker locker(&mutex);
    int pending = 0;
    for (const auto& handle : handles) {
        if (handle->path == path)
            pending += int(handle->reports.size());
    }
    return pending;
}

int ScriptedHidBackend::timedOutReads(const QByteArray& path) const
{
    QMutexLocker locker(&mutex);
    int timeouts = 0;
    for (const auto& handle : handles) {
        if (handle->path == path)
            timeouts += handle->timeouts;
    }
    return timeouts;
}

bool ScriptedHidBackend::play(const QString& fileName)
{
    // A new script replaces the running player, and the old player's FIFO and queued lines go with
    // it.
    delete player;
    player = new HidScriptPlayer(this);
    return player->start(fileName);
}
