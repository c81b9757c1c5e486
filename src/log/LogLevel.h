#pragma once

namespace Logging {

enum LogLevel {
    TraceLevel = 0,
    DebugLevel = 1,
    InfoLevel = 2,
    WarnLevel = 3,
    ErrorLevel = 4,
    FatalLevel = 5,
    OffLevel = 6
};

// The five-character name a record carries ("INFO " and "WARN " end in a blank).
const char* levelName(LogLevel level);

} // namespace Logging
