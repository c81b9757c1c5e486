#pragma once

#include <QList>
#include <QPair>
#include <QWebSocket>
#include <QWebSocketServer>

// A loopback websocket server standing in for the recognition service:
// records every binary frame with the number of the connection it came on,
// and, like the service, closes a connection after the end marker.
class FakeAsrServer : public QObject
{
public:
    FakeAsrServer()
        : server(QStringLiteral("fake-asr"), QWebSocketServer::NonSecureMode)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = server.nextPendingConnection()) {
                socket->setParent(this);
                const int index = connections.size();
                connections.append(socket);
                requestUrls.append(socket->requestUrl());
                connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket, index](const QByteArray& f) {
                    frames.append({index, f});
                    if (closeOnEndMarker && f == "--end--")
                        socket->close();
                });
            }
        });
    }

    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/v1/aiui").arg(server.serverPort()); }

    QList<QByteArray> framesOf(int connection) const
    {
        QList<QByteArray> result;
        for (const auto& frame : frames) {
            if (frame.first == connection)
                result.append(frame.second);
        }
        return result;
    }

    QList<QByteArray> allFrames() const
    {
        QList<QByteArray> result;
        for (const auto& frame : frames)
            result.append(frame.second);
        return result;
    }

    QWebSocketServer server;
    QList<QWebSocket*> connections;
    QList<QUrl> requestUrls;
    QList<QPair<int, QByteArray>> frames;
    bool closeOnEndMarker = true;
};
