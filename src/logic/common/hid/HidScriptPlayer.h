#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;
class ScriptedHidBackend;

// Drives a ScriptedHidBackend from a text script, one command a line, on the
// event loop of the thread it lives in. The script is a regular file (played
// once) or a FIFO (commands are played as they are written to it).
//
//   # comment
//   plug <path> vendor=0xABC8 product=0xCA08 usagePage=0xFF01 [usage=1]
//        [interface=0] [release=0x100] [manufacturer="..."] [name="..."] [serial="..."]
//   unplug <path>
//   report <path> <hex byte> <hex byte> ...   (0a 00 00 55 00 72 ...)
//   key <path> <code> [battery]               (a full report: id 0x0A, battery, key)
//   sleep <ms>
//   wait-open <path>                          (until the program opened the path)
//   deny <path> | allow <path>                (opens fail for lack of permission)
class HidScriptPlayer : public QObject
{
    Q_OBJECT
public:
    explicit HidScriptPlayer(ScriptedHidBackend* backend);
    ~HidScriptPlayer() override;

    bool start(const QString& fileName);
    // Plays lines as if they had been read from the script.
    void feed(const QString& text);

    // Splits a command line into words; key="a b" and "a b" stay one word
    // (without the quotes).
    static QStringList tokenize(const QString& line);
    // Hex byte words ("0a", "0x0A") to bytes; false on a word that is not one.
    static bool parseBytes(const QStringList& words, QByteArray* out);

private:
    void readAvailable();
    void pump();
    void resume();
    // Runs one line; false when the script must wait before the next one.
    bool execute(const QString& line);

    ScriptedHidBackend* backend;
    QStringList pending;
    QByteArray partial;
    QByteArray waitingFor;
    bool waiting = false;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
};
