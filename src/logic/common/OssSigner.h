#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

// Request signing of the object storage service (header signature
// "OSS <id>:<signature>" and presigned links): HMAC-SHA1 over the verb,
// Content-MD5, Content-Type, date or expiry, the x-oss-* headers and the
// resource /<bucket>/<key> with the key as it is (not percent-encoded).
class OssSigner
{
public:
    OssSigner(const QString& accessKeyId, const QString& accessKeySecret);

    static QByteArray stringToSign(const QString& verb, const QString& contentMd5, const QString& contentType,
        const QString& dateOrExpires, const QMap<QString, QString>& headers, const QString& resource);
    static QString canonicalResource(const QString& bucket, const QString& key);
    // Base64 of HMAC-SHA1(secret, text).
    static QString sign(const QString& secret, const QByteArray& text);
    // HttpDate::format of the moment: "Thu, 17 Nov 2005 18:49:58 GMT".
    static QString httpDate(const QDateTime& time);
    // The key for a URL path: UTF-8, every byte but unreserved ones and "/"
    // percent-encoded.
    static QByteArray encodeKey(const QString& key);

    // "OSS <id>:<signature>" for the request described.
    QString authorization(const QString& verb, const QString& contentMd5, const QString& contentType,
        const QString& date, const QMap<QString, QString>& headers, const QString& resource) const;
    // The query items OSSAccessKeyId, Expires and Signature of a presigned GET,
    // already percent-encoded.
    QByteArray presignedQuery(const QString& resource, qint64 expires) const;

private:
    QString keyId;
    QString secret;
};
