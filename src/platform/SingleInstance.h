#pragma once

#include <QString>

// Holds a lock named after the program for as long as the process runs. The
// lock lives in the runtime folder and is released by the operating system when
// the process ends, a crash or SIGKILL included, so it never goes stale.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();

    // True when this process now holds the lock; false when another live
    // process holds it.
    bool tryAcquire();
    // Lets go of the lock (a restart hands it to the new copy); another
    // process can take it from now on.
    void release();
    bool isHeld() const { return fd >= 0; }
    QString lockPath() const { return path; }

private:
    QString path;
    int fd = -1;
};
