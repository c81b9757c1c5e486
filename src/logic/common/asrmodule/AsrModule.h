#pragma once

#include "logic/common/ContextContainer.h"
#include "util/Clock.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSslError>
#include <QString>

#include <functional>

class QWebSocket;

// One recognition session of a recording or subtitle run: streams the audio
// frames to the speech-recognition websocket and turns its result messages
// into AsrResult values. The service ends a session after a time limit, so a
// connection is ended with the end marker after 58 seconds and a new one is
// opened on the next frame; frames arriving in between are queued and
// replayed.
//
// What the service sends is bounded: a message larger than MaxMessageBytes
// ends the connection, a sentence never grows beyond MaxSentenceChars, and a
// connection on which nothing arrives for the request time-out (pings keep a
// quiet but living one open) is given up. Every wait is measured on the
// monotonic clock of Clock, so setting the wall clock changes nothing.
class AsrModule : public QObject, public ContextContainer
{
    Q_OBJECT
public:
    enum AsrModuleAction { ToStop = 0, ToStart = 1, NoAction = 2 };
    Q_ENUM(AsrModuleAction)

    struct AsrResult
    {
        QString text; // what the subtitle bar shows now
        QString finishText; // a finished piece to translate
        bool isCorrectFinish = false;
        int isFinish = -1; // -1 not set, 0 piece of an utterance, 1 end of an utterance
        QString toString() const;
    };

    // Blocks for the given milliseconds; paces the replay of queued frames.
    using Pause = std::function<void(int)>;

    static constexpr int SessionSeconds = 58;
    static constexpr int ReplayPauseMs = 40;
    // A connection attempt that has not succeeded or failed after this long,
    // or a session the service has not closed this long after the end marker,
    // is given up (the websocket itself never times out a stalled handshake
    // or a silent peer), so the next frame can start a new session.
    static constexpr int ConnectTimeoutMs = 15000;
    static constexpr int PendingWarnLimit = 20;
    // Audio kept while there is no usable connection: ten seconds of the
    // capture format. Older audio is dropped first, so a long outage neither
    // grows the memory without end nor blocks the GUI thread for minutes with
    // the paced replay once the service is back.
    static constexpr qint64 PendingLimitBytes = 10 * 32000;
    // Largest message (and frame) taken from the service; a result is a few
    // kilobytes.
    static constexpr int MaxMessageBytes = 1024 * 1024;
    // Longest sentence kept: a longer one is closed as a finished sentence
    // (English) or cut (Chinese, where the service resends the whole
    // sentence).
    static constexpr int MaxSentenceChars = 4000;
    // Characters of a message copied into the log.
    static constexpr int LoggedMessageChars = 300;
    static const QByteArray EndMarker;

    explicit AsrModule(QObject* parent = nullptr);
    ~AsrModule() override;

    // Clears the texts and the queue; the connection is left as it is.
    void reset();
    void sendAudio(QByteArray frame);
    // Sends the end marker; the service closes the session after it. Without
    // a session and without queued audio there is nothing to end.
    void finish();
    // Everything recognised in the run.
    QString fullText() const;

    void openConnection();
    QString buildUrl();

    void setPause(Pause pause);

    AsrModuleAction currentAction() const { return action; }
    int pendingCount() const { return pending.size(); }
    qint64 pendingSize() const { return pendingBytes; }
    QString currentSentence() const { return sentence; }
    QString committedText() const { return curText; }
    QJsonObject sessionParam() const { return param; }
    QWebSocket* webSocket() const { return socket; }
    // Milliseconds since the last frame from the service arrived.
    qint64 silentMs() const;
    // Time without any frame from the service after which a connection is
    // given up: the time-out of every other request.
    static int idleTimeoutMs();

    // The auth_id of a MAC address: hex digits only, lower case, left-padded
    // with "0" to 32 characters.
    static QString authId(const QString& macAddress);

signals:
    void handleResult(AsrModule::AsrResult result);
    // The connection was given up or dropped because of what the service
    // did; `reason` can be shown to the user. The next frame reconnects.
    void failed(const QString& reason);

public slots:
    void OnConnected();
    void OnUnConnected();
    void OnTextMessageReceived(const QString& msg);
    void OnError(QAbstractSocket::SocketError error);
    void OnSslErrors(const QList<QSslError>& errors);

private:
    Q_DISABLE_COPY(AsrModule)

    // Sends one frame; false when the socket did not take it.
    bool sendFrame(const QByteArray& frame);
    // Queues a frame, dropping the oldest audio beyond PendingLimitBytes (an
    // end marker is never dropped).
    void enqueue(const QByteArray& frame);
    QByteArray dequeue();
    // Ends the wait for a connection or for its end (the service never
    // answered), so that the next frame starts afresh.
    void giveUpWaiting();
    void startWaiting();
    // Checks that frames still arrive, pinging a quiet connection.
    void checkIdle();
    void scheduleIdleCheck(qint64 ms);
    // Aborts the connection because of the service and tells why.
    void dropConnection(const QString& logText, const QString& reason);
    void stopTimers();
    // Emits failed() once control is back in the event loop.
    void reportFailure(const QString& reason);

    QMutex sendLock;
    QMutex openLock;
    QString sentence;
    QString curText;
    QList<QByteArray> pending;
    qint64 pendingBytes = 0;
    bool droppingAudio = false;
    // Monotonic milliseconds of the connection's start, -1 before the first.
    qint64 connectedAtMs = -1;
    // When the module began waiting for the connection or for its end.
    qint64 waitingSinceMs = 0;
    // When the last frame (message part, pong) arrived.
    qint64 lastFrameMs = 0;
    // The connection is being closed for a message beyond the limit.
    bool closingOversize = false;
    ClockTimer waitTimer;
    ClockTimer idleTimer;
    QWebSocket* socket = nullptr;
    AsrModuleAction action = NoAction;
    QJsonObject param;
    // No result of the current session has been processed yet.
    bool freshSession = false;
    Pause pause;
};

Q_DECLARE_METATYPE(AsrModule::AsrResult)
