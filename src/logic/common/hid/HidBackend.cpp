/*
 * Picks the process-wide HID backend on first use and lets tests replace it; the chosen default is
 * a function-local static, so it is never freed and stays valid for every caller.
 */
#include "logic/common/hid/HidBackend.h"

#include "logic/common/hid/HidapiBackend.h"
#include "logic/common/hid/ScriptedHidBackend.h"

#include <QMutex>

std::atomic<HidBackend*> HidBackend::current {nullptr};

HidBackend* HidBackend::instance()
{
    if (HidBackend* backend = current.load(std::memory_order_acquire))
        return backend;
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    // Checked again under the lock so that two first callers cannot both choose and store a
    // backend.
    if (HidBackend* backend = current.load(std::memory_order_acquire))
        return backend;
    HidBackend* chosen = nullptr;
    if (qEnvironmentVariableIsSet(ScriptEnv)) {
        static ScriptedHidBackend scripted;
        chosen = &scripted;
    } else {
        static HidapiBackend hidapi;
        chosen = &hidapi;
    }
    current.store(chosen, std::memory_order_release);
    return chosen;
}

void HidBackend::setInstance(HidBackend* backend)
{
    current.store(backend, std::memory_order_release);
}
