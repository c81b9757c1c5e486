#pragma once

#include <cstddef>

// Gives the calling thread an alternate signal stack for as long as the guard
// lives, so that the crash handler still runs when the thread has overflowed
// its own stack: an alternate stack serves only the thread that set it up.
// Create one first thing in every thread the program starts (a local in
// QThread::run); it gives the stack back when the thread leaves its scope.
//
// A thread that already has an alternate stack (the main thread after
// CrashHandler::install, or one a sanitizer runtime gave it) keeps it, and the
// guard does nothing.
class SignalStackGuard
{
public:
    SignalStackGuard();
    ~SignalStackGuard();
    SignalStackGuard(const SignalStackGuard&) = delete;
    SignalStackGuard& operator=(const SignalStackGuard&) = delete;

    // True when this guard set up the thread's alternate stack.
    bool ownsStack() const { return mapping != nullptr; }

    // Room for the crash handler (a backtrace, the report's text), with a
    // guard page below it.
    static constexpr size_t StackSize = 256 * 1024;

private:
    void* mapping = nullptr;
    size_t mappingSize = 0;
};
