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
    return QString::fromLatin1(QMetaEnum::fromType<AsrModule::AsrModuleAction>().valueToKey(action));
}
} // namespace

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
    qRegisterMetaType<AsrModule::AsrResult>("AsrModule::AsrResult");
    const QString origin = QStringLiteral("http://") + QUrl(ServiceConfig::asrUrl()).host();
    socket = new QWebSocket(origin, QWebSocketProtocol::Version13);
    connect(socket, &QWebSocket::connected, this, &AsrModule::OnConnected);
    connect(socket, &QWebSocket::disconnected, this, &AsrModule::OnUnConnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &AsrModule::OnTextMessageReceived);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this, &AsrModule::OnError);
    connect(socket, &QWebSocket::sslErrors, this, &AsrModule::OnSslErrors);
}

AsrModule::~AsrModule()
{
    socket->disconnect(this);
    delete socket;
}

void AsrModule::setClock(Clock newClock)
{
    clock = std::move(newClock);
}

void AsrModule::setPause(Pause newPause)
{
    pause = std::move(newPause);
}

qint64 AsrModule::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

void AsrModule::reset()
{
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
    sendAudio(EndMarker);
    action = ToStop;
    waitingSinceMs = now();
}

bool AsrModule::sendFrame(const QByteArray& frame)
{
    return socket->sendBinaryMessage(frame) == frame.size();
}

void AsrModule::enqueue(const QByteArray& frame)
{
    pending.append(frame);
    pendingBytes += frame.size();
    qint64 dropped = 0;
    for (int i = 0; pendingBytes > PendingLimitBytes && i < pending.size() - 1;) {
        if (pending.at(i) == EndMarker) {
            ++i;
            continue;
        }
        pendingBytes -= pending.at(i).size();
        dropped += pending.at(i).size();
        pending.removeAt(i);
    }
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
    if (action != NoAction && now() - waitingSinceMs >= ConnectTimeoutMs) {
        LOG_WARN() << "识别服务连接超时, 重新连接";
        socket->abort();
        action = NoAction;
    }
    if (action != NoAction) {
        enqueue(frame);
        return;
    }

    const QAbstractSocket::SocketState state = socket->state();
    const qint64 seconds = connectedAt.isValid() ? (now() - connectedAt.toMSecsSinceEpoch()) / 1000 : 0;

    if (state == QAbstractSocket::ConnectedState && seconds >= SessionSeconds) {
        LOG_DEBUG() << "服务连接超过" << seconds << "秒, 识别断开重连!";
        sendFrame(EndMarker);
        action = ToStop;
        waitingSinceMs = now();
        enqueue(frame);
        return;
    }

    if (state == QAbstractSocket::UnconnectedState) {
        openConnection();
        enqueue(frame);
    } else if (state == QAbstractSocket::ConnectedState) {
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
        enqueue(frame);
    }

    if (pending.size() > PendingWarnLimit) {
        LOG_WARN() << "识别服务的wss端口没有连接上 !";
    }
}

void AsrModule::openConnection()
{
    QMutexLocker locker(&openLock);
    action = ToStart;
    waitingSinceMs = now();
    const QString url = buildUrl();
    // The same trust as every other request of the program.
    socket->setSslConfiguration(ServiceConfig::sslConfiguration());
    socket->open(QUrl(url, QUrl::TolerantMode));
    LOG_DEBUG() << "识别服务正在打开连接:" << url;
}

QString AsrModule::authId(const QString& macAddress)
{
    QString id = macAddress;
    id.remove(QLatin1Char(':'));
    id = id.toLower();
    return id.rightJustified(32, QLatin1Char('0'), true);
}

QString AsrModule::buildUrl()
{
    param = QJsonObject();

    QString scene = QStringLiteral("main");
    if (context && context->setting) {
        const LasserControlSetting* setting = context->setting;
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
    const QString curtime = QString::number(QDateTime::currentSecsSinceEpoch());
    const QString apiKey = ServiceConfig::asrApiKey();
    const QString checksum = QString::fromLatin1(
        QCryptographicHash::hash((apiKey + curtime + paramBase64).toUtf8(), QCryptographicHash::Sha256).toHex());

    return ServiceConfig::asrUrl() + QStringLiteral("?appid=") + ServiceConfig::asrAppId()
        + QStringLiteral("&checksum=") + checksum + QStringLiteral("&curtime=") + curtime + QStringLiteral("&param=")
        + paramBase64 + QStringLiteral("&signtype=sha256");
}

void AsrModule::OnConnected()
{
    LOG_DEBUG() << "connected";
    action = NoAction;
    connectedAt = QDateTime::fromMSecsSinceEpoch(now());
    freshSession = true;
}

void AsrModule::OnUnConnected()
{
    LOG_DEBUG() << "disconnected";
    action = NoAction;
}

void AsrModule::OnError(QAbstractSocket::SocketError error)
{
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
    LOG_ERROR() << "识别服务的证书无法验证:" << qUtf8Printable(texts.join(QStringLiteral("; ")))
                << "(其他证书颁发机构可在" << ServiceConfig::ExtraCaFileKey << "中指定)";
}

void AsrModule::OnTextMessageReceived(const QString& msg)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(msg.toUtf8(), &parseError);
    LOG_DEBUG() << "AsrModule get result:" << msg;
    if (!document.isObject()) {
        LOG_DEBUG() << "not object";
        return;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("code")).toString() != QLatin1String("0")) {
        LOG_WARN() << "识别出错： response:" << msg;
        return;
    }
    if (root.value(QStringLiteral("action")).toString() != QLatin1String("result"))
        return;

    const QJsonObject data = root.value(QStringLiteral("data")).toObject();
    const bool isFinish = data.value(QStringLiteral("is_finish")).toBool(false);
    const QJsonObject textObject = data.value(QStringLiteral("text")).toObject();
    const QString pgs = textObject.value(QStringLiteral("pgs")).toString();
    QString chunk;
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
    if (param.value(QStringLiteral("scene")).toString().compare(QLatin1String("english"), Qt::CaseInsensitive) == 0) {
        sentence += chunk;
        result.text = sentence;
        result.finishText = chunk;
        result.isCorrectFinish = true;
        result.isFinish = 0;
        if (isFinish) {
            curText += sentence;
            sentence = QString();
            result.isFinish = 1;
        }
    } else if (pgs == QLatin1String("apd") || (pgs == QLatin1String("rpl") && continuesOldSentence)) {
        result.finishText = sentence;
        result.isCorrectFinish = true;
        curText += sentence;
        result.text = sentence;
        sentence = chunk;
    } else if (pgs == QLatin1String("rpl")) {
        sentence = chunk;
        result.text = sentence;
    } else {
        LOG_DEBUG() << "pgs 异常 ： result -" << chunk;
    }

    LOG_DEBUG() << "AsrModule Parsed Result:" << result.toString() << ", pgs:" << pgs << ",curText:" << curText;
    emit handleResult(result);
}
