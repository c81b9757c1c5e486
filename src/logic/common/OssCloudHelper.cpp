/*
 * Stores objects in the storage bucket with signed PUT requests and builds public and presigned
 * links to them. The configuration is read into a PutTarget on the caller's thread.
 * signedRequest() adds Content-MD5 and Authorization once the MD5 is known. exchange() runs the
 * request on a local event loop of whichever thread calls it and turns the reply into a
 * PutOutcome. upload() does this on a worker thread it waits for, while uploadFile() starts a
 * thread it does not wait for and registers it in UploadThreads, so that aboutToQuit can interrupt
 * it and wait for it.
 */
#include "logic/common/OssCloudHelper.h"

#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "logic/common/OssSigner.h"
#include "orm/http/ReplySizeLimit.h"
#include "util/HttpDate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMimeDatabase>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSharedPointer>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// The answer to an upload is empty or a short XML error document; anything
// longer is not read.
constexpr qint64 MaxAnswerBytes = 64 * 1024;
// A file is hashed in blocks of this size.
constexpr int HashBlockBytes = 256 * 1024;
// How long quitting waits for each upload thread to notice it must stop.
constexpr unsigned long AbandonWaitMs = 3000;

// The result of one PUT: ok is set only for a 2xx answer without a network error; otherwise code
// and message say why. requestId comes from the answer's header, or from the XML body when that
// has one.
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
    // Elements are matched wherever they are nested; a later element with the same name overwrites
    // an earlier one. A body that is not XML leaves every field empty, and exchange() then fills
    // them in.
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

// Sends the request the way `send` starts it and waits for the answer on this
// thread's own event loop; the caller's thread is never this one.
PutOutcome exchange(const std::function<QNetworkReply*(QNetworkAccessManager&)>& send)
{
    PutOutcome outcome;
    // The manager lives only for this call, so the reply is deleted before returning on both
    // paths.
    QNetworkAccessManager manager;
    QNetworkReply* reply = send(manager);
    qint64 oversized = 0;
    // The callback records the size it is handed; any non-zero value turns the outcome into
    // AnswerTooLarge, whatever the HTTP status.
    ReplySizeLimit::watch(reply, MaxAnswerBytes, [&oversized](qint64 size) { oversized = size; });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished may have emitted finished() before the connect, so exec()
    // would never return; only an unfinished reply is waited for.
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        // The thread was told to stop (the application quits).
        reply->abort();
        outcome.code = QStringLiteral("Abandoned");
        outcome.message = QStringLiteral("the upload was abandoned");
        delete reply;
        return outcome;
    }
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The header's request id is taken first so that successes carry one too; readError() may
    // replace it with the body's RequestId.
    outcome.requestId = QString::fromUtf8(reply->rawHeader("x-oss-request-id"));
    // The oversize check comes first, then success, then the parsed error, so an oversized 2xx
    // answer still counts as a failure.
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
    return outcome;
}

// Everything about a PUT that comes from the configuration, read on the
// caller's thread; the signature needs the content's MD5 and is added later.
struct PutTarget
{
    QNetworkRequest request;
    QString bucket;
    QString objectKey;
    QString keyId;
    QString secret;
    QString contentType;
    QString date;
};

// The content type is guessed from the key's extension only, so "a.mp4" gives "video/mp4" and an
// unknown extension gives the database's default type. The date is fixed here, and the signature
// must be computed over this same value because the service compares it with the Date header.
PutTarget putTarget(const QString& objectKey)
{
    PutTarget t;
    t.bucket = ServiceConfig::ossBucket();
    t.objectKey = objectKey;
    t.keyId = ServiceConfig::ossAccessKeyId();
    t.secret = ServiceConfig::ossAccessKeySecret();
    t.contentType = QMimeDatabase().mimeTypeForFile(objectKey, QMimeDatabase::MatchExtension).name();
    t.date = HttpDate::now();
    // StrictMode, because objectUrl() already returns a percent-encoded URL.
    t.request = QNetworkRequest(QUrl::fromEncoded(OssCloudHelper::objectUrl(objectKey), QUrl::StrictMode));
    t.request.setRawHeader("Content-Type", t.contentType.toLatin1());
    t.request.setRawHeader("Date", t.date.toLatin1());
    t.request.setRawHeader("Accept-Encoding", "identity");
    t.request.setTransferTimeout(ServiceConfig::ossTimeoutMs());
    // The program's SSL configuration is set only for https endpoints.
    if (t.request.url().scheme() == QLatin1String("https"))
        t.request.setSslConfiguration(ServiceConfig::sslConfiguration());
    return t;
}

