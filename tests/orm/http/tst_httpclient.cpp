// The HTTP client and its interceptors: how requests are built and encoded,
// how the service envelope is read, and how every kind of bad reply ends on
// the fail path with a log line.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "orm/UserVO.h"
#include "orm/http/FakeHttpServer.h"
#include "orm/http/HttpHelper.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace HttpRequest;

namespace {

// Collects what the callbacks received so the checks can run after QTRY_VERIFY waits. done is set
// on both success and fail, and completed only by complete. success stays false on the fail path,
// so tests can tell the two paths apart.
struct Outcome
{
    bool done = false;
    bool success = false;
    bool completed = false;
    Response response;
    int code = 0;
    QString text;
};

// Sends through a DefaultHttpInterceptor and records what reached it.
void sendDefault(const QString& url, Outcome& out, const QString& language = QStringLiteral("zh"),
    std::function<QString(int)> mapper = nullptr)
{
    // The language setting is shared by the whole process and changes how the envelope message is
    // chosen. cleanup() sets it back to "zh" after each test.
    Configurations::instance().language = language;
    HttpClient client(url);
    auto* interceptor = HttpHelper::createInterceptor<DefaultHttpInterceptor>(client);
    // Only envelope passes a mapper. The other callers leave it null.
    interceptor->messageMapper = mapper;
    // The callbacks write through references to out. Callers wait on out after this function has
    // returned and client has been destroyed, so delivery must not depend on this local object.
    interceptor
        ->success([&out](const Response& r) {
            out.success = true;
            out.response = r;
            out.done = true;
        })
        ->fail([&out](const Response& r, int code) {
            out.response = r;
            out.code = code;
            out.done = true;
        })
        ->complete([&out] { out.completed = true; });
    // The reply arrives later through the event loop, which is why callers use QTRY_VERIFY and not
    // QVERIFY.
    client.get();
}

// Attaches a RawHttpInterceptor to the client that records what reaches it.
void recordRaw(HttpClient& client, Outcome& out)
{
    // This interceptor hands over the reply body or the error message as text, with no parsed
    // Response.
    HttpHelper::createInterceptor<RawHttpInterceptor>(client)
        ->success([&out](const QString& body) {
            out.success = true;
            out.text = body;
            out.done = true;
        })
        ->fail([&out](const QString& message, int code) {
            out.text = message;
            out.code = code;
            out.done = true;
        });
}

// DELETE is sent through remove(). The other methods map to calls of the same name.
void sendRaw(HttpClient& client, Outcome& out, HttpMethod method = HttpMethod::GET)
{
    recordRaw(client, out);
    switch (method) {
    case HttpMethod::GET:
        client.get();
        break;
    case HttpMethod::POST:
        client.post();
        break;
    case HttpMethod::PUT:
        client.put();
        break;
    case HttpMethod::DELETE:
        client.remove();
        break;
    }
}

// Sends one more request (to a server of its own unless told) and waits for
// its end: by then whatever a request before it still had to deliver has come.
void waitForLaterRequest(const QString& url = QString())
{
    // When no URL is given, a server of its own answers, so nothing reaches the server under test.
    // Callers use this after their first outcome so that a late second callback would arrive
    // before they count calls.
    FakeHttpServer own;
    Outcome out;
    HttpClient client(url.isEmpty() ? own.url() : url);
    sendRaw(client, out);
    QTRY_VERIFY(out.done);
}

// Turns a flat list into key/value pairs. A trailing odd element is dropped, so {"a","1","b"}
// gives only (a,1).
HttpParams pairs(const QStringList& flat)
{
    HttpParams items;
    for (int i = 0; i + 1 < flat.size(); i += 2)
        items.append({flat[i], flat[i + 1]});
    return items;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The log level is set to trace so that the log lines the tests count are written.
        Logging::Logger::instance().setLevel(Logging::TraceLevel);
    }
    void cleanup() { Configurations::instance().language = QStringLiteral("zh"); }

