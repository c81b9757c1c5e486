/*
 * Qt Test suite for the Logging library. It covers the record layout, the level threshold and its
 * skipping of argument evaluation, and delivery to several destinations from several threads. It
 * also covers size-based file rotation with numbered backups, the error path for an unwritable
 * folder, redaction of secret values and owner-only file permissions. Before each test, init
 * resets the process-wide Logger to a single in-memory destination at TraceLevel, which the tests
 * then read back. StderrCapture moves file descriptor 2 to a temporary file so that messages the
 * library prints there can be counted.
 */
#include "log/DestinationFactory.h"
#include "log/FileDestination.h"
#include "log/LogRedaction.h"
#include "log/Logger.h"
#include "log/SizeRotationStrategy.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace Logging;

namespace {
// Collects records in memory.
class MemoryDestination : public Destination
{
public:
    // Appends without any lock of its own; destinationsInOrderUnderOneLock relies on the logger
    // serialising calls to write.
    void write(const QString& message, LogLevel level) override { records.append({message, level}); }
    bool isValid() override { return true; }
    QVector<QPair<QString, LogLevel>> records;
};

// Captures what the process writes to standard error while it lives.
class StderrCapture
{
public:
    // Flushing first keeps output buffered before the capture out of the temporary file; dup keeps
    // the real descriptor so it can be put back.
    StderrCapture()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        // QTemporaryFile::open creates the file, and its handle then becomes descriptor 2.
        file.open();
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    // Restores standard error before reading, so everything written has been flushed into the
    // file. A second restore, from the destructor, returns early because saved is then -1.
    QString text()
    {
        restore();
        QFile in(file.fileName());
        in.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(in.readAll());
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    }
    QTemporaryFile file;
    int saved = -1;
};

// QVERIFY here returns only from this helper; the calling test goes on after a failed write.
void writeBytes(const QString& path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(QByteArray(size, 'x')) == size);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, which compares unequal to any expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of a file, -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat st;
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a plain 0600 file yields 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Counts evaluations of countedArgument, which lets threshold show that a skipped statement never
// runs its operands.
int sideEffects = 0;
int countedArgument()
{
    return ++sideEffects;
}
} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before every test function. Logger is a single process-wide instance, so
    // destinations added by an earlier test are dropped here.
    void init()
    {
        Logger::instance().clearDestinations();
        memory = QSharedPointer<MemoryDestination>::create();
        Logger::instance().addDestination(memory);
        Logger::instance().setLevel(TraceLevel);
    }

    // Names are padded to five characters, so INFO and WARN carry a trailing blank and the time
    // stamp always starts at column 6.
    void recordFormat_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::newRow("trace") << int(TraceLevel) << "TRACE";
        QTest::newRow("debug") << int(DebugLevel) << "DEBUG";
        QTest::newRow("info") << int(InfoLevel) << "INFO ";
        QTest::newRow("warn") << int(WarnLevel) << "WARN ";
        QTest::newRow("error") << int(ErrorLevel) << "ERROR";
        QTest::newRow("fatal") << int(FatalLevel) << "FATAL";
    }

    // Level name, blank, local time, blank, source file, "@", line, then
    // every item followed by a blank; strings quoted, numbers in decimal.
    void recordFormat()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        // Points at the logging statement on the next line, which the record must name as its
        // source line.
        const int line = __LINE__ + 1;
        PELMAR_LOG_AT(static_cast<LogLevel>(level)) << "plain" << QStringLiteral("设备 \"x\"") << 42;
        QCOMPARE(memory->records.size(), 1);
        const QString record = memory->records.first().first;
        QCOMPARE(int(memory->records.first().second), level);
        // A string item is quoted with its inner quotes escaped by backslashes: 设备 "x" becomes "设备
        // \"x\"", while 42 stays bare.
        const QString expectedTail = QStringLiteral(" %1 @ %2 plain \"设备 \\\"x\\\"\" 42 ").arg(__FILE__).arg(line);
        QVERIFY2(record.startsWith(name + QLatin1Char(' ')), qPrintable(record));
        QVERIFY2(record.endsWith(expectedTail), qPrintable(record));
        // Five characters of name plus one blank give 6; the stamp yyyy-MM-ddTHH:mm:ss.zzz is 23
        // characters long.
        const QString stamp = record.mid(6, 23);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                     .match(stamp)
                     .hasMatch(),
            qPrintable(stamp));
        // The total length leaves no room for extra text between the stamp and the tail.
        QCOMPARE(record.size(), 6 + 23 + expectedTail.size());
    }

    void unknownLevelPrintsAsInfo()
    {
        // An out-of-range level such as 17 prints as INFO, while OffLevel has an empty name.
        QCOMPARE(QString::fromLatin1(levelName(static_cast<LogLevel>(17))), QStringLiteral("INFO "));
        QCOMPARE(QString::fromLatin1(levelName(OffLevel)), QString());
    }

    void threshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("statement");
        QTest::addColumn<bool>("written");
        QTest::newRow("info below warn") << int(WarnLevel) << int(InfoLevel) << false;
        QTest::newRow("warn at warn") << int(WarnLevel) << int(WarnLevel) << true;
        QTest::newRow("fatal above warn") << int(WarnLevel) << int(FatalLevel) << true;
        QTest::newRow("trace at trace") << int(TraceLevel) << int(TraceLevel) << true;
        // OffLevel blocks even FatalLevel statements.
        QTest::newRow("fatal with off") << int(OffLevel) << int(FatalLevel) << false;
    }

    // Below the threshold nothing reaches any destination and the arguments
    // are not evaluated.
    void threshold()
    {
        QFETCH(int, threshold);
        QFETCH(int, statement);
        QFETCH(bool, written);
        Logger::instance().setLevel(static_cast<LogLevel>(threshold));
        sideEffects = 0;
        PELMAR_LOG_AT(static_cast<LogLevel>(statement)) << countedArgument();
        QCOMPARE(memory->records.size(), written ? 1 : 0);
        // Zero here proves the macro did not evaluate its operands below the threshold.
        QCOMPARE(sideEffects, written ? 1 : 0);
    }

    // Four threads write 200 records each, 800 in all. Both destinations must hold the same
    // sequence, which can only happen if each record reaches every destination before the next
    // record starts.
    void destinationsInOrderUnderOneLock()
    {
        auto second = QSharedPointer<MemoryDestination>::create();
        Logger::instance().addDestination(second);
        QVector<QThread*> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([] {
                for (int i = 0; i < 200; ++i)
                    LOG_INFO() << "from thread" << i;
            });
            threads.last()->start();
        }
        for (QThread* thread : qAsConst(threads)) {
            thread->wait();
            delete thread;
        }
        QCOMPARE(memory->records.size(), 800);
        QCOMPARE(second->records.size(), 800);
        for (int i = 0; i < 800; ++i)
            QCOMPARE(memory->records.at(i).first, second->records.at(i).first);
    }

    // An existing 9 MiB file is appended to; the record that takes the size
    // past 10 MiB goes into a fresh file.
    void rotationAppendsThenRotates()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.txt"));
        // The file starts with 9437184 bytes, and the rotating destination appends to it rather
        // than truncating it.
        writeBytes(log, 9 * 1024 * 1024);
        DestinationPtr file = DestinationFactory::createFileDestination(log, true, 10 * 1024 * 1024, 20);
        QVERIFY(file->isValid());
        const QString chunk(512 * 1024 - 1, QLatin1Char('a'));
        file->write(chunk, InfoLevel); // 9.5 MiB - 1 plus its line end
        file->write(chunk, InfoLevel); // now 10 MiB - 2 counted: no rotation yet
        QVERIFY(!QFile::exists(log + QStringLiteral(".1")));
        file->write(QStringLiteral("over"), InfoLevel);
        QVERIFY(QFile::exists(log + QStringLiteral(".1")));
        // The backup holds the 9 MiB plus two lines of 524288 bytes each, exactly 10485760 bytes.
        // Reaching the limit exactly does not rotate; the next line that would pass it starts the
        // fresh file.
        QCOMPARE(QFileInfo(log + QStringLiteral(".1")).size(), qint64(9 * 1024 * 1024 + 2 * (chunk.size() + 1)));
        QCOMPARE(contentOf(log), QByteArray("over\n"));
    }

    void backupCountCapped()
    {
        SizeRotationStrategy strategy;
        strategy.setBackupCount(20);
        // A request for 20 backups is cut to 10.
        QCOMPARE(strategy.backups(), 10);
    }

    void rotationShifts_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("expected"); // backups present afterwards
        // The entry at index i - 1 is the expected content of backup .i.
        QTest::addColumn<QStringList>("contents"); // content of .1, .2, ... afterwards ("" = absent)
        // With all ten present, b10 is dropped, every backup moves up one and the live log becomes
        // .1.
        QTest::newRow("all ten present") << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                                         << QList<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                                         << QStringList {"log", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"};
        // Only the run that blocks .1 moves: .1 goes to the free .2, and .3 stays where it is.
        QTest::newRow("only 1 and 3") << QList<int> {1, 3} << QList<int> {1, 2, 3}
                                      << QStringList {"log", "b1", "b3", "", "", "", "", "", "", ""};
        QTest::newRow("none") << QList<int> {} << QList<int> {1}
                              << QStringList {"log", "", "", "", "", "", "", "", "", ""};
    }

    void rotationShifts()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, expected);
        QFETCH(QStringList, contents);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.txt"));
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("log");
        }
        for (int i : present) {
            QFile file(log + QStringLiteral(".%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("b") + QByteArray::number(i));
        }
        SizeRotationStrategy strategy;
        strategy.setBackupCount(20);
        // The three-byte log is under the 10-byte limit; rotate is called directly, so no size
        // check is involved.
        strategy.setMaxSizeBytes(10);
        QFile file(log);
        // Binds the strategy to the log's path before rotate is called.
        strategy.initFromFile(file);
        strategy.rotate();
        QVERIFY(!QFile::exists(log));
        // Checking up to .11 proves that nothing is created past the cap of 10.
        for (int i = 1; i <= 11; ++i) {
            const QString name = log + QStringLiteral(".%1").arg(i);
            QCOMPARE(QFile::exists(name), expected.contains(i));
            if (i <= contents.size() && !contents.at(i - 1).isEmpty())
                QCOMPARE(contentOf(name), contents.at(i - 1).toUtf8());
        }
    }

    void zeroBackupsDeletes()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.txt"));
        writeBytes(log, 100);
        // The 100-byte file is over the 50-byte limit, and with zero backups its old content is
        // dropped instead of kept as .1.
        DestinationPtr file = DestinationFactory::createFileDestination(log, true, 50, 0);
        file->write(QStringLiteral("fresh"), InfoLevel);
        QVERIFY(!QFile::exists(log + QStringLiteral(".1")));
        QCOMPARE(contentOf(log), QByteArray("fresh\n"));
    }

    // A log folder that cannot be written: one message on standard error, the
    // other destinations still receive every record.
    void unwritableFolder()
    {
        QTemporaryDir dir;
        // A plain file in place of a folder makes any path under it impossible to open.
        const QString blocker = dir.filePath(QStringLiteral("notadir"));
        writeBytes(blocker, 1);
        const QString log = blocker + QStringLiteral("/log.txt");
        StderrCapture capture;
        DestinationPtr file = DestinationFactory::createFileDestination(log, true, 10 * 1024 * 1024, 20);
        Logger::instance().addDestination(file);
        LOG_INFO() << "first";
        LOG_INFO() << "second";
        const QString errors = capture.text();
        QVERIFY(!file->isValid());
        // The error is printed once, not once for each of the two records.
        QCOMPARE(errors.count(QStringLiteral("QsLog: could not open log file ") + log), 1);
        // The failed file destination does not stop delivery to the in-memory one.
        QCOMPARE(memory->records.size(), 2);
    }

    void withoutRotationTruncates()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("plain.txt"));
        writeBytes(log, 100);
        // Without rotation, an existing file is truncated on open, so the earlier 100 bytes are
        // gone.
        DestinationPtr file = DestinationFactory::createFileDestination(log, false, 0, 0);
        file->write(QStringLiteral("only"), InfoLevel);
        QCOMPARE(contentOf(log), QByteArray("only\n"));
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // marker() is the replacement text; recordsAreRedacted shows it as <redacted>.
        const QString r = LogRedaction::marker();
        // Each secret value is replaced up to the next & or the end, percent-escapes included,
        // while Expires and other items keep their values.
        QTest::newRow("signed storage link")
            << "Upload result link # "
               "http://b.oss/k%20x.wav?OSSAccessKeyId=LTAI5tAb&Expires=1700000000&Signature=a%2Bb%3D"
            << "Upload result link # http://b.oss/k%20x.wav?OSSAccessKeyId=" + r + "&Expires=1700000000&Signature=" + r;
        QTest::newRow("signed speech link")
            << "url: wss://iat.example/v2/iat?authorization=YXBpX2tleT0iYSI=&host=iat.example"
               "&date=Mon%2C%2005%20Jan%202026"
            << "url: wss://iat.example/v2/iat?authorization=" + r + "&host=iat.example&date=Mon%2C%2005%20Jan%202026";
        QTest::newRow("checksum in a quoted link")
            << "识别服务正在打开连接: \"ws://h/v1/aiui?appid=c1&checksum=9f86d08&curtime=17&signtype=sha256\""
            << "识别服务正在打开连接: \"ws://h/v1/aiui?appid=c1&checksum=" + r + "&curtime=17&signtype=sha256\"";
        QTest::newRow("tokens") << "GET /x?access_token=ya29.a0&user=1 token=abc"
                                << "GET /x?access_token=" + r + "&user=1 token=" + r;
        // The code is hidden but the name value stays, since name is not a secret key.
        QTest::newRow("verification code of a form") << "[参数] code=246810\n name=13912345678\n"
                                                     << "[参数] code=" + r + "\n name=13912345678\n";
        QTest::newRow("any case") << "SIGNATURE=xyz Password=pw"
                                  << "SIGNATURE=" + r + " Password=" + r;
        // The key must match a whole name: errcode, x_token and my.code only contain a secret
        // word.
        QTest::newRow("other names stay") << "errcode=5 x_token=7 my.code=1 Expires=1700000000 signtype=sha256"
                                          << "errcode=5 x_token=7 my.code=1 Expires=1700000000 signtype=sha256";
        // Without an equals sign after the name, as in "Code: 101" or the JSON "code" member,
        // nothing is replaced.
        QTest::newRow("status codes stay") << "[CheckUpdate] Code: 101 {\"code\":\"10105\"}"
                                           << "[CheckUpdate] Code: 101 {\"code\":\"10105\"}";
        // An empty value is left as it is, with no marker inserted.
        QTest::newRow("empty value") << "Signature=&x=1"
                                     << "Signature=&x=1";
        QTest::newRow("no items") << "plain text"
                                  << "plain text";
    }
    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LogRedaction::redact(text), expected);
    }

    // Whoever writes the statement, the record arrives redacted.
    void recordsAreRedacted()
    {
        // The items are written separately, yet redaction still applies to the assembled record.
        LOG_INFO() << "link"
                   << "https://b.oss/k.wav?Expires=1&Signature=SECRETSIG" << QStringLiteral("code=135790");
        QCOMPARE(memory->records.size(), 1);
        const QString record = memory->records.first().first;
        QVERIFY2(!record.contains(QLatin1String("SECRETSIG")) && !record.contains(QLatin1String("135790")),
            qPrintable(record));
        QVERIFY2(record.contains(QLatin1String("?Expires=1&Signature=<redacted>")), qPrintable(record));
    }

    void secretFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        // Matching ignores case (Code) and accepts names such as newPassword, verifyCode and
        // access_token, but not codec or country.
        QTest::newRow("password") << "password" << true;
        QTest::newRow("new password") << "newPassword" << true;
        QTest::newRow("code") << "code" << true;
        QTest::newRow("Code") << "Code" << true;
        QTest::newRow("verify code") << "verifyCode" << true;
        QTest::newRow("token") << "token" << true;
        QTest::newRow("access token") << "access_token" << true;
        QTest::newRow("name") << "name" << false;
        QTest::newRow("phone") << "phone" << false;
        QTest::newRow("codec") << "codec" << false;
        QTest::newRow("country") << "country" << false;
        QTest::newRow("mark") << "mark" << false;
    }
    void secretFields()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(LogRedaction::isSecretField(name), secret);
    }

    void logFileIsOwnerOnly_data()
    {
        // -1 means the log file does not exist before the destination opens it.
        QTest::addColumn<int>("before"); // mode of a file already there, -1 none
        QTest::addColumn<bool>("rotate");
        QTest::newRow("new file") << -1 << false;
        QTest::newRow("file readable by all") << 0644 << false;
        QTest::newRow("file writable by all") << 0666 << false;
        QTest::newRow("file after rotation") << -1 << true;
    }
    void logFileIsOwnerOnly()
    {
        QFETCH(int, before);
        QFETCH(bool, rotate);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log.txt"));
        if (before >= 0) {
            writeBytes(log, 10);
            // chmod sets the mode exactly, without the process umask, so the starting state is the
            // one given.
            QVERIFY(::chmod(QFile::encodeName(log).constData(), mode_t(before)) == 0);
            QCOMPARE(modeOf(log), before);
        }
        DestinationPtr file = DestinationFactory::createFileDestination(log, true, 100, 2);
        QVERIFY(file->isValid());
        // Opening forces 0600 whatever mode the file had before, which also narrows a 0666 file.
        QCOMPARE(modeOf(log), 0600);
        if (rotate) {
            // 200 characters against the 100-byte limit force a rotation, after which both the
            // fresh log and .1 must be owner-only.
            file->write(QString(200, QLatin1Char('a')), InfoLevel);
            QVERIFY(QFile::exists(log + QStringLiteral(".1")));
            QCOMPARE(modeOf(log), 0600);
            QCOMPARE(modeOf(log + QStringLiteral(".1")), 0600);
        }
    }

private:
    // Created anew for each test by init and read back by the checks.
    QSharedPointer<MemoryDestination> memory;
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
