/*
 * Tests the crash handler in two ways: it checks formatLocalTime's calendar arithmetic directly,
 * and it runs a helper program as a child in each crash mode and inspects the report it leaves in
 * its working folder. runHelper prepares the child's environment with sanitizer options and a
 * fixed UTC+8 zone, runs it, and records UTC times before and after so the time in the report's
 * name can be bounded. dumpFiles and dumpName find the report and parse its name. The report
 * checks read its sections in order: header, signal and address, backtrace, then memory map. Other
 * cases cover renamed executables and working folders the child cannot write to, where no report
 * may appear.
 */
#include "platform/CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>
#include <random>
#include <unistd.h>

namespace {
// The child runs with a fixed time zone eight hours east of UTC, written as a
// POSIX rule so that no zone database is needed.
constexpr qint64 childUtcOffset = 8 * 3600;

// Outcome of one child run. When the child fails to start or to finish in time, runHelper returns
// early, so exitCode stays -1 and endedUtc stays null.
struct ChildRun
{
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    int exitCode = -1;
    QByteArray standardError;
    QDateTime startedUtc;
    QDateTime endedUtc;
};

// Runs program in workingDir with the given arguments. It waits up to 10 s for the start and 30 s
// for the end; otherwise it kills the child and returns a run that has only startedUtc set.
ChildRun runHelper(
    const QString& workingDir, const QStringList& arguments, const QString& program = QStringLiteral(PLATFORM_HELPER))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Under AddressSanitizer the runtime would otherwise be free to treat
    // these signals as its own (its report, then _exit), and the handler under
    // test would never write its file: leave all five to the program.
    // Nor may it give threads alternate stacks of its own: the program's
    // must do.
    const QString sanitizerSignals = QStringLiteral(
        "handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0:use_sigaltstack=0");
    // Any options already in the environment are kept, with the signal list appended after a ':'.
    // An empty value gets the list alone.
    for (const QString& name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")}) {
        const QString current = env.value(name);
        env.insert(name, current.isEmpty() ? sanitizerSignals : current + QLatin1Char(':') + sanitizerSignals);
    }
    // In a POSIX rule a negative offset lies east of UTC, so this is UTC+8 and matches
    // childUtcOffset.
    env.insert(QStringLiteral("TZ"), QStringLiteral("PLT-8"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDir);
    ChildRun run;
    run.startedUtc = QDateTime::currentDateTimeUtc();
    process.start(program, arguments);
    // If the start fails, the || skips waitForFinished and goes straight to the kill.
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.endedUtc = QDateTime::currentDateTimeUtc();
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.standardError = process.readAllStandardError();
    return run;
}

QStringList dumpFiles(const QString& dir)
{
    // Returns bare file names, not paths, and leaves out folders.
    return QDir(dir).entryList({QStringLiteral("*.dmp")}, QDir::Files);
}

// The pattern of a report's file name; the time is captured.
QRegularExpression dumpName(const QString& program)
{
    // The program name is escaped so that characters such as '.' match literally. Group 1 captures
    // the time as yyyy-MM-dd-hh-mm-ss.
    return QRegularExpression(QStringLiteral("^%1 1\\.2\\.3 (\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)\\.dmp$")
                                  .arg(QRegularExpression::escape(program)));
}
} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void localTime_data();
    void localTime();
    void localTimeMatchesTheCLibrary();
    void report_data();
    void report();
    void reportNamedAfterExecutable_data();
    void reportNamedAfterExecutable();
    void unwritableFolder_data();
    void unwritableFolder();
};

void TestCrashHandler::localTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");

    QTest::newRow("epoch") << qint64(0) << 0 << "1970-01-01-00-00-00";
    QTest::newRow("utc") << qint64(1700000000) << 0 << "2023-11-14-22-13-20";
    // 1700000000 plus 28800 seconds goes past midnight UTC: 22:13:20 becomes 06:13:20 on the next
    // day.
    QTest::newRow("east of utc, next day") << qint64(1700000000) << 8 * 3600 << "2023-11-15-06-13-20";
    QTest::newRow("west of utc") << qint64(1700000000) << -5 * 3600 << "2023-11-14-17-13-20";
    // The offset is 19800 seconds, so 22:13:20 plus 5 h 30 m gives 03:43:20 on the 15th.
    QTest::newRow("half-hour zone") << qint64(1700000000) << 5 * 3600 + 1800 << "2023-11-15-03-43-20";
    QTest::newRow("leap day") << qint64(1709208000) << 0 << "2024-02-29-12-00-00";
    // The instant is 2026-12-31 23:59:59 UTC. One hour later the year, month and day all roll over
    // together.
    QTest::newRow("new year by the offset") << qint64(1798761599) << 3600 << "2027-01-01-00-59-59";
    // 0 minus 3600 is a negative count of seconds, which must go back into 1969.
    QTest::newRow("before the epoch west") << qint64(0) << -3600 << "1969-12-31-23-00-00";
    // 2100 is divisible by 100 but not by 400, so it is not a leap year and the day after 28
    // February is 1 March.
    QTest::newRow("century non-leap") << qint64(4107542400) << 0 << "2100-03-01-00-00-00";
}

