/*
 * Reads HID test commands from a file or a FIFO and applies them one line at a time to a
 * ScriptedHidBackend. Lines collect in pending, and pump runs them in order until a command must
 * wait (sleep or wait-open). resume, fired by a timer or by the backend's opened signal, continues
 * from the next line. FIFO input arrives through a socket notifier and is fed only in whole lines.
 */
#include "logic/common/hid/HidScriptPlayer.h"

#include "log/Logger.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "util/Clock.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Accepts decimal or 0x-prefixed hex; on failure *out is left untouched, so callers keep their
// default (the battery of key stays 100).
bool parseNumber(const QString& text, int* out)
{
    bool ok = false;
    const int value
        = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    if (ok)
        *out = value;
    return ok;
}
} // namespace

HidScriptPlayer::HidScriptPlayer(ScriptedHidBackend* backend)
    : backend(backend)
{
    // Only the awaited path ends a wait-open; resume is queued so that the script continues on the
    // player's own thread and not inside the caller of openPath.
    connect(backend, &ScriptedHidBackend::opened, this, [this](const QByteArray& path) {
        if (waiting && path == waitingFor)
            QMetaObject::invokeMethod(this, &HidScriptPlayer::resume, Qt::QueuedConnection);
    });
}

HidScriptPlayer::~HidScriptPlayer()
{
    delete notifier;
    if (fd >= 0)
        ::close(fd);
}

bool HidScriptPlayer::start(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(fileName);
    struct stat info
    {
    };
    if (::stat(name.constData(), &info) != 0) {
        LOG_WARN() << "HID script not found:" << fileName;
        return false;
    }
    if (S_ISFIFO(info.st_mode)) {
        // Opened for writing too, so that the FIFO never reports end of file
        // between two writers.
        fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            LOG_WARN() << "HID script FIFO cannot be opened:" << fileName;
            return false;
        }
        // A non-blocking descriptor plus a notifier: readAvailable runs on the event loop whenever
        // data is written, and start returns at once.
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        connect(notifier, &QSocketNotifier::activated, this, &HidScriptPlayer::readAvailable);
        LOG_INFO() << "Playing HID commands from FIFO" << fileName;
        return true;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_WARN() << "HID script cannot be opened:" << fileName;
        return false;
    }
    LOG_INFO() << "Playing HID script" << fileName;
    feed(QString::fromUtf8(file.readAll()));
    return true;
}

void HidScriptPlayer::feed(const QString& text)
{
    // New lines queue behind any that have not run yet, so feeding while a sleep is pending keeps
    // the order.
    pending += text.split(QLatin1Char('\n'));
    pump();
}

void HidScriptPlayer::readAvailable()
{
    char buffer[4096];
    // Drains everything readable; on the non-blocking FIFO, read returns -1 once it is empty.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        partial.append(buffer, int(n));
    }
    // Only the text up to the last newline is played, and the tail waits in partial: "plug
    // a\nunpl" plays "plug a" and keeps "unpl".
    const int end = partial.lastIndexOf('\n');
    if (end < 0)
        return;
    const QByteArray complete = partial.left(end);
    partial.remove(0, end + 1);
    feed(QString::fromUtf8(complete));
}

void HidScriptPlayer::pump()
{
    while (!waiting && !pending.isEmpty()) {
        if (!execute(pending.takeFirst()))
            waiting = true;
    }
}

void HidScriptPlayer::resume()
{
    if (!waiting)
        return;
    waiting = false;
    // Cleared so that a later opened signal for the same path cannot cut short an unrelated sleep.
    waitingFor.clear();
    pump();
}

QStringList HidScriptPlayer::tokenize(const QString& line)
{
    QStringList words;
    QString word;
    bool quoted = false;
    bool inWord = false;
    // Quotes toggle quoting and are dropped; a quote also sets inWord, so "" yields an empty word
    // and name="a b" stays the one word name=a b.
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

bool HidScriptPlayer::parseBytes(const QStringList& words, QByteArray* out)
{
    QByteArray bytes;
    for (const QString& word : words) {
        // Each word may have at most two hex digits, so "123" or "0x1FF" fails the whole line
        // instead of being truncated.
        const QString digits = word.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? word.mid(2) : word;
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 2 || value > 0xFF)
            return false;
        bytes.append(char(value));
    }
    *out = bytes;
    return true;
}

