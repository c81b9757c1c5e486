// The channel through which a later start of the program brings the running
// copy to the front and the command line sends its commands: the requests
// that count, requests that do not, clients that stall, and a socket left
// behind by a copy that died.
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestInstanceChannel : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void laterStartAsksToShow()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QCOMPARE(running.socketPath(), dir.filePath("Volto.socket"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);

        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(later.askRunningToShow());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
    }

    // A copy that hands over to a new one stops answering, and can listen
    // again if the new one could not be started.
    void closedChannelDoesNotAnswer()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        running.close();
        QVERIFY(!running.isListening());
        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(!later.askRunningToShow());
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);
        QVERIFY(later.askRunningToShow());
        QVERIFY(shown.wait(5000));
    }

    void nobodyListening()
    {
        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(!later.askRunningToShow());
    }

    void leftoverSocketIsReplaced()
    {
        // A copy killed while it ran leaves its socket file behind.
        QFile leftover(dir.filePath("Volto.socket"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);
        QVERIFY(InstanceChannel(dir.filePath("Volto.lock")).askRunningToShow());
        QVERIFY(shown.wait(5000));
    }

    void otherRequestsIgnored_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another word") << QByteArray("quit\n");
        QTest::newRow("show without its line end, then silence") << QByteArray("show");
        QTest::newRow("show with more after it") << QByteArray("show please\n");
        QTest::newRow("a flood") << QByteArray(1 << 20, 'x');
        QTest::newRow("a flood of show lines") << QByteArray("show\n").repeated(1000);
    }
    void otherRequestsIgnored()
    {
        QFETCH(QByteArray, request);
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);

        QLocalSocket stranger;
        stranger.connectToServer(running.socketPath());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(request);
        QVERIFY(stranger.waitForBytesWritten(5000) || stranger.state() != QLocalSocket::ConnectedState);
        // A proper request on a second connection comes after the stranger's:
        // once it is answered, the stranger's has been dealt with too.
        QVERIFY(InstanceChannel(dir.filePath("Volto.lock")).askRunningToShow());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
    }

    // The command line's requests reach the handler, and its reply line is
    // what the client gets; requests the channel cannot read are refused
    // without reaching it.
    void commandsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<QByteArray>("handlerReply");
        QTest::addColumn<QStringList>("handled"); // words the handler saw, then the remote
        QTest::addColumn<QByteArray>("reply");
        const QByteArray ok = ControlCommand::okReply();
        const QByteArray noRemote = ControlCommand::errorReply(ControlCommand::NoRemote, "none");
        QTest::newRow("command answered ok") << QByteArray("function spotlight on\n") << true << ok
                                             << QStringList {"function", "spotlight", "on", ""} << ok;
        QTest::newRow("handler's error passed on") << QByteArray("level up remote=S%201\n") << true << noRemote
                                                   << QStringList {"level", "up", "S 1"} << noRemote;
        QTest::newRow("only the first request of a connection")
            << QByteArray("function cursor on\nquit\n") << true << ok << QStringList {"function", "cursor", "on", ""}
            << ok;
        QTest::newRow("no handler") << QByteArray("quit\n") << false << ok << QStringList()
                                    << ControlCommand::errorReply(ControlCommand::BadCommand, "不支持的命令");
        QTest::newRow("malformed line") << QByteArray("level  up\n") << true << ok << QStringList()
                                        << ControlCommand::errorReply(ControlCommand::BadCommand, "无法识别的请求");
        QTest::newRow("show is answered by the channel")
            << QByteArray("show\n") << true << noRemote << QStringList() << ok;
    }
    void commandsAreAnswered()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, withHandler);
        QFETCH(QByteArray, handlerReply);
        QFETCH(QStringList, handled);
        QFETCH(QByteArray, reply);
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        QStringList seen;
        int calls = 0;
        if (withHandler) {
            running.setCommandHandler([&](const ControlCommand& command, const InstanceChannel::Reply& answer) {
                ++calls;
                seen = command.words;
                seen << command.remote;
                answer(handlerReply);
                answer(ControlCommand::errorReply(ControlCommand::NotCarriedOut, "a second reply is dropped"));
            });
        }
        QSignalSpy shown(&running, &InstanceChannel::showRequested);

        QLocalSocket client;
        client.connectToServer(running.socketPath());
        QVERIFY(client.waitForConnected(5000));
        client.write(request);
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT(
            (received += client.readAll()).endsWith('\n') || client.state() == QLocalSocket::UnconnectedState, 5000);
        received += client.readAll();
        QCOMPARE(received, reply);
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(calls, handled.isEmpty() ? 0 : 1);
        QCOMPARE(seen, handled);
        QCOMPARE(shown.count(), request == "show\n" ? 1 : 0);
    }

    // The client side of the command line, against a running copy.
    void sendGetsTheReply()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        running.setCommandHandler([](const ControlCommand& command, const InstanceChannel::Reply& reply) {
            reply(ControlCommand::errorReply(ControlCommand::NoRemote, command.remote));
        });
        const InstanceChannel later(dir.filePath("Volto.lock"));
        const InstanceChannel::Answer answer = later.send(ControlCommand({"level", "up"}, "序列 1"));
        QVERIFY(answer.connected);
        QVERIFY(answer.answered);
        QCOMPARE(answer.line, ControlCommand::errorReply(ControlCommand::NoRemote, "序列 1"));

        const InstanceChannel::Answer show = later.send(ControlCommand({"show"}));
        QVERIFY(show.answered);
        QCOMPARE(show.line, ControlCommand::okReply());
    }

    void sendWithNobodyListening()
    {
        const InstanceChannel::Answer answer
            = InstanceChannel(dir.filePath("Volto.lock")).send(ControlCommand({"quit"}));
        QVERIFY(!answer.connected);
        QVERIFY(!answer.answered);
    }

    // A running copy that takes the request and never answers: the client
    // gives up on the clock, and the late reply goes nowhere.
    void sendGivesUpOnASilentCopy()
    {
        ManualClock clock;
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        InstanceChannel::Reply late;
        running.setCommandHandler(
            [&late](const ControlCommand&, const InstanceChannel::Reply& reply) { late = reply; });
        // Moves the clock once the client waits, after the request arrived.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(late);
            clock.advance(InstanceChannel::AnswerTimeoutMs - 1);
            QVERIFY(clock.pendingTimers() > 0);
            clock.advance(1);
        });
        const InstanceChannel::Answer answer
            = InstanceChannel(dir.filePath("Volto.lock")).send(ControlCommand({"quit"}));
        QVERIFY(answer.connected);
        QVERIFY(!answer.answered);
        QVERIFY(late);
        late(ControlCommand::okReply());
    }

    // A client that connects and never finishes its request is closed after
    // a while, and the channel goes on answering others.
    void stalledClientIsClosed_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("sends nothing") << QByteArray();
        QTest::newRow("half a line") << QByteArray("function spot");
    }
    void stalledClientIsClosed()
    {
        QFETCH(QByteArray, request);
        ManualClock clock;
        const auto log = LogCapture::install();
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        int calls = 0;
        running.setCommandHandler([&calls](const ControlCommand&, const InstanceChannel::Reply& reply) {
            ++calls;
            reply(ControlCommand::okReply());
        });

        QLocalSocket stalled;
        stalled.connectToServer(running.socketPath());
        QVERIFY(stalled.waitForConnected(5000));
        if (!request.isEmpty()) {
            stalled.write(request);
            QVERIFY(stalled.waitForBytesWritten(5000));
        }
        QTRY_COMPARE(clock.pendingTimers(), 1);
        clock.advance(InstanceChannel::IdleTimeoutMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(stalled.state(), QLocalSocket::ConnectedState);
        clock.advance(1);
        QTRY_COMPARE(stalled.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(log->count("实例通道的请求超时"), 1);
        QCOMPARE(calls, 0);

        QLocalSocket next;
        next.connectToServer(running.socketPath());
        QVERIFY(next.waitForConnected(5000));
        next.write("quit\n");
        QByteArray received;
        QTRY_VERIFY((received += next.readAll()).endsWith('\n'));
        QCOMPARE(received, ControlCommand::okReply());
        QCOMPARE(calls, 1);
    }

    // Only the user may connect: the socket has no rights for anybody else.
    void socketIsTheOwnersAlone()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions permissions = QFileInfo(running.socketPath()).permissions();
        QVERIFY(permissions & QFile::WriteOwner);
        QCOMPARE(permissions & others, QFile::Permissions());
    }

    // The lock's folder holds the socket when it is the user's alone;
    // otherwise a folder of the user's own below it does.
    void socketFolder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownFolder");
        QTest::newRow("private runtime folder") << 0700 << false;
        QTest::newRow("readable by others") << 0755 << true;
        QTest::newRow("writable by everybody, sticky") << 01777 << true;
    }
    void socketFolder()
    {
        QFETCH(int, mode);
        QFETCH(bool, ownFolder);
        const QString lockFolder = dir.filePath("run");
        QVERIFY(QDir().mkpath(lockFolder));
        QCOMPARE(::chmod(QFile::encodeName(lockFolder).constData(), mode_t(mode)), 0);
        const QString lockPath = lockFolder + "/Volto.lock";

        InstanceChannel running(lockPath);
        const QString socketFolder = QFileInfo(running.socketPath()).path();
        QCOMPARE(socketFolder, ownFolder ? lockFolder + "/pelmardesk-" + QString::number(::geteuid()) : lockFolder);
        QVERIFY(running.listen());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(socketFolder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), ownFolder ? 0700 : mode & 0777);

        QSignalSpy shown(&running, &InstanceChannel::showRequested);
        QVERIFY(InstanceChannel(lockPath).askRunningToShow());
        QVERIFY(shown.wait(5000));
        running.setCommandHandler(
            [](const ControlCommand&, const InstanceChannel::Reply& reply) { reply(ControlCommand::okReply()); });
        QCOMPARE(InstanceChannel(lockPath).send(ControlCommand({"quit"})).line, ControlCommand::okReply());
    }

    // A socket folder that others may enter or write is used by neither
    // side: the running copy does not listen and a client does not connect.
    void socketFolderOpenToOthersIsRefused()
    {
        const auto log = LogCapture::install();
        const QString lockFolder = dir.filePath("shared");
        QVERIFY(QDir().mkpath(lockFolder));
        QCOMPARE(::chmod(QFile::encodeName(lockFolder).constData(), 01777), 0);
        const QString own = lockFolder + "/pelmardesk-" + QString::number(::geteuid());
        QVERIFY(QDir().mkpath(own));
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0777), 0);

        InstanceChannel running(lockFolder + "/Volto.lock");
        QVERIFY(!running.listen());
        QCOMPARE(log->count("实例通道的目录不是当前用户私有的"), 1);
        // Somebody listens there; the client still does not talk to it.
        QLocalServer stranger;
        QVERIFY(stranger.listen(running.socketPath()));
        const InstanceChannel later(lockFolder + "/Volto.lock");
        QVERIFY(!later.send(ControlCommand({"quit"})).connected);
        QVERIFY(!later.askRunningToShow());
        QCoreApplication::processEvents();
        QVERIFY(!stranger.hasPendingConnections());
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
