#include "platform/CrashHandler.h"

#include "platform/SignalStackGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t nameCapacity = 128;
constexpr int maxFrames = 128;

// Everything the handler needs is prepared here by install().
struct CrashState
{
    // "./<app> <version> ", the dump name without the time and the suffix.
    char pathPrefix[2 * nameCapacity + 8] = {};
    char title[2 * nameCapacity + 32] = {};
    long utcOffset = 0;
    // 0 while no report is being written, else the kernel id of the thread
    // writing it.
    std::atomic<long> owner {0};
    bool installed = false;
    // Scratch space used only by the owning thread.
    char path[2 * nameCapacity + 40] = {};
    char line[512] = {};
    char copyBuffer[4096] = {};
    void* frames[maxFrames] = {};
};

CrashState state;

// --- Async-signal-safe text helpers -------------------------------------

class LineBuilder
{
public:
    LineBuilder(char* buffer, size_t capacity)
        : buffer(buffer)
        , capacity(capacity)
    {
        buffer[0] = '\0';
    }

    LineBuilder& text(const char* s)
    {
        while (s && *s && length + 1 < capacity)
            buffer[length++] = *s++;
        buffer[length] = '\0';
        return *this;
    }

    LineBuilder& decimal(long long value)
    {
        char digits[24];
        size_t n = 0;
        unsigned long long magnitude
            = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            digits[n++] = '-';
        while (n > 0 && length + 1 < capacity)
            buffer[length++] = digits[--n];
        buffer[length] = '\0';
        return *this;
    }

    LineBuilder& hex(unsigned long long value)
    {
        static const char hexDigits[] = "0123456789abcdef";
        text("0x");
        for (int shift = 60; shift >= 0; shift -= 4) {
            if (length + 1 < capacity)
                buffer[length++] = hexDigits[(value >> shift) & 0xf];
        }
        buffer[length] = '\0';
        return *this;
    }

    size_t size() const { return length; }

private:
    char* buffer;
    size_t capacity;
    size_t length = 0;
};

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Copies /proc/self/maps into the report.
void writeMemoryMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        writeText(fd, "(memory map not readable)\n");
        return;
    }
    for (;;) {
        const ssize_t n = ::read(maps, state.copyBuffer, sizeof state.copyBuffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, state.copyBuffer, static_cast<size_t>(n));
    }
    ::close(maps);
}

