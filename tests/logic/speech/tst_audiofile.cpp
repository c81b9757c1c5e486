#include "common/TestAppDir.h"
#include "logic/common/AudioFile.h"
#include "util/MediaHelper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// While it lives, no file of the process may grow beyond `bytes`: a write past
// it fails with EFBIG, as one on a disk that has just filled up does.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    bool ok = false;

private:
    rlimit old {};
    void (*oldHandler)(int) = nullptr;
};

// Whole samples of a steady tone, as the microphone hands them over.
QByteArray chunk(int index)
{
    return QByteArray(640, static_cast<char>('a' + index % 26));
}
} // namespace

class TestAudioFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noNameBeforeFirstStart();
    void firstStartNamesCacheAfterFreshUuid();
    void chunksGoToFileAndCallback();
    void everyStartTruncatesTheSameFile();
    void startWhileRunningTruncates();
    void renamingWhileOpenClosesTheOldFile();
    void sameNameKeepsTheOpenFile();
    void removedCacheFolderIsMadeAgain();
    void captureFormatIsFixed();
    void failedCacheReported_data();
    void failedCacheReported();

private:
    TestAppDir* appDir = nullptr;
};

void TestAudioFile::init()
{
    appDir = new TestAppDir;
    QDir().mkpath(appDir->filePath("/record/temp"));
}

void TestAudioFile::cleanup()
{
    delete appDir;
    appDir = nullptr;
}

void TestAudioFile::noNameBeforeFirstStart()
{
    AudioFile audio;
    QVERIFY(audio.fileName().isEmpty());
    audio.setFileName("temp");
    QCOMPARE(audio.fileName(), appDir->filePath("/record/temp/temp.pcm"));
    QVERIFY(!QFile::exists(audio.fileName())); // naming does not create the file
}

void TestAudioFile::firstStartNamesCacheAfterFreshUuid()
{
    AudioFile first;
    first.start();
    const QString name = first.fileName();
    const QRegularExpression uuidPcm("^" + QRegularExpression::escape(appDir->filePath("/record/temp/"))
        + "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.pcm$");
    QVERIFY2(uuidPcm.match(name).hasMatch(), qPrintable(name));
    QVERIFY(QFile::exists(name));
    first.stop();

    // A second start keeps that name; another object gets a fresh one.
    first.start();
    QCOMPARE(first.fileName(), name);
    first.stop();
    AudioFile second;
    second.start();
    QVERIFY(second.fileName() != name);
    QVERIFY(uuidPcm.match(second.fileName()).hasMatch());
}

void TestAudioFile::chunksGoToFileAndCallback()
{
    AudioFile audio;
    QList<QByteArray> seen;
    const char* lastPointer = nullptr;
    audio.setDataCallback([&](const char* data, qint64 len) {
        lastPointer = data;
        seen.append(QByteArray(data, int(len)));
    });
    audio.setFileName("temp");
    audio.start();
    QVERIFY(audio.isOpen());
    QVERIFY(!audio.isReadable());

    const QByteArray a(640, 'a');
    const QByteArray b(3, 'b');
    QCOMPARE(audio.write(a), qint64(640));
    QCOMPARE(lastPointer, a.constData()); // handed on as it came, not copied
    QCOMPARE(audio.write(b), qint64(3));
    audio.setDataCallback({});
    QCOMPARE(audio.write(a), qint64(640)); // still cached, no longer reported
    audio.stop();
    QVERIFY(!audio.isOpen());

    QCOMPARE(seen, QList<QByteArray>({a, b}));
    QCOMPARE(readFile(audio.fileName()), a + b + a);
}

void TestAudioFile::everyStartTruncatesTheSameFile()
{
    AudioFile audio;
    audio.setFileName("temp");
    audio.start();
    audio.write(QByteArray(1000, 'x'));
    audio.stop();
    audio.setFileName("temp");
    audio.start();
    audio.write(QByteArray(10, 'y'));
    audio.stop();
    QCOMPARE(readFile(appDir->filePath("/record/temp/temp.pcm")), QByteArray(10, 'y'));
}

void TestAudioFile::startWhileRunningTruncates()
{
    AudioFile audio;
    audio.setFileName("temp");
    audio.start();
    audio.write(QByteArray(1000, 'x'));
    audio.setFileName("temp");
    audio.start(); // a new run without a stop of the old one
    QVERIFY(audio.isOpen());
    audio.write(QByteArray(10, 'y'));
    audio.stop();
    QCOMPARE(readFile(appDir->filePath("/record/temp/temp.pcm")), QByteArray(10, 'y'));
}

void TestAudioFile::renamingWhileOpenClosesTheOldFile()
{
    AudioFile audio;
    audio.setFileName("one");
    audio.start();
    audio.write(QByteArray(4, '1'));
    audio.setFileName("two"); // the old file is closed with what it had
    audio.write(QByteArray(4, '2')); // no file open: dropped, the callback would still run
    audio.stop();
    QCOMPARE(readFile(appDir->filePath("/record/temp/one.pcm")), QByteArray(4, '1'));
    QVERIFY(!QFile::exists(appDir->filePath("/record/temp/two.pcm")));
    QCOMPARE(audio.fileName(), appDir->filePath("/record/temp/two.pcm"));
}

