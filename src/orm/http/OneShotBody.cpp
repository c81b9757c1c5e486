/*
 * Serves a byte array as a sequential, read-only device whose read position only moves forward and
 * which refuses to rewind, so its bytes can be read through once and no more.
 */
#include "orm/http/OneShotBody.h"

#include <cstring>

OneShotBody::OneShotBody(const QByteArray& data, QObject* parent)
    : QIODevice(parent)
    , bytes(data)
{
    open(QIODevice::ReadOnly);
}

bool OneShotBody::isSequential() const
{
    return true;
}

qint64 OneShotBody::bytesAvailable() const
{
    // The bytes not yet read, plus whatever the base class still holds in its buffer.
    return bytes.size() - position + QIODevice::bytesAvailable();
}

bool OneShotBody::reset()
{
    return false;
}

qint64 OneShotBody::readData(char* data, qint64 maxSize)
{
    const qint64 n = qMin(maxSize, bytes.size() - position);
    // Returning -1 signals the end of the data once the position has reached the end of the bytes.
    if (n <= 0)
        return -1;
    std::memcpy(data, bytes.constData() + position, size_t(n));
    position += n;
    return n;
}

qint64 OneShotBody::writeData(const char*, qint64)
{
    return -1;
}
