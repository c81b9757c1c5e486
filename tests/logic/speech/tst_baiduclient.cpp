/*
 * Tests the translation client's URL signing, HTTP date, request body, reply parsing and network
 * failure handling. Before each test, init gives a fresh application folder, a log capture and a
 * transport that only records each outgoing URL and body into sent; cleanup sets an empty
 * transport again. The static helpers signature, signUrl, httpDate, requestBody and handleReply
 * are called directly. translate is checked three ways: through the recording transport, through a
 * local server that fails every request, and through the cloud simulator.
 */
#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "logic/client/BaiduClient.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

#include <clocale>

namespace {
// One request caught by the recording transport: the signed URL and the raw JSON body.
struct Sent
{
    QString url;
    QByteArray body;
};

QByteArray successReply(const QString& dst)
{
    // The inner object is serialised first because it travels Base64-encoded inside the outer
    // document.
    const QByteArray inner = QJsonDocument(
        QJsonObject {{"from", "cn"}, {"to", "en"}, {"trans_result", QJsonObject {{"src", "x"}, {"dst", dst}}}})
                                 .toJson(QJsonDocument::Compact);
    return QJsonDocument(QJsonObject {{"header", QJsonObject {{"code", 0}, {"message", "success"}}},
                             {"payload", QJsonObject {{"result", QJsonObject {{"text", QString(inner.toBase64())}}}}}})
        .toJson(QJsonDocument::Compact);
}

// A one-shot HTTP server that answers every request with a fixed status.
class TinyHttpServer : public QTcpServer
{
public:
    explicit TinyHttpServer(QByteArray status)
        : status(std::move(status))
    {
        // Port 0 lets the system choose a free port, which the tests read back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Bytes are gathered across readyRead calls because the request head may arrive in
                // pieces. The answer goes out only once the blank line ending the headers has been
                // seen; the request body is not waited for.
                received += socket->readAll();
                if (!received.contains("\r\n\r\n"))
                    return;
                // The body is the same JSON whatever the status, so a failed request still brings
                // back parseable text that must not turn into a callback.
                const QByteArray body = "{\"message\":\"HMAC signature does not match\"}";
                // Content-Length and Connection: close mark where the reply ends before the server
                // hangs up.
                socket->write("HTTP/1.1 " + this->status + "\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
    }
    QByteArray status;
    // Shared by all connections, so it begins with the first request's head;
    // networkFailuresCallNothing checks its request line.
    QByteArray received;
};
} // namespace

class TestBaiduClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signatureMatchesPublishedExample();
    void signedUrl();
    void host_data();
    void host();
    void dateIsEnglishWhateverTheLocale();
    void productionSignatureCoversPostOfTheServicePath();

    void request_data();
    void request();
    void emptySentenceSendsNothing();
    void reply_data();
    void reply();

    void networkFailuresCallNothing_data();
    void networkFailuresCallNothing();
    void translatesThroughTheSimulator();

private:
    // Created in init and deleted in cleanup, so each test has its own configuration folder.
    TestAppDir* appDir = nullptr;
    QSharedPointer<LogCapture> log;
    QList<Sent> sent;
};

void TestBaiduClient::init()
{
    appDir = new TestAppDir;
    QDir().mkpath(appDir->filePath("/config"));
    log = LogCapture::install();
    sent.clear();
    // The recorder never calls the success or failure hook, so translate callbacks stay silent
    // here and only what would have been sent is checked.
    BaiduClient::instance().setTransport(
        [this](const QString& url, const QByteArray& body, BaiduClient::SuccessHook, BaiduClient::FailHook) {
            sent.append({url, body});
        });
}

void TestBaiduClient::cleanup()
{
    // An empty transport is what the network tests use to send real requests, so it is the state
    // each test is left in.
    BaiduClient::instance().setTransport({});
    Logging::Logger::instance().clearDestinations();
    log.reset();
    delete appDir;
    appDir = nullptr;
}

