#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// A one-file HTTP/1.1 server on 127.0.0.1 for replies the simulator cannot
// give: exact bytes, bodies without Content-Length, a reset connection, or no
// answer at all. It records every request it reads.
class FakeHttpServer : public QObject
{
public:
    enum Mode {
        Answer, // send the reply built by `reply`, then close (unless keepOpen)
        Reset, // close the connection after reading the request
        Silent, // read the request and never answer
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    FakeHttpServer()
    {
        connect(&server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
        server.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return server.serverPort(); }
    QString url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }

    // A complete response with Content-Length.
    static QByteArray response(
        const QByteArray& body, const QByteArray& contentType = "application/json", int status = 200)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // A body whose end is the end of the connection (no Content-Length).
    static QByteArray unsizedResponse(const QByteArray& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + body;
    }

    void answerWith(const QByteArray& raw)
    {
        mode = Answer;
        reply = [raw](const Request&) { return raw; };
    }

    Mode mode = Answer;
    // The connection stays open after the reply, as while a body is still
    // on its way.
    bool keepOpen = false;
    std::function<QByteArray(const Request&)> reply = [](const Request&) { return response("{}"); };
    QList<Request> requests;

private:
    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void readFrom(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffers.remove(socket);
        requests.append(request);

        switch (mode) {
        case Answer:
            socket->write(reply(request));
            if (!keepOpen)
                socket->disconnectFromHost();
            break;
        case Reset:
            socket->abort();
            socket->deleteLater();
            break;
        case Silent:
            break;
        }
    }

    QTcpServer server;
    QMap<QTcpSocket*, QByteArray> buffers;
};
