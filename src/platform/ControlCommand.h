#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One request to the running program over its instance channel, and the
// line format of requests and replies.
//
// A request is one line of words separated by single spaces, each word
// percent-encoded (so a word holds any text, spaces included), for example
// "function spotlight on remote=S1%202\n". A reply is one line: "ok\n", or
// "error <code> <text>\n" with the text percent-encoded. The codes are the
// exit codes of the command line.
class ControlCommand
{
public:
    enum Status {
        Done = 0,
        NotRunning = 1, // nobody answered on the channel
        BadCommand = 2, // unknown command or wrong arguments
        NoRemote = 3, // no remote connected, or none with the asked serial
        NotCarriedOut = 4, // the remote cannot do it, or it did not happen
    };

    // The longest request and reply lines, line end included.
    static constexpr int MaxLineBytes = 512;

    ControlCommand() = default;
    explicit ControlCommand(const QStringList& words, const QString& remote = QString());

    // The command's words ("function", "spotlight", "on").
    QStringList words;
    // The serial number of the remote to act on; empty for the first one.
    QString remote;

    bool isEmpty() const { return words.isEmpty(); }
    bool operator==(const ControlCommand& other) const { return words == other.words && remote == other.remote; }

    QByteArray toLine() const;
    // False for a line that is not a well-formed request (no line end, an
    // empty word, a bad escape, a repeated or empty remote, too long).
    static bool fromLine(const QByteArray& line, ControlCommand* command);

    static QByteArray okReply();
    static QByteArray errorReply(int code, const QString& text);
    // Reads a reply line: the code (Done for "ok") and the error text. False
    // for anything else.
    static bool parseReply(const QByteArray& line, int* code, QString* text);
};
