#pragma once

#include <QString>

// The platform's debugger output channel. On Linux this is standard error,
// which the journal also picks up for a program started by the session.
class DebugOutput
{
public:
    static void write(const QString& text);
};
