/*
 * Encodes the text as UTF-8 and flushes it out at once, unbuffered.
 */
#include "platform/DebugOutput.h"

#include <cstdio>

void DebugOutput::write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}