// Copies the prepared request and adds Content-MD5, the Base64 of the raw 16-byte digest. The
// Authorization is signed over that same MD5, the content type, the fixed date, no x-oss headers
// and the resource /bucket/key with the key unencoded.
QNetworkRequest signedRequest(const PutTarget& t, const QByteArray& md5)
{
    const QString contentMd5 = QString::fromLatin1(md5.toBase64());
    const OssSigner signer(t.keyId, t.secret);
    QNetworkRequest request = t.request;
    request.setRawHeader("Content-MD5", contentMd5.toLatin1());
    request.setRawHeader("Authorization",
        signer
            .authorization(QStringLiteral("PUT"), contentMd5, t.contentType, t.date, {},
                OssSigner::canonicalResource(t.bucket, t.objectKey))
            .toUtf8());
    return request;
}

// Hashes and sends on a new thread and blocks in wait(), so the caller's event loop does not run
// meanwhile. The captured references stay valid because wait() returns only after the lambda has
// ended.
PutOutcome put(const PutTarget& target, const QByteArray& data)
{
    PutOutcome outcome;
    QThread* worker = QThread::create([&target, &data, &outcome] {
        const QNetworkRequest request = signedRequest(target, QCryptographicHash::hash(data, QCryptographicHash::Md5));
        outcome = exchange([&request, &data](QNetworkAccessManager& manager) { return manager.put(request, data); });
    });
    worker->start();
    worker->wait();
    delete worker;
    return outcome;
}

// Builds an outcome that is not ok, for failures found before any request is sent.
PutOutcome failure(const QString& code, const QString& message)
{
    PutOutcome outcome;
    outcome.code = code;
    outcome.message = message;
    return outcome;
}

// Runs on an upload thread: hashes the file in blocks, then streams it.
PutOutcome putFile(const PutTarget& target, const QString& filePath)
{
    // Runs on the upload thread; the file is opened here, not on the caller's thread.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("FileUnreadable"), QStringLiteral("%1: %2").arg(filePath, file.errorString()));
    const qint64 size = file.size();
    // A file of zero or unknown size is refused, since both Content-Length and the MD5 need the
    // whole content up front.
    if (size <= 0)
        return failure(QStringLiteral("EmptyFile"), QStringLiteral("%1 is empty").arg(filePath));
    QCryptographicHash md5(QCryptographicHash::Md5);
    QByteArray block(HashBlockBytes, Qt::Uninitialized);
    qint64 hashed = 0;
    // Each pass reads up to 256 KiB. Interruption is checked before each block, so an abandoned
    // upload stops within one block; a short read ends the loop and is reported below.
    while (hashed < size) {
        if (QThread::currentThread()->isInterruptionRequested())
            return failure(QStringLiteral("Abandoned"), QStringLiteral("the upload was abandoned"));
        const qint64 got = file.read(block.data(), block.size());
        if (got <= 0)
            break;
        md5.addData(block.constData(), int(got));
        hashed += got;
    }
    // seek(0) rewinds the file so the PUT streams it from the start. A file that shrank while it
    // was being hashed gives hashed < size and is reported as FileUnreadable, with the byte
    // counts.
    if (hashed != size || !file.seek(0))
        return failure(QStringLiteral("FileUnreadable"),
            QStringLiteral("%1: read %2 of %3 bytes: %4").arg(filePath).arg(hashed).arg(size).arg(file.errorString()));
    QNetworkRequest request = signedRequest(target, md5.result());
    // The length is set explicitly because the body is a QIODevice, not a byte array.
    request.setHeader(QNetworkRequest::ContentLengthHeader, size);
    // The local file stays open for the whole transfer, because exchange() returns only after the
    // reply has been deleted.
    return exchange([&request, &file](QNetworkAccessManager& manager) { return manager.put(request, &file); });
}

// The upload threads still running, so that quitting can stop them before
// the application object goes away.
class UploadThreads
{
public:
    // A function-local static: it is created on first use and shared by every upload thread.
    static UploadThreads& instance()
    {
        static UploadThreads threads;
        return threads;
    }

    // Hooks aboutToQuit once, the first time a thread is added while an application object exists;
    // adds made before that keep trying.
    void add(QThread* thread)
    {
        QMutexLocker lock(&mutex);
        if (!hooked && QCoreApplication::instance()) {
            hooked = true;
            // Uses the application object as context, so abandonAll() runs on the application's
            // thread, the one that owns the thread objects.
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                [] { UploadThreads::instance().abandonAll(); });
        }
        running.insert(thread);
    }
    // Called by each upload thread at the end of its own lambda, hence the mutex.
    void remove(QThread* thread)
    {
        QMutexLocker lock(&mutex);
        running.remove(thread);
    }

    // Called on the thread that owns the thread objects, which therefore
    // cannot be deleted meanwhile.
    void abandonAll()
    {
        // The set is copied under the lock and used without it: finishing threads call remove(),
        // which needs the mutex, so waiting while holding it would block them.
        QList<QThread*> threads;
        {
            QMutexLocker lock(&mutex);
            threads = running.values();
        }
        for (QThread* thread : qAsConst(threads)) {
            // requestInterruption() stops the hashing loop, and quit() ends the event loop that
            // exchange() runs, which then takes the Abandoned path.
            thread->requestInterruption();
            thread->quit();
        }
        for (QThread* thread : qAsConst(threads)) {
            // Each thread gets up to AbandonWaitMs, so quitting can take that long for every
            // upload that does not stop.
            if (!thread->wait(AbandonWaitMs)) {
                LOG_WARN() << "An upload did not stop in time";
            }
        }
    }

