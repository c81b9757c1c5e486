#pragma once

#include <QByteArray>

// Writes a crash report when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT) or an uncaught exception, then lets the
// signal end the process as it would have. The report is
// "./<application> <version> <yyyy-MM-dd-hh-mm-ss>.dmp" in the working folder
// and holds the signal, the faulting address, a backtrace and the memory map.
// When the file cannot be created, "dumpFile not vaild" goes to standard error.
//
// The handlers run on an alternate signal stack, so a stack overflow is
// reported too: install() gives the installing thread one, and every other
// thread the program starts gets its own from a SignalStackGuard. They use
// only async-signal-safe calls: everything that can be prepared is prepared
// by install(). Only one report is written per process: an uncaught exception is
// reported by the terminate handler, and the abort() that follows it ends the
// process without a second report.
class CrashHandler
{
public:
    // Call first thing in main(). appName and version are copied (truncated to
    // a sane length). Calling it again replaces the names and keeps the
    // handlers.
    static void install(const char* appName, const char* version);
    // The same with the reports named after the executable (executableName()),
    // so a renamed copy of the program writes reports under its own name.
    static void install(const char* version);

    // The base name of the running executable ("pelmardesk" for
    // /usr/bin/pelmardesk): of QCoreApplication::applicationFilePath() once
    // the application object exists, of the executable's link in /proc
    // before. Computed when installing: the handler cannot allocate.
    static QByteArray executableName();

    // The local time of a moment as "yyyy-MM-dd-hh-mm-ss", computed without
    // locks or allocation from the given UTC offset. buffer must hold 20 bytes
    // (the text and a terminating NUL). Exposed for tests.
    static void formatLocalTime(long long secondsSinceEpoch, long utcOffsetSeconds, char* buffer);
};
