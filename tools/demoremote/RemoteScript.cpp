/*
 * Turns the on-screen remote's key actions into lines of the scripted receiver's command language
 * and writes them to a QIODevice, tracking whether the receiver is plugged in and which keys are
 * down. plug and unplug write their lines and flip plugged; press and release write reports only
 * while plugged, record keys in down and announce each change through keyStateChanged. Every batch
 * of lines goes through write, which reports a failure through writeFailed.
 */
#include "RemoteScript.h"

#include "logic/device/lassercontrol/LaserControlDevice.h"

#include <QIODevice>

namespace {
using Codes = LaserControlDevice;
// Code 0 reports that no key is down; it ends every press with a plain release report.
constexpr int NoKey = 0;

// Every Key value has a case; NoKey comes back only for an int outside the enum.
int pressCode(RemoteScript::Key key)
{
    switch (key) {
    case RemoteScript::LaserKey:
        return Codes::Key_MStart;
    case RemoteScript::NextFunction:
        return Codes::Key_MDoubleClick;
    case RemoteScript::LevelUp:
        return Codes::Key_VolumeUp;
    case RemoteScript::LevelDown:
        return Codes::Key_VolumeDown;
    case RemoteScript::SubtitleStart:
        return Codes::Key_SubtitleStart;
    case RemoteScript::SubtitleStop:
        return Codes::Key_SubtitleStop;
    case RemoteScript::RecordStart:
        return Codes::Key_RecordStart;
    case RemoteScript::RecordClose:
        return Codes::Key_RecordStop;
    }
    return NoKey;
}
} // namespace

RemoteScript::RemoteScript(QIODevice* out, const QString& devicePath, QObject* parent)
    : QObject(parent)
    , out(out)
    , path(devicePath)
{
}

QString RemoteScript::plugLine(const QString& devicePath)
{
    // The receiver the Pelmar remote comes with, on its vendor usage page.
    return QStringLiteral("plug %1 vendor=0xABC8 product=0xCA08 usagePage=0xFF01 manufacturer=Pelmar "
                          "name=\"Laser Pointer\" serial=DEMO1")
        .arg(devicePath);
}

bool RemoteScript::plug()
{
    // A second plug writes nothing and still succeeds.
    if (plugged)
        return true;
    if (!write({plugLine(path)}))
        return false;
    plugged = true;
    return true;
}

bool RemoteScript::unplug()
{
    if (!plugged)
        return true;
    if (!write({QStringLiteral("unplug %1").arg(path)}))
        return false;
    plugged = false;
    // The keys let go with the receiver.
    const QList<Key> wasDown = down;
    down.clear();
    for (Key key : wasDown)
        emit keyStateChanged(key, false);
    return true;
}

QString RemoteScript::keyLine(int code) const
{
    // Path "/sim/r1" and code 0 give "key /sim/r1 0x00"; codes are padded to two lowercase hex
    // digits.
    return QStringLiteral("key %1 0x%2").arg(path).arg(code, 2, 16, QLatin1Char('0'));
}

bool RemoteScript::press(Key key)
{
    if (!plugged)
        return false;
    // A press of the latched M key while it is down is the click that lets it go.
    if (key == LaserKey && latchLaser && down.contains(LaserKey)) {
        // The second click of a latched M key lets it go.
        if (!write({keyLine(Codes::Key_MStop), keyLine(NoKey)}))
            return false;
        down.removeAll(LaserKey);
        emit keyStateChanged(LaserKey, false);
        return true;
    }
    // NextFunction never enters down, so it emits no keyStateChanged and its release writes
    // nothing.
    if (key == NextFunction) {
        // Two clicks in quick succession, each a press and a release.
        return write(
            {keyLine(Codes::Key_MDoubleClick), keyLine(NoKey), keyLine(Codes::Key_MDoubleClick), keyLine(NoKey)});
    }
    // A key that is already down writes nothing and reports success.
    if (down.contains(key))
        return true;
    if (!write({keyLine(pressCode(key))}))
        return false;
    down.append(key);
    emit keyStateChanged(key, true);
    return true;
}

bool RemoteScript::release(Key key)
{
    if (!plugged)
        return false;
    // A latched M key ignores release; only its next press lets it go.
    if (!down.contains(key) || (key == LaserKey && latchLaser))
        return true;
    const QStringList lines
        = key == LaserKey ? QStringList {keyLine(Codes::Key_MStop), keyLine(NoKey)} : QStringList {keyLine(NoKey)};
    if (!write(lines))
        return false;
    down.removeAll(key);
    emit keyStateChanged(key, false);
    return true;
}

bool RemoteScript::write(const QStringList& lines)
{
    // Lines end with a newline each, e.g. {"a","b"} becomes "a\nb\n". A missing, unwritable or
    // short-written output emits writeFailed with its error string, or "no output" when out is
    // null.
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // One write, so that a double click's reports arrive together.
    if (!out || !out->isWritable() || out->write(bytes) != bytes.size()) {
        emit writeFailed(out ? out->errorString() : tr("no output"));
        return false;
    }
    return true;
}
