#pragma once

#include "platform/ControlCommand.h"

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// A local socket beside the single-instance lock. The copy that holds the lock
// listens on it; a copy started later asks the running one to show its window
// before it ends, so starting the program again brings it to the front. The
// command line sends its commands the same way (see ControlCommand) and gets
// one reply line back.
//
// The socket is the user's alone: only its owner may connect, and it lives
// in a folder of the user's own (mode 0700): the runtime folder of the lock,
// or a "pelmardesk-<uid>" folder below a folder that others may write to.
// A socket folder that is not private is not used, by either side. A connection carries one request; one that
// does not send a whole request within IdleTimeoutMs is closed.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    // Sends the reply line to the client of one request. Only the first call
    // counts; a client that left meanwhile is no error.
    using Reply = std::function<void(const QByteArray& line)>;
    using CommandHandler = std::function<void(const ControlCommand& command, const Reply& reply)>;

    // What a client got back: `answered` when a whole reply line came.
    struct Answer
    {
        bool connected = false;
        bool answered = false;
        QByteArray line;
    };

    // `lockPath` is the single-instance lock; the socket is named after it.
    explicit InstanceChannel(const QString& lockPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Only for the copy that holds the lock: a socket left behind by a copy
    // that ended without cleaning up is replaced.
    bool listen();
    // Stops listening and removes the socket (a copy that hands over to a new
    // one); listen() may open it again.
    void close();
    bool isListening() const { return server != nullptr; }
    // From a copy that did not get the lock: asks the running copy to show its
    // window. False when nobody answered.
    bool askRunningToShow() const;

    // Sends a command to the running copy and waits (on the clock) up to
    // `timeoutMs` for its reply line.
    Answer send(const ControlCommand& command, int timeoutMs = AnswerTimeoutMs) const;

    // Carries out the commands other than "show" in the running copy.
    // Without a handler they are refused.
    void setCommandHandler(CommandHandler handler);

    QString socketPath() const { return path; }

    // The request is one short line; anything longer is refused unread.
    static constexpr int MaxRequestBytes = ControlCommand::MaxLineBytes;
    static constexpr int IdleTimeoutMs = 5000;
    static constexpr int AnswerTimeoutMs = 10000;

signals:
    void showRequested();

private:
    void accept(QLocalSocket* socket);
    void readRequest(QLocalSocket* socket);

    bool folderIsPrivate() const;

    QString folder;
    QString path;
    QLocalServer* server = nullptr;
    CommandHandler handler;
};
