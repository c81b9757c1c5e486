/*
 * Streams audio to a speech recognition service over a WebSocket and turns its JSON results into
 * handleResult() signals. sendAudio() opens the connection on demand, queues frames while a
 * connection starts or stops, replays the queue on a later call once connected, and ends a session
 * with EndMarker after SessionSeconds. finish() sends the marker and waits for the service to
 * close. A wait timer gives up on a start or stop that takes ConnectTimeoutMs, an idle timer pings
 * a silent connection and drops it, and failures reach listeners as queued failed() signals. The
 * text is kept as curText, the finished sentences, plus sentence, the one still being revised.
 */
#include "logic/common/asrmodule/AsrModule.h"

#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/device/VoltoDefines.h"
#include "util/AppHelper.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>
#include <QWebSocket>

namespace {
QString actionName(AsrModule::AsrModuleAction action)
{
    // Takes the enumerator's name from the meta-object, for log lines.
    return QString::fromLatin1(QMetaEnum::fromType<AsrModule::AsrModuleAction>().valueToKey(action));
}

// The start of a message for the log, with its size when it is longer.
QString logged(const QString& text, qint64 bytes)
{
    // Text longer than LoggedMessageChars is cut, with the byte size appended; callers that
    // already hold the UTF-8 size pass it in.
    if (text.size() <= AsrModule::LoggedMessageChars)
        return text;
    return text.left(AsrModule::LoggedMessageChars) + QStringLiteral("...(%1 bytes)").arg(bytes);
}

QString logged(const QString& text)
{
    // Short text returns at once, without a UTF-8 conversion.
    return text.size() <= AsrModule::LoggedMessageChars ? text : logged(text, text.toUtf8().size());
}

// A piece of a sentence is never longer than a sentence may be.
QString capped(QString text)
{
    // Cuts to MaxSentenceChars characters and logs the length before the cut.
    if (text.size() > AsrModule::MaxSentenceChars) {
        LOG_WARN() << "识别的句子过长, 截断, 字数:" << text.size();
        text.truncate(AsrModule::MaxSentenceChars);
    }
    return text;
}
} // namespace

// Sent as a binary frame to end a session; enqueue() never drops it.
const QByteArray AsrModule::EndMarker = QByteArrayLiteral("--end--");

QString AsrModule::AsrResult::toString() const
{
    return QStringLiteral(",%1 : %2").arg(QStringLiteral("text"), text)
        + QStringLiteral(",%1 : %2").arg(QStringLiteral("finishText"), finishText)
        + QStringLiteral(",%1 : %2")
              .arg(
                  QStringLiteral("isCorrectFinish"), isCorrectFinish ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(",%1 : %2").arg(QStringLiteral("isFinish"), QString::number(isFinish));
}

AsrModule::AsrModule(QObject* parent)
    : QObject(parent)
{
    // Registered so that AsrResult can travel through queued connections.
    qRegisterMetaType<AsrModule::AsrResult>("AsrModule::AsrResult");
    const QString origin = QStringLiteral("http://") + QUrl(ServiceConfig::asrUrl()).host();
    socket = new QWebSocket(origin, QWebSocketProtocol::Version13);
    socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
    // Every frame and every pong refreshes lastFrameMs, which checkIdle() compares against the
    // timeout.
    auto noteFrame = [this] { lastFrameMs = Clock::monotonicMs(); };
    connect(socket, &QWebSocket::textFrameReceived, this, noteFrame);
    connect(socket, &QWebSocket::binaryFrameReceived, this, noteFrame);
    connect(socket, &QWebSocket::pong, this, noteFrame);
    // The socket itself closes the connection on a message or frame beyond
    // the limit, before any of it is handed over.
    connect(socket, &QWebSocket::aboutToClose, this, [this] {
        // closingOversize allows only one failure report per oversized close; OnConnected() clears
        // it.
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData && !closingOversize) {
            closingOversize = true;
            LOG_WARN() << "识别服务的消息过大, 连接已断开:" << qUtf8Printable(socket->closeReason());
            reportFailure(tr("识别服务的消息过大, 连接已断开"));
        }
    });
    connect(socket, &QWebSocket::connected, this, &AsrModule::OnConnected);
    connect(socket, &QWebSocket::disconnected, this, &AsrModule::OnUnConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &AsrModule::OnTextMessageReceived);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &AsrModule::OnError);
    connect(socket, &QWebSocket::sslErrors, this, &AsrModule::OnSslErrors);
}