void TestCrashHandler::localTime()
{
    QFETCH(qint64, seconds);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    // The buffer holds the 19 characters of the stamp plus the terminating null that fromLatin1
    // reads up to.
    char buffer[20];
    CrashHandler::formatLocalTime(seconds, offset, buffer);
    QCOMPARE(QString::fromLatin1(buffer), expected);
}

// The calendar arithmetic against gmtime_r over a spread of moments.
void TestCrashHandler::localTimeMatchesTheCLibrary()
{
    // A fixed seed makes the 20000 moments the same on every run, so a failing case can be
    // reproduced.
    std::mt19937_64 random(20261212);
    std::uniform_int_distribution<long long> moments(-2208988800LL, 7258118400LL); // 1900 .. 2200
    std::uniform_int_distribution<int> offsets(-12 * 3600, 14 * 3600);
    for (int i = 0; i < 20000; ++i) {
        const long long seconds = moments(random);
        const int offset = offsets(random);
        char ours[20];
        CrashHandler::formatLocalTime(seconds, offset, ours);
        // Shifting by the offset and asking gmtime_r for the UTC fields gives the reference local
        // time without involving any time zone.
        const time_t shifted = static_cast<time_t>(seconds + offset);
        struct tm parts;
        QVERIFY(gmtime_r(&shifted, &parts));
        char theirs[32];
        strftime(theirs, sizeof theirs, "%Y-%m-%d-%H-%M-%S", &parts);
        QCOMPARE(QString::fromLatin1(ours), QString::fromLatin1(theirs));
    }
}

void TestCrashHandler::report_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("addressPattern");
    QTest::addColumn<QStringList>("extraLines");

    // Accepts any address written as 16 lowercase hex digits.
    const QString anyAddress = QStringLiteral("Fault address: 0x[0-9a-f]{16}");
    // The helper reaches a member 0x40 bytes into a null record.
    QTest::newRow("null dereference") << "segv" << SIGSEGV << "pelmarCrashTestFault"
                                      << "Fault address: 0x0000000000000040" << QStringList {"code 1 (fault)"};
    QTest::newRow("stack overflow") << "overflow" << SIGSEGV << "pelmarCrashTestRecurse" << anyAddress << QStringList();
    // The alternate stack of the installing thread does not serve others.
    QTest::newRow("stack overflow on a thread")
        << "thread-overflow" << SIGSEGV << "pelmarCrashTestRecurse" << anyAddress << QStringList();
    // Like the thread case, this runs the overflow on a thread other than the one that installed
    // the handler.
    QTest::newRow("stack overflow on a device listener")
        << "listener-overflow" << SIGSEGV << "pelmarCrashTestRecurse" << anyAddress << QStringList();
    QTest::newRow("truncated mapping") << "bus" << SIGBUS << "pelmarCrashTestBus" << anyAddress << QStringList();
    QTest::newRow("illegal instruction") << "ill" << SIGILL << "pelmarCrashTestTrap" << anyAddress << QStringList();
    QTest::newRow("division by zero") << "fpe" << SIGFPE << "pelmarCrashTestDivide" << anyAddress << QStringList();
    QTest::newRow("abort") << "abort" << SIGABRT << "pelmarCrashTestAbort" << anyAddress
                           << QStringList {"(sent by a process)"};
    // The terminate handler writes the report; the abort() after it must not
    // write a second one.
    QTest::newRow("uncaught exception") << "exception" << SIGABRT << "pelmarCrashTestThrow" << QString()
                                        << QStringList {"Exception type: std::runtime_error",
                                               "Exception message: pelmar test failure"};
}

