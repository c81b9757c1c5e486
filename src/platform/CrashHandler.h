#pragma once

// Writes a crash report when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT) or an uncaught exception, then lets the
// signal end the process as it would have. The report is
// "./<application> <version> <yyyy-MM-dd-hh-mm-ss>.dmp" in the working folder.
class CrashHandler
{
public:
    // Call first thing in main(). appName and version are copied.
    static void install(const char* appName, const char* version);
};
