#pragma once

#include <QtGlobal>

#include <functional>

class QNetworkReply;

// Keeps a reply that is read into memory, once it has finished, within a size. A Content-Length
// above the limit ends the reply as soon as the headers are in, before any of
// the body is read; a reply without one is measured as its bytes arrive. The
// requests that use it ask for the body without compression, so the bytes
// counted are the bytes kept.
class ReplySizeLimit
{
public:
    // The first time the reply's announced or received size exceeds `limit`
    // bytes, `exceeded` is called with that size and the reply is aborted.
    static void watch(QNetworkReply* reply, qint64 limit, std::function<void(qint64 size)> exceeded);
};
