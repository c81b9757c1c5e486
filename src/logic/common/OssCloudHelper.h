#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

// Upload of recordings to the object storage bucket and signed links to them.
// upload() and presignedUrl() block the caller until they are done (upload's
// transfer runs on a thread of its own, so the caller's event loop delivers
// nothing meanwhile); uploadFile() does not block at all.
class OssCloudHelper
{
public:
    using UploadDone = std::function<void(const QString& link, const QString& error)>;

    // The public link "<public base>/<objectKey>" (the key as given), or an
    // empty string when nothing was stored.
    static QString upload(const QString& objectKey, const QByteArray& data);
    // Uploads the file at filePath as objectKey without blocking the calling
    // thread: the file is read and hashed (Content-MD5) on a worker thread and
    // the PUT streams it from the disk. `done` runs on `context`'s thread (not
    // at all if context is destroyed first, or is null) with the public link
    // and an empty error, or an empty link and the reason. The answer is
    // bounded like upload()'s. Uploads still running when the application
    // quits are abandoned.
    static void uploadFile(const QString& objectKey, const QString& filePath, QObject* context, UploadDone done);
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