private:
    QMutex mutex;
    QSet<QThread*> running;
    bool hooked = false;
};

// Shared through a QSharedPointer by the upload thread, which writes it, and the finished
// callback, which reads it after the thread has ended.
struct UploadResult
{
    QString link;
    QString error;
};

} // namespace

// Path-style gives "<scheme>://<host>/<bucket>"; otherwise the bucket becomes a subdomain,
// "<scheme>://<bucket>.<host>".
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
    // Only the key is percent-encoded, with "/" kept; the base is used as configured.
    return publicBase().toUtf8() + '/' + OssSigner::encodeKey(objectKey);
}

// The checks run in this order. The length counts UTF-8 bytes, so a key of 400 Chinese characters
// is 1200 bytes and is refused even though it has only 400 characters.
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
    // Empty data is refused before any configuration is read or any request is sent.
    if (data.isEmpty()) {
        LOG_WARN() << "数据为空";
        return QString();
    }
    const QString problem = objectKeyProblem(objectKey);
    if (!problem.isEmpty()) {
        // Logged in the same format as a failed request, with an empty requestId.
        LOG_ERROR() << qUtf8Printable(
            QStringLiteral("PutObject fail: code: InvalidObjectName , message: %1 ,requestId: ").arg(problem));
        return QString();
    }

    const PutOutcome outcome = put(putTarget(objectKey), data);
    if (!outcome.ok) {
        LOG_ERROR() << qUtf8Printable(QStringLiteral("PutObject fail: code: %1 , message: %2 ,requestId: %3")
                                          .arg(outcome.code, outcome.message, outcome.requestId));
        return QString();
    }
    // The returned link carries the key as given, not percent-encoded the way objectUrl() encodes
    // it.
    return QStringLiteral("%1/%2").arg(publicBase(), objectKey);
}

void OssCloudHelper::uploadFile(const QString& objectKey, const QString& filePath, QObject* context, UploadDone done)
{
    auto result = QSharedPointer<UploadResult>::create();
    const QString problem = objectKeyProblem(objectKey);
    // The configuration is read here, on the caller's thread.
    const PutTarget target = problem.isEmpty() ? putTarget(objectKey) : PutTarget();
    // The link is built here, on the caller's thread, together with the rest of the configuration.
    const QString link = QStringLiteral("%1/%2").arg(publicBase(), objectKey);
    // Everything is captured by value, so the thread needs nothing from the caller's stack once it
    // has started.
    QThread* thread = QThread::create([result, problem, target, filePath, link] {
        const PutOutcome outcome
            = problem.isEmpty() ? putFile(target, filePath) : failure(QStringLiteral("InvalidObjectName"), problem);
        if (outcome.ok) {
            result->link = link;
            LOG_DEBUG() << "Uploaded" << qUtf8Printable(filePath) << "as" << qUtf8Printable(result->link);
        } else {
            result->error = QStringLiteral("PutObject fail: code: %1 , message: %2 ,requestId: %3")
                                .arg(outcome.code, outcome.message, outcome.requestId);
            LOG_ERROR() << qUtf8Printable(result->error);
        }
        // The thread unregisters itself before finishing; the callback and deleteLater follow on
        // finished().
        UploadThreads::instance().remove(QThread::currentThread());
    });
    thread->setObjectName(QStringLiteral("upload"));
    // With a null context no callback is connected, and done is dropped.
    if (context) {
        // finished() is emitted from the worker, so with context as receiver the lambda is queued
        // to context's thread; destroying context first removes the connection and done never
        // runs.
        QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] {
            if (done)
                done(result->link, result->error);
        });
    }
    // The QThread object lives in the caller's thread, so it is deleted there after finished().
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Registered before start(), so a thread that ends at once cannot call remove() before it is
    // in the set.
    UploadThreads::instance().add(thread);
    thread->start();
}

// Refuses an invalid key, missing credentials or a non-positive expiry. The link is the object URL
// followed by the signed query.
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