AsrModule::~AsrModule()
{
    // Disconnected first so that signals emitted while the socket is deleted do not reach this
    // half-destroyed object.
    socket->disconnect(this);
    delete socket;
}

void AsrModule::setPause(Pause newPause)
{
    // When set, the pause callable replaces sleeping between replayed frames.
    pause = std::move(newPause);
}

int AsrModule::idleTimeoutMs()
{
    return ServiceConfig::httpTimeoutMs();
}

qint64 AsrModule::silentMs() const
{
    return Clock::monotonicMs() - lastFrameMs;
}

void AsrModule::stopTimers()
{
    cancelClockTimer(waitTimer);
    cancelClockTimer(idleTimer);
}

void AsrModule::startWaiting()
{
    // waitingSinceMs is also checked in sendAudio(), so an overdue wait ends on the next frame
    // even before the timer fires.
    waitingSinceMs = Clock::monotonicMs();
    cancelClockTimer(waitTimer);
    // Checked when it falls due, frames or not: a run that has ended sends
    // none, and its session must not hang on.
    waitTimer = Clock::after(ConnectTimeoutMs, this, [this] {
        // Takes sendLock like sendAudio() does, so giving up never interleaves with a send.
        QMutexLocker locker(&sendLock);
        if (action != NoAction && Clock::monotonicMs() - waitingSinceMs >= ConnectTimeoutMs)
            giveUpWaiting();
    });
}

void AsrModule::giveUpWaiting()
{
    // Whether it was still connecting is read before abort() changes the state.
    const bool connecting = socket->state() != QAbstractSocket::ConnectedState;
    stopTimers();
    socket->abort();
    // Back to NoAction, so the next sendAudio() opens a new connection; the queue is kept.
    action = NoAction;
    if (connecting) {
        LOG_WARN() << "识别服务连接超时, 重新连接";
        reportFailure(tr("连接识别服务超时"));
    } else {
        // Everything was sent; only the service's last results are missing.
        LOG_WARN() << "识别服务没有结束会话, 不再等待";
    }
}

void AsrModule::scheduleIdleCheck(qint64 ms)
{
    cancelClockTimer(idleTimer);
    // At least 1 ms, so a zero or negative delay still schedules a check.
    idleTimer = Clock::after(int(qMax<qint64>(1, ms)), this, [this] { checkIdle(); });
}

void AsrModule::checkIdle()
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 timeout = idleTimeoutMs();
    // With a timeout of 30000 the interval is 10000: at 12000 ms of silence a ping goes out and
    // the next check comes 10000 later; at 25000 it comes min(10000, 5000) = 5000 later, and at
    // 30000 the connection is dropped.
    const qint64 interval = qMax<qint64>(1, timeout / 3);
    const qint64 silent = silentMs();
    if (silent >= timeout) {
        dropConnection(QStringLiteral("识别服务 %1 毫秒没有回应, 断开连接").arg(silent), tr("识别服务没有回应"));
        return;
    }
    // A living service answers a ping even while it has nothing to say.
    if (silent >= interval)
        socket->ping();
    scheduleIdleCheck(qMin(interval, timeout - silent));
}

void AsrModule::dropConnection(const QString& logText, const QString& reason)
{
    LOG_WARN() << qUtf8Printable(logText);
    stopTimers();
    // Aborted at once, without a close handshake; action is reset so the next frame reconnects.
    socket->abort();
    action = NoAction;
    reportFailure(reason);
}

