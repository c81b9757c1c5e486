#pragma once

#include "logic/businessLogic/LoginBL.h"
#include "orm/UserVO.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

// Runs the local cloud simulator (tools/cloudsim/cloudsim.py) for one test:
// start() launches it on a free port and waits for its "listening" line, the
// destructor stops it. control() and get() talk to its /__sim/ endpoints with
// blocking requests (see tools/cloudsim/README.md for every endpoint).
// startTls() runs it with TLS on its port: the URLs become https and wss.
class CloudSim
{
public:
    CloudSim() = default;
    ~CloudSim() { stop(); }
    CloudSim(const CloudSim&) = delete;
    CloudSim& operator=(const CloudSim&) = delete;

    static QString script()
    {
        QString path = qEnvironmentVariable("PELMAR_CLOUDSIM");
#ifdef PELMAR_SOURCE_DIR
        if (path.isEmpty())
            path = QStringLiteral(PELMAR_SOURCE_DIR "/tools/cloudsim/cloudsim.py");
#endif
        return path;
    }

    bool start(const QStringList& extraArgs = {}, int timeoutMs = 15000)
    {
        tlsAuthorities.clear();
        tls = false;
        return launch(extraArgs, timeoutMs);
    }

    // With the server certificate and key (PEM); the helper's own requests
    // trust the authority in caFile.
    bool startTls(const QString& certFile, const QString& keyFile, const QString& caFile,
        const QStringList& extraArgs = {}, int timeoutMs = 15000)
    {
        tlsAuthorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        tls = true;
        return launch(
            QStringList {QStringLiteral("--tls-cert"), certFile, QStringLiteral("--tls-key"), keyFile} + extraArgs,
            timeoutMs);
    }

private:
    bool launch(const QStringList& extraArgs, int timeoutMs)
    {
        stop();
        buffer.clear();
        process.setProgram(QStringLiteral("/usr/bin/python3"));
        process.setArguments(QStringList {script(), QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--quiet"), QStringLiteral("--exit-on-stdin-eof")}
            + extraArgs);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(timeoutMs))
            return false;
        static const QRegularExpression line(
            QStringLiteral("^cloudsim listening on 127\\.0\\.0\\.1:(\\d+)$"), QRegularExpression::MultilineOption);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            buffer += process.readAllStandardOutput();
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(buffer));
            if (m.hasMatch()) {
                simPort = m.captured(1).toUShort();
                return true;
            }
        }
        stop();
        return false;
    }

public:
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
        simPort = 0;
    }

    bool isRunning() const
    {
        return simPort != 0 && process.state() == QProcess::Running;
    }
    quint16 port() const
    {
        return simPort;
    }
    QString baseUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(simPort);
    }
    // The recognition websocket.
    QString asrUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/v1/aiui")
            .arg(tls ? QStringLiteral("wss") : QStringLiteral("ws"))
            .arg(simPort);
    }
    QString serviceBase() const
    {
        return baseUrl() + QStringLiteral("/api/");
    }
    QString updateUrl() const
    {
        return baseUrl() + QStringLiteral("/getUpdateInfo");
    }

    // Object storage as the real service is addressed: the client puts the
    // bucket before this endpoint's host name ("<bucket>.localhost"). Nothing
    // resolves such names, so the client reaches them through proxy().
    QString ossEndpoint() const
    {
        return QStringLiteral("http://localhost:%1").arg(simPort);
    }
    // The simulator as an HTTP proxy: it serves every request it gets in the
    // proxy form itself, whatever host the request names.
    QNetworkProxy proxy() const
    {
        return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), simPort);
    }

    // POST of a JSON object to a control path ("/__sim/faults", ...); the answer as an object.
    QJsonObject control(const QString& path, const QJsonObject& json = {}, int* status = nullptr)
    {
        return toObject(send("POST", path, QJsonDocument(json).toJson(QJsonDocument::Compact), status));
    }

    // GET of any path; the raw body, and the HTTP status when asked for.
    QByteArray getRaw(const QString& path, int* status = nullptr)
    {
        return send("GET", path, {}, status);
    }
    QJsonObject get(const QString& path, int* status = nullptr)
    {
        return toObject(getRaw(path, status));
    }

    void reset()
    {
        control(QStringLiteral("/__sim/reset"));
    }

    // Newest verification code sent to a phone number or e-mail address.
    QString verifyCode(const QString& account)
    {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("account"), account);
        return get(QStringLiteral("/__sim/codes?") + q.toString(QUrl::FullyEncoded))
            .value(QStringLiteral("latest"))
            .toString();
    }

    // An account on the service that this machine has signed in to, as an
    // earlier sign-in leaves it: the service gets the user, the user file the
    // account. The user's id, or 0 when either step failed.
    qint64 signIn(const QString& phone, const QString& password)
    {
        const QJsonObject user
            = control(QStringLiteral("/__sim/users"), QJsonObject {{"phone", phone}, {"password", password}});
        UserVO vo;
        vo.id = user.value(QStringLiteral("id")).toInt();
        vo.phone = phone;
        vo.name = phone;
        QFile file(LoginBL::userFilePath());
        if (vo.id <= 0 || !file.open(QIODevice::WriteOnly) || file.write(vo.toJson(true)) <= 0)
            return 0;
        file.close();
        const UserVO* current = LoginBL::instance()->currentUser();
        return current && current->id == vo.id ? vo.id : 0;
    }

private:
    static QJsonObject toObject(const QByteArray& body)
    {
        return QJsonDocument::fromJson(body).object();
    }

    QByteArray send(
        const QByteArray& verb, const QString& path, const QByteArray& body, int* status, int timeoutMs = 10000)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(baseUrl() + path));
        if (tls) {
            QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
            trust.addCaCertificates(tlsAuthorities);
            request.setSslConfiguration(trust);
        }
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QTimer::singleShot(timeoutMs, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        delete reply;
        return answer;
    }

    QProcess process;
    QByteArray buffer;
    quint16 simPort = 0;
    bool tls = false;
    QList<QSslCertificate> tlsAuthorities;
};
