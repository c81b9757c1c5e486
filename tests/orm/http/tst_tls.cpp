// Certificate verification stays on: a server with a certificate from an
// unknown authority is refused, and trusted once that authority's certificate
// is named in the configuration. Applies to the HTTP client and to uploads.

#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/common/OssCloudHelper.h"
#include "orm/http/HttpHelper.h"

#include <QNetworkProxy>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

#include <atomic>

namespace {
// Runs local HTTPS servers and checks that the HTTP client and the upload helper fail the TLS
// handshake unless the configured extra CA file holds the authority that trusts the server's
// certificate. TlsServer loads its certificate and key from the test data folder, listens on a
// free localhost port and answers each complete request with 200 and a fixed JSON body. init
// clears the extra CA setting before every row. httpClient checks the callbacks and the error
// code, and upload runs the server on its own thread because the upload call blocks.
const QString Data = QStringLiteral(PELMAR_TEST_DATA "/data/");

// Returns an empty array when the file cannot be opened, which leaves the certificate or key null.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// HTTPS on 127.0.0.1 answering every request with 200 and a fixed body.
class TlsServer : public QTcpServer
{
public:
    TlsServer()
        : certificate(readAll(Data + QStringLiteral("server.pem")))
        , key(readAll(Data + QStringLiteral("server.key")), QSsl::Rsa)
    {
        // No port is given, so the system picks a free one; callers read it through serverPort().
        listen(QHostAddress::LocalHost);
    }
    QByteArray body = "{\"rc\":\"0\",\"msg\":\"ok\"}";
    int served = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // Data can arrive in pieces, so each socket gets its own heap buffer, which is freed when
        // the socket is destroyed.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Waits for the end of the headers, then for Content-Length more bytes; e.g. headers
            // ending at 120 with a length of 10 need 134 buffered bytes before a reply.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end).toLower();
            const int at = head.indexOf("content-length:");
            // 15 is the length of "content-length:"; the value runs up to the next carriage
            // return, and a missing header counts as no body.
            const int length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (buffer->size() < end + 4 + length)
                return;
            ++served;
            // Connection: close plus the disconnect means each request gets its own connection,
            // and disconnected then schedules the socket's deletion.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }

private:
    QSslCertificate certificate;
    QSslKey key;
};
} // namespace

class TestTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skips the whole test case when Qt has no TLS backend.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS support in this Qt");
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }
    void init() { Configurations::setValue(QLatin1String(ServiceConfig::ExtraCaFileKey), QString()); }

    void httpClient_data()
    {
        QTest::addColumn<QString>("caFile");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("unknown authority") << "" << false;
        QTest::newRow("authority configured") << "ca.pem" << true;
        QTest::newRow("configured file missing") << "missing.pem" << false;
        // A file that is not an authority certificate must not make the client trust the server
        // either.
        QTest::newRow("server certificate is no authority") << "server.key" << false;
    }
    void httpClient()
    {
        QFETCH(QString, caFile);
        QFETCH(bool, trusted);
        if (!caFile.isEmpty())
            Configurations::setValue(QLatin1String(ServiceConfig::ExtraCaFileKey), Data + caFile);
        TlsServer server;
        bool done = false;
        bool success = false;
        int code = 0;
        HttpClient client(QStringLiteral("https://127.0.0.1:%1/api/x").arg(server.serverPort()));
        HttpHelper::createInterceptor<HttpRequest::DefaultHttpInterceptor>(client)
            ->success([&](const HttpRequest::Response&) {
                success = true;
                done = true;
            })
            ->fail([&](const HttpRequest::Response&, int c) {
                code = c;
                done = true;
            });
        client.get();
        QTRY_VERIFY(done);
        QCOMPARE(success, trusted);
        // Untrusted rows must fail at the handshake itself, not with some other network error.
        if (!trusted)
            QCOMPARE(code, int(QNetworkReply::SslHandshakeFailedError));
    }

    void upload_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("unknown authority") << false;
        QTest::newRow("authority configured") << true;
    }
    void upload()
    {
        QFETCH(bool, trusted);
        if (trusted)
            Configurations::setValue(QLatin1String(ServiceConfig::ExtraCaFileKey), Data + QStringLiteral("ca.pem"));
        // The upload blocks this thread, so the server runs on a thread of its own.
        std::atomic<quint16> port {0};
        // The server is created and owned on the new thread, and an event loop runs there until
        // exit() is called.
        QThread* thread = QThread::create([&port] {
            TlsServer server;
            port = server.serverPort();
            QEventLoop().exec();
        });
        thread->start();
        // port is atomic because the worker thread writes it while this thread polls it.
        QTRY_VERIFY(port != 0);
        Configurations::setValue(
            QLatin1String(ServiceConfig::OssEndpointKey), QStringLiteral("https://127.0.0.1:%1").arg(port.load()));
        Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
        LogCapture log;
        // An empty link means the upload failed; in the untrusted case exactly one failure line
        // must be logged.
        const QString link = OssCloudHelper::upload(QStringLiteral("a b.wav"), "data");
        // Stops the worker's event loop and waits, so the server is destroyed on its own thread
        // before the thread object is deleted.
        thread->exit();
        thread->wait();
        delete thread;
        QCOMPARE(link.isEmpty(), !trusted);
        if (!trusted)
            QCOMPARE(log.count(QStringLiteral("PutObject fail: code: ")), 1);
    }

private:
    TestAppDir appDir;
};

QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
