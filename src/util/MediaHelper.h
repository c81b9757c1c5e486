#pragma once

#include "util/WavHeader.h"

#include <QDateTime>
#include <QString>

// Audio helpers without state: the level of a chunk of captured PCM, the
// conversion of the PCM cache file into a WAV file, and the names of the
// recording files.
class MediaHelper
{
public:
    static MediaHelper& instance();

    // Level of a chunk of 16-bit little-endian mono samples: 20 * log10 of the
    // mean absolute sample value, truncated; 0 for silence and for a chunk
    // without a whole sample. A trailing odd byte is ignored. 0 to 90.
    int pcmLevel(const char* data, qint64 len) const;

    // Writes the header and then the PCM file's bytes to wavPath. The caller
    // fills the tags and the format fields; blockAlign, byteRate, dataSize and
    // chunkSize are computed into `header`. False, with no WAV file written,
    // when the PCM file is missing or empty or the WAV file cannot be written.
    // The copy streams in fixed blocks, so any length of recording works in
    // constant memory; the WAV file appears only once it is complete.
    bool pcmToWav(WavHeader& header, const QString& pcmPath, const QString& wavPath) const;

    // Recording files: "<record folder><month dir>/<file name>".
    // "/yyyy-MM" of the given moment.
    static QString recordMonthDir(const QDateTime& at);
    // "<MAC without colons> <yyyyMMddhhmmss>.wav".
    static QString recordFileName(const QString& macAddress, const QDateTime& at);
    // The same with this machine's MAC address.
    static QString recordFileName(const QDateTime& at);
    // Month dir, "/" and file name.
    static QString recordRelativePath(const QString& macAddress, const QDateTime& at);

    // The copy block of pcmToWav.
    static constexpr qint64 CopyBlockSize = 64 * 1024;

private:
    MediaHelper() = default;
    Q_DISABLE_COPY(MediaHelper)
};
