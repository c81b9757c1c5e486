#pragma once

#include "platform/ControlCommand.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class InstanceChannel;
class QTextStream;

// The command line that controls the running program: a start with one of
// its options sends a command over the instance channel, prints what went
// wrong and ends with the command's exit code, without opening a window.
//
//   --function spotlight|magnifier|cursor on|off|toggle
//   --function record|subtitle start|stop|toggle
//   --level up|down
//   --show
//   --quit
//   --remote <serial>   (with --function or --level: that remote)
//   --help, --version
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    enum Outcome {
        SendCommand,
        ShowHelp,
        ShowVersion,
        Invalid, // the message says why; exit code 2
    };

    struct Parsed
    {
        Outcome outcome = Invalid;
        ControlCommand command;
        QString message;
    };

    // True when the arguments (the program path first) ask for the command
    // path: any of them begins with "--". Other starts open the program as
    // before, the hidden switch "-h" included.
    static bool isCommand(const QStringList& arguments);
    static Parsed parse(const QStringList& arguments);
    static QString helpText();

    // The whole command path: parses, sends over `channel`, prints the
    // outcome (help and version to `out`, failures to `err`) and returns
    // the exit code (ControlCommand::Status).
    static int run(const QStringList& arguments, const InstanceChannel& channel, QTextStream& out, QTextStream& err);
};
