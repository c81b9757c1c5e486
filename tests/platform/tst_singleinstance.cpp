#include "platform/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {
const QString lockName = QStringLiteral("Volto");
}

// The lock as separate processes see it: a holder, a refused second copy,
// and the lock coming free when the holder is killed outright.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lockLivesInTheRuntimeFolder();
    void secondCopyInOneProcess();
    void killedHolderReleasesTheLock();

private:
    // Starts the helper holding (or trying to take) the lock; returns its
    // first line of output ("acquired" or "refused").
    QByteArray startLocker(QProcess& process);

    QTemporaryDir runtimeDir;
    QByteArray savedRuntimeDir;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(runtimeDir.isValid());
    // A private runtime folder: no real copy of the program (or a parallel
    // test) shares the lock.
    savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
}

void TestSingleInstance::cleanupTestCase()
{
    qputenv("XDG_RUNTIME_DIR", savedRuntimeDir);
}

QByteArray TestSingleInstance::startLocker(QProcess& process)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(PLATFORM_HELPER), {QStringLiteral("lock"), lockName});
    if (!process.waitForStarted(10000))
        return QByteArray();
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(10000))
            return QByteArray();
    }
    return process.readLine().trimmed();
}

void TestSingleInstance::lockLivesInTheRuntimeFolder()
{
    SingleInstance instance(lockName);
    QCOMPARE(instance.lockPath(), runtimeDir.path() + QStringLiteral("/Volto.lock"));
    QVERIFY(instance.tryAcquire());
    QVERIFY(instance.tryAcquire()); // asking again while holding it
    QVERIFY(QFileInfo::exists(instance.lockPath()));
}

// Two holders inside one process conflict as well, and the destructor gives
// the lock back.
void TestSingleInstance::secondCopyInOneProcess()
{
    QScopedPointer<SingleInstance> first(new SingleInstance(lockName));
    QVERIFY(first->tryAcquire());
    SingleInstance second(lockName);
    QVERIFY(!second.tryAcquire());
    first.reset();
    QVERIFY(second.tryAcquire());
    // Let go while the process lives on (a restart hands it over), it can be
    // taken by another and later taken back.
    second.release();
    QVERIFY(!second.isHeld());
    SingleInstance third(lockName);
    QVERIFY(third.tryAcquire());
    QVERIFY(!second.tryAcquire());
    third.release();
    QVERIFY(second.tryAcquire());
    QVERIFY(second.isHeld());
}

void TestSingleInstance::killedHolderReleasesTheLock()
{
    QProcess holder;
    QCOMPARE(startLocker(holder), QByteArray("acquired"));

    QProcess second;
    QCOMPARE(startLocker(second), QByteArray("refused"));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 1);

    SingleInstance here(lockName);
    QVERIFY(!here.tryAcquire());

    // No chance to clean up: the kernel drops the lock with the process, and
    // the lock file left behind does not matter.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    QCOMPARE(holder.exitCode(), SIGKILL);
    QVERIFY(QFileInfo::exists(here.lockPath()));

    QProcess third;
    QCOMPARE(startLocker(third), QByteArray("acquired"));
    QVERIFY(!here.tryAcquire());
    third.closeWriteChannel(); // the helper lets go at the end of its input
    QVERIFY(third.waitForFinished(10000));
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(here.tryAcquire());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
