// The simulator as Qt's network classes see it: the test-side helper, form and
// JSON bodies as QNetworkAccessManager sends them, object keys as QUrl encodes
// them, and the recognition URL with its unescaped Base64 as QWebSocket opens it.

#include "common/CloudSim.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

namespace {

// Result of one blocking request. status stays 0 when no HTTP status arrived, as on a dropped
// connection; body is whatever was read before the reply finished.
struct Reply
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one request with any verb and blocks in a local event loop until the reply finishes. The
// proxy is switched off so that a system proxy cannot take requests meant for the local simulator.
// A ten-second single-shot aborts a hung reply; abort also emits finished, so the loop always
// ends. Using the reply as the timer's context drops the timeout once the reply is deleted.
Reply send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
    const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    for (const auto& h : headers)
        request.setRawHeader(h.first, h.second);
    QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, reply, &QNetworkReply::abort);
    loop.exec();
    Reply r {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
    delete reply;
    return r;
}

// The C locale keeps day and month names in English whatever the system locale is, as the Date
// header and the signature built from it need.
QString httpDate(const QDateTime& t)
{
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

// Key id and secret for the signed PUT and the presigned GET below. The same secret signs both, so
// both requests succeed only if the simulator checks them against this pair.
const QByteArray OssKeyId = "LTAI5tSimPelmarDeskTest1";
const QByteArray OssSecret = "SimulatorTestSecretPelmarDesk0";

} // namespace

class TestCloudSim : public QObject
{
    Q_OBJECT

private slots:
    // One simulator serves every test function, and a failed start ends the run before any test
    // uses it.
    void initTestCase()
    {
        QVERIFY2(sim.start(), "simulator did not start");
        QVERIFY(sim.port() > 0);
    }
    // Resets the simulator before each function and data row, so users, faults and the path-style
    // switch set by one case never reach the next.
    void init() { sim.reset(); }

    void helperStartsAnotherInstanceAndStopsIt()
    {
        CloudSim second;
        QVERIFY(second.start());
        // The second instance gets a port of its own. Stopping it must leave the shared simulator
        // answering, which the 200 from /__sim/config confirms.
        QVERIFY(second.port() != sim.port());
        second.stop();
        QVERIFY(!second.isRunning());
        int status = 0;
        sim.get(QStringLiteral("/__sim/config"), &status);
        QCOMPARE(status, 200);
    }

    void formAndJsonBodiesAsQtSendsThem()
    {
        // The password mixes a non-ASCII word, a space and '&', so login succeeds only if the
        // simulator decodes the fully percent-encoded form body as QUrlQuery writes it.
        sim.control(QStringLiteral("/__sim/users"),
            QJsonObject {{"phone", "13812345678"}, {"password", QStringLiteral("密码 1&2")}});
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("password"), QStringLiteral("密码 1&2"));
        form.addQueryItem(QStringLiteral("name"), QStringLiteral("13812345678"));
        Reply login = send("POST", QUrl(sim.serviceBase() + "recordLogin.json"),
            form.toString(QUrl::FullyEncoded).toUtf8(), {{"Content-Type", "application/x-www-form-urlencoded"}});
        const QJsonObject env = QJsonDocument::fromJson(login.body).object();
        QCOMPARE(env.value("rc").toString(), QStringLiteral("0"));
        // The id arrives as a number in data.id and is sent back as a string in the JSON body.
        const QString uid = QString::number(env.value("data").toObject().value("id").toInt());

