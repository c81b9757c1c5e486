#include "platform/SignalStackGuard.h"

#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

SignalStackGuard::SignalStackGuard()
{
    stack_t current;
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;

    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t guardSize = page > 0 ? static_cast<size_t>(page) : 4096;
    const size_t size = StackSize + guardSize;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    // The stack grows down: a handler that runs out of it hits this page and
    // ends the process instead of writing over other memory.
    ::mprotect(memory, guardSize, PROT_NONE);

    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = static_cast<char*>(memory) + guardSize;
    stack.ss_size = StackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, size);
        return;
    }
    mapping = memory;
    mappingSize = size;
}

SignalStackGuard::~SignalStackGuard()
{
    if (!mapping)
        return;
    stack_t current;
    if (::sigaltstack(nullptr, &current) == 0
        && current.ss_sp == static_cast<char*>(mapping) + (mappingSize - StackSize)) {
        stack_t disable;
        std::memset(&disable, 0, sizeof disable);
        disable.ss_flags = SS_DISABLE;
        // Still in use (only if a handler would end here): better to keep
        // the memory than to free a stack the thread may run on.
        if (::sigaltstack(&disable, nullptr) != 0)
            return;
    }
    ::munmap(mapping, mappingSize);
}
