#pragma once

#include <QObject>
#include <QStringList>

class QIODevice;

// Writes what a presentation remote and its receiver do as lines of the
// scripted receiver's command language: plugging the receiver in, pulling it
// out, and the reports of key presses and releases. The program reads them
// from the file named by PELMARDESK_HID_SCRIPT (a FIFO).
//
// A key press reports the key's code; its release reports no key (code 0),
// except the M key, whose release has a code of its own before that. With
// the M key latched, a click presses it and the next click releases it, so
// that the other keys can be pressed while it is held down.
class RemoteScript : public QObject
{
    Q_OBJECT
public:
    enum Key {
        LaserKey, // the M key: the chosen pointer function while it is held
        NextFunction, // a double click of the M key: the next pointer function
        LevelUp,
        LevelDown,
        SubtitleStart,
        SubtitleStop,
        RecordStart,
        RecordClose,
    };
    Q_ENUM(Key)

    // Writes to `out` (not owned, open for writing) for the receiver at
    // `devicePath`.
    RemoteScript(QIODevice* out, const QString& devicePath, QObject* parent = nullptr);

    // The line that plugs the demo receiver in at `devicePath`.
    static QString plugLine(const QString& devicePath);

    bool plug();
    bool unplug();
    bool isPlugged() const { return plugged; }

    // A key goes down or up. Nothing is written while the receiver is out
    // (a remote without its receiver reaches nobody): false then, and when
    // the write failed. A release of a key that is not down writes nothing.
    bool press(Key key);
    bool release(Key key);
    bool isDown(Key key) const { return down.contains(key); }

    void setLatchLaserKey(bool latch) { latchLaser = latch; }
    bool latchesLaserKey() const { return latchLaser; }

signals:
    // Writing failed: the program reading the script is gone.
    void writeFailed(const QString& error);
    // A key went down or up (a latched M key stays down across clicks).
    void keyStateChanged(RemoteScript::Key key, bool isDown);

private:
    bool write(const QStringList& lines);
    QString keyLine(int code) const;

    QIODevice* out;
    QString path;
    bool plugged = false;
    bool latchLaser = false;
    QList<Key> down;
};
