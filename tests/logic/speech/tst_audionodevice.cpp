#include "common/TestAppDir.h"
#include "logic/common/AudioFile.h"
#include "util/MediaHelper.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// No sound server and no sound card: the capture set-up still works, the
// input reports that it is not recording, and the run ends with an empty
// cache file that does not convert.
class TestAudioNoDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void captureWithoutDevice();

private:
    QTemporaryDir dir;
};

void TestAudioNoDevice::initTestCase()
{
    QFile clientConf(dir.filePath("client.conf"));
    QVERIFY(clientConf.open(QIODevice::WriteOnly));
    clientConf.write("autospawn = no\n");
    clientConf.close();
    qputenv("PULSE_CLIENTCONFIG", clientConf.fileName().toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("nothing-listens-here")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", dir.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
}

void TestAudioNoDevice::captureWithoutDevice()
{
    TestAppDir appDir;
    QDir().mkpath(appDir.filePath("/record/temp"));

    AudioFile audioFile;
    int chunks = 0;
    audioFile.setDataCallback([&](const char*, qint64) { ++chunks; });
    QVERIFY(QAudioDeviceInfo::defaultInputDevice().isNull());
    QScopedPointer<QAudioInput> input(AudioFile::createCaptureInput());

    audioFile.setFileName("temp");
    audioFile.start();
    input->start(&audioFile);
    // The input gives up: no data can come after that.
    QTRY_COMPARE(input->state(), QAudio::StoppedState);
    QVERIFY(input->error() != QAudio::NoError);
    input->stop();
    audioFile.stop();

    QCOMPARE(chunks, 0);
    QVERIFY(QFile::exists(audioFile.fileName()));
    WavHeader header = WavHeader::capture();
    QVERIFY(!MediaHelper::instance().pcmToWav(header, audioFile.fileName(), appDir.filePath("/out.wav")));
    QVERIFY(!QFile::exists(appDir.filePath("/out.wav")));
}

QTEST_GUILESS_MAIN(TestAudioNoDevice)
#include "tst_audionodevice.moc"