// Opens "./<app> <version> <local time>.dmp"; -1 when it cannot be created.
int createDumpFile()
{
    char stamp[20];
    CrashHandler::formatLocalTime(static_cast<long long>(::time(nullptr)), state.utcOffset, stamp);
    LineBuilder path(state.path, sizeof state.path);
    path.text(state.pathPrefix).text(stamp).text(".dmp");
    return ::open(state.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Writes the whole report. info is null for an uncaught exception, which
// passes its description in exceptionText instead.
void writeReport(int sig, const siginfo_t* info, const char* exceptionType, const char* exceptionWhat)
{
    const int fd = createDumpFile();
    if (fd < 0) {
        writeText(STDERR_FILENO, "dumpFile not vaild\n");
        return;
    }
    writeText(fd, state.title);

    LineBuilder line(state.line, sizeof state.line);
    line.text("Process: ").decimal(::getpid()).text("  Thread: ").decimal(currentThreadId()).text("\n");
    writeText(fd, state.line);

    if (info) {
        line = LineBuilder(state.line, sizeof state.line);
        line.text("Signal: ").text(signalName(sig)).text(" (").decimal(sig).text("), code ").decimal(info->si_code);
        line.text(info->si_code <= 0 ? " (sent by a process)" : " (fault)").text("\n");
        writeText(fd, state.line);
        line = LineBuilder(state.line, sizeof state.line);
        line.text("Fault address: ")
            .hex(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(info->si_addr)))
            .text("\n");
        writeText(fd, state.line);
    } else {
        writeText(fd, "Signal: none (uncaught exception, the process aborts)\n");
        writeText(fd, "Exception type: ");
        writeText(fd, exceptionType ? exceptionType : "(none)");
        writeText(fd, "\nException message: ");
        writeText(fd, exceptionWhat ? exceptionWhat : "");
        writeText(fd, "\n");
    }

    writeText(fd, "\nBacktrace:\n");
    const int count = ::backtrace(state.frames, maxFrames);
    ::backtrace_symbols_fd(state.frames, count, fd);

    writeText(fd, "\nMemory map:\n");
    writeMemoryMap(fd);
    ::fsync(fd);
    ::close(fd);
}

// Claims the right to write the report. Returns true for the first claimant.
// A thread that crashes while another one writes waits to be ended by it; a
// fault of the writing thread itself (an abort after an uncaught exception, or
// a fault inside the report code) returns false so the caller ends the process.
bool claimReport()
{
    const long self = currentThreadId();
    long expected = 0;
    if (state.owner.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        return false;
    for (;;) {
        const timespec pauseTime {1, 0};
        ::nanosleep(&pauseTime, nullptr);
    }
}

void endWithSignal(int sig)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // The signal is blocked while its handler runs: the raised copy is
    // delivered, with the default action, as soon as the handler returns. A
    // hardware fault would also simply recur on return.
    ::raise(sig);
}

void signalHandler(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (claimReport())
        writeReport(sig, info, nullptr, nullptr);
    endWithSignal(sig);
    errno = savedErrno;
}

[[noreturn]] void terminateHandler()
{
    if (claimReport()) {
        const char* typeName = nullptr;
        const char* what = nullptr;
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            typeName = type->name();
            // Not a signal context: the heap is usable here.
            int status = 0;
            if (char* readable = abi::__cxa_demangle(typeName, nullptr, nullptr, &status))
                typeName = readable;
            try {
                throw;
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
        }
        writeReport(0, nullptr, typeName, what);
    }
    std::abort();
}

void copyName(LineBuilder& builder, const char* text)
{
    char limited[nameCapacity];
    std::strncpy(limited, text ? text : "", sizeof limited - 1);
    limited[sizeof limited - 1] = '\0';
    // A slash would turn the name into a path below the working folder.
    for (char* c = limited; *c; ++c) {
        if (*c == '/')
            *c = '_';
    }
    builder.text(limited);
}

} // namespace

void CrashHandler::formatLocalTime(long long secondsSinceEpoch, long utcOffsetSeconds, char* buffer)
{
    const long long local = secondsSinceEpoch + utcOffsetSeconds;
    long long days = local / 86400;
    long long secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Civil date from a day count (proleptic Gregorian calendar).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    const long long fields[] = {year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    const int widths[] = {4, 2, 2, 2, 2, 2};
    char* out = buffer;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            *out++ = '-';
        long long value = fields[i] < 0 ? 0 : fields[i];
        for (int d = widths[i] - 1; d >= 0; --d) {
            out[d] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += widths[i];
    }
    *out = '\0';
}

void CrashHandler::install(const char* appName, const char* version)
{
    LineBuilder prefix(state.pathPrefix, sizeof state.pathPrefix);
    prefix.text("./");
    copyName(prefix, appName);
    prefix.text(" ");
    copyName(prefix, version);
    prefix.text(" ");

    LineBuilder title(state.title, sizeof state.title);
    title.text("Crash report of ");
    copyName(title, appName);
    title.text(" ");
    copyName(title, version);
    title.text("\n");

    // The offset in force now names the file; the handler cannot consult the
    // time zone database.
    const time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local))
        state.utcOffset = local.tm_gmtoff;

    if (state.installed)
        return;
    state.installed = true;

    // The first backtrace() loads the unwinder, which may allocate; do it now.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // The installing thread keeps its alternate stack for the life of the
    // process; other threads get theirs from a SignalStackGuard of their own.
    static SignalStackGuard* const mainThreadStack = new SignalStackGuard;
    (void)mainThreadStack;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = signalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // While the report is written, the other fatal signals wait.
    for (int sig : fatalSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : fatalSignals)
        ::sigaction(sig, &action, nullptr);

    std::set_terminate(terminateHandler);
}

void CrashHandler::install(const char* version)
{
    install(executableName().constData(), version);
}

QByteArray CrashHandler::executableName()
{
    // Before the application object exists Qt cannot tell the path; the
    // kernel's link to the executable can.
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFile::encodeName(QFileInfo(path).baseName());
}