bool HidScriptPlayer::execute(const QString& line)
{
    const QStringList words = tokenize(line.trimmed());
    // Blank lines and lines starting with # are skipped without waiting.
    if (words.isEmpty() || words.first().startsWith(QLatin1Char('#')))
        return true;
    const QString command = words.first();
    const QByteArray path = words.value(1).toLatin1();
    // A bad line is logged and skipped by returning true, so a single malformed line never stalls
    // the script.
    auto warn = [&] { LOG_WARN() << "HID script: bad line:" << line; };
    if (command == QLatin1String("sleep")) {
        int ms = 0;
        if (!parseNumber(words.value(1), &ms) || ms < 0) {
            warn();
            return true;
        }
        // The timer's resume continues the script after ms milliseconds; returning false parks
        // pump until then.
        Clock::after(ms, this, [this] { resume(); });
        return false;
    }
    if (path.isEmpty()) {
        warn();
        return true;
    }
    if (command == QLatin1String("plug")) {
        ScriptedHidBackend::Interface iface;
        iface.path = path;
        // Options are name=value. A numeric option whose value is not a number, or an unknown
        // name, is warned about and ignored, and the plug still goes ahead.
        for (const QString& word : words.mid(2)) {
            const int eq = word.indexOf(QLatin1Char('='));
            const QString name = word.left(eq);
            const QString value = eq < 0 ? QString() : word.mid(eq + 1);
            int number = 0;
            const bool numeric = parseNumber(value, &number);
            if (name == QLatin1String("vendor") && numeric)
                iface.vendorId = static_cast<unsigned short>(number);
            else if (name == QLatin1String("product") && numeric)
                iface.productId = static_cast<unsigned short>(number);
            else if (name == QLatin1String("usagePage") && numeric)
                iface.usagePage = static_cast<unsigned short>(number);
            else if (name == QLatin1String("usage") && numeric)
                iface.usage = static_cast<unsigned short>(number);
            else if (name == QLatin1String("interface") && numeric)
                iface.interfaceNumber = number;
            else if (name == QLatin1String("release") && numeric)
                iface.releaseNumber = static_cast<unsigned short>(number);
            else if (name == QLatin1String("manufacturer"))
                iface.manufacturer = value;
            else if (name == QLatin1String("name"))
                iface.product = value;
            else if (name == QLatin1String("serial"))
                iface.serialNumber = value;
            else
                warn();
        }
        backend->plug(iface);
    } else if (command == QLatin1String("unplug")) {
        backend->unplug(path);
    } else if (command == QLatin1String("report")) {
        QByteArray bytes;
        if (!parseBytes(words.mid(2), &bytes))
            warn();
        else
            backend->report(path, bytes);
    } else if (command == QLatin1String("key")) {
        int code = 0;
        int battery = 100;
        // The battery defaults to 100 when the fourth word is absent: "key p 0x20" builds a
        // 32-byte report with id 0x0A, byte 3 = 0x64 and byte 5 = 0x20. Values are masked to one
        // byte, so a battery of 300 becomes 44.
        if (!parseNumber(words.value(2), &code) || (words.size() > 3 && !parseNumber(words.value(3), &battery))) {
            warn();
            return true;
        }
        QByteArray bytes(32, '\0');
        bytes[0] = char(0x0A);
        bytes[3] = char(battery & 0xFF);
        bytes[5] = char(code & 0xFF);
        backend->report(path, bytes);
    } else if (command == QLatin1String("wait-open")) {
        // When the path is already open the wait is skipped; otherwise the opened connection made
        // in the constructor resumes the script.
        if (backend->openCount(path) > 0)
            return true;
        waitingFor = path;
        return false;
    } else if (command == QLatin1String("deny") || command == QLatin1String("allow")) {
        // Both commands share one call: deny adds the path to the denied list and allow removes
        // it.
        backend->denyAccess(path, command == QLatin1String("deny"));
    } else {
        warn();
    }
    return true;
}