        Reply saved = send("POST", QUrl(sim.serviceBase() + "editiorSaveRecord"),
            QJsonDocument(QJsonObject {{"userid", uid}, {"duration", "3"}, {"createTime", "0"}})
                .toJson(QJsonDocument::Compact),
            {{"Content-Type", "application/json;charset=utf-8"}});
        QCOMPARE(QJsonDocument::fromJson(saved.body).object().value("rc").toString(), QStringLiteral("0"));
    }

    // The bucket is named by the Host header, as the real service wants it;
    // path-style addressing only once the simulator allows it.
    void signedObjectPutAndPresignedGet_data()
    {
        // The blank and Chinese keys test how QUrl percent-encodes the path. The last row repeats
        // the Chinese key with the bucket in the path instead of the Host header.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("pathStyle");
        QTest::newRow("plain") << "records/a.wav" << false;
        QTest::newRow("blank") << "records/my recording.wav" << false;
        QTest::newRow("chinese") << QStringLiteral("records/录音 1.wav") << false;
        QTest::newRow("chinese, path style") << QStringLiteral("records/录音 1.wav") << true;
    }
    void signedObjectPutAndPresignedGet()
    {
        QFETCH(QString, key);
        QFETCH(bool, pathStyle);
        // The switch set here lasts only for this row, because init resets the simulator before
        // the next one.
        if (pathStyle)
            sim.control(QStringLiteral("/__sim/oss"), QJsonObject {{"allowPathStyle", true}});
        // The bucket is named as a subdomain of localhost. The URL itself still points at the
        // simulator, so the connection goes there while the Host header carries the bucket.
        const QByteArray host = "pelmardesk-win.localhost:" + QByteArray::number(sim.port());
        const QByteArray data = "RIFF-data";
        const QByteArray md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64();
        const QByteArray date = httpDate(QDateTime::currentDateTimeUtc()).toLatin1();
        const QByteArray resource = "/pelmardesk-win/" + key.toUtf8();
        // The string to sign is the verb, Content-MD5, Content-Type, Date and then the resource
        // with the raw UTF-8 key, not percent-encoded. For "records/a.wav" the resource is
        // "/pelmardesk-win/records/a.wav". Its HMAC-SHA1 under the secret, in Base64, goes into
        // the "OSS id:signature" header.
        const QByteArray toSign = "PUT\n" + md5 + "\naudio/wav\n" + date + "\n" + resource;
        const QByteArray sig = QMessageAuthenticationCode::hash(toSign, OssSecret, QCryptographicHash::Sha1).toBase64();
        QUrl url(sim.baseUrl());
        // QUrl percent-encodes the space and the Chinese characters on the wire. The signature
        // matches only if the simulator decodes the path before it rebuilds the resource.
        url.setPath(pathStyle ? "/pelmardesk-win/" + key : "/" + key);
        using Headers = QList<QPair<QByteArray, QByteArray>>;
        // Path-style requests send no Host header of their own and leave Qt's default pointing at
        // the simulator's address.
        const Headers hostHeader = pathStyle ? Headers() : Headers {{"Host", host}};
        const Headers headers = Headers {{"Date", date}, {"Content-MD5", md5}, {"Content-Type", "audio/wav"},
                                    {"Authorization", "OSS " + OssKeyId + ":" + sig}}
            + hostHeader;
        Reply put = send("PUT", url, data, headers);
        QCOMPARE(put.status, 200);

        // A presigned GET signs the expiry time, 60 seconds ahead, in place of a Date. The empty
        // MD5 and type lines give the "GET\n\n\n" prefix.
        const qint64 expires = QDateTime::currentSecsSinceEpoch() + 60;
        const QByteArray getSig = QMessageAuthenticationCode::hash(
            "GET\n\n\n" + QByteArray::number(expires) + "\n" + resource, OssSecret, QCryptographicHash::Sha1)
                                      .toBase64();
        QUrlQuery q;
        q.addQueryItem("OSSAccessKeyId", OssKeyId);
        q.addQueryItem("Expires", QString::number(expires));
        // Base64 may contain '+', '/' and '=', so the signature is percent-encoded before it is
        // put into the query.
        q.addQueryItem("Signature", QString::fromLatin1(QUrl::toPercentEncoding(getSig)));
        url.setQuery(q);
        // The GET reuses the PUT's Host header, so the bucket is named the same way for both
        // requests.
        Reply get = send("GET", url, {}, hostHeader);
        QCOMPARE(get.status, 200);
        QCOMPARE(get.body, data);
    }

    void recognitionUrlWithUnescapedBase64()
    {
        // The parameters are compact JSON turned into standard Base64, which can contain '+', '/'
        // and '='. These are placed in the query unescaped, as in the URL the client builds.
        const QJsonObject param {{"aue", "raw"}, {"auth_id", QString(20, '0') + "a1b2c3d4e5f6"}, {"close_delay", "200"},
            {"data_type", "audio"}, {"dwa", "wpgs"}, {"interact_mode", "continuous"}, {"ptt", "1"},
            {"result_level", "complete"}, {"sample_rate", "16000"}, {"scene", "main"}, {"vad_bos", "1000"}};
        const QByteArray b64 = QJsonDocument(param).toJson(QJsonDocument::Compact).toBase64();
        const QByteArray curtime = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        // The checksum is the SHA-256 hex digest of the fixed hex string, then curtime, then the
        // Base64 parameters, so all three must reach the server unchanged.
        const QByteArray checksum
            = QCryptographicHash::hash("5e1f7e57a5e1a5e10000cafec10d51b0" + curtime + b64, QCryptographicHash::Sha256)
                  .toHex();
        const QString url
            = QStringLiteral("ws://127.0.0.1:%1/v1/aiui?appid=c10d51b0&checksum=%2&curtime=%3&param=%4"
                             "&signtype=sha256")
                  .arg(sim.port())
                  .arg(QString::fromLatin1(checksum), QString::fromLatin1(curtime), QString::fromLatin1(b64));
        QWebSocket socket;
        QStringList messages;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& m) { messages << m; });
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        // Tolerant mode accepts the unescaped Base64 in the query as written.
        socket.open(QUrl(url, QUrl::TolerantMode));
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::ConnectedState, 5000);
        // After 1280 bytes of silence, the text "--end--" sent as a binary frame ends the audio.
        // The server then closes the connection, which the disconnected spy waits for.
        socket.sendBinaryMessage(QByteArray(1280, '\0'));
        socket.sendBinaryMessage("--end--");
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
        // The first message must report the session started and the last must carry the result,
        // whatever comes in between.
        QVERIFY(!messages.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(messages.first().toUtf8()).object().value("action").toString(),
            QStringLiteral("started"));
        QCOMPARE(QJsonDocument::fromJson(messages.last().toUtf8()).object().value("action").toString(),
            QStringLiteral("result"));
    }

    // A forced status fault reaches Qt as InternalServerError, and a dropped connection as
    // RemoteHostClosedError.
    void faultsReachQtAsNetworkErrors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("status") << "status" << int(QNetworkReply::InternalServerError);
        QTest::newRow("drop") << "drop" << int(QNetworkReply::RemoteHostClosedError);
    }
    void faultsReachQtAsNetworkErrors()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        // The fault targets the update endpoint only, and the request below goes to that
        // endpoint's URL.
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "update"}, {"kind", kind}});
        Reply r = send("POST", QUrl(sim.updateUrl()), "{}", {{"Content-Type", "application/json"}});
        QCOMPARE(int(r.error), error);
    }

private:
    // Shared by every test function: it is started once in initTestCase and reset before each
    // case.
    CloudSim sim;
};

QTEST_GUILESS_MAIN(TestCloudSim)
#include "tst_cloudsim.moc"
