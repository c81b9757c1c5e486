/*
 * Attaches two checks to one reply, one on the announced Content-Length and one on the bytes
 * received so far. Both share a single closure and a single flag, so the limit fires once.
 */
#include "orm/http/ReplySizeLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

void ReplySizeLimit::watch(QNetworkReply* reply, qint64 limit, std::function<void(qint64)> exceeded)
{
    // The flag is shared by both connections through their copies of check, so signals that arrive
    // after the abort cannot report the overrun a second time.
    auto tripped = std::make_shared<bool>(false);
    auto check = [reply, limit, exceeded = std::move(exceeded), tripped](qint64 size) {
        if (*tripped || size <= limit)
            return;
        *tripped = true;
        if (exceeded)
            exceeded(size);
        reply->abort();
    };
    // The reply is also the receiver, so both connections end when the reply is destroyed.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            check(announced);
    });
    // Nothing reads the body before the reply has finished, so what is
    // available is everything received so far.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, check] { check(reply->bytesAvailable()); });
}
