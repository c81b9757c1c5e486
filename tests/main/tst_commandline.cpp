// The command line that controls the running program: which starts take
// the command path, what a command line turns into, which ones are refused
// (exit code 2, nothing sent), and how the running copy's reply becomes the
// exit code and message.
#include "main/CommandLine.h"
#include "main/StartupHelper.h"
#include "platform/InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>
#include <QtTest>

namespace {
// Builds an argv-like list, program name first, then the line split at single spaces; an empty
// line gives only the program name because splitting an empty string would add one empty argument.
QStringList arguments(const QString& line)
{
    QStringList list {QStringLiteral("pelmardesk")};
    if (!line.isEmpty())
        list << line.split(QLatin1Char(' '));
    return list;
}
} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    // Only a plain start, -h or -H, or a Qt option takes the normal start. Any double-dash word,
    // even a mistyped one, takes the command path, where refused() shows it being rejected.
    void commandPath_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("command");
        QTest::newRow("plain start") << "" << false;
        QTest::newRow("hidden start") << "-h" << false;
        QTest::newRow("hidden start in capitals") << "-H" << false;
        QTest::newRow("a Qt option") << "-platform offscreen" << false;
        QTest::newRow("a command") << "--show" << true;
        QTest::newRow("a command after the hidden switch") << "-h --quit" << true;
        QTest::newRow("a mistyped option") << "--fnction spotlight on" << true;
    }
    void commandPath()
    {
        QFETCH(QString, line);
        QFETCH(bool, command);
        QCOMPARE(CommandLine::isCommand(arguments(line)), command);
        // The program's own path never counts.
        QVERIFY(!CommandLine::isCommand({QStringLiteral("--weird-install-path")}));
    }

    void commands_data()
    {
        // words is the command after parsing: option name, its value, then the action wherever it
        // stood. For example, toggle --function cursor gives function, cursor, toggle. remote is
        // the --remote value or empty.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("remote");
        QTest::newRow("spotlight on") << "--function spotlight on" << QStringList {"function", "spotlight", "on"}
                                      << QString();
        QTest::newRow("value with an equals sign")
            << "--function=magnifier off" << QStringList {"function", "magnifier", "off"} << QString();
        QTest::newRow("cursor toggle, action first")
            << "toggle --function cursor" << QStringList {"function", "cursor", "toggle"} << QString();
        QTest::newRow("record start on a chosen remote")
            << "--function record start --remote S1" << QStringList {"function", "record", "start"} << "S1";
        QTest::newRow("subtitle stop") << "--function subtitle stop" << QStringList {"function", "subtitle", "stop"}
                                       << QString();
        QTest::newRow("level down, remote first")
            << "--remote S2 --level down" << QStringList {"level", "down"} << "S2";
        // show and quit carry no value or action; one dash works as well as two.
        QTest::newRow("show") << "--show" << QStringList {"show"} << QString();
        QTest::newRow("quit") << "--quit" << QStringList {"quit"} << QString();
        QTest::newRow("one dash") << "-quit" << QStringList {"quit"} << QString();
    }
    void commands()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QFETCH(QString, remote);
        const CommandLine::Parsed parsed = CommandLine::parse(arguments(line));
        // The parser's message is printed if the line is not accepted.
        QVERIFY2(parsed.outcome == CommandLine::SendCommand, qPrintable(parsed.message));
        QCOMPARE(parsed.command.words, words);
        QCOMPARE(parsed.command.remote, remote);
    }

    void helpAndVersion_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("printed");
        QTest::newRow("help") << "--help"
                              << "--function <name>";
        QTest::newRow("help with a command") << "--quit --help"
                                             << "--remote <serial>";
        QTest::newRow("version") << "--version"
                                 << "PelmarDesk 9.8.7";
    }
    void helpAndVersion()
    {
        QFETCH(QString, line);
        QFETCH(QString, printed);
        // The version line is built from the application version set here.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // Help and version return Done with nothing listening on the channel, and print to the
        // normal output only.
        QCOMPARE(CommandLine::run(arguments(line), InstanceChannel(dir.filePath("Volto.lock")), outStream, errStream),
            int(ControlCommand::Done));
        QVERIFY2(out.contains(printed), qPrintable(out));
        QVERIFY(err.isEmpty());
    }

    // Refused before anything is sent: a running copy would not even see a
    // connection.
    void refused_data()
    {
        // message is a piece the error text must contain: the offending word, or the allowed
        // actions, on|off|toggle for pointer functions and start|stop|toggle for record.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << "--remote S1"
                                    << "缺少命令";
        QTest::newRow("function without a name") << "--function"
                                                 << "--function";
        QTest::newRow("function without an action") << "--function spotlight"
                                                    << "on|off|toggle";
        QTest::newRow("two actions") << "--function spotlight on off"
                                     << "on|off|toggle";
        QTest::newRow("pointer action for a recording") << "--function record on"
                                                        << "start|stop|toggle";
        QTest::newRow("recording action for a pointer") << "--function magnifier start"
                                                        << "on|off|toggle";
        QTest::newRow("unknown function") << "--function laser on"
                                          << "laser";
        QTest::newRow("action in capitals") << "--function spotlight ON"
                                            << "on|off|toggle";
        QTest::newRow("unknown level step") << "--level sideways"
                                            << "up|down";
        // The level step takes no action word after it.
        QTest::newRow("level with an action") << "--level up on"
                                              << "on";
        QTest::newRow("two commands") << "--show --quit"
                                      << "一次只能执行一个命令";
        QTest::newRow("one command twice") << "--level up --level down"
                                           << "一次只能执行一个命令";
        QTest::newRow("show for a remote") << "--show --remote S1"
                                           << "--remote";
        QTest::newRow("quit for a remote") << "--quit --remote S1"
                                           << "--remote";
        QTest::newRow("two remotes") << "--level up --remote A --remote B"
                                     << "--remote";
        // An empty value after --remote= is refused like a missing one.
        QTest::newRow("empty remote") << "--level up --remote="
                                      << "--remote";
        QTest::newRow("unknown option") << "--fnction spotlight on"
                                        << "fnction";
        // -h starts hidden on its own but is refused together with a command.
        QTest::newRow("the hidden switch with a command") << "-h --show"
                                                          << "'h'";
    }
    void refused()
    {
        QFETCH(QString, line);
        QFETCH(QString, message);
        QLocalServer running;
        InstanceChannel channel(dir.filePath("Volto.lock"));
        // A server listens on the channel's socket so that any connection attempt would show up as
        // pending.
        QVERIFY(running.listen(channel.socketPath()));
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // Every refusal returns BadCommand, exit code 2, and points to --help.
        QCOMPARE(CommandLine::run(arguments(line), channel, outStream, errStream), int(ControlCommand::BadCommand));
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(err.contains("--help"));
        QVERIFY(out.isEmpty());
        // Events are processed so that a connection, had one been made, would have reached the
        // server before the check.
        QCoreApplication::processEvents();
        QVERIFY(!running.hasPendingConnections());
    }

    // What the running copy answers becomes the exit code; whatever went
    // wrong is said on the error output.
    void replyBecomesExitCode_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QByteArray>("reply"); // empty: the copy hangs up without one
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        // Exit codes follow the reply: ok gives 0, NoRemote 3, NotCarriedOut 4, BadCommand 2, and
        // the reply's text is printed with a newline.
        QTest::newRow("done") << true << ControlCommand::okReply() << 0 << "";
        QTest::newRow("no remote") << true << ControlCommand::errorReply(ControlCommand::NoRemote, "没有连接的翻页笔")
                                   << 3 << "没有连接的翻页笔\n";
        QTest::newRow("not carried out") << true
                                         << ControlCommand::errorReply(
                                                ControlCommand::NotCarriedOut, "录音功能请先登录")
                                         << 4 << "录音功能请先登录\n";
        QTest::newRow("unknown to the running copy")
            << true << ControlCommand::errorReply(ControlCommand::BadCommand, "未知的命令") << 2 << "未知的命令\n";
        // No listener, a hang-up, a reply it cannot read and a 65536-byte reply without a line end
        // all give exit code 1, each with its own message; the flood counts as no answer.
        QTest::newRow("not running") << false << QByteArray() << 1 << "PelmarDesk 没有在运行\n";
        QTest::newRow("hangs up") << true << QByteArray() << 1 << "PelmarDesk 没有应答\n";
        QTest::newRow("garbled reply") << true << QByteArray("yes\n") << 1 << "PelmarDesk 的应答无法识别\n";
        QTest::newRow("flood") << true << QByteArray(1 << 16, 'x') << 1 << "PelmarDesk 没有应答\n";
    }
    void replyBecomesExitCode()
    {
        QFETCH(bool, listening);
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(QString, err);
        InstanceChannel channel(dir.filePath("Volto.lock"));
        QLocalServer running;
        QByteArray request;
        if (listening) {
            QVERIFY(running.listen(channel.socketPath()));
            // The listening server gathers the request until its newline, then writes the row's
            // reply and hangs up.
            connect(&running, &QLocalServer::newConnection, this, [&] {
                QLocalSocket* socket = running.nextPendingConnection();
                connect(socket, &QLocalSocket::readyRead, socket, [&request, socket, reply] {
                    request += socket->readAll();
                    if (!request.endsWith('\n'))
                        return;
                    socket->write(reply);
                    socket->disconnectFromServer();
                });
            });
        }
        QString out;
        QString errText;
        QTextStream outStream(&out);
        QTextStream errStream(&errText);
        QCOMPARE(CommandLine::run(arguments("--level up --remote S1"), channel, outStream, errStream), code);
        QCOMPARE(errText, err);
        QVERIFY(out.isEmpty());
        // The request is one line: the words, then remote= with the serial, ending in a newline;
        // nothing is sent when no server listens.
        QCOMPARE(request, listening ? QByteArray("level up remote=S1\n") : QByteArray());
    }

    // With the English catalogue the messages are English.
    void messagesAreTranslated()
    {
        // At least one translator must be installed for the English catalogue.
        QVERIFY(StartupHelper::installTranslators(QStringLiteral("en")) >= 1);
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // Nothing listens on the channel, so the result is NotRunning with the English message.
        QCOMPARE(
            CommandLine::run(arguments("--show"), InstanceChannel(dir.filePath("Volto.lock")), outStream, errStream),
            int(ControlCommand::NotRunning));
        QCOMPARE(err, QStringLiteral("PelmarDesk is not running\n"));
        // The translators are found as children of the application and removed, so later tests
        // print untranslated messages.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

private:
    // Temporary folder holding the lock path from which each InstanceChannel derives its socket
    // path.
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