void AsrModule::reportFailure(const QString& reason)
{
    // Delivered from the event loop: a receiver may well call sendAudio() or
    // finish(), which must not run inside them.
    QMetaObject::invokeMethod(
        this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
}

void AsrModule::reset()
{
    // Clears the text and the queue; the connection and its timers are left as they are.
    curText = QString();
    sentence = QString();
    pending.clear();
    pendingBytes = 0;
    droppingAudio = false;
}

QString AsrModule::fullText() const
{
    return curText + sentence;
}

void AsrModule::finish()
{
    // A run that never sent audio has no session to end: opening one only to
    // close it would hold a service session for nothing.
    if (action == NoAction && pending.isEmpty() && socket->state() == QAbstractSocket::UnconnectedState)
        return;
    // The marker goes through sendAudio(), so it is sent or queued behind earlier audio; the
    // action is then set to ToStop and a new wait begins.
    sendAudio(EndMarker);
    action = ToStop;
    startWaiting();
}

bool AsrModule::sendFrame(const QByteArray& frame)
{
    // A partial send counts as a failure, and the caller queues the frame again.
    return socket->sendBinaryMessage(frame) == frame.size();
}

void AsrModule::enqueue(const QByteArray& frame)
{
    pending.append(frame);
    pendingBytes += frame.size();
    qint64 dropped = 0;
    // Drops the oldest frames until the total fits, skipping markers and never touching the newest
    // frame (i stops before the last index). With A, EndMarker, B and C over the limit, A and then
    // B go first, while EndMarker and C stay.
    for (int i = 0; pendingBytes > PendingLimitBytes && i < pending.size() - 1;) {
        if (pending.at(i) == EndMarker) {
            ++i;
            continue;
        }
        pendingBytes -= pending.at(i).size();
        dropped += pending.at(i).size();
        pending.removeAt(i);
    }
    // Logged once per episode; dequeue() clears the flag once the queue is empty.
    if (dropped > 0 && !droppingAudio) {
        droppingAudio = true;
        LOG_WARN() << "识别服务没有连接, 丢弃最早的音频, 字节:" << dropped;
    }
}

QByteArray AsrModule::dequeue()
{
    const QByteArray frame = pending.takeFirst();
    pendingBytes -= frame.size();
    if (pending.isEmpty())
        droppingAudio = false;
    return frame;
}

void AsrModule::sendAudio(QByteArray frame)
{
    QMutexLocker locker(&sendLock);
    // An overdue start or stop is abandoned here, so the frame is handled as if no action were in
    // progress.
    if (action != NoAction && Clock::monotonicMs() - waitingSinceMs >= ConnectTimeoutMs)
        giveUpWaiting();
    // While a start or stop is in progress, frames only queue.
    if (action != NoAction) {
        enqueue(frame);
        return;
    }

    const QAbstractSocket::SocketState state = socket->state();
    // Seconds since the last connect, or 0 before the first one.
    const qint64 seconds = connectedAtMs >= 0 ? (Clock::monotonicMs() - connectedAtMs) / 1000 : 0;

    // Once a session reaches SessionSeconds the marker goes out directly and the frame waits.
    // OnUnConnected() resets the action, the next call finds the socket unconnected and reopens,
    // and a call after that replays the queue.
    if (state == QAbstractSocket::ConnectedState && seconds >= SessionSeconds) {
        LOG_DEBUG() << "服务连接超过" << seconds << "秒, 识别断开重连!";
        sendFrame(EndMarker);
        action = ToStop;
        startWaiting();
        enqueue(frame);
        return;
    }

    if (state == QAbstractSocket::UnconnectedState) {
        openConnection();
        enqueue(frame);
    } else if (state == QAbstractSocket::ConnectedState) {
        // The queue is replayed in order before the new frame, pausing ReplayPauseMs after each
        // one, through pause when set and otherwise by sleeping the calling thread.
        while (!pending.isEmpty()) {
            // A connection lost during the replay keeps the rest queued.
            if (socket->state() != QAbstractSocket::ConnectedState || !sendFrame(pending.first())) {
                enqueue(frame);
                return;
            }
            dequeue();
            if (pause)
                pause(ReplayPauseMs);
            else
                QThread::msleep(ReplayPauseMs);
        }
        if (socket->state() != QAbstractSocket::ConnectedState || !sendFrame(frame))
            enqueue(frame);
        return;
    } else {
        // Connecting and closing states only queue the frame.
        enqueue(frame);
    }

    // Reached only when the frame was queued, not after a direct send.
    if (pending.size() > PendingWarnLimit) {
        LOG_WARN() << "识别服务的wss端口没有连接上 !";
    }
}

void AsrModule::openConnection()
{
    QMutexLocker locker(&openLock);
    // ToStart is set before open(), so frames sent during the handshake queue up.
    action = ToStart;
    startWaiting();
    const QString url = buildUrl();
    // The same trust as every other request of the program.
    socket->setSslConfiguration(ServiceConfig::sslConfiguration());
    socket->open(QUrl(url, QUrl::TolerantMode));
    LOG_DEBUG() << "识别服务正在打开连接:" << url;
}

QString AsrModule::authId(const QString& macAddress)
{
    // Colons are removed, the text lower-cased and left-padded with zeros to 32 characters, so
    // "AA:BB:CC:DD:EE:FF" becomes 20 zeros followed by "aabbccddeeff"; the truncate flag cuts
    // longer ids to their first 32 characters.
    QString id = macAddress;
    id.remove(QLatin1Char(':'));
    id = id.toLower();
    return id.rightJustified(32, QLatin1Char('0'), true);
}

QString AsrModule::buildUrl()
{
    // Rebuilt for every connection; OnTextMessageReceived() reads the scene back from it.
    param = QJsonObject();

    QString scene = QStringLiteral("main");
    if (context && context->setting) {
        const LasserControlSetting* setting = context->setting;
        // The subtitle language is used when the last action showed subtitles; only "en" switches
        // the scene to english.
        const QString language = (context->lastActionFlags & Flag_ShowSubtitle) ? setting->subtitle_identifyLanguage
                                                                                : setting->record_identifyLanguage;
        if (language == QLatin1String("en"))
            scene = QStringLiteral("english");
    }

    const QString auth = authId(AppHelper::macAddress());
    LOG_TRACE() << "AuthId:" << auth;

    param.insert(QStringLiteral("scene"), scene);
    param.insert(QStringLiteral("auth_id"), auth);
    param.insert(QStringLiteral("data_type"), QStringLiteral("audio"));
    param.insert(QStringLiteral("interact_mode"), QStringLiteral("continuous"));
    param.insert(QStringLiteral("close_delay"), QStringLiteral("200"));
    param.insert(QStringLiteral("result_level"), QStringLiteral("complete"));
    param.insert(QStringLiteral("aue"), QStringLiteral("raw"));
    param.insert(QStringLiteral("dwa"), QStringLiteral("wpgs"));
    param.insert(QStringLiteral("ptt"), QStringLiteral("1"));
    param.insert(QStringLiteral("sample_rate"), QStringLiteral("16000"));
    param.insert(QStringLiteral("vad_bos"), QStringLiteral("1000"));

    const QByteArray paramText = QJsonDocument(param).toJson(QJsonDocument::Compact);
    const QString paramBase64 = QString::fromLatin1(paramText.toBase64());
    const QString curtime = QString::number(Clock::currentDateTime().toSecsSinceEpoch());
    const QString apiKey = ServiceConfig::asrApiKey();
    // The checksum is the hex SHA-256 of the API key, the current time in seconds and the Base64
    // parameters, joined in that order.
    const QString checksum = QString::fromLatin1(
        QCryptographicHash::hash((apiKey + curtime + paramBase64).toUtf8(), QCryptographicHash::Sha256).toHex());

    return ServiceConfig::asrUrl() + QStringLiteral("?appid=") + ServiceConfig::asrAppId()
        + QStringLiteral("&checksum=") + checksum + QStringLiteral("&curtime=") + curtime + QStringLiteral("&param=")
        + paramBase64 + QStringLiteral("&signtype=sha256");
}

void AsrModule::OnConnected()
{
    LOG_DEBUG() << "connected";
    // The connection is up: the wait ends, the session clock starts and silence is counted from
    // now.
    action = NoAction;
    cancelClockTimer(waitTimer);
    closingOversize = false;
    connectedAtMs = Clock::monotonicMs();
    lastFrameMs = connectedAtMs;
    // Marks the next result as the first of this session, for the sentence handling below.
    freshSession = true;
    scheduleIdleCheck(qMax(1, idleTimeoutMs() / 3));
}

void AsrModule::OnUnConnected()
{
    LOG_DEBUG() << "disconnected";
    // Back to NoAction so the next frame reopens the connection; queued frames stay.
    action = NoAction;
    stopTimers();
}

void AsrModule::OnError(QAbstractSocket::SocketError error)
{
    // A close by the service is logged at trace level only, since sessions end this way.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        LOG_TRACE() << "识别服务被中断:" << error << ", 连接状态:" << socket->state()
                    << ", 识别模块动作:" << actionName(action);
    } else {
        LOG_FATAL() << "识别服务出错:" << error << ", 连接状态:" << socket->state()
                    << ", 识别模块动作:" << actionName(action);
    }
}

