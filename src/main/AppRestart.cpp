#include "main/AppRestart.h"

#include "config/DeviceConfigHelper.h"
#include "log/Logger.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstance.h"
#include "util/Clock.h"
#include "util/QUIMessageBox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>

namespace {
struct Guards
{
    SingleInstance* lock = nullptr;
    QPointer<InstanceChannel> channel;
};

Guards& guards()
{
    static Guards current;
    return current;
}

AppRestart::Launcher& launcher()
{
    static AppRestart::Launcher current;
    return current;
}

bool startDetached(const QString& program, qint64* pid)
{
    return QProcess::startDetached(program, {}, QString(), pid);
}
} // namespace

void AppRestart::setLauncher(Launcher replacement)
{
    launcher() = std::move(replacement);
}

void AppRestart::setInstanceGuards(SingleInstance* lock, InstanceChannel* channel)
{
    guards().lock = lock;
    guards().channel = channel;
}

bool AppRestart::acquireInstance(SingleInstance& lock, const InstanceChannel& channel, int waitMs)
{
    if (lock.tryAcquire())
        return true;
    if (channel.askRunningToShow())
        return false;
    LOG_INFO() << "单实例锁被占用且对方没有应答, 等待它退出";
    const qint64 start = Clock::monotonicMs();
    bool acquired = false;
    QEventLoop loop;
    std::function<void()> retry;
    retry = [&] {
        if (lock.tryAcquire()) {
            acquired = true;
            loop.quit();
        } else if (Clock::monotonicMs() - start >= waitMs) {
            loop.quit();
        } else {
            Clock::after(LockRetryMs, &loop, retry);
        }
    };
    Clock::after(LockRetryMs, &loop, retry);
    loop.exec();
    if (acquired) {
        LOG_INFO() << "已取得单实例锁, 等待" << (Clock::monotonicMs() - start) << "ms";
        return true;
    }
    // A copy that was still starting answers by now and comes to the front.
    channel.askRunningToShow();
    return false;
}

qint64 AppRestart::startNewInstance(const QString& program)
{
    Guards& held = guards();
    if (held.channel)
        held.channel->close();
    if (held.lock)
        held.lock->release();
    qint64 pid = -1;
    const Launcher& start = launcher();
    const bool started = start ? start(program, &pid) : startDetached(program, &pid);
    if (!started) {
        LOG_ERROR() << "无法启动新的程序实例:" << qUtf8Printable(program);
        // This copy goes on as the running one.
        if (held.lock && !held.lock->tryAcquire()) {
            LOG_WARN() << "重新取得单实例锁失败";
        }
        if (held.channel)
            held.channel->listen();
        return 0;
    }
    LOG_INFO() << "已启动新的程序实例:" << qUtf8Printable(program) << "pid" << pid;
    return pid <= 0 ? -1 : pid;
}

bool AppRestart::restart(const std::function<void()>& quit)
{
    LOG_INFO() << "重启程序";
    // The new copy reads the remotes' settings as it starts: they are written
    // now, not only on the way out of this copy, which ends after the new one
    // has started. Writing them again on the way out changes nothing.
    if (!DeviceConfigHelper::saveAll()) {
        LOG_WARN() << "重启前有设备设置没有保存";
    }
    if (startNewInstance(QCoreApplication::applicationFilePath()) == 0) {
        QUIMessageBox::showError(QCoreApplication::translate("TUI", "无法重启程序, 请手动重新启动"));
        return false;
    }
    if (quit)
        quit();
    return true;
}
