#pragma once

#include <QString>

#include <functional>

class InstanceChannel;
class SingleInstance;

// Restarting the program (a new interface language takes effect that way),
// and the start-up's wait for the single-instance lock that belongs to it.
//
// The leaving copy closes its instance channel and releases its lock before
// it starts the new one, so the new copy never meets them; the new copy, when
// it still finds the lock held by a copy that does not answer on the channel
// (one that is going away), waits a little for it instead of giving up at once.
class AppRestart
{
public:
    // How long a starting copy waits for the lock held by a leaving one, and
    // how often it tries.
    static constexpr int LockWaitMs = 3000;
    static constexpr int LockRetryMs = 100;

    // Starts `program` detached with no arguments; the new process id goes to
    // `pid`. Replaceable, so that tests can see the start without a process.
    using Launcher = std::function<bool(const QString& program, qint64* pid)>;
    static void setLauncher(Launcher launcher);

    // The running copy's lock and channel (main() registers them once it
    // holds the lock; null pointers unregister).
    static void setInstanceGuards(SingleInstance* lock, InstanceChannel* channel);

    // Takes the lock for a starting copy. A copy that holds it and answers on
    // the channel is running: it is asked to show its window and false comes
    // back at once. A holder that does not answer is taken for one that is
    // ending, and the lock is tried again for up to `waitMs`.
    static bool acquireInstance(SingleInstance& lock, const InstanceChannel& channel, int waitMs = LockWaitMs);

    // Hands the program over to a new copy of `program`: closes the channel
    // and releases the lock registered here, then starts the new copy. If it
    // cannot be started, the lock and the channel are taken back and 0 comes
    // back; otherwise the new process id (or -1 when unknown).
    static qint64 startNewInstance(const QString& program);

    // Starts a new copy of this executable and, when that worked, runs `quit`
    // (the orderly end: settings are saved on the way). A failure is logged
    // and shown; the program then goes on.
    static bool restart(const std::function<void()>& quit);
};
