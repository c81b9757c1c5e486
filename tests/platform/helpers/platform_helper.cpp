// A small program the platform tests run as a child process: it crashes in a
// chosen way with the crash handler installed, or holds the single-instance
// lock until it is killed.

#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/common/HidDevice.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/device/IDevice.h"
#include "platform/CrashHandler.h"
#include "platform/SignalStackGuard.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
struct Record
{
    char header[0x40];
    int value;
};
} // namespace

// Read through volatile objects so that the compiler cannot see the fault
// coming and replace it with a trap of its own.
Record* volatile nullRecord = nullptr;
volatile int dividend = 1;
volatile int zeroDivisor = 0;
volatile int sink = 0;

// The faulting functions have C names and are exported (-rdynamic), so the
// report's backtrace can be checked for them. The sanitizers must not catch
// the faults first.
#define PELMAR_FAULT_FUNCTION extern "C" __attribute__((noinline, no_sanitize("address", "undefined")))

// A member access through a null pointer: faults at the member's offset.
PELMAR_FAULT_FUNCTION void pelmarCrashTestFault()
{
    nullRecord->value = 42;
}

// Runs out of stack: the handler must still run, on its own stack.
volatile int recursionLimit = 1 << 30;

PELMAR_FAULT_FUNCTION int pelmarCrashTestRecurse(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < recursionLimit)
        return pelmarCrashTestRecurse(depth + 1) + frame[0];
    return frame[0];
}

namespace {
// A thread of the program's own kind, with its guard, that runs out of stack.
void overflowOnThread()
{
    QThread* thread = QThread::create([] {
        const SignalStackGuard signalStack;
        sink = pelmarCrashTestRecurse(0);
    });
    thread->start();
    thread->wait();
}

// A receiver whose first read runs out of stack on the device listener's
// thread.
class OverflowingBackend : public HidBackend
{
public:
    hid_device_info* enumerate(unsigned short, unsigned short) override { return nullptr; }
    void freeEnumeration(hid_device_info*) override { }
    hid_device* openPath(const char*) override { return nullptr; }
    int readTimeout(hid_device*, unsigned char*, size_t, int) override { return pelmarCrashTestRecurse(0); }
    QString error(hid_device*) override { return QString(); }
    void close(hid_device*) override { }
    bool accessDenied(const char*) override { return false; }
};

class SilentModel : public IDevice
{
public:
    using IDevice::IDevice;
    bool drawTab(int, const QStyleOption*, QPainter*) override { return false; }
    bool fillName(int, AudioRecordVO*) override { return false; }
    QString displayName() override { return QString(); }
    bool handleKey(KeyEvent*) override { return false; }
};

void overflowOnListener()
{
    static OverflowingBackend backend;
    HidBackend::setInstance(&backend);
    static char handle;
    auto* context = new DeviceContext;
    context->device = new HidDevice;
    context->device->handle = reinterpret_cast<hid_device*>(&handle);
    context->model = new SilentModel(context);
    auto* listener = new HidDeviceListener(context);
    listener->start();
    listener->wait();
}
} // namespace

PELMAR_FAULT_FUNCTION void pelmarCrashTestDivide()
{
    sink = dividend / zeroDivisor;
}

PELMAR_FAULT_FUNCTION void pelmarCrashTestTrap()
{
    __builtin_trap();
}

// Touches a mapped page whose backing file has been truncated away.
PELMAR_FAULT_FUNCTION void pelmarCrashTestBus()
{
    const int fd = memfd_create("pelmar-bus", 0);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        std::_Exit(3);
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED || ftruncate(fd, 0) != 0)
        std::_Exit(3);
    page[0] = 1;
}

// Called through a pointer the compiler cannot see through, so the call is
// not the function's last instruction and the return address stays inside it.
void (*volatile abortFunction)() = std::abort;

PELMAR_FAULT_FUNCTION void pelmarCrashTestAbort()
{
    abortFunction();
}

extern "C" __attribute__((noinline)) void pelmarCrashTestThrow()
{
    throw std::runtime_error("pelmar test failure");
}

namespace {
int usage()
{
    std::fprintf(stderr,
        "usage: platform_helper segv|overflow|thread-overflow|listener-overflow|bus|ill|fpe|abort|exception\n"
        "                       [--remove-cwd]\n"
        "       platform_helper lock <name>\n");
    return 2;
}

int holdLock(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    if (!instance.tryAcquire()) {
        std::printf("refused\n");
        std::fflush(stdout);
        return 1;
    }
    std::printf("acquired\n");
    std::fflush(stdout);
    // Hold the lock until the test kills us (or closes our input).
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return usage();
    const char* mode = argv[1];
    if (std::strcmp(mode, "lock") == 0)
        return argc < 3 ? usage() : holdLock(argc, argv);

    // A core file would only litter the test's folder.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // Reports are named after the executable, as the program's are.
    CrashHandler::install("1.2.3");

    if (argc > 2 && std::strcmp(argv[2], "--remove-cwd") == 0) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || rmdir(cwd) != 0)
            return 3;
    }

    if (std::strcmp(mode, "segv") == 0)
        pelmarCrashTestFault();
    else if (std::strcmp(mode, "overflow") == 0)
        sink = pelmarCrashTestRecurse(0);
    else if (std::strcmp(mode, "thread-overflow") == 0)
        overflowOnThread();
    else if (std::strcmp(mode, "listener-overflow") == 0)
        overflowOnListener();
    else if (std::strcmp(mode, "bus") == 0)
        pelmarCrashTestBus();
    else if (std::strcmp(mode, "ill") == 0)
        pelmarCrashTestTrap();
    else if (std::strcmp(mode, "fpe") == 0)
        pelmarCrashTestDivide();
    else if (std::strcmp(mode, "abort") == 0)
        pelmarCrashTestAbort();
    else if (std::strcmp(mode, "exception") == 0)
        pelmarCrashTestThrow();
    else
        return usage();
    // Still alive: the fault did not happen.
    return 4;
}
