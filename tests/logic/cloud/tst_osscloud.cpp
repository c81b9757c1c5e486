// Object storage: the request signature against the published worked example,
// key encoding, uploads and signed links against the simulator, and failures.
//
// The uploads address the bucket by host name, "<bucket>.localhost:<port>", as
// the real service is addressed. Nothing resolves that name, so the simulator
// is also the application's HTTP proxy: the client's request is the one it
// sends in production, and the name is resolved by the proxy instead of DNS.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/common/OssCloudHelper.h"
#include "logic/common/OssSigner.h"
#include "orm/http/FakeHttpServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
// Result of one GET made by fetch. When no HTTP answer arrives, because of an abort or a
// connection error, the status attribute is invalid and toInt gives 0, so status stays 0.
struct Fetched
{
    int status = 0;
    QByteArray body;
};

// Blocks until the reply finishes by running a local event loop. The URL is taken as already
// encoded, in strict mode, so the percent escapes of a signed link reach the server exactly as
// they were signed. The requests go through the application proxy, so bucket host names are
// resolved by the simulator.
Fetched fetch(const QString& url)
{
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer is a child of the reply, so the abort can only fire while the reply exists. An
    // abort also emits finished, which ends the loop after at most ten seconds.
    QTimer::singleShot(10000, reply, &QNetworkReply::abort);
    loop.exec();
    Fetched f {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return f;
}

// Writes `size` bytes of a pattern that does not repeat within a block, so a
// block sent twice or out of order changes the MD5; the MD5 as hex.
QByteArray writePattern(const QString& path, qint64 size)
{
    QFile file(path);
    // An empty result means the file could not be opened; callers test the result with isEmpty.
    if (!file.open(QIODevice::WriteOnly))
        return QByteArray();
    QCryptographicHash md5(QCryptographicHash::Md5);
    // One block of 1 MiB is refilled each round from the running state, so successive blocks
    // differ as well.
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint32 x = 12345;
    for (qint64 written = 0; written < size;) {
        for (char& c : block) {
            // The 32-bit state is advanced by multiply and add, wrapping modulo 2^32. Only its top
            // byte becomes output.
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        // The last block is cut to what remains. A size of 20 MiB takes exactly twenty full
        // blocks, and a size of 100 takes one block cut to 100 bytes. The hash is fed exactly the
        // bytes written.
        const QByteArray part = block.left(int(qMin<qint64>(block.size(), size - written)));
        file.write(part);
        md5.addData(part);
        written += part.size();
    }
    // The hex is upper case because it is compared below with the etag string the simulator
    // reports.
    return md5.result().toHex().toUpper();
}

// What one call of OssCloudHelper::uploadFile reported.
struct UploadReport
{
    // Counts calls so a test can require exactly one answer, or none at all once the context is
    // gone.
    int calls = 0;
    QString link;
    QString error;
    // The lambda captures this, so the report must outlive every callback that may still run. The
    // tests keep it on the stack until the answer has come or the context has been deleted.
    OssCloudHelper::UploadDone callback()
    {
        return [this](const QString& l, const QString& e) {
            ++calls;
            link = l;
            error = e;
        };
    }
};
} // namespace

class TestOssCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The proxy stays set for the whole run. Every request, fetch included, goes through the
        // simulator, which resolves the bucket host names.
        QVERIFY2(sim.start(), "simulator did not start");
        QNetworkProxy::setApplicationProxy(sim.proxy());
    }
    void init()
    {
        // Each row starts from an empty simulator with the endpoint back at the simulator, and
        // with path style, secret and timeout cleared. A setting changed by one row therefore
        // never reaches the next.
        sim.reset();
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
        Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), QString());
        Configurations::setValue(QLatin1String(ServiceConfig::OssAccessKeySecretKey), QString());
        Configurations::setValue(QLatin1String(ServiceConfig::OssTimeoutKey), QString());
    }
    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Path-style addressing, for a storage that is reached that way: the
    // simulator allows it only on request.
    void usePathStyle()
    {
        sim.control(QStringLiteral("/__sim/oss"), QJsonObject {{"allowPathStyle", true}});
        // The endpoint is the simulator's base URL, so the bucket name goes into the path instead
        // of the host.
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
        Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
    }

    // The string to sign is built from the method, MD5, content type, date, the x-oss- headers
    // lower-cased and sorted, and the resource. Content-Language is given but does not appear in
    // it.
    void signerWorkedExample()
    {
        // QMap orders keys case-sensitively, so it holds "X-OSS-Meta-Author" before "x-oss-magic".
        // The expected string lists magic before meta-author, which shows the signer sorts only
        // after lower-casing.
        QMap<QString, QString> headers;
        headers.insert(QStringLiteral("X-OSS-Meta-Author"), QStringLiteral("foo@bar.com"));
        headers.insert(QStringLiteral("x-oss-magic"), QStringLiteral("abracadabra"));
        headers.insert(QStringLiteral("Content-Language"), QStringLiteral("en"));
        // A UTC time comes out in the fixed English HTTP date form shown.
        const QString date = OssSigner::httpDate(QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58), Qt::UTC));
        QCOMPARE(date, QStringLiteral("Thu, 17 Nov 2005 18:49:58 GMT"));
        const QString md5 = QStringLiteral("ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=");
        // Joins bucket and key as "/bucket/key".
        const QString resource = OssSigner::canonicalResource(QStringLiteral("oss-example"), QStringLiteral("nelson"));
        QCOMPARE(
            OssSigner::stringToSign(QStringLiteral("PUT"), md5, QStringLiteral("text/html"), date, headers, resource),
            QByteArray("PUT\nODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=\ntext/html\nThu, 17 Nov 2005 18:49:58 GMT\n"
                       "x-oss-magic:abracadabra\nx-oss-meta-author:foo@bar.com\n/oss-example/nelson"));
        const OssSigner signer(
            QStringLiteral("44CF9590006BF252F707"), QStringLiteral("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV"));
        QCOMPARE(signer.authorization(QStringLiteral("PUT"), md5, QStringLiteral("text/html"), date, headers, resource),
            QStringLiteral("OSS 44CF9590006BF252F707:26NBxoKdsyly4EDv6inkoDft/yA="));
    }

    void keyEncoding_data()
    {
        // A blank becomes %20 rather than '+', and '/' stays a separator. Non-ASCII characters
        // become percent-escaped UTF-8 bytes. '+', '?', '#' and '%' are escaped, so none of them
        // is read as a space, query, fragment or escape.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("blank") << "rec/2024-01-01 10_00_00.wav" << QByteArray("rec/2024-01-01%2010_00_00.wav");
        QTest::newRow("non-ascii") << "录音/中.wav" << QByteArray("%E5%BD%95%E9%9F%B3/%E4%B8%AD.wav");
        QTest::newRow("plus and query marks") << "a+b?c#d%e.wav" << QByteArray("a%2Bb%3Fc%23d%25e.wav");
    }
    void keyEncoding()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, encoded);
        QCOMPARE(OssSigner::encodeKey(key), encoded);
    }

    void endpointStyles_data()
    {
        // Three cases are covered. A virtual host puts the bucket in front of the host. A host
        // without a scheme gets https and loses its trailing slash. Path style keeps host and port
        // and adds the bucket as the first path segment.
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("pathStyle");
        QTest::addColumn<QString>("base");
        QTest::newRow("virtual host") << "https://oss-cn-hangzhou.aliyuncs.com" << false
                                      << "https://pelmardesk-win.oss-cn-hangzhou.aliyuncs.com";
        QTest::newRow("host without scheme")
            << "oss-cn-hangzhou.aliyuncs.com/" << false << "https://pelmardesk-win.oss-cn-hangzhou.aliyuncs.com";
        QTest::newRow("path style with port")
            << "http://127.0.0.1:9000" << true << "http://127.0.0.1:9000/pelmardesk-win";
    }
    void endpointStyles()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, pathStyle);
        QFETCH(QString, base);
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), endpoint);
        Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), pathStyle);
        QCOMPARE(OssCloudHelper::publicBase(), base);
        // objectUrl is publicBase followed by the encoded key, returned as bytes, so the blank
        // comes out as %20.
        QCOMPARE(OssCloudHelper::objectUrl(QStringLiteral("a b.wav")), base.toUtf8() + "/a%20b.wav");
    }

    void uploadThenSignedLink_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("pathStyle");
        QTest::newRow("key with a blank") << "13800000000/2024-01-01 10_00_00.wav" << 44100 << false;
        QTest::newRow("non-ascii key") << "录音/会议 一.wav" << 10 << false;
        QTest::newRow("one byte") << "x+y.bin" << 1 << false;
        // 341 characters of three UTF-8 bytes each make 1023 bytes. That is the longest name
        // accepted; the refused rows below start at 1024 bytes.
        QTest::newRow("name of 1023 bytes") << QString(341, QChar(0x5f55)) << 3 << false;
        QTest::newRow("path style, non-ascii key") << "录音/会议 一.wav" << 10 << true;
    }
    void uploadThenSignedLink()
    {
        QFETCH(QString, key);
        QFETCH(int, size);
        QFETCH(bool, pathStyle);
        if (pathStyle)
            usePathStyle();
        QByteArray data;
        // i*7 truncated to a char gives bytes that vary along the data. A size of 1 gives the
        // single byte 0.
        for (int i = 0; i < size; ++i)
            data.append(char(i * 7));
        // upload is synchronous: it returns the link, or an empty string on failure.
        const QString link = OssCloudHelper::upload(key, data);
        const QString base = pathStyle ? sim.baseUrl() + QStringLiteral("/pelmardesk-win")
                                       : QStringLiteral("http://pelmardesk-win.localhost:%1").arg(sim.port());
        // The link holds the key as given, blank and non-ASCII characters unescaped, unlike
        // objectUrl.
        QCOMPARE(link, base + QLatin1Char('/') + key);

        const QJsonArray objects
            = sim.get(QStringLiteral("/__sim/oss/objects")).value(QLatin1String("objects")).toArray();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].toObject().value(QLatin1String("key")).toString(), key);
        const QJsonArray requests
            = sim.get(QStringLiteral("/__sim/oss/requests")).value(QLatin1String("requests")).toArray();
        // The simulator records which addressing style each request used. This is how the
        // path-style row is told apart from a virtual-host one.
        QCOMPARE(requests.first().toObject().value(QLatin1String("style")).toString(),
            pathStyle ? QStringLiteral("path") : QStringLiteral("virtual"));

        // The expiry is absolute Unix seconds, here ten minutes ahead.
        const QString signedLink = OssCloudHelper::presignedUrl(key, QDateTime::currentSecsSinceEpoch() + 600);
        QVERIFY(signedLink.contains(QLatin1String("OSSAccessKeyId=")));
        const Fetched got = fetch(signedLink);
        QCOMPARE(got.status, 200);
        QCOMPARE(got.body, data);
    }

    // Names the storage refuses never leave the client.
    void refusedNamesSendNothing_data()
    {
        QTest::addColumn<QString>("key");
        // 1024 'k' characters take 1024 bytes. 342 characters of three bytes each take 1026.
        QTest::newRow("empty") << "";
        QTest::newRow("leading slash") << "/13800000000/a.wav";
        QTest::newRow("leading backslash") << "\\13800000000\\a.wav";
        QTest::newRow("1024 bytes") << QString(1024, QLatin1Char('k'));
        QTest::newRow("1026 bytes in 342 characters") << QString(342, QChar(0x5f55));
    }
    void refusedNamesSendNothing()
    {
        QFETCH(QString, key);
        LogCapture log;
        // upload refuses the key and logs the same code the storage would have sent, without
        // sending anything.
        QCOMPARE(OssCloudHelper::upload(key, "data"), QString());
        QCOMPARE(log.count(QStringLiteral("PutObject fail: code: InvalidObjectName")), 1);
        QCOMPARE(OssCloudHelper::presignedUrl(key, QDateTime::currentSecsSinceEpoch() + 600), QString());
        // init resets the simulator, so an empty request log proves neither call went out.
        QCOMPARE(sim.get(QStringLiteral("/__sim/oss/requests")).value(QLatin1String("requests")).toArray().size(), 0);
    }

    void zeroBytesSendNothing()
    {
        LogCapture log;
        // Empty data is refused and logged once before any request is made.
        QCOMPARE(OssCloudHelper::upload(QStringLiteral("empty.wav"), QByteArray()), QString());
        QCOMPARE(log.count(QStringLiteral("数据为空")), 1);
        QCOMPARE(sim.get(QStringLiteral("/__sim/oss/requests")).value(QLatin1String("requests")).toArray().size(), 0);
    }

    void expiredLinkIsRefused()
    {
        // The object is stored first, so the 403 below comes from the expiry set 60 seconds in the
        // past, not from a missing object.
        QVERIFY(!OssCloudHelper::upload(QStringLiteral("old.wav"), "abc").isEmpty());
        const Fetched got
            = fetch(OssCloudHelper::presignedUrl(QStringLiteral("old.wav"), QDateTime::currentSecsSinceEpoch() - 60));
        QCOMPARE(got.status, 403);
        QVERIFY(got.body.contains("Request has expired"));
    }

    void refusedOrBrokenUploads_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("misconfigured"); // "secret", "path style" or nothing
        QTest::addColumn<QString>("logged");
        // Here the secret is wrong and the path style is not enabled on the simulator, so the
        // storage's own error codes come back. The injected rows make it answer 503, drop the
        // connection, never answer, or send garbage.
        QTest::newRow("wrong secret") << QJsonObject() << "secret"
                                      << "code: SignatureDoesNotMatch";
        QTest::newRow("path style where it is not served") << QJsonObject() << "path style"
                                                           << "code: SecondLevelDomainForbidden";
        QTest::newRow("server error") << QJsonObject {{"target", "oss"}, {"kind", "status"}, {"status", 503}} << ""
                                      << "code: 503";
        QTest::newRow("connection dropped") << QJsonObject {{"target", "oss"}, {"kind", "drop"}} << ""
                                            << "PutObject fail: code: ";
        QTest::newRow("never answers") << QJsonObject {{"target", "oss"}, {"kind", "hang"}} << ""
                                       << "PutObject fail: code: ";
        QTest::newRow("garbage") << QJsonObject {{"target", "oss"}, {"kind", "garbage"}} << ""
                                 << "PutObject fail: code: ";
    }
    void refusedOrBrokenUploads()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, misconfigured);
        QFETCH(QString, logged);
        if (!fault.isEmpty())
            sim.control(QStringLiteral("/__sim/faults"), fault);
        if (misconfigured == QLatin1String("secret"))
            Configurations::setValue(QLatin1String(ServiceConfig::OssAccessKeySecretKey), QStringLiteral("nope"));
        if (misconfigured == QLatin1String("path style")) {
            Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
            Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
        }
        // A short timeout makes the never-answering row end well within the test.
        Configurations::setValue(QLatin1String(ServiceConfig::OssTimeoutKey), 700);
        LogCapture log;
        const QString link = OssCloudHelper::upload(QStringLiteral("f.wav"), "data");
        // The fault is cleared right after the upload, before any check can return early, so a
        // hanging or garbage mode never outlives this row.
        sim.control(QStringLiteral("/__sim/faults/clear"));
        if (QTest::currentDataTag() == QLatin1String("garbage")) {
            // 200 with a body: the object counts as stored.
            QVERIFY(link.isEmpty() || link.endsWith(QLatin1String("/f.wav")));
            return;
        }
        QVERIFY(link.isEmpty());
        // Each failure is logged exactly once.
        QCOMPARE(log.count(logged), 1);
    }

    // The answer to an upload is read only up to a small size: an announced
    // or streamed answer beyond it fails the upload at once, without waiting
    // for the rest (which never comes here).
    void uploadAnswerIsBounded_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("logged");
        QTest::newRow("announced answer too long")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n0123456789") << "code: AnswerTooLarge";
        QTest::newRow("streamed answer too long")
            << QByteArray("HTTP/1.1 403 Forbidden\r\nTransfer-Encoding: chunked\r\n\r\n30000\r\n")
                + QByteArray(0x30000, 'x') + "\r\n"
            << "code: AnswerTooLarge";
        // A small XML error document is read in full, and its Code and Message are logged.
        QTest::newRow("short error document") << FakeHttpServer::response(
            "<Error><Code>AccessDenied</Code><Message>no</Message></Error>", "application/xml", 403)
                                              << "code: AccessDenied , message: no";
    }
    void uploadAnswerIsBounded()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, logged);
        // The upload blocks this thread, so the server runs on a thread of its own.
        std::atomic<quint16> port {0};
        QByteArray method;
        // method is written on the server thread. It is read only after thread->wait(), which
        // orders the two accesses.
        QThread* thread = QThread::create([&port, &method, answer] {
            FakeHttpServer server;
            server.keepOpen = true;
            server.reply = [&method, answer](const FakeHttpServer::Request& request) {
                method = request.method;
                return answer;
            };
            port = server.port();
            // The server thread runs its own event loop until exit() below.
            QEventLoop().exec();
        });
        thread->start();
        // Waits until the server thread has published its listening port.
        QTRY_VERIFY(port != 0);
        // This server stands in for the storage itself: reached directly, by
        // address, not through the simulator that plays the bucket's host name.
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Path style is used with a plain address, since no bucket host name reaches this server.
        Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
        Configurations::setValue(
            QLatin1String(ServiceConfig::OssEndpointKey), QStringLiteral("http://127.0.0.1:%1").arg(port.load()));
        // This is well above how long the bounded answers take. A timeout would log a different
        // message, so the count below tells the size check apart.
        Configurations::setValue(QLatin1String(ServiceConfig::OssTimeoutKey), 5000);
        LogCapture log;
        const QString link = OssCloudHelper::upload(QStringLiteral("f.wav"), "data");
        // The thread must have stopped before method is read and before the thread object is
        // deleted.
        thread->exit();
        thread->wait();
        delete thread;
        QNetworkProxy::setApplicationProxy(proxy);
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
        // PUT shows the upload did reach the server before it failed.
        QCOMPARE(method, QByteArray("PUT"));
        QVERIFY(link.isEmpty());
        QCOMPARE(log.count(logged), 1);
    }

    // The caller's own events wait until the upload has returned.
    void noEventsDeliveredDuringUpload()
    {
        sim.control(
            QStringLiteral("/__sim/faults"), QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", 300}});
        bool fired = false;
        // Both are posted events. If upload ran a nested event loop that handled them, fired would
        // already be true when it returns.
        QTimer::singleShot(0, this, [&fired] { fired = true; });
        QMetaObject::invokeMethod(
            this, [&fired] { fired = true; }, Qt::QueuedConnection);
        QVERIFY(!OssCloudHelper::upload(QStringLiteral("slow.wav"), "abc").isEmpty());
        QVERIFY(!fired);
        // Once upload has returned, QTRY processes events and both run.
        QTRY_VERIFY(fired);
    }

    // A slow upload of a big file: the file is read, hashed and sent while
    // the caller's event loop goes on turning, and the stored object is the
    // file, byte for byte.
    void uploadFileKeepsTheEventLoopTurning()
    {
        // 20 MiB, which is exactly twenty pattern blocks.
        const qint64 size = 20 * 1024 * 1024;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.wav"));
        const QByteArray md5 = writePattern(path, size);
        QVERIFY(!md5.isEmpty());
        sim.control(
            QStringLiteral("/__sim/faults"), QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", 500}});

        // Real time on purpose: what is measured is how long this thread's
        // event loop went without turning, which no clock seam can stand in
        // for.
        QElapsedTimer sinceLastTick;
        qint64 largestGap = 0;
        QTimer ticker;
        // A precise 5 ms timer. Each timeout records the time since the one before and restarts
        // the clock, so largestGap is the longest stretch without event processing.
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] { largestGap = std::max(largestGap, sinceLastTick.restart()); });
        UploadReport report;
        sinceLastTick.start();
        ticker.start();
        // uploadFile returns at once; its answer comes later through the callback, never from
        // inside this call.
        OssCloudHelper::uploadFile(QStringLiteral("rec/big.wav"), path, this, report.callback());
        QCOMPARE(report.calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 120000);
        ticker.stop();

        QCOMPARE(report.error, QString());
        QCOMPARE(report.link, QStringLiteral("http://pelmardesk-win.localhost:%1/rec/big.wav").arg(sim.port()));
        // A 50 ms gap means about ten ticks missed in a row.
        QVERIFY2(largestGap < 50, qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(largestGap)));
        const QJsonArray objects
            = sim.get(QStringLiteral("/__sim/oss/objects")).value(QLatin1String("objects")).toArray();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].toObject().value(QLatin1String("size")).toVariant().toLongLong(), size);
        // The etag equals the MD5 computed while the file was written, so the stored bytes are the
        // file in order.
        QCOMPARE(objects[0].toObject().value(QLatin1String("etag")).toString(), QString::fromLatin1(md5));
    }

    void uploadFileFailures_data()
    {
        QTest::addColumn<QString>("key");
        // "missing" means no file is created, "empty" a file of zero bytes, and anything else a
        // decimal size in bytes.
        QTest::addColumn<QString>("file"); // "missing", "empty" or a size
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << "a.wav"
                                      << "missing" << QJsonObject() << "code: FileUnreadable";
        QTest::newRow("empty file") << "a.wav"
                                    << "empty" << QJsonObject() << "code: EmptyFile";
        QTest::newRow("refused name") << "/a.wav"
                                      << "100" << QJsonObject() << "code: InvalidObjectName";
        QTest::newRow("server error") << "a.wav"
                                      << "100" << QJsonObject {{"target", "oss"}, {"kind", "status"}, {"status", 503}}
                                      << "code: 503";
        QTest::newRow("connection dropped")
            << "a.wav"
            << "100" << QJsonObject {{"target", "oss"}, {"kind", "drop"}} << "PutObject fail: code: ";
        // For uploadFile, the garbage answer of the simulator must end in AnswerTooLarge.
        QTest::newRow("answer too long") << "a.wav"
                                         << "100" << QJsonObject {{"target", "oss"}, {"kind", "garbage"}}
                                         << "code: AnswerTooLarge";
    }
    void uploadFileFailures()
    {
        QFETCH(QString, key);
        QFETCH(QString, file);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.wav"));
        if (file == QLatin1String("empty"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        else if (file != QLatin1String("missing"))
            QVERIFY(!writePattern(path, file.toInt()).isEmpty());
        if (!fault.isEmpty())
            sim.control(QStringLiteral("/__sim/faults"), fault);
        LogCapture log;
        UploadReport report;
        OssCloudHelper::uploadFile(key, path, this, report.callback());
        // Exactly one answer within 30 s, for failures found before sending and after it alike.
        QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
        QCOMPARE(report.link, QString());
        QVERIFY2(report.error.contains(error), qPrintable(report.error));
        QCOMPARE(log.count(error), 1);
        // No row may leave an object behind.
        QCOMPARE(sim.get(QStringLiteral("/__sim/oss/objects")).value(QLatin1String("objects")).toArray().size(), 0);
    }

    // The answer of an upload whose context is gone is dropped; the upload
    // itself is carried out.
    void uploadFileOutlivesItsContext()
    {
        QTemporaryDir dir;
        QVERIFY(!writePattern(dir.filePath(QStringLiteral("a.wav")), 1000).isEmpty());
        // Deleted right after the upload starts. The upload still runs to the end, as the object
        // count shows.
        auto* context = new QObject;
        UploadReport orphan;
        OssCloudHelper::uploadFile(
            QStringLiteral("a.wav"), dir.filePath(QStringLiteral("a.wav")), context, orphan.callback());
        delete context;
        QTRY_COMPARE(sim.get(QStringLiteral("/__sim/oss/objects")).value(QLatin1String("objects")).toArray().size(), 1);
        // A later upload's answer comes after the first one's would have.
        UploadReport later;
        OssCloudHelper::uploadFile(
            QStringLiteral("b.wav"), dir.filePath(QStringLiteral("a.wav")), this, later.callback());
        QTRY_COMPARE(later.calls, 1);
        QVERIFY(!later.link.isEmpty());
        // The later answer came after the orphan's would have, so zero here means the orphan's
        // callback was dropped, not merely late.
        QCOMPARE(orphan.calls, 0);
    }

private:
    TestAppDir appDir;
    CloudSim sim;
};

// A core application without GUI is enough for the network and event loop used here.
QTEST_GUILESS_MAIN(TestOssCloud)
#include "tst_osscloud.moc"
