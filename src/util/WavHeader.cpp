/*
 * Converts a WAV header between its struct and the 44 file bytes, field by field in file order.
 * Each helper writes or reads at a moving pointer and then advances it past what it handled.
 */
#include "util/WavHeader.h"

#include <QtEndian>

#include <cstring>

namespace {
template <typename T>
void put(char*& out, T value)
{
    // Writes sizeof(T) bytes at out, low byte first: a chunkSize of 36 becomes 24 00 00 00.
    qToLittleEndian(value, out);
    out += sizeof(T);
}

template <typename T>
void take(const char*& in, T& value)
{
    value = qFromLittleEndian<T>(in);
    in += sizeof(T);
}

void putTag(char*& out, const char (&tag)[4])
{
    std::memcpy(out, tag, 4);
    out += 4;
}

void takeTag(const char*& in, char (&tag)[4])
{
    std::memcpy(tag, in, 4);
    in += 4;
}
} // namespace

WavHeader WavHeader::capture()
{
    return WavHeader();
}

QByteArray WavHeader::toBytes() const
{
    // Filled in a fixed buffer the compiler can see the size of.
    char buffer[Size] = {};
    char* out = buffer;
    // The sizes written add up to 4+4+4+4+4+2+2+4+4+2+2+4+4 = 44, the whole buffer.
    putTag(out, chunkId);
    put(out, chunkSize);
    putTag(out, format);
    putTag(out, fmtId);
    put(out, fmtSize);
    put(out, audioFormat);
    put(out, numChannels);
    put(out, sampleRate);
    put(out, byteRate);
    put(out, blockAlign);
    put(out, bitsPerSample);
    putTag(out, dataId);
    put(out, dataSize);
    return QByteArray(buffer, Size);
}

bool WavHeader::fromBytes(const QByteArray& bytes, WavHeader& header)
{
    // Only the first 44 bytes are read. The tags are taken as they stand: nothing compares them
    // with RIFF, WAVE, fmt or data.
    if (bytes.size() < Size)
        return false;
    const char* in = bytes.constData();
    takeTag(in, header.chunkId);
    take(in, header.chunkSize);
    takeTag(in, header.format);
    takeTag(in, header.fmtId);
    take(in, header.fmtSize);
    take(in, header.audioFormat);
    take(in, header.numChannels);
    take(in, header.sampleRate);
    take(in, header.byteRate);
    take(in, header.blockAlign);
    take(in, header.bitsPerSample);
    takeTag(in, header.dataId);
    take(in, header.dataSize);
    return true;
}
