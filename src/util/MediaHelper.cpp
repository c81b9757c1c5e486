/*
 * Provides one process-wide MediaHelper with a PCM level meter, a PCM-to-WAV copier and builders
 * for recording paths. pcmToWav() fills the derived header fields and writes the header. It then
 * streams the PCM data through a fixed buffer into a QSaveFile and rewrites the header if fewer
 * bytes arrived than expected, before committing. The static path builders combine
 * recordMonthDir() with recordFileName().
 */
#include "util/MediaHelper.h"

#include "log/Logger.h"
#include "util/AppHelper.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

namespace {
// The RIFF size fields are 32 bits wide; chunkSize = dataSize + 36 must fit.
constexpr quint64 MaxDataSize = 0xFFFFFFFFull - 36u - 1u; // even, whole samples
} // namespace

MediaHelper& MediaHelper::instance()
{
    static MediaHelper helper;
    return helper;
}

int MediaHelper::pcmLevel(const char* data, qint64 len) const
{
    if (!data || len < 2)
        return 0;
    // Integer division drops an odd trailing byte: len 5 gives 2 samples.
    const quint64 samples = static_cast<quint64>(len) / 2;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Integer sum in one pass: 2^47 samples of full scale before it could
    // overflow, far beyond any chunk.
    quint64 sum = 0;
    for (quint64 i = 0; i < samples; ++i) {
        // Little-endian: the low byte comes first, the high byte is shifted up, and the result is
        // read as signed.
        const qint16 sample = static_cast<qint16>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // Negating through qint32 turns -32768 into 32768 without overflowing qint16.
        sum += static_cast<quint64>(sample < 0 ? -static_cast<qint32>(sample) : sample);
    }
    const double mean = static_cast<double>(sum) / static_cast<double>(samples);
    // Example: a mean of 1000 gives 20 * 3 = 60.
    if (mean > 0)
        return static_cast<int>(20.0 * std::log10(mean));
    return 0;
}

bool MediaHelper::pcmToWav(WavHeader& header, const QString& pcmPath, const QString& wavPath) const
{
    // Derived from the caller's format fields: 16 bits and 2 channels give blockAlign 4, and at
    // 44100 Hz byteRate becomes 176400.
    header.blockAlign = static_cast<quint16>((header.bitsPerSample * header.numChannels) >> 3);
    header.byteRate = header.blockAlign * header.sampleRate;

    QFile pcm(pcmPath);
    QSaveFile wav(wavPath);
    try {
        if (!pcm.open(QIODevice::ReadOnly)) {
            LOG_TRACE() << "文件打开失败" << pcmPath;
            return false;
        }
        quint64 size = static_cast<quint64>(pcm.size());
        if (size > MaxDataSize) {
            LOG_WARN() << "pcm file too large for one WAV file, keeping the first" << MaxDataSize << "bytes of" << size
                       << ":" << pcmPath;
            size = MaxDataSize;
        }
        header.dataSize = static_cast<quint32>(size);
        // The RIFF chunk size counts the 36 header bytes that follow the size field, plus the
        // data.
        header.chunkSize = header.dataSize + 36;
        // Empty PCM returns before the WAV file is opened, so nothing is created.
        if (size == 0)
            return false;

        if (!wav.open(QIODevice::WriteOnly)) {
            LOG_TRACE() << "文件打开失败" << wavPath;
            pcm.close();
            return false;
        }
        if (wav.write(header.toBytes()) != WavHeader::Size) {
            LOG_WARN() << "write failed:" << wavPath << wav.errorString();
            // cancelWriting discards the temporary file and leaves any existing file at wavPath
            // untouched.
            wav.cancelWriting();
            return false;
        }

        std::unique_ptr<char[]> block(new char[CopyBlockSize]);
        quint64 copied = 0;
        while (copied < size) {
            const qint64 want = static_cast<qint64>(qMin<quint64>(CopyBlockSize, size - copied));
            const qint64 got = pcm.read(block.get(), want);
            // A failed or empty read ends the loop; the shortfall is handled after it.
            if (got <= 0)
                break;
            if (wav.write(block.get(), got) != got) {
                LOG_WARN() << "write failed:" << wavPath << wav.errorString();
                wav.cancelWriting();
                return false;
            }
            copied += static_cast<quint64>(got);
        }
        pcm.close();

        if (copied != size) {
            // The cache file shrank while it was read: describe what was copied.
            header.dataSize = static_cast<quint32>(copied);
            header.chunkSize = header.dataSize + 36;
            // Seeks back and rewrites the header with the length actually copied. If nothing was
            // copied, the file is discarded.
            if (copied == 0 || !wav.seek(0) || wav.write(header.toBytes()) != WavHeader::Size) {
                wav.cancelWriting();
                return false;
            }
        }
        // Only commit moves the finished file to wavPath.
        if (!wav.commit()) {
            LOG_WARN() << "write failed:" << wavPath << wav.errorString();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LOG_ERROR() << "转成Wav出错:" << e.what() << ": pcm file -" << pcmPath << "; wave file -" << wavPath;
    } catch (...) {
        LOG_ERROR() << "转成Wav出错:"
                    << ": pcm file -" << pcmPath << "; wave file -" << wavPath;
    }
    // Reached only after an exception, and closes or discards whichever file is still open.
    if (pcm.isOpen())
        pcm.close();
    if (wav.isOpen())
        wav.cancelWriting();
    return false;
}

QString MediaHelper::recordMonthDir(const QDateTime& at)
{
    return QStringLiteral("/%1").arg(at.toString(QStringLiteral("yyyy-MM")));
}

QString MediaHelper::recordFileName(const QString& macAddress, const QDateTime& at)
{
    QString mac = macAddress;
    mac.remove(QLatin1Char(':'));
    return QStringLiteral("%1 %2.wav").arg(mac, at.toString(QStringLiteral("yyyyMMddhhmmss")));
}

QString MediaHelper::recordFileName(const QDateTime& at)
{
    return recordFileName(AppHelper::macAddress(), at);
}

QString MediaHelper::recordRelativePath(const QString& macAddress, const QDateTime& at)
{
    return recordMonthDir(at) + QLatin1Char('/') + recordFileName(macAddress, at);
}