void TestBaiduClient::signatureMatchesPublishedExample()
{
    // The signature over host, date and request line, made with the secret, must equal this fixed
    // value; signedUrl expects the same value inside its authorization.
    QCOMPARE(BaiduClient::signature("iat-api.xfyun.cn", "Wed, 10 Jul 2019 07:35:43 GMT", "GET /v2/iat HTTP/1.1",
                 "secretxxxxxxxx2df7900c09xxxxxxxx"),
        std::string("Hp3Ty4ZkSBmL8jKyOLpQiv9Sr5nvmeYEH7WsL/ZO2Jg="));
}

void TestBaiduClient::signedUrl()
{
    // Arguments are URL, key, secret, request line, then date.
    const std::string url = BaiduClient::signUrl("wss://iat-api.xfyun.cn/v2/iat", "keyxxxxxxxx8ee279348519exxxxxxxx",
        "secretxxxxxxxx2df7900c09xxxxxxxx", "GET /v2/iat HTTP/1.1", "Wed, 10 Jul 2019 07:35:43 GMT");
    const QString text = QString::fromStdString(url);
    QVERIFY2(text.startsWith("wss://iat-api.xfyun.cn/v2/iat?authorization="), qPrintable(text));
    // host and date follow authorization, and the date is percent-encoded: commas become %2C,
    // spaces %20 and colons %3A.
    QVERIFY(text.endsWith("&host=iat-api.xfyun.cn&date=Wed%2C%2010%20Jul%202019%2007%3A35%3A43%20GMT"));
    // Takes the text between ?authorization= and the next &, which is the Base64 authorization
    // value.
    const QString authorization = text.section("?authorization=", 1).section('&', 0, 0);
    // Decoded, it names the key, the hmac-sha256 algorithm, the signed header list and the same
    // signature as the test above.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(authorization.toLatin1())),
        QString("api_key=\"keyxxxxxxxx8ee279348519exxxxxxxx\", algorithm=\"hmac-sha256\", "
                "headers=\"host date request-line\", signature=\"Hp3Ty4ZkSBmL8jKyOLpQiv9Sr5nvmeYEH7WsL/ZO2Jg=\""));
}

void TestBaiduClient::host_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::newRow("https with path") << "https://itrans.example.com/v1/its"
                                     << "itrans.example.com";
    QTest::newRow("port kept") << "http://127.0.0.1:8123/v1/its"
                               << "127.0.0.1:8123";
    QTest::newRow("no path") << "https://host.example"
                             << "host.example";
}

void TestBaiduClient::host()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    const QString signedUrl = QString::fromStdString(
        BaiduClient::signUrl(url.toStdString(), "k", "s", "POST /v1/its HTTP/1.1", "Mon, 01 Jan 2024 00:00:00 GMT"));
    QCOMPARE(signedUrl.section("&host=", 1).section('&', 0, 0), host);
    // The given URL comes first unchanged, path included, and the query follows it.
    QVERIFY(signedUrl.startsWith(url + "?authorization="));
}

void TestBaiduClient::dateIsEnglishWhateverTheLocale()
{
    const QLocale before;
    // Both the Qt default locale and the C runtime's LC_TIME are switched to German, so a
    // formatter that used either would give German day or month names.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The result is ignored: if the locale is missing, setlocale returns null and the test still
    // runs with the Qt locale changed.
    const char* lcTime = std::setlocale(LC_TIME, "de_DE.UTF-8");
    Q_UNUSED(lcTime)

    QCOMPARE(BaiduClient::httpDate(QDateTime(QDate(2019, 7, 10), QTime(7, 35, 43), Qt::UTC)),
        std::string("Wed, 10 Jul 2019 07:35:43 GMT"));
    // Another offset is converted to UTC first.
    QCOMPARE(BaiduClient::httpDate(QDateTime(QDate(2024, 3, 5), QTime(1, 1, 2), Qt::OffsetFromUTC, -7 * 3600)),
        std::string("Tue, 05 Mar 2024 08:01:02 GMT"));
    // The last second of a year is printed as it is.
    QCOMPARE(BaiduClient::httpDate(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)),
        std::string("Sun, 31 Dec 2023 23:59:59 GMT"));
    // An invalid moment still gives a well-formed date (the current one).
    const std::string fallback = BaiduClient::httpDate(QDateTime());
    // Only the shape can be checked because the current time is used: three-letter day, two-digit
    // day, three-letter month, four-digit year, time, then GMT.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT$"))
                 .match(QString::fromStdString(fallback))
                 .hasMatch(),
        fallback.c_str());

    // Both locales are set back so later tests are unaffected; LC_TIME is reset to C, not to its
    // value before the test.
    std::setlocale(LC_TIME, "C");
    QLocale::setDefault(before);
}

