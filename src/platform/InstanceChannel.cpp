#include "platform/InstanceChannel.h"

#include "log/Logger.h"
#include "util/Clock.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QVariant>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray ShowRequest = "show\n";
// How long a later copy waits for the running one to take its request: a
// local socket answers at once unless that copy is stuck.
constexpr int RequestTimeoutMs = 2000;
// Set on a connection once its request has been read.
const char* const HandledProperty = "pelmarRequestHandled";

// A folder of this user's alone (mode 0700 or stricter), not a link.
bool isPrivateFolder(const QString& folder)
{
    struct stat info;
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
} // namespace

InstanceChannel::InstanceChannel(const QString& lockPath, QObject* parent)
    : QObject(parent)
{
    const QFileInfo lock(lockPath);
    QString name = lock.fileName();
    if (name.endsWith(QLatin1String(".lock")))
        name.chop(5);
    folder = lock.absolutePath();
    // In a folder others may write to (the temporary folder, when there is
    // no runtime folder), the socket goes into a folder of the user's own.
    if (!isPrivateFolder(folder))
        folder += QStringLiteral("/pelmardesk-%1").arg(::geteuid());
    path = folder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool InstanceChannel::folderIsPrivate() const
{
    return isPrivateFolder(folder);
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
    if (!QFileInfo::exists(folder))
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!folderIsPrivate()) {
        LOG_WARN() << "实例通道的目录不是当前用户私有的, 不监听:" << folder;
        return false;
    }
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
    // Only the owner may connect: the socket's permission bits are what the
    // system checks on connect.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        LOG_WARN() << "无法限制实例通道的权限:" << path;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server->nextPendingConnection())
            accept(socket);
    });
    return true;
}

void InstanceChannel::setCommandHandler(CommandHandler newHandler)
{
    handler = std::move(newHandler);
}

void InstanceChannel::accept(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never finishes its request is not kept waiting for.
    Clock::after(IdleTimeoutMs, socket, [socket] {
        if (socket->property(HandledProperty).toBool())
            return;
        LOG_WARN() << "实例通道的请求超时, 已断开";
        socket->abort();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
}

void InstanceChannel::readRequest(QLocalSocket* socket)
{
    if (socket->property(HandledProperty).toBool()) {
        // One request per connection: whatever follows is dropped.
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() > MaxRequestBytes) {
        LOG_WARN() << "实例通道收到过长的请求, 已忽略";
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(MaxRequestBytes + 1);
    socket->setProperty(HandledProperty, true);

    const QPointer<QLocalSocket> target(socket);
    const Reply reply = [target](const QByteArray& answer) {
        if (!target || target->state() != QLocalSocket::ConnectedState)
            return;
        target->write(answer);
        target->flush();
        target->disconnectFromServer();
    };

    if (line == ShowRequest) {
        LOG_INFO() << "程序再次启动: 显示主窗体";
        reply(ControlCommand::okReply());
        emit showRequested();
        return;
    }
    ControlCommand command;
    if (!ControlCommand::fromLine(line, &command)) {
        LOG_WARN() << "实例通道收到无法识别的请求, 已拒绝";
        reply(ControlCommand::errorReply(ControlCommand::BadCommand, tr("无法识别的请求")));
        return;
    }
    LOG_INFO() << "命令行请求:" << qUtf8Printable(command.words.join(QLatin1Char(' ')))
               << qUtf8Printable(command.remote);
    if (!handler) {
        reply(ControlCommand::errorReply(ControlCommand::BadCommand, tr("不支持的命令")));
        return;
    }
    handler(command, reply);
}

InstanceChannel::Answer InstanceChannel::send(const ControlCommand& command, int timeoutMs) const
{
    Answer answer;
    QLocalSocket socket;
    QEventLoop loop;
    QByteArray received;
    const auto readSome = [&socket, &received] {
        received += socket.read(ControlCommand::MaxLineBytes + 1 - received.size());
        return received.contains('\n') || received.size() > ControlCommand::MaxLineBytes;
    };
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (readSome())
            loop.quit();
    });
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A socket in a folder somebody else controls is not the program's.
    if (!folderIsPrivate())
        return answer;
    socket.connectToServer(path);
    // A local socket connects, or fails, at once.
    if (socket.state() != QLocalSocket::ConnectedState)
        return answer;
    answer.connected = true;
    socket.write(command.toLine());
    socket.flush();
    Clock::after(timeoutMs, &loop, [&loop] { loop.quit(); });
    loop.exec();
    // A reply that came with the end of the connection is still buffered.
    readSome();
    const int end = received.indexOf('\n');
    if (end >= 0) {
        answer.answered = true;
        answer.line = received.left(end + 1);
    }
    socket.abort();
    return answer;
}

bool InstanceChannel::askRunningToShow() const
{
    if (!folderIsPrivate())
        return false;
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
