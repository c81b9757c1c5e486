// The on-screen remote of the demo: a window with the presentation remote's
// keys that writes what they send into the scripted receiver's FIFO.
//   pelmardesk-demo-remote [--device /sim/r1] [--plug] [--sample-command CMD] <fifo>
#include "DemoRemote.h"
#include "RemoteScript.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <csignal>

int main(int argc, char* argv[])
{
    // A write into a FIFO that nobody reads any more fails instead of
    // ending the process: the window says so and closes.
    std::signal(SIGPIPE, SIG_IGN);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelmardesk-demo-remote"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate("main", "The keys of a presentation remote on screen."));
    parser.addHelpOption();
    const QCommandLineOption device(QStringLiteral("device"),
        QApplication::translate("main", "The receiver's path in the script."), QStringLiteral("path"),
        QStringLiteral("/sim/r1"));
    const QCommandLineOption plug(
        QStringLiteral("plug"), QApplication::translate("main", "Plug the receiver in at start."));
    const QCommandLineOption sample(QStringLiteral("sample-command"),
        QApplication::translate("main", "A shell command that says a sample sentence into the microphone."),
        QStringLiteral("command"));
    parser.addOptions({device, plug, sample});
    parser.addPositionalArgument(
        QStringLiteral("fifo"), QApplication::translate("main", "The file PelmarDesk reads the receiver from."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QFile out(parser.positionalArguments().constFirst());
    // Opening a FIFO waits until the program has opened it for reading.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCritical("demo remote: cannot open %s: %s", qUtf8Printable(out.fileName()), qUtf8Printable(out.errorString()));
        return 1;
    }

    RemoteScript script(&out, parser.value(device));
    script.setLatchLaserKey(true);
    if (parser.isSet(plug) && !script.plug()) {
        qCritical("demo remote: cannot write to %s", qUtf8Printable(out.fileName()));
        return 1;
    }
    DemoRemote window(&script, parser.value(sample));
    window.show();
    return QApplication::exec();
}