void TestBaiduClient::productionSignatureCoversPostOfTheServicePath()
{
    // The four-argument signUrl receives only the path and supplies the request line and the
    // current date itself.
    const QString url
        = QString::fromStdString(BaiduClient::signUrl("https://its.example.com/v1/its", "key", "secret", "/v1/its"));
    // The date is read back from the URL and parsed in the C locale, then must lie within 60
    // seconds of now.
    const QString date = QUrl::fromPercentEncoding(url.section("&date=", 1).toLatin1());
    const QDateTime when = QLocale::c().toDateTime(date, "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
    QVERIFY2(when.isValid(), qPrintable(date));
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(QDateTime(when.date(), when.time(), Qt::UTC))) < 60);
    // Signing again with that date and the request line POST /v1/its HTTP/1.1 must give the
    // identical URL, so the default request line is POST, the path and HTTP/1.1.
    const std::string expected = BaiduClient::signUrl(
        "https://its.example.com/v1/its", "key", "secret", "POST /v1/its HTTP/1.1", date.toStdString());
    QCOMPARE(url, QString::fromStdString(expected));
    // The log shows the link without its signature.
    const QString authorization = url.section("?authorization=", 1).section('&', 0, 0);
    QString shown = url;
    // The logged URL has its authorization value replaced by <redacted>; that line appears exactly
    // once and the value never appears.
    shown.replace(authorization, "<redacted>");
    QCOMPARE(log->count("url: \"" + shown + "\""), 1);
    QCOMPARE(log->count(authorization), 0);
}

void TestBaiduClient::request_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sentFrom");
    QTest::addColumn<QString>("sentTo");

    // zh in any case is sent as cn, cn stays cn, and other codes pass unchanged.
    QTest::newRow("ZH to en") << "今天天气很好。"
                              << "ZH"
                              << "en"
                              << "cn"
                              << "en";
    QTest::newRow("en to zh") << "Hello world."
                              << "en"
                              << "zh"
                              << "en"
                              << "cn";
    QTest::newRow("Zh to ja") << "你好"
                              << "Zh"
                              << "ja"
                              << "cn"
                              << "ja";
    QTest::newRow("cn stays") << "你好"
                              << "cn"
                              << "en"
                              << "cn"
                              << "en";
    // Quotes, a backslash and braces in the text must survive, since the body must still parse and
    // the text come back intact.
    QTest::newRow("double quote in the text") << "He said \"hi\" \\ {}"
                                              << "en"
                                              << "zh"
                                              << "en"
                                              << "cn";
    // A quote inside a language code must be escaped so the body still parses.
    QTest::newRow("quote in a language code") << "x"
                                              << "e\"n"
                                              << "zh"
                                              << "e\"n"
                                              << "cn";
}

void TestBaiduClient::request()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, sentFrom);
    QFETCH(QString, sentTo);

    // translate takes its service URL from the /Translate/Url setting.
    Configurations::setValue("/Translate/Url", "https://its.example.com/v1/its");
    BaiduClient::instance().translate(text, from, to, [](const QString&, int) {});
    // With the recording transport the request is already stored when translate returns, exactly
    // once.
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent[0].url.startsWith("https://its.example.com/v1/its?authorization="));
    QVERIFY(sent[0].url.contains("&host=its.example.com&date="));

    QJsonParseError error;
    const QJsonObject body = QJsonDocument::fromJson(sent[0].body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject header = body.value("header").toObject();
    // Header values are fixed: app_id, status 3 and res_id its_en_cn_word stay the same whatever
    // the languages are.
    QCOMPARE(header.value("app_id").toString(), QString("c10d51b1"));
    QCOMPARE(header.value("status").toInt(), 3);
    QCOMPARE(header.value("res_id").toString(), QString("its_en_cn_word"));
    const QJsonObject its = body.value("parameter").toObject().value("its").toObject();
    QCOMPARE(its.value("from").toString(), sentFrom);
    QCOMPARE(its.value("to").toString(), sentTo);
    // result must be present as an object even though the request leaves it empty.
    QVERIFY(its.value("result").isObject());
    const QJsonObject input = body.value("payload").toObject().value("input_data").toObject();
    QCOMPARE(input.value("encoding").toString(), QString("utf8"));
    QCOMPARE(input.value("status").toInt(), 3);
    // The text is sent as Base64 of its UTF-8 bytes and must decode back to the input exactly.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(input.value("text").toString().toLatin1())), text);
}