void TestAudioFile::sameNameKeepsTheOpenFile()
{
    AudioFile audio;
    audio.setFileName("temp");
    audio.start();
    audio.write(QByteArray(4, '1'));
    audio.setFileName("temp");
    audio.write(QByteArray(4, '2'));
    audio.stop();
    QCOMPARE(readFile(audio.fileName()), QByteArray("11112222"));
}

void TestAudioFile::removedCacheFolderIsMadeAgain()
{
    QVERIFY(QDir(appDir->filePath("/record/temp")).removeRecursively());
    AudioFile audio;
    audio.setFileName("temp");
    audio.start();
    audio.write(QByteArray(6, 'z'));
    audio.stop();
    QCOMPARE(readFile(appDir->filePath("/record/temp/temp.pcm")), QByteArray(6, 'z'));
}

void TestAudioFile::captureFormatIsFixed()
{
    const QAudioFormat format = AudioFile::captureFormat();
    QCOMPARE(format.sampleRate(), 16000);
    QCOMPARE(format.channelCount(), 1);
    QCOMPARE(format.sampleSize(), 16);
    QCOMPARE(format.codec(), QStringLiteral("audio/pcm"));
    QCOMPARE(format.byteOrder(), QAudioFormat::LittleEndian);
    QCOMPARE(format.sampleType(), QAudioFormat::SignedInt);
    QCOMPARE(format.bytesForDuration(1000000), 32000);
}

void TestAudioFile::failedCacheReported_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("failsAtChunk"); // 0: at start
    QTest::addColumn<int>("keptBytes");

    // Every write fails with ENOSPC.
    QTest::newRow("full disk") << "full" << 1 << 0;
    // The disk fills in the middle of the third chunk: the two chunks and the
    // whole samples of the third are kept.
    QTest::newRow("disk fills up") << "limit" << 3 << 640 * 2 + 300;
    QTest::newRow("cache folder is a file") << "folder is a file" << 0 << 0;
    QTest::newRow("read-only cache folder") << "read-only folder" << 0 << 0;
}

void TestAudioFile::failedCacheReported()
{
    QFETCH(QString, fault);
    QFETCH(int, failsAtChunk);
    QFETCH(int, keptBytes);
    if (fault == QLatin1String("read-only folder") && ::geteuid() == 0)
        QSKIP("file modes do not bind the superuser");

    const QString folder = appDir->filePath("/record/temp");
    const QString cache = folder + "/temp.pcm";
    if (fault == QLatin1String("full")) {
        QVERIFY(QFile::link("/dev/full", cache));
    } else if (fault == QLatin1String("folder is a file")) {
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else if (fault == QLatin1String("read-only folder")) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }

    AudioFile audio;
    QSignalSpy failed(&audio, &AudioFile::cacheFailed);
    QByteArray handedOn;
    audio.setDataCallback([&](const char* data, qint64 len) { handedOn.append(data, int(len)); });
    audio.setFileName("temp");
    audio.start();
    QVERIFY(audio.isOpen());
    QCOMPARE(failed.size(), failsAtChunk == 0 ? 1 : 0);

    // The limit is set once the file is open: 1581 bytes, so that the third
    // chunk is cut within a sample.
    std::unique_ptr<FileSizeLimit> limit;
    if (fault == QLatin1String("limit")) {
        limit = std::make_unique<FileSizeLimit>(640 * 2 + 301);
        QVERIFY(limit->ok);
    }
    QByteArray sent;
    for (int i = 1; i <= 5; ++i) {
        const QByteArray data = chunk(i);
        // The microphone is never refused: what it sends still reaches the
        // recognition.
        QCOMPARE(audio.write(data), qint64(data.size()));
        sent += data;
        // Reported at the write that failed, once.
        QCOMPARE(failed.size(), i < failsAtChunk ? 0 : 1);
    }
    limit.reset();
    audio.stop();

    QCOMPARE(handedOn, sent);
    QCOMPARE(failed.first().at(0).toString(), cache);
    QVERIFY(!failed.first().at(1).toString().isEmpty());
    QCOMPARE(audio.cacheError(), failed.first().at(1).toString());

    if (fault != QLatin1String("limit")) {
        QVERIFY(QFileInfo(cache).size() == 0 || !QFileInfo(cache).isFile());
        return;
    }
    // What was written is kept, cut to whole samples, and makes a valid WAV.
    QCOMPARE(readFile(cache), sent.left(keptBytes));
    WavHeader header = WavHeader::capture();
    const QString wav = appDir->filePath("/record/out.wav");
    QVERIFY(MediaHelper::instance().pcmToWav(header, cache, wav));
    QCOMPARE(header.dataSize, quint32(keptBytes));
    QCOMPARE(readFile(wav).mid(WavHeader::Size), sent.left(keptBytes));

    // The next run starts with a working cache again.
    audio.start();
    QCOMPARE(audio.write(chunk(0)), qint64(640));
    audio.stop();
    QCOMPARE(readFile(cache), chunk(0));
    QVERIFY(audio.cacheError().isEmpty());
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(TestAudioFile)
#include "tst_audiofile.moc"
