#include "platform/InstanceChannel.h"

#include "log/Logger.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray ShowRequest = "show\n";
// How long a later copy waits for the running one to take its request: a
// local socket answers at once unless that copy is stuck.
constexpr int RequestTimeoutMs = 2000;
} // namespace

InstanceChannel::InstanceChannel(const QString& lockPath, QObject* parent)
    : QObject(parent)
{
    path = lockPath;
    if (path.endsWith(QLatin1String(".lock")))
        path.chop(5);
    path += QStringLiteral(".socket");
}

InstanceChannel::~InstanceChannel()
{
    if (server)
        server->close();
}

void InstanceChannel::close()
{
    if (!server)
        return;
    server->close();
    delete server;
    server = nullptr;
}

bool InstanceChannel::listen()
{
    if (server)
        return true;
    // Whoever holds the lock owns the name: a file there is a leftover.
    QLocalServer::removeServer(path);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        LOG_WARN() << "无法监听实例通道:" << path << server->errorString();
        delete server;
        server = nullptr;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > MaxRequestBytes) {
                    LOG_WARN() << "实例通道收到过长的请求, 已忽略";
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(MaxRequestBytes + 1);
                socket->disconnectFromServer();
                if (line == ShowRequest) {
                    LOG_INFO() << "程序再次启动: 显示主窗体";
                    emit showRequested();
                }
            });
        }
    });
    return true;
}

bool InstanceChannel::askRunningToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(RequestTimeoutMs))
        return false;
    socket.write(ShowRequest);
    const bool sent = socket.waitForBytesWritten(RequestTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(RequestTimeoutMs);
    return sent;
}
