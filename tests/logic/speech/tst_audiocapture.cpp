#include "common/TestAppDir.h"
#include "logic/common/AudioFile.h"
#include "util/MediaHelper.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// A real capture: a private PulseAudio server with a null sink plays a known
// tone, and the application's capture set-up records the sink's monitor as
// the default input device.
class TestAudioCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void capturesTheToneInTheFixedFormat();

private:
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr);

    QTemporaryDir pulseDir;
    QProcess server;
    QProcess player;
    QString tonePath;
};

bool TestAudioCapture::run(const QString& program, const QStringList& args, QByteArray* out)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(10000))
        return false;
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestAudioCapture::initTestCase()
{
    if (!QFile::exists("/usr/bin/pulseaudio"))
        QSKIP("PulseAudio is not installed (Debian package pulseaudio)");
    QVERIFY(pulseDir.isValid());

    // Everything the server and its clients look for lives in the private
    // folder; no user session or system service is involved.
    const QString dir = pulseDir.path();
    QDir().mkpath(dir + "/home");
    QDir().mkpath(dir + "/run");
    qputenv("HOME", (dir + "/home").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (dir + "/run").toUtf8());
    qputenv("PULSE_RUNTIME_PATH", (dir + "/run").toUtf8());
    qputenv("PULSE_STATE_PATH", (dir + "/home").toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir + "/run/native").toUtf8());
    QFile clientConf(dir + "/client.conf");
    QVERIFY(clientConf.open(QIODevice::WriteOnly));
    clientConf.write("autospawn = no\n");
    clientConf.close();
    qputenv("PULSE_CLIENTCONFIG", clientConf.fileName().toUtf8());

    QFile script(dir + "/server.pa");
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("load-module module-null-sink sink_name=speechtest rate=16000 channels=1\n"
                 "set-default-sink speechtest\n"
                 "set-default-source speechtest.monitor\n"
                 "load-module module-native-protocol-unix\n");
    script.close();

    // Root is only warned about without --system.
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start("/usr/bin/pulseaudio",
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=false", "--disallow-exit",
            "--log-level=error", "-F", script.fileName()});
    QVERIFY2(server.waitForStarted(10000), qPrintable(server.errorString()));
    const bool up = QTest::qWaitFor(
        [this] {
            QByteArray info;
            return run("/usr/bin/pactl", {"info"}, &info) && info.contains("Default Source: speechtest.monitor");
        },
        10000);
    QVERIFY2(up, "the private PulseAudio server did not come up");

    // A 440 Hz tone at half scale, longer than the capture.
    tonePath = dir + "/tone.wav";
    QVERIFY(run("/usr/bin/sox",
        {"-n", "-r", "16000", "-c", "1", "-b", "16", tonePath, "synth", "30", "sine", "440", "vol", "0.5"}));
}

void TestAudioCapture::cleanupTestCase()
{
    for (QProcess* process : {&player, &server}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

void TestAudioCapture::capturesTheToneInTheFixedFormat()
{
    TestAppDir appDir;
    QDir().mkpath(appDir.filePath("/record/temp"));

    player.start("/usr/bin/paplay", {tonePath});
    QVERIFY(player.waitForStarted(5000));

    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    QCOMPARE(device.deviceName(), QString("speechtest.monitor"));

    AudioFile audioFile;
    QByteArray captured;
    QList<int> levels;
    audioFile.setDataCallback([&](const char* data, qint64 len) {
        captured.append(data, int(len));
        levels.append(MediaHelper::instance().pcmLevel(data, len));
    });
    QScopedPointer<QAudioInput> input(AudioFile::createCaptureInput());
    QCOMPARE(input->bufferSize(), AudioFile::CaptureBufferSize);
    QCOMPARE(input->format(), AudioFile::captureFormat());

    audioFile.setFileName("temp");
    audioFile.start();
    input->start(&audioFile);
    QCOMPARE(input->error(), QAudio::NoError);
    // Two seconds of audio; the tone plays throughout.
    QTRY_VERIFY_WITH_TIMEOUT(captured.size() >= 64000, 20000);
    input->stop();
    audioFile.stop();
    QVERIFY(player.state() == QProcess::Running);

    // Whole samples, all of them in the cache file as well.
    QCOMPARE(captured.size() % 2, 0);
    QFile cache(audioFile.fileName());
    QVERIFY(cache.open(QIODevice::ReadOnly));
    QVERIFY(cache.readAll() == captured);

    // Not silence: the last second holds the tone at about 80 dB
    // (20 * log10 of the mean of a half-scale sine, 10430).
    const QByteArray lastSecond = captured.right(32000);
    const int level = MediaHelper::instance().pcmLevel(lastSecond.constData(), lastSecond.size());
    QVERIFY2(level >= 75 && level <= 85, qPrintable(QString::number(level)));
    QVERIFY(*std::max_element(levels.begin(), levels.end()) > 5);

    // 16 kHz mono: a 440 Hz tone crosses zero 880 times a second.
    int crossings = 0;
    qint16 previous = qFromLittleEndian<qint16>(lastSecond.constData());
    for (int i = 2; i + 1 < lastSecond.size(); i += 2) {
        const qint16 sample = qFromLittleEndian<qint16>(lastSecond.constData() + i);
        if ((previous < 0) != (sample < 0))
            ++crossings;
        previous = sample;
    }
    QVERIFY2(crossings > 840 && crossings < 920, qPrintable(QString::number(crossings)));

    // And the recording converts into a WAV file of that length.
    WavHeader header = WavHeader::capture();
    const QString wavPath = appDir.filePath("/capture.wav");
    QVERIFY(MediaHelper::instance().pcmToWav(header, audioFile.fileName(), wavPath));
    QCOMPARE(header.dataSize, quint32(captured.size()));
    QCOMPARE(header.durationSeconds(), quint32(captured.size() / 32000));
    QProcess soxi;
    soxi.start("/usr/bin/soxi", {"-r", wavPath});
    QVERIFY(soxi.waitForFinished(10000));
    QCOMPARE(soxi.readAllStandardOutput().trimmed(), QByteArray("16000"));
}

QTEST_GUILESS_MAIN(TestAudioCapture)
#include "tst_audiocapture.moc"
