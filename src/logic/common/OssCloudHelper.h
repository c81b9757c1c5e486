#pragma once

#include <QByteArray>
#include <QString>

// Upload of recordings to the object storage bucket and signed links to them.
// Both calls block the caller until they are done; the transfer itself runs on
// a thread of its own, so the caller's event loop delivers nothing meanwhile.
class OssCloudHelper
{
public:
    // The public link "<public base>/<objectKey>" (the key as given), or an
    // empty string when nothing was stored.
    static QString upload(const QString& objectKey, const QByteArray& data);
    // A GET link valid until `expires` (seconds since the epoch), or an empty
    // string.
    static QString presignedUrl(const QString& objectKey, qint64 expires);

    // "https://<bucket>.<host>" or, path-style, "<endpoint>/<bucket>".
    static QString publicBase();
    // The object's URL with the key percent-encoded.
    static QByteArray objectUrl(const QString& objectKey);

    // Longest object name the storage accepts, in bytes of UTF-8.
    static constexpr int MaxKeyBytes = 1023;
    // Why the storage would refuse the object name, or an empty string: a
    // name is 1 to MaxKeyBytes bytes of UTF-8 and starts with neither "/" nor
    // "\".
    static QString objectKeyProblem(const QString& objectKey);
};
