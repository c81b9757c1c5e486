#include "common/TestAppDir.h"
#include "logic/common/AudioFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

QTEST_GUILESS_MAIN(TestAudioFile)
#include "tst_audiofile.moc"
