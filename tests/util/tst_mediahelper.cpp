/*
 * Tests MediaHelper's PCM tools: the loudness level of a chunk of 16-bit samples, conversion of a
 * raw PCM file into a WAV file with a 44-byte header, and the month folder and file name of a
 * recording. Converted files are checked three ways: against WavHeader's own bytes, field by field
 * after parsing, and with the WAV reader of Python 3 run as a separate process.
 */
#include "common/TestAppDir.h"
#include "util/MediaHelper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

namespace {
// Encodes signed 16-bit values as little-endian bytes, two per sample, the layout that pcmLevel
// reads.
QByteArray samples(const QVector<qint16>& values)
{
    QByteArray bytes(values.size() * 2, '\0');
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], bytes.data() + 2 * i);
    return bytes;
}

QByteArray repeated(qint16 value, int count)
{
    return samples(QVector<qint16>(count, value));
}

// Any fixed, non-trivial byte pattern: the copy must keep it byte for byte.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    // A xorshift sequence gives varied bytes, so a shifted, repeated or dropped block changes the
    // copied result.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // Succeeds only when the file opens and the whole buffer is written.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Format, rate, channels and frame count as Python's own WAV reader sees them.
QString pythonWaveInfo(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import sys, wave\n"
                           "w = wave.open(sys.argv[1], 'rb')\n"
                           "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),"
                           " w.getcomptype())\n"),
            path});
    // On a timeout or a non-zero exit, the error text is returned instead of the info, so a
    // failing comparison shows why Python failed.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}
} // namespace

class TestMediaHelper : public QObject
{
    Q_OBJECT

private slots:
    void pcmLevel_data();
    void pcmLevel();
    void pcmToWav_data();
    void pcmToWav();
    void pcmToWavReplacesOlderFile();
    void pcmToWavIntoMissingFolderFails();
    void recordNames_data();
    void recordNames();
};

void TestMediaHelper::pcmLevel_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("level");

    // Expected levels follow 20·log10 of the mean absolute sample, truncated. A mean of 10 gives
    // 20, a mean of 100 gives 40, and 32768 gives 90.3, so 90. A mean of 1 and silence both give
    // 0.
    QTest::newRow("silence") << repeated(0, 640) << 0;
    QTest::newRow("empty chunk") << QByteArray() << 0;
    QTest::newRow("one odd byte, no whole sample") << QByteArray(1, '\x7f') << 0;
    QTest::newRow("mean 10") << repeated(10, 640) << 20;
    // Negative samples count by size: 10 and -10 average to 10, not 0.
    QTest::newRow("mean 10 from both signs") << samples({10, -10, 10, -10}) << 20;
    QTest::newRow("mean 1") << repeated(-1, 640) << 0;
    // The absolute values 50, 150, 100 and 100 sum to 400 over four samples, a mean of 100.
    QTest::newRow("mean 100") << samples({50, -150, 100, 100}) << 40;
    QTest::newRow("full scale -32768") << repeated(-32768, 640) << 90;
    QTest::newRow("full scale square wave") << samples({32767, -32768, 32767, -32768}) << 90;
    // Eight whole samples of 10 are measured; the ninth, odd byte is not half a sample.
    QTest::newRow("trailing odd byte ignored") << repeated(10, 8) + QByteArray(1, '\x7f') << 20;
}

void TestMediaHelper::pcmLevel()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, level);
    QCOMPARE(MediaHelper::instance().pcmLevel(chunk.constData(), chunk.size()), level);
}

void TestMediaHelper::pcmToWav_data()
{
    QTest::addColumn<int>("pcmSize"); // -1: no PCM file at all
    QTest::addColumn<bool>("written");
    QTest::addColumn<quint32>("seconds");

    QTest::newRow("missing pcm file") << -1 << false << 0u;
    QTest::newRow("empty pcm file") << 0 << false << 0u;
    // With 16000 samples of 2 bytes on one channel, 32000 bytes make one second, so 31999 bytes
    // round down to 0 whole seconds.
    QTest::newRow("one second") << 32000 << true << 1u;
    QTest::newRow("one byte short of a second") << 31999 << true << 0u;
    QTest::newRow("several copy blocks and a rest") << int(3 * MediaHelper::CopyBlockSize + 1234) << true << 6u;
}