    // GET and DELETE append the body items after the URL items, while POST and PUT leave them out.
    // Delimiters are percent-encoded: "a+b&c=d e" becomes a%2Bb%26c%3Dd%20e. Non-ASCII text is
    // encoded as its UTF-8 bytes, so 中 becomes %E4%B8%AD.
    void requestUrl_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QStringList>("urlItems");
        QTest::addColumn<QStringList>("bodyItems");
        QTest::addColumn<QString>("expected");
        const QString u = QStringLiteral("http://h/api/op");
        QTest::newRow("get body items") << int(HttpMethod::GET) << QStringList() << QStringList {"a", "1", "b", "2"}
                                        << u + "?a=1&b=2";
        QTest::newRow("get url then body")
            << int(HttpMethod::GET) << QStringList {"u", "1"} << QStringList {"a", "1"} << u + "?u=1&a=1";
        QTest::newRow("delete body items")
            << int(HttpMethod::DELETE) << QStringList() << QStringList {"id", "5"} << u + "?id=5";
        QTest::newRow("post keeps body out")
            << int(HttpMethod::POST) << QStringList {"u", "1"} << QStringList {"a", "1"} << u + "?u=1";
        QTest::newRow("put without url items") << int(HttpMethod::PUT) << QStringList() << QStringList {"a", "1"} << u;
        QTest::newRow("delimiters and plus encoded")
            << int(HttpMethod::GET) << QStringList() << QStringList {"q", "a+b&c=d e"} << u + "?q=a%2Bb%26c%3Dd%20e";
        QTest::newRow("non-ascii as utf-8")
            << int(HttpMethod::GET) << QStringList {"n", "中"} << QStringList() << u + "?n=%E4%B8%AD";
    }
    void requestUrl()
    {
        QFETCH(int, method);
        QFETCH(QStringList, urlItems);
        QFETCH(QStringList, bodyItems);
        QFETCH(QString, expected);
        HttpClient client(QStringLiteral("http://h/api/op"));
        for (const auto& item : pairs(urlItems))
            client.urlParam(item.first, item.second);
        for (const auto& item : pairs(bodyItems))
            client.param(item.first, item.second);
        // requestUrl takes the method as an argument, so the URL is built without sending
        // anything.
        QCOMPARE(client.requestUrl(HttpMethod(method)), expected);
    }

    // With no params the body is empty. Keys come out sorted (b, a, c gives a, b, c), numbers
    // become strings (2 gives "2"), and a repeated key keeps its last value. json() then replaces
    // the whole body word for word.
    void jsonBody()
    {
        HttpClient client(QStringLiteral("http://h/"));
        QCOMPARE(client.jsonBody(), QByteArray());
        client.param(QStringLiteral("b"), 2).param(QStringLiteral("a"), 1).param(QStringLiteral("c"), 1);
        client.param(QStringLiteral("c"), QStringLiteral("last"));
        QCOMPARE(client.jsonBody(), QByteArray(R"({"a":"1","b":"2","c":"last"})"));
        client.json(QStringLiteral(R"({"x":[1]})"));
        QCOMPARE(client.jsonBody(), QByteArray(R"({"x":[1]})"));
    }

    // What actually goes over the wire for each encoding.
    void bodiesOnTheWire_data()
    {
        // In JSON the keys come out sorted (a before b) and the value keeps its raw UTF-8. The
        // form body keeps insertion order (b then a) and percent-encodes '+', the space and 中.
        QTest::addColumn<bool>("json");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("json") << true << QByteArray("application/json;charset=utf-8")
                              << QByteArray(R"({"a":"1","b":"x+y 中"})");
        QTest::newRow("form") << false << QByteArray("application/x-www-form-urlencoded")
                              << QByteArray("b=x%2By%20%E4%B8%AD&a=1");
    }
    void bodiesOnTheWire()
    {
        QFETCH(bool, json);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response("ok"));
        Outcome out;
        HttpClient client(server.url(QStringLiteral("/p")));
        client.param(QStringLiteral("b"), QStringLiteral("x+y 中")).param(QStringLiteral("a"), 1).useJson(json);
        sendRaw(client, out, HttpMethod::POST);
        QTRY_VERIFY(out.done);
        // "ok" is not JSON, yet the raw interceptor succeeds, because it passes the body through
        // without reading an envelope.
        QVERIFY(out.success);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].method, QByteArray("POST"));
        QCOMPARE(server.requests[0].headers.value("content-type"), contentType);
        QCOMPARE(server.requests[0].body, body);
    }

    // Passwords and verification codes reach the service but never the log,
    // whichever way the request carries them.
    void secretFieldsStayOutOfTheLog_data()
    {
        // Each row places the secret under password, code or token, either in a form body, in a
        // JSON body or in the query string.
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("json");
        QTest::newRow("password in a form") << "password" << int(HttpMethod::POST) << false;
        QTest::newRow("password in JSON") << "password" << int(HttpMethod::POST) << true;
        QTest::newRow("code in a form") << "code" << int(HttpMethod::POST) << false;
        QTest::newRow("code in JSON") << "code" << int(HttpMethod::POST) << true;
        QTest::newRow("code in the URL") << "code" << int(HttpMethod::GET) << false;
        QTest::newRow("token in the URL") << "token" << int(HttpMethod::GET) << false;
    }
    void secretFieldsStayOutOfTheLog()
    {
        QFETCH(QString, field);
        QFETCH(int, method);
        QFETCH(bool, json);
        // A distinctive value means a count of zero in the log really means it never appears
        // there.
        const QString secret = QStringLiteral("s3cret246810");
        LogCapture log;
        FakeHttpServer server;
        // A reply that is not JSON sends the request down the fail path, which dumps the request
        // to the log. That dump is where the secret could appear.
        server.answerWith(FakeHttpServer::response("not json"));
        Outcome out;
        HttpClient client(server.url());
        auto* interceptor = HttpHelper::createInterceptor<DefaultHttpInterceptor>(client);
        interceptor->fail([&out](const Response&, int) { out.done = true; });
        client.param(field, secret).param(QStringLiteral("name"), 1).useJson(json);
        if (HttpMethod(method) == HttpMethod::GET)
            client.get();
        else
            client.post();
        QTRY_VERIFY(out.done);
        // The body must be logged, and something must be shown as "<redacted>". This proves the
        // secret was hidden, not that logging was skipped.
        QVERIFY(log.count(QStringLiteral("[body]")) > 0);
        QVERIFY(log.count(QStringLiteral("<redacted>")) > 0);
        QCOMPARE(log.count(secret), 0);
        const FakeHttpServer::Request request = server.requests.value(0);
        // The secret must still reach the server, in the body or the target, so hiding it applies
        // only to the log.
        QVERIFY(request.body.contains(secret.toUtf8()) || request.target.contains(secret.toUtf8()));
    }

    void envelope_data()
    {
        // rc must be the string "0" to succeed. A numeric 0 or a non-numeric rc fails with code
        // 10000, and "7" fails with code 7. Members of the wrong type read as 0 or empty. Under
        // "en", a failure's message comes from the mapper and a success empties msg. Non-JSON, an
        // array or an empty body give 10000.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("data");
        QTest::newRow("rc string 0") << QByteArray(R"({"status":200,"msg":"好","rc":"0","data":"d"})") << "zh" << true
                                     << 0 << 200 << "好"
                                     << "d";
        QTest::newRow("rc number 0") << QByteArray(R"({"status":200,"msg":"好","rc":0,"data":"d"})") << "zh" << false
                                     << 10000 << 200 << "好"
                                     << "d";
        QTest::newRow("rc 3 zh") << QByteArray(R"({"status":200,"msg":"服务文字","rc":"3"})") << "zh" << false << 3
                                 << 200 << "服务文字"
                                 << "";
        QTest::newRow("rc 3 en mapped") << QByteArray(R"({"status":200,"msg":"服务文字","rc":"3"})") << "en" << false
                                        << 3 << 200 << "mapped 3"
                                        << "";
        QTest::newRow("success en empties msg")
            << QByteArray(R"({"msg":"好","rc":"0"})") << "en" << true << 0 << 0 << ""
            << "";
        QTest::newRow("rc not a number") << QByteArray(R"({"msg":"m","rc":"x1"})") << "zh" << false << 10000 << 0 << "m"
                                         << "";
        QTest::newRow("wrong member types")
            << QByteArray(R"({"status":"200","msg":5,"rc":"7","data":{"a":1}})") << "zh" << false << 7 << 0 << ""
            << "";
        QTest::newRow("array") << QByteArray("[1,2]") << "zh" << false << 10000 << 0 << ""
                               << "";
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << "zh" << false << 10000 << 0 << ""
                                  << "";
        QTest::newRow("empty body") << QByteArray() << "zh" << false << 10000 << 0 << ""
                                    << "";
    }
    void envelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, language);
        QFETCH(bool, success);
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, msg);
        QFETCH(QString, data);
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(body));
        Outcome out;
        // The mapper formats the code, so rc "3" under "en" gives "mapped 3", while "zh" keeps the
        // server's text.
        sendDefault(server.url(), out, language, [](int c) { return QStringLiteral("mapped %1").arg(c); });
        QTRY_VERIFY(out.done);
        // complete must run on the failure rows as well as on success.
        QTRY_VERIFY(out.completed);
        QCOMPARE(out.success, success);
        QCOMPARE(out.code, code);
        QCOMPARE(out.response.status, status);
        QCOMPARE(out.response.msg, msg);
        QCOMPARE(out.response.data, data);
    }

    void notJsonIsLoggedAndDumped()
    {
        LogCapture log;
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response("<html>oops</html>"));
        Outcome out;
        sendDefault(server.url(QStringLiteral("/x?y=1")), out);
        QTRY_VERIFY(out.done);
        // The non-JSON line, the dump header, the full URL with its query and the raw body must
        // each be logged exactly once.
        QCOMPARE(log.count(QStringLiteral("获取的回应不是Json字符串!")), 1);
        QCOMPARE(log.count(QStringLiteral("Requst Dump:")), 1);
        QVERIFY(log.count(QStringLiteral("[URL] ") + server.url(QStringLiteral("/x?y=1"))) == 1);
        QCOMPARE(log.count(QStringLiteral("[Response]: <html>oops</html>")), 1);
    }

    void lineBreaksAreDropped()
    {
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response("ab\ncd\r\nef", "text/plain"));
        Outcome out;
        HttpClient client(server.url());
        sendRaw(client, out);
        QTRY_VERIFY(out.done);
        // Both "\n" and "\r\n" are removed: "ab\ncd\r\nef" becomes "abcdef".
        QCOMPARE(out.text, QStringLiteral("abcdef"));
    }

    void hooksReplaceTheInterceptor()
    {
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(R"({"rc":"0"})"));
        Outcome out;
        bool callbackRan = false;
        HttpClient client(server.url());
        auto* interceptor = HttpHelper::createInterceptor<DefaultHttpInterceptor>(client);
        interceptor->success([&callbackRan](const Response&) { callbackRan = true; });
        // A hook set on the client gets the raw body, and the interceptor's success callback must
        // not run.
        client.success([&out](const QString& body) {
            out.text = body;
            out.done = true;
        });
        client.get();
        QTRY_VERIFY(out.done);
        QCOMPARE(out.text, QStringLiteral(R"({"rc":"0"})"));
        QVERIFY(!callbackRan);
    }

    void hookWithoutInterceptorIsRefused()
    {
        LogCapture log;
        HttpClient client(QStringLiteral("http://127.0.0.1:1/"));
        // With no interceptor, each hook is refused with a log line, so the two calls give two
        // lines. Nothing is sent, so port 1 is never contacted.
        client.success([](const QString&) {}).fail([](const QString&, int) {});
        QCOMPARE(log.count(QStringLiteral("需要注册拦截器, 可使用默认拦截器")), 2);
    }

    // Replies that never make a usable answer: each reaches the fail callback
    // once, with a log line, and nothing else happens.
    void networkFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expectedError");
        QTest::newRow("reset") << int(FakeHttpServer::Reset) << int(QNetworkReply::RemoteHostClosedError);
        QTest::newRow("never answers") << int(FakeHttpServer::Silent) << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("refused") << -1 << int(QNetworkReply::ConnectionRefusedError);
    }
    void networkFailures()
    {
        QFETCH(int, mode);
        QFETCH(int, expectedError);
        LogCapture log;
        FakeHttpServer server;
        QString url = server.url();
        // -1 marks the refused row.
        if (mode < 0) {
            // closed is destroyed at the end of this block, so nothing is listening on its port
            // when the request goes out.
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        } else {
            server.mode = FakeHttpServer::Mode(mode);
        }
        Outcome out;
        HttpClient client(url);
        auto* interceptor = HttpHelper::createInterceptor<DataInterceptor<UserVO>>(client);
        int calls = 0;
        interceptor->fail([&](const Response& r, int code) {
            ++calls;
            out.response = r;
            out.code = code;
            out.done = true;
        });
        // The 300 ms time-out is what ends the Silent row, with OperationCanceledError.
        client.timeout(300).get();
        QTRY_VERIFY(out.done);
        // The later request gives any duplicate fail callback time to arrive before calls is
        // checked.
        waitForLaterRequest();
        QCOMPARE(calls, 1);
        QCOMPARE(out.code, expectedError);
        // An empty rc shows the failure came from the network, with no envelope read.
        QVERIFY(out.response.rc.isEmpty());
        QCOMPARE(log.count(QStringLiteral("[结束] 失败:")), 1);
    }

    // A request with a body may have taken effect when its connection breaks
    // before the answer: it is not sent a second time, it fails.
    void bodyIsSentOnce_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("POST") << int(HttpMethod::POST);
        QTest::newRow("PUT") << int(HttpMethod::PUT);
    }
    void bodyIsSentOnce()
    {
        QFETCH(int, method);
        FakeHttpServer server;
        // The server closes the connection right after reading the request. The client must report
        // failure and not send the body again, so the server sees exactly one request.
        server.mode = FakeHttpServer::Reset;
        Outcome out;
        HttpClient client(server.url());
        client.param(QStringLiteral("filename"), QStringLiteral("a.wav"));
        client.useJson(true);
        sendRaw(client, out, HttpMethod(method));
        QTRY_VERIFY(out.done);
        waitForLaterRequest();
        QVERIFY(!out.success);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].body, QByteArray(R"({"filename":"a.wav"})"));
    }

    void replySizeIsLimited_data()
    {
        // 4096 bytes at a 4096 limit is accepted and 4097 is refused. A limit of 0 means
        // maxReplySize is never called, and the default still accepts 1000000 bytes. A refusal
        // ends with code -1 and a message starting with the size-error prefix.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << qint64(4096) << 4096 << true << true;
        QTest::newRow("one byte over") << qint64(4096) << 4097 << true << false;
        QTest::newRow("far over, no length") << qint64(4096) << 1000000 << false << false;
        QTest::newRow("default limit") << qint64(0) << 1000000 << true << true;
    }
    void replySizeIsLimited()
    {
        QFETCH(qint64, limit);
        QFETCH(int, bodySize);
        QFETCH(bool, sized);
        QFETCH(bool, accepted);
        LogCapture log;
        FakeHttpServer server;
        const QByteArray body(bodySize, 'x');
        // The unsized reply has no Content-Length, so only counting the bytes as they arrive can
        // catch it.
        server.answerWith(sized ? FakeHttpServer::response(body, "text/plain") : FakeHttpServer::unsizedResponse(body));
        Outcome out;
        HttpClient client(server.url());
        if (limit > 0)
            client.maxReplySize(limit);
        int calls = 0;
        auto* interceptor = HttpHelper::createInterceptor<RawHttpInterceptor>(client);
        interceptor
            ->success([&](const QString& text) {
                ++calls;
                out.success = true;
                out.text = text;
                out.done = true;
            })
            ->fail([&](const QString& message, int code) {
                ++calls;
                out.text = message;
                out.code = code;
                out.done = true;
            });
        client.get();
        QTRY_VERIFY(out.done);
        waitForLaterRequest();
        QCOMPARE(calls, 1);
        QCOMPARE(out.success, accepted);
        if (accepted) {
            QCOMPARE(out.text.size(), bodySize);
        } else {
            QCOMPARE(out.code, -1);
            QVERIFY2(out.text.startsWith(QStringLiteral("[错误] 回应过大:")), qPrintable(out.text));
        }
    }

    // The limit acts on what the headers announce and on the bytes as they
    // arrive: here the rest of the body never comes, so only an early check
    // ends these requests with the size error rather than the time-out.
    void replyLimitActsBeforeTheWholeBody_data()
    {
        // reported is the size the error message must give exactly. -1 means only the prefix is
        // checked, plus a final number above the limit.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<qint64>("reported");
        const qint64 limit = 64 * 1024;
        QTest::newRow("announced length over the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n") << 10 << qint64(1000000000);
        QTest::newRow("chunked body growing past the limit")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") << int(limit + 1) << qint64(-1);
        QTest::newRow("unsized body growing past the limit")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << int(limit + 1) << qint64(-1);
    }
    void replyLimitActsBeforeTheWholeBody()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, bodySize);
        QFETCH(qint64, reported);
        const qint64 limit = 64 * 1024;
        const bool chunked = head.contains("chunked");
        QByteArray body(bodySize, 'x');
        if (chunked)
            body = QByteArray::number(bodySize, 16) + "\r\n" + body + "\r\n"; // no last chunk
        LogCapture log;
        FakeHttpServer server;
        // The connection stays open, because its end would otherwise end the unsized body.
        server.keepOpen = true;
        server.answerWith(head + body);
        Outcome out;
        HttpClient client(server.url());
        // The 5000 ms time-out exists so that a missed size check would show up as a time-out, not
        // as the expected code -1.
        client.maxReplySize(limit).timeout(5000);
        sendRaw(client, out);
        QTRY_VERIFY(out.done);
        QVERIFY(!out.success);
        QCOMPARE(out.code, -1);
        if (reported > 0) {
            QCOMPARE(out.text, QStringLiteral("[错误] 回应过大: %1").arg(reported));
        } else {
            QVERIFY2(out.text.startsWith(QStringLiteral("[错误] 回应过大:")), qPrintable(out.text));
            // The last word of the message is the byte count, which must exceed 65536.
            QVERIFY(out.text.section(QLatin1Char(' '), -1).toLongLong() > limit);
        }
        QCOMPARE(log.count(QStringLiteral("回应超过上限, 已中止:")), 1);
    }

    // A server that compresses all the same: the body is kept as it came and
    // never inflated to many times the limit.
    void compressedBodyIsNotInflated()
    {
        const qint64 limit = 64 * 1024;
        const QByteArray inflated(16 * 1024 * 1024, 'x');
        // qCompress puts a 4-byte length in front, and mid(4) removes it. What remains is the zlib
        // stream that the deflate Content-Encoding carries.
        const QByteArray deflated = qCompress(inflated, 9).mid(4); // a zlib stream
        QVERIFY(deflated.size() < limit);
        FakeHttpServer server;
        server.answerWith("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: "
            + QByteArray::number(deflated.size()) + "\r\nConnection: close\r\n\r\n" + deflated);
        Outcome out;
        HttpClient client(server.url());
        client.maxReplySize(limit);
        sendRaw(client, out);
        QTRY_VERIFY(out.done);
        QVERIFY2(out.success, qPrintable(out.text));
        // Inflating would give 16 MiB, far above the limit. A text no longer than the compressed
        // bytes shows the body was kept as it came.
        QVERIFY(out.text.size() <= deflated.size());
    }

    // Every request asks for the body as it is: a compressed one would only
    // be measured after inflating.
    void plainBodyIsRequested_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("download");
        QTest::newRow("get") << int(HttpMethod::GET) << false;
        QTest::newRow("post") << int(HttpMethod::POST) << false;
        QTest::newRow("put") << int(HttpMethod::PUT) << false;
        QTest::newRow("delete") << int(HttpMethod::DELETE) << false;
        QTest::newRow("download") << int(HttpMethod::GET) << true;
    }
    void plainBodyIsRequested()
    {
        QFETCH(int, method);
        QFETCH(bool, download);
        TestAppDir dir;
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response("{}"));
        Outcome out;
        HttpClient client(server.url());
        if (download) {
            sendRawDownload(client, out, dir.filePath(QStringLiteral("/x.bin")), nullptr);
        } else {
            client.param(QStringLiteral("a"), 1);
            sendRaw(client, out, HttpMethod(method));
        }
        QTRY_VERIFY(out.done);
        QVERIFY(out.success);
        QCOMPARE(server.requests.size(), 1);
        // Every method, and a download too, must send Accept-Encoding: identity.
        QCOMPARE(server.requests[0].headers.value("accept-encoding"), QByteArray("identity"));
    }

    void typedData()
    {
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(
            R"({"status":200,"msg":"","rc":"0","data":{"id":7,"name":"n","phone":"13800000000","address":"a@b.cn"}})"));
        bool done = false;
        UserVO user;
        HttpClient client(server.url());
        HttpHelper::createInterceptor<DataInterceptor<UserVO>>(client)->success([&](const Response&, const UserVO& u) {
            user = u;
            done = true;
        });
        client.get();
        QTRY_VERIFY(done);
        QCOMPARE(user.id, qint64(7));
        QCOMPARE(user.phone, QStringLiteral("13800000000"));
        QCOMPARE(user.address, QStringLiteral("a@b.cn"));
    }

    void typedDataOfTheWrongShape_data()
    {
        // With rc "0", data given as a string or an array still reaches success, with a default
        // UserVO and a logged warning. rc "1" goes to fail with code 1.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("logged");
        QTest::newRow("data a string") << QByteArray(R"({"rc":"0","data":"x"})") << true << "获取Data失败!";
        QTest::newRow("refused") << QByteArray(R"({"rc":"1","data":""})") << false << "rc返回为1";
        QTest::newRow("data an array") << QByteArray(R"({"rc":"0","data":[{"id":1}]})") << true << "获取Data失败!";
    }
    void typedDataOfTheWrongShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, logged);
        LogCapture log;
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(body));
        Outcome out;
        UserVO user;
        // 99 is a marker: seeing 0 afterwards shows success delivered a default-constructed user.
        user.id = 99;
        HttpClient client(server.url());
        HttpHelper::createInterceptor<DataInterceptor<UserVO>>(client)
            ->success([&](const Response&, const UserVO& u) {
                user = u;
                out.success = true;
                out.done = true;
            })
            ->fail([&](const Response&, int code) {
                out.code = code;
                out.done = true;
            });
        client.get();
        QTRY_VERIFY(out.done);
        QCOMPARE(out.success, success);
        QCOMPARE(out.code, success ? 0 : 1);
        if (success)
            QCOMPARE(user.id, qint64(0));
        QVERIFY(log.count(logged) >= 1);
    }

    void typedArray_data()
    {
        // Elements that are not objects are skipped, so the ids are 1 and 2. An empty array gives
        // no records and no warning. An object in place of an array gives no records plus a
        // warning.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<bool>("warned");
        QTest::newRow("objects, others skipped")
            << QByteArray(R"({"rc":"0","data":[{"id":1,"duration":"5"},3,"x",null,{"id":2}]})") << QList<qint64> {1, 2}
            << false;
        QTest::newRow("empty") << QByteArray(R"({"rc":"0","data":[]})") << QList<qint64>() << false;
        QTest::newRow("not an array") << QByteArray(R"({"rc":"0","data":{"id":1}})") << QList<qint64>() << true;
    }
    void typedArray()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<qint64>, ids);
        QFETCH(bool, warned);
        LogCapture log;
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(body));
        bool done = false;
        QList<qint64> got;
        HttpClient client(server.url());
        HttpHelper::createInterceptor<ArrayInterceptor<AudioRecordVO>>(client)->success(
            [&](const Response&, QVector<AudioRecordVO>& records) {
                for (const AudioRecordVO& r : records)
                    got.append(r.id);
                done = true;
            });
        client.get();
        QTRY_VERIFY(done);
        QCOMPARE(got, ids);
        QCOMPARE(log.count(QStringLiteral("获取数组失败!")) > 0, warned);
    }

    // The simulator's fault kinds on a typed request.
    void simulatorFaults_data()
    {
        // garbage and notjson arrive as a reply that is not JSON and fail with code 1. truncate,
        // drop and status 500 fail as network errors, with codes above 1.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("networkError");
        QTest::newRow("garbage") << "garbage" << false;
        QTest::newRow("notjson") << "notjson" << false;
        QTest::newRow("truncate") << "truncate" << true;
        QTest::newRow("drop") << "drop" << true;
        QTest::newRow("status 500") << "status" << true;
    }
    void simulatorFaults()
    {
        QFETCH(QString, kind);
        QFETCH(bool, networkError);
        // The simulator is started on the first row and kept running for the later rows.
        if (!sim.isRunning())
            QVERIFY2(sim.start(), "simulator did not start");
        sim.control(QStringLiteral("/__sim/faults/clear"));
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "vendor"}, {"kind", kind}});
        LogCapture log;
        Outcome out;
        HttpHelper::recordLogin(sim.serviceBase(), QStringLiteral("13800000000"), QStringLiteral("pw"), QString())
            ->success([&](const Response&, const UserVO&) {
                out.success = true;
                out.done = true;
            })
            ->fail([&](const Response& r, int code) {
                out.response = r;
                out.code = code;
                out.done = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(out.done, 20000);
        sim.control(QStringLiteral("/__sim/faults/clear"));
        QVERIFY(!out.success);
        QVERIFY(out.response.rc.isEmpty());
        if (networkError) {
            QVERIFY(out.code > 1);
            QCOMPARE(log.count(QStringLiteral("[结束] 失败:")), 1);
        } else {
            QCOMPARE(out.code, 1);
            QCOMPARE(log.count(QStringLiteral("获取的回应不是Json字符串!")), 1);
        }
        for (const QString& record : log.records())
            QVERIFY2(record.size() < 20000, "a log record carries the whole reply");
    }

    void downloadWithAndWithoutLength_data()
    {
        QTest::addColumn<bool>("sized");
        QTest::newRow("Content-Length") << true;
        QTest::newRow("no Content-Length") << false;
    }
    void downloadWithAndWithoutLength()
    {
        QFETCH(bool, sized);
        TestAppDir dir;
        QByteArray payload;
        // 300000 bytes repeating the values 0 to 250, so any lost or reordered block changes the
        // file.
        for (int i = 0; i < 300000; ++i)
            payload.append(char(i % 251));
        FakeHttpServer server;
        server.answerWith(sized ? FakeHttpServer::response(payload, "application/octet-stream")
                                : FakeHttpServer::unsizedResponse(payload));
        const QString path = dir.filePath(QStringLiteral("/file.bin"));
        Outcome out;
        QList<qint64> totals;
        qint64 sum = 0;
        HttpClient client(server.url(QStringLiteral("/file.bin")));
        // The progress callback gets a total and a chunk size. The total equals Content-Length, or
        // 0 without one, and the chunks must add up to the payload size.
        sendRawDownload(client, out, path, [&](qint64 total, qint64 chunk) {
            totals.append(total);
            sum += chunk;
        });
        QTRY_VERIFY(out.done);
        QVERIFY(out.success);
        QCOMPARE(out.text, QStringLiteral("下载完成"));
        QCOMPARE(sum, qint64(payload.size()));
        QVERIFY(!totals.isEmpty());
        for (qint64 total : totals)
            QCOMPARE(total, sized ? qint64(payload.size()) : qint64(0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), payload);
    }

    void truncatedDownloadLeavesNoFile()
    {
        TestAppDir dir;
        FakeHttpServer server;
        // The reply announces 1000 bytes but sends 400 and closes. The download must fail, leaving
        // "previous" in place and only old.bin in the folder.
        server.answerWith(
            "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + QByteArray(400, 'x'));
        const QString path = dir.filePath(QStringLiteral("/old.bin"));
        QVERIFY(AppHelper::writeTextFile(path, "previous"));
        Outcome out;
        HttpClient client(server.url());
        sendRawDownload(client, out, path, nullptr);
        QTRY_VERIFY(out.done);
        QVERIFY(!out.success);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("previous"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"old.bin"});
    }

    void unwritableTargetSendsNothing()
    {
        LogCapture log;
        FakeHttpServer server;
        Outcome out;
        HttpClient client(server.url());
        const QString path = QStringLiteral("/nonexistent-folder-for-test/x.bin");
        sendRawDownload(client, out, path, nullptr);
        // The failure is reported at once, so QVERIFY and not QTRY_VERIFY. It comes with code -1
        // and a message naming the path.
        QVERIFY(out.done);
        QCOMPARE(out.code, -1);
        QCOMPARE(out.text, QStringLiteral("[错误] 打开文件出错: %1").arg(path));
        // A later request through the same server is the first it sees.
        waitForLaterRequest(server.url(QStringLiteral("/later")));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().target, QByteArray("/later"));
    }

    void abortEndsTheDownload()
    {
        TestAppDir dir;
        FakeHttpServer server;
        server.mode = FakeHttpServer::Silent;
        const QString path = dir.filePath(QStringLiteral("/x.bin"));
        Outcome out;
        HttpClient client(server.url());
        sendRawDownload(client, out, path, nullptr);
        // The test waits until the server holds the request before aborting, so the abort cuts a
        // request that is already under way.
        QTRY_COMPARE(server.requests.size(), 1);
        client.abort();
        QTRY_VERIFY(out.done);
        QCOMPARE(out.code, int(QNetworkReply::OperationCanceledError));
        QVERIFY(!QFile::exists(path));
        // QTRY is used because any leftover file may be removed only after the callback has run.
        QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

private:
    void sendRawDownload(
        HttpClient& client, Outcome& out, const QString& path, std::function<void(qint64, qint64)> progress)
    {
        recordRaw(client, out);
        // progress may be null. Callers that don't check progress pass nullptr.
        client.download(path, std::move(progress));
    }

    // A member, so one simulator serves every simulatorFaults row.
    CloudSim sim;
};

// QTEST_GUILESS_MAIN is used because no widgets are needed.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
