#include "logic/common/OssCloudHelper.h"

#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "logic/common/OssSigner.h"
#include "orm/http/ReplySizeLimit.h"
#include "util/HttpDate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The answer to an upload is empty or a short XML error document; anything
// longer is not read.
constexpr qint64 MaxAnswerBytes = 64 * 1024;

struct PutOutcome
{
    bool ok = false;
    QString code;
    QString message;
    QString requestId;
};

struct Endpoint
{
    QString scheme;
    QString authority; // host[:port]
};

Endpoint endpoint()
{
    QString text = ServiceConfig::ossEndpoint().trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text);
    Endpoint e;
    e.scheme = url.scheme();
    e.authority = url.authority();
    return e;
}

// Reads Code, Message and RequestId of the service's XML error document.
void readError(const QByteArray& body, PutOutcome& outcome)
{
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("Code"))
            outcome.code = xml.readElementText();
        else if (name == QLatin1String("Message"))
            outcome.message = xml.readElementText();
        else if (name == QLatin1String("RequestId"))
            outcome.requestId = xml.readElementText();
    }
}

PutOutcome put(const QNetworkRequest& request, const QByteArray& data)
{
    PutOutcome outcome;
    QThread* worker = QThread::create([&request, &data, &outcome] {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.put(request, data);
        qint64 oversized = 0;
        ReplySizeLimit::watch(reply, MaxAnswerBytes, [&oversized](qint64 size) { oversized = size; });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.requestId = QString::fromUtf8(reply->rawHeader("x-oss-request-id"));
        if (oversized > 0) {
            outcome.code = QStringLiteral("AnswerTooLarge");
            outcome.message = QStringLiteral("answer of %1 bytes, more than %2").arg(oversized).arg(MaxAnswerBytes);
        } else if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            outcome.ok = true;
        } else {
            readError(body, outcome);
            if (outcome.code.isEmpty())
                outcome.code = status > 0 ? QString::number(status) : QString::number(reply->error());
            if (outcome.message.isEmpty())
                outcome.message = reply->errorString();
        }
        delete reply;
    });
    worker->start();
    worker->wait();
    delete worker;
    return outcome;
}

} // namespace

QString OssCloudHelper::publicBase()
{
    const Endpoint e = endpoint();
    const QString bucket = ServiceConfig::ossBucket();
    if (ServiceConfig::ossPathStyle())
        return QStringLiteral("%1://%2/%3").arg(e.scheme, e.authority, bucket);
    return QStringLiteral("%1://%2.%3").arg(e.scheme, bucket, e.authority);
}

QByteArray OssCloudHelper::objectUrl(const QString& objectKey)
{
    return publicBase().toUtf8() + '/' + OssSigner::encodeKey(objectKey);
}

QString OssCloudHelper::objectKeyProblem(const QString& objectKey)
{
    if (objectKey.isEmpty())
        return QStringLiteral("empty object key");
    if (objectKey.startsWith(QLatin1Char('/')) || objectKey.startsWith(QLatin1Char('\\')))
        return QStringLiteral("object key starts with '/' or '\\'");
    const int bytes = objectKey.toUtf8().size();
    if (bytes > MaxKeyBytes)
        return QStringLiteral("object key of %1 bytes, more than %2").arg(bytes).arg(MaxKeyBytes);
    return QString();
}

QString OssCloudHelper::upload(const QString& objectKey, const QByteArray& data)
{
    if (data.isEmpty()) {
        LOG_WARN() << "数据为空";
        return QString();
    }
    const QString problem = objectKeyProblem(objectKey);
    if (!problem.isEmpty()) {
        LOG_ERROR() << qUtf8Printable(
            QStringLiteral("PutObject fail: code: InvalidObjectName , message: %1 ,requestId: ").arg(problem));
        return QString();
    }

    const QString bucket = ServiceConfig::ossBucket();
    const OssSigner signer(ServiceConfig::ossAccessKeyId(), ServiceConfig::ossAccessKeySecret());
    const QString contentType = QMimeDatabase().mimeTypeForFile(objectKey, QMimeDatabase::MatchExtension).name();
    const QString contentMd5 = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64());
    const QString date = HttpDate::now();

    QNetworkRequest request(QUrl::fromEncoded(objectUrl(objectKey), QUrl::StrictMode));
    request.setRawHeader("Content-Type", contentType.toLatin1());
    request.setRawHeader("Content-MD5", contentMd5.toLatin1());
    request.setRawHeader("Date", date.toLatin1());
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Authorization",
        signer
            .authorization(QStringLiteral("PUT"), contentMd5, contentType, date, {},
                OssSigner::canonicalResource(bucket, objectKey))
            .toUtf8());
    request.setTransferTimeout(ServiceConfig::ossTimeoutMs());
    if (request.url().scheme() == QLatin1String("https"))
        request.setSslConfiguration(ServiceConfig::sslConfiguration());

    const PutOutcome outcome = put(request, data);
    if (!outcome.ok) {
        LOG_ERROR() << qUtf8Printable(QStringLiteral("PutObject fail: code: %1 , message: %2 ,requestId: %3")
                                          .arg(outcome.code, outcome.message, outcome.requestId));
        return QString();
    }
    return QStringLiteral("%1/%2").arg(publicBase(), objectKey);
}

QString OssCloudHelper::presignedUrl(const QString& objectKey, qint64 expires)
{
    const QString keyId = ServiceConfig::ossAccessKeyId();
    const QString secret = ServiceConfig::ossAccessKeySecret();
    const QString problem = objectKeyProblem(objectKey);
    if (!problem.isEmpty() || keyId.isEmpty() || secret.isEmpty() || expires <= 0) {
        LOG_ERROR() << "上传云端出错!" << qUtf8Printable(problem);
        return QString();
    }
    const OssSigner signer(keyId, secret);
    const QString resource = OssSigner::canonicalResource(ServiceConfig::ossBucket(), objectKey);
    const QString link = QString::fromLatin1(objectUrl(objectKey) + '?' + signer.presignedQuery(resource, expires));
    LOG_DEBUG() << "Upload result link #" << qUtf8Printable(link);
    return link;
}