void AsrModule::OnSslErrors(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors)
        texts << error.errorString();
    // Nothing here ignores the errors, so the handshake fails; the log names the setting for extra
    // certificate authorities.
    LOG_ERROR() << "识别服务的证书无法验证:" << qUtf8Printable(texts.join(QStringLiteral("; ")))
                << "(其他证书颁发机构可在" << ServiceConfig::ExtraCaFileKey << "中指定)";
}

void AsrModule::OnTextMessageReceived(const QString& msg)
{
    const QByteArray bytes = msg.toUtf8();
    // The size in UTF-8 bytes is checked again here, behind the socket's own limit.
    if (bytes.size() > MaxMessageBytes) {
        dropConnection(QStringLiteral("识别服务的消息过大, 断开连接, 字节: %1").arg(bytes.size()),
            tr("识别服务的消息过大, 连接已断开"));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    LOG_DEBUG() << "AsrModule get result:" << logged(msg, bytes.size());
    if (!document.isObject()) {
        LOG_DEBUG() << "not object";
        return;
    }
    const QJsonObject root = document.object();
    // Any answer whose code is not the string "0" is logged and otherwise ignored.
    if (root.value(QStringLiteral("code")).toString() != QLatin1String("0")) {
        LOG_WARN() << "识别出错： response:" << logged(msg, bytes.size());
        return;
    }
    if (root.value(QStringLiteral("action")).toString() != QLatin1String("result"))
        return;

    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    const bool isFinish = data.value(QStringLiteral("is_finish")).toBool(false);
    const QJsonObject textObject = data.value(QStringLiteral("text")).toObject();
    const QString pgs = textObject.value(QStringLiteral("pgs")).toString();
    QString chunk;
    // The chunk joins every candidate of every word group, in order.
    const QJsonArray ws = textObject.value(QStringLiteral("ws")).toArray();
    for (const QJsonValue& group : ws) {
        const QJsonArray cw = group.toObject().value(QStringLiteral("cw")).toArray();
        for (const QJsonValue& candidate : cw)
            chunk += candidate.toObject().value(QStringLiteral("w")).toString();
    }

    // A session can only revise its own sentences: the first result of a new
    // session begins a new sentence even when it says "rpl", so the last
    // sentence of the previous session is kept and translated.
    const bool continuesOldSentence = freshSession && !sentence.isEmpty();
    freshSession = false;

    AsrResult result;
    // English scene: chunks are appended to the sentence. If the sentence is 2 characters short of
    // the limit and a 5-character chunk arrives, it is cut at the limit and ended, and the 3 extra
    // characters begin the next sentence.
    if (param.value(QStringLiteral("scene")).toString().compare(QLatin1String("english"), Qt::CaseInsensitive) == 0) {
        sentence += chunk;
        // A sentence the service does not end is ended here once it reaches
        // the limit; what goes beyond begins the next one.
        const bool overlong = sentence.size() >= MaxSentenceChars;
        QString rest;
        if (overlong) {
            LOG_WARN() << "识别的句子达到" << MaxSentenceChars << "字, 作为结束的句子";
            rest = capped(sentence.mid(MaxSentenceChars));
            sentence.truncate(MaxSentenceChars);
        }
        result.text = sentence;
        result.finishText = capped(chunk);
        result.isCorrectFinish = true;
        result.isFinish = 0;
        if (isFinish || overlong) {
            curText += sentence;
            sentence = rest;
            result.isFinish = 1;
        }
    } else if (pgs == QLatin1String("apd") || (pgs == QLatin1String("rpl") && continuesOldSentence)) {
        result.finishText = sentence;
        result.isCorrectFinish = true;
        curText += sentence;
        result.text = sentence;
        sentence = capped(chunk);
    } else if (pgs == QLatin1String("rpl")) {
        sentence = capped(chunk);
        result.text = sentence;
    } else {
        // Any other pgs changes nothing, but an empty result is still emitted below.
        LOG_DEBUG() << "pgs 异常 ： result -" << logged(chunk);
    }

    LOG_DEBUG() << "AsrModule Parsed Result:" << logged(result.toString()) << ", pgs:" << pgs
                << ",curText:" << logged(curText);
    emit handleResult(result);
}