void TestBaiduClient::emptySentenceSendsNothing()
{
    bool called = false;
    // An empty sentence stops before the transport: nothing is sent and the callback is never
    // called.
    BaiduClient::instance().translate(QString(), "zh", "en", [&](const QString&, int) { called = true; });
    QVERIFY(sent.isEmpty());
    QVERIFY(!called);

    // The body as it goes out, members in their order.
    QCOMPARE(BaiduClient::requestBody("c10d51b1", "cn", "en", "A"),
        QByteArray("{ \"header\": { \"app_id\": \"c10d51b1\", \"status\": 3, \"res_id\": \"its_en_cn_word\" }, "
                   "\"parameter\": { \"its\": { \"from\": \"cn\", \"to\": \"en\", \"result\": {} } }, "
                   "\"payload\": { \"input_data\": { \"encoding\": \"utf8\", \"status\": 3, \"text\": \"QQ==\" } } }"));
}

void TestBaiduClient::reply_data()
{
    // calls lists the texts handleReply must pass to the callback, each with code 0; logged, when
    // not empty, must appear in the log at least once.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("logged");

    // okHeader is an unclosed object; each row appends its own members and the closing brace.
    const QByteArray okHeader = "{\"header\":{\"code\":0,\"message\":\"success\"},";
    QTest::newRow("translation") << successReply("The weather is nice today.")
                                 << QStringList {"The weather is nice today."} << "";
    // A non-zero code gives no callback and logs the service's message.
    QTest::newRow("error code") << QByteArray("{\"header\":{\"code\":10313,\"message\":\"invalid appid\"}}")
                                << QStringList() << "invalid appid";
    // A non-zero code wins even when a payload with text is present.
    QTest::newRow("error code with payload")
        << QByteArray("{\"header\":{\"code\":1,\"message\":\"m\"},\"payload\":{\"result\":{\"text\":\"e30=\"}}}")
        << QStringList() << "";
    // A code given as a string is not success, and its message is still logged.
    QTest::newRow("code as text") << QByteArray("{\"header\":{\"code\":\"0\",\"message\":\"odd\"}}") << QStringList()
                                  << "odd";
    QTest::newRow("no payload") << okHeader + "\"x\":1}" << QStringList() << "";
    QTest::newRow("payload an array") << okHeader + "\"payload\":[]}" << QStringList() << "";
    QTest::newRow("result without text") << okHeader + "\"payload\":{\"result\":{}}}" << QStringList() << "";
    // Once header code 0 and payload.result.text exist, the callback runs with an empty string
    // even if the text is not Base64 JSON or has no dst.
    QTest::newRow("text not Base64 JSON")
        << okHeader + "\"payload\":{\"result\":{\"text\":\"%%%\"}}}" << QStringList {""} << "";
    QTest::newRow("dst missing") << okHeader + "\"payload\":{\"result\":{\"text\":\"eyJ0cmFuc19yZXN1bHQiOnt9fQ==\"}}}"
                                 << QStringList {""} << "";
    // A missing or wrongly typed header, a top-level array, non-JSON, empty and cut-off input all
    // give no callback.
    QTest::newRow("no header") << QByteArray("{\"payload\":{}}") << QStringList() << "";
    QTest::newRow("header without code") << QByteArray("{\"header\":{\"message\":\"m\"}}") << QStringList() << "";
    QTest::newRow("header a string") << QByteArray("{\"header\":\"code\"}") << QStringList() << "";
    QTest::newRow("array") << QByteArray("[{\"header\":{\"code\":0}}]") << QStringList() << "";
    QTest::newRow("not JSON") << QByteArray("<html>502 Bad Gateway</html>") << QStringList() << "";
    QTest::newRow("empty") << QByteArray() << QStringList() << "";
    // The first 60 bytes stop inside the success reply, so it no longer parses.
    QTest::newRow("truncated") << successReply("abc").left(60) << QStringList() << "";
}