void TestMediaHelper::pcmToWav()
{
    QFETCH(int, pcmSize);
    QFETCH(bool, written);
    QFETCH(quint32, seconds);

    TestAppDir appDir;
    const QString pcmPath = appDir.filePath("/temp.pcm");
    const QString wavPath = appDir.filePath("/out.wav");
    // A pattern of size 0 serves both the missing and the empty rows; only the empty row writes it
    // to disk.
    const QByteArray pcm = pattern(qMax(pcmSize, 0));
    if (pcmSize >= 0)
        QVERIFY(writeFile(pcmPath, pcm));

    // capture() fills in the recording format, and pcmToWav completes the size fields of this
    // header in place.
    WavHeader header = WavHeader::capture();
    QCOMPARE(MediaHelper::instance().pcmToWav(header, pcmPath, wavPath), written);
    // blockAlign 2 and byteRate 32000 (16000 × 2) are checked even when no file is written.
    QCOMPARE(header.blockAlign, quint16(2));
    QCOMPARE(header.byteRate, 32000u);
    if (!written) {
        QVERIFY(!QFile::exists(wavPath));
        return;
    }

    QCOMPARE(header.dataSize, quint32(pcmSize));
    // chunkSize counts the file after its first 8 bytes: the 36 remaining header bytes plus the
    // data.
    QCOMPARE(header.chunkSize, quint32(pcmSize) + 36);
    QCOMPARE(header.durationSeconds(), seconds);

    const QByteArray wav = readFile(wavPath);
    QCOMPARE(wav.size(), pcmSize + 44);
    // The file is exactly the 44 header bytes followed by the unchanged PCM bytes.
    QCOMPARE(wav.left(44), header.toBytes());
    QVERIFY(wav.mid(44) == pcm);

    // The header as it lies in the file, read field by field.
    WavHeader stored;
    QVERIFY(WavHeader::fromBytes(wav, stored));
    QCOMPARE(QByteArray(stored.chunkId, 4), QByteArray("RIFF"));
    QCOMPARE(QByteArray(stored.format, 4), QByteArray("WAVE"));
    QCOMPARE(QByteArray(stored.fmtId, 4), QByteArray("fmt "));
    QCOMPARE(QByteArray(stored.dataId, 4), QByteArray("data"));
    QCOMPARE(stored.fmtSize, 16u);
    QCOMPARE(stored.audioFormat, quint16(1));
    QCOMPARE(stored.numChannels, quint16(1));
    QCOMPARE(stored.sampleRate, 16000u);
    QCOMPARE(stored.bitsPerSample, quint16(16));
    QCOMPARE(stored.chunkSize, quint32(pcmSize) + 36);
    // Reads the data size straight from offset 40, the last header field, without going through
    // fromBytes.
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(pcmSize));

    // channels, bytes per sample, rate, whole frames, no compression
    QCOMPARE(pythonWaveInfo(wavPath), QStringLiteral("1 2 16000 %1 NONE").arg(pcmSize / 2));
}

void TestMediaHelper::pcmToWavReplacesOlderFile()
{
    TestAppDir appDir;
    const QString pcmPath = appDir.filePath("/temp.pcm");
    const QString wavPath = appDir.filePath("/out.wav");
    // The old file is larger than the new one, so a size of exactly 32044 shows it was truncated,
    // not overwritten in place.
    QVERIFY(writeFile(wavPath, QByteArray(100000, 'x')));
    QVERIFY(writeFile(pcmPath, pattern(32000)));

    WavHeader header = WavHeader::capture();
    QVERIFY(MediaHelper::instance().pcmToWav(header, pcmPath, wavPath));
    QCOMPARE(QFileInfo(wavPath).size(), qint64(32044));

    // A failed conversion leaves the previous file alone.
    WavHeader again = WavHeader::capture();
    QVERIFY(!MediaHelper::instance().pcmToWav(again, appDir.filePath("/missing.pcm"), wavPath));
    QCOMPARE(QFileInfo(wavPath).size(), qint64(32044));
}

void TestMediaHelper::pcmToWavIntoMissingFolderFails()
{
    TestAppDir appDir;
    const QString pcmPath = appDir.filePath("/temp.pcm");
    QVERIFY(writeFile(pcmPath, pattern(640)));
    WavHeader header = WavHeader::capture();
    const QString wavPath = appDir.filePath("/no/such/folder/out.wav");
    // A missing output folder fails the conversion without creating a file.
    QVERIFY(!MediaHelper::instance().pcmToWav(header, pcmPath, wavPath));
    QVERIFY(!QFile::exists(wavPath));
    QCOMPARE(readFile(pcmPath).size(), 640); // the recording itself is untouched
}

void TestMediaHelper::recordNames_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("relativePath");

    const QDateTime may17(QDate(2024, 5, 17), QTime(9, 30, 12));
    // Colons are dropped from the address, and the folder is the year and month of the time.
    QTest::newRow("machine with an address")
        << "A1:B2:C3:D4:E5:F6" << may17 << "/2024-05/A1B2C3D4E5F6 20240517093012.wav";
    // With no address, the file name starts with a space before the timestamp.
    QTest::newRow("no qualifying interface") << QString() << may17 << "/2024-05/ 20240517093012.wav";
    // The folder follows the recording's own month, so the last second of December stays in
    // 2023-12.
    QTest::newRow("year turn") << "00:11:22:33:44:55" << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))
                               << "/2023-12/001122334455 20231231235959.wav";
}

void TestMediaHelper::recordNames()
{
    QFETCH(QString, mac);
    QFETCH(QDateTime, at);
    QFETCH(QString, relativePath);
    QCOMPARE(MediaHelper::recordRelativePath(mac, at), relativePath);
    // The full path equals the month folder, a slash and the file name.
    QCOMPARE(MediaHelper::recordMonthDir(at) + "/" + MediaHelper::recordFileName(mac, at), relativePath);
}

// Only files and a child process are used, so no widget application is needed.
QTEST_GUILESS_MAIN(TestMediaHelper)
#include "tst_mediahelper.moc"