void TestCrashHandler::report()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QString, function);
    QFETCH(QString, addressPattern);
    QFETCH(QStringList, extraLines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ChildRun run = runHelper(dir.path(), {mode});

    // Ended by the signal itself, as it would have without the handler.
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    // This relies on QProcess reporting the terminating signal's number as the exit code of a
    // crash exit.
    QCOMPARE(run.exitCode, signal);
    // Standard error must not carry the message the handler prints when it cannot open its report
    // file.
    QVERIFY2(!run.standardError.contains("dumpFile not vaild"), run.standardError.constData());

    const QStringList dumps = dumpFiles(dir.path());
    // Exactly one file is allowed. In the exception row this also proves that the abort after the
    // terminate handler wrote nothing more.
    QCOMPARE(dumps.size(), 1);
    const QRegularExpressionMatch name = dumpName(QStringLiteral("platform_helper")).match(dumps.first());
    QVERIFY2(name.hasMatch(), qPrintable(dumps.first()));

    // The name carries the child's local time (UTC+8).
    QDateTime stamp = QDateTime::fromString(name.captured(1), QStringLiteral("yyyy-MM-dd-hh-mm-ss"));
    QVERIFY(stamp.isValid());
    // fromString reads the stamp as the test machine's local time. Relabelling it as UTC and then
    // subtracting eight hours gives the true moment: for example, 2023-11-15-06-13-20 becomes
    // 22:13:20 UTC on the 14th.
    stamp.setTimeSpec(Qt::UTC);
    const QDateTime crashUtc = stamp.addSecs(-childUtcOffset);
    // The name holds whole seconds, so one second of slack is allowed on each side of the measured
    // window.
    QVERIFY2(
        crashUtc >= run.startedUtc.addSecs(-1) && crashUtc <= run.endedUtc.addSecs(1), qPrintable(name.captured(1)));

    QFile file(dir.filePath(dumps.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());

    QVERIFY(report.startsWith(QLatin1String("Crash report of platform_helper 1.2.3\n")));
    // The exception row is checked only through its extra lines; it has no signal or address line
    // to match.
    if (mode != QLatin1String("exception")) {
        static const QHash<int, QString> names {
            {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"}};
        // For example, "Signal: SIGSEGV (11)" on Linux.
        QVERIFY2(report.contains(QStringLiteral("Signal: %1 (%2)").arg(names.value(signal)).arg(signal)),
            qPrintable(report.left(400)));
        QVERIFY2(report.contains(QRegularExpression(addressPattern)), qPrintable(report.left(400)));
    }
    for (const QString& line : qAsConst(extraLines))
        QVERIFY2(report.contains(line), qPrintable(report.left(400)));

    // The leading newline makes both headings match only at the start of a line, so a match at
    // offset 0 is impossible and > 0 means found.
    const int backtraceAt = report.indexOf(QLatin1String("\nBacktrace:\n"));
    const int mapAt = report.indexOf(QLatin1String("\nMemory map:\n"));
    QVERIFY(backtraceAt > 0);
    QVERIFY(mapAt > backtraceAt);
    // Cutting off the memory map keeps a path in the map from satisfying the backtrace checks.
    const QString backtrace = report.mid(backtraceAt, mapAt - backtraceAt);
    // A frame must name the crashing function in the form "(function+0x".
    QVERIFY2(backtrace.contains(QStringLiteral("(%1+0x").arg(function)), qPrintable(backtrace));
    QVERIFY2(backtrace.contains(QLatin1String("platform_helper")), qPrintable(backtrace));

    // A copy of /proc/self/maps: the helper's own mapping and the stack.
    const QString map = report.mid(mapAt);
    // The executable (r-xp) mapping of the helper must appear, on a line of its own.
    QVERIFY(map.contains(QRegularExpression(QStringLiteral("\n[0-9a-f]+-[0-9a-f]+ r-xp .*platform_helper\n"))));
    QVERIFY(map.contains(QLatin1String("[stack]")));
}

void TestCrashHandler::reportNamedAfterExecutable_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QString>("reportName");
    QTest::newRow("renamed copy") << "volto-presenter"
                                  << "volto-presenter";
    // The part of the name after the dot is dropped: presenter.bin reports as presenter.
    QTest::newRow("name with a suffix") << "presenter.bin"
                                        << "presenter";
}

// A renamed copy of the program writes reports under its own name.
void TestCrashHandler::reportNamedAfterExecutable()
{
    QFETCH(QString, copyName);
    QFETCH(QString, reportName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(copyName);
    QVERIFY(QFile::copy(QStringLiteral(PLATFORM_HELPER), copy));
    // Gives the owner read, write and execute rights, so the copy can be started.
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The copy, not the built helper, is the program that runs.
    const ChildRun run = runHelper(dir.path(), {QStringLiteral("segv")}, copy);
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QCOMPARE(run.exitCode, SIGSEGV);
    const QStringList dumps = dumpFiles(dir.path());
    QCOMPARE(dumps.size(), 1);
    QVERIFY2(dumpName(reportName).match(dumps.first()).hasMatch(), qPrintable(dumps.first()));
    QFile file(dir.filePath(dumps.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // readLine keeps the trailing newline, so the whole first line is compared, header text and
    // all.
    QVERIFY(file.readLine() == QStringLiteral("Crash report of %1 1.2.3\n").arg(reportName).toUtf8());
}

void TestCrashHandler::unwritableFolder_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("removed folder") << true;
    QTest::newRow("read-only folder") << false;
}

void TestCrashHandler::unwritableFolder()
{
    QFETCH(bool, removeFolder);
    // The superuser ignores mode bits, so the read-only folder would still accept the report.
    if (!removeFolder && ::geteuid() == 0)
        QSKIP("file modes do not bind the superuser");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkdir(work));
    if (!removeFolder)
        QVERIFY(QFile::setPermissions(work, QFile::ReadOwner | QFile::ExeOwner));

    QStringList arguments {QStringLiteral("segv")};
    if (removeFolder)
        arguments << QStringLiteral("--remove-cwd");
    const ChildRun run = runHelper(work, arguments);

    if (!removeFolder)
        QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QCOMPARE(run.exitCode, SIGSEGV);
    // The only output must be this single line.
    QCOMPARE(run.standardError, QByteArray("dumpFile not vaild\n"));
    QVERIFY(dumpFiles(dir.path()).isEmpty());
    // With --remove-cwd, work is no longer there, so its parent is listed instead. QDir::Files
    // leaves folders out, so only stray files count.
    QCOMPARE(QDir(removeFolder ? dir.path() : work).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