void TestBaiduClient::reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, calls);
    QFETCH(QString, logged);

    QStringList seen;
    BaiduClient::handleReply(reply, [&](const QString& text, int code) {
        QCOMPARE(code, 0);
        seen.append(text);
    });
    QCOMPARE(seen, calls);
    if (!logged.isEmpty())
        QVERIFY(log->count(logged) >= 1);
}

void TestBaiduClient::networkFailuresCallNothing_data()
{
    QTest::addColumn<QByteArray>("status"); // empty: nothing listens
    QTest::newRow("connection refused") << QByteArray();
    QTest::newRow("gateway refuses the signature") << QByteArray("401 Unauthorized");
    QTest::newRow("server error") << QByteArray("500 Internal Server Error");
}

void TestBaiduClient::networkFailuresCallNothing()
{
    QFETCH(QByteArray, status);
    // The network path is needed, so the recorder set in init is replaced by an empty transport.
    BaiduClient::instance().setTransport({});

    QScopedPointer<TinyHttpServer> server;
    quint16 port = 0;
    if (status.isEmpty()) {
        // The probe frees its port when it goes out of scope, leaving a port nobody listens on, so
        // the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } else {
        server.reset(new TinyHttpServer(status));
        port = server->serverPort();
    }
    Configurations::setValue("/Translate/Url", QString("http://127.0.0.1:%1/v1/its").arg(port));

    int calls = 0;
    BaiduClient::instance().translate("你好", "zh", "en", [&](const QString&, int) { ++calls; });
    // Each failure must log a warning; the callback count is checked only afterwards.
    QTRY_VERIFY(log->count("WARN") >= 1);
    // A second request fails the same way: by its warning the first has long
    // ended.
    const int warnings = log->count("WARN");
    BaiduClient::instance().translate("再见", "zh", "en", [&](const QString&, int) { ++calls; });
    QTRY_VERIFY(log->count("WARN") > warnings);
    // Neither a refused connection nor an error status with a JSON body reaches the callback.
    QCOMPARE(calls, 0);
    if (server)
        QVERIFY(server->received.startsWith("POST /v1/its?authorization="));
}

void TestBaiduClient::translatesThroughTheSimulator()
{
    BaiduClient::instance().setTransport({});
    CloudSim sim;
    QVERIFY(sim.start());
    // The simulator serves the translation path under its own base URL.
    Configurations::setValue("/Translate/Url", sim.baseUrl() + "/v1/its");

    QStringList zhEn;
    QStringList enZh;
    BaiduClient::instance().translate("今天天气很好。", "ZH", "en", [&](const QString& t, int code) {
        QCOMPARE(code, 0);
        zhEn.append(t);
    });
    // Both requests are sent before either answers; each callback must get only its own
    // translation.
    BaiduClient::instance().translate("Hello world.", "en", "zh", [&](const QString& t, int) { enZh.append(t); });
    QTRY_COMPARE(zhEn, QStringList {"The weather is nice today."});
    QTRY_COMPARE(enZh, QStringList {"你好，世界。"});

    // The simulator lists the requests it received: exactly two, each answered with code 0.
    const QJsonArray requests = sim.get("/__sim/translate/requests").value("requests").toArray();
    QCOMPARE(requests.size(), 2);
    for (const QJsonValue& request : requests)
        QCOMPARE(request.toObject().value("code").toInt(), 0);
}

QTEST_GUILESS_MAIN(TestBaiduClient)
#include "tst_baiduclient.moc"
