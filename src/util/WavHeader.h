#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 44-byte header of a canonical PCM WAV file. All numbers are stored
// little-endian in the file.
struct WavHeader
{
    char chunkId[4] = {'R', 'I', 'F', 'F'};
    quint32 chunkSize = 0;
    char format[4] = {'W', 'A', 'V', 'E'};
    char fmtId[4] = {'f', 'm', 't', ' '};
    quint32 fmtSize = 16;
    quint16 audioFormat = 1;
    quint16 numChannels = 1;
    quint32 sampleRate = 16000;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 16;
    char dataId[4] = {'d', 'a', 't', 'a'};
    quint32 dataSize = 0;

    static constexpr int Size = 44;

    // A header for the capture format: 16 kHz, one channel, 16-bit PCM.
    static WavHeader capture();

    // The 44 bytes as they go into the file.
    QByteArray toBytes() const;
    // Reads the 44 bytes back; false when there are fewer than 44.
    static bool fromBytes(const QByteArray& bytes, WavHeader& header);

    // Length of the data in whole seconds (0 when the byte rate is 0).
    quint32 durationSeconds() const { return byteRate ? dataSize / byteRate : 0; }
};
