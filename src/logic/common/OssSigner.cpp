/*
 * Builds the storage service's string to sign and its Base64 HMAC-SHA1 signature, for the
 * Authorization header and for presigned GET queries. authorization() and presignedQuery() both go
 * through stringToSign() and sign(); they differ only in the verb, whether a date or an expiry
 * fills the fourth line, and how the result is packaged.
 */
#include "logic/common/OssSigner.h"

#include "util/HttpDate.h"

#include <QMessageAuthenticationCode>

OssSigner::OssSigner(const QString& accessKeyId, const QString& accessKeySecret)
    : keyId(accessKeyId)
    , secret(accessKeySecret)
{
}

QByteArray OssSigner::stringToSign(const QString& verb, const QString& contentMd5, const QString& contentType,
    const QString& dateOrExpires, const QMap<QString, QString>& headers, const QString& resource)
{
    // The four fixed lines are always present, with empty values as empty lines, so a presigned
    // GET begins "GET\n\n\n<expires>\n".
    QByteArray text = verb.toUtf8() + '\n' + contentMd5.toUtf8() + '\n' + contentType.toUtf8() + '\n'
        + dateOrExpires.toUtf8() + '\n';
    // x-oss-* headers, lower-case names in ascending order, "name:value".
    QMap<QString, QString> oss;
    // Names are trimmed and lower-cased and the QMap keeps them in ascending order; two names that
    // differ only in case collapse into one entry, and the later one in iteration order wins.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        const QString name = it.key().trimmed().toLower();
        if (name.startsWith(QLatin1String("x-oss-")))
            oss.insert(name, it.value().trimmed());
    }
    for (auto it = oss.constBegin(); it != oss.constEnd(); ++it)
        text += it.key().toUtf8() + ':' + it.value().toUtf8() + '\n';
    text += resource.toUtf8();
    return text;
}

QString OssSigner::canonicalResource(const QString& bucket, const QString& key)
{
    // The key is inserted exactly as given, not percent-encoded.
    return QLatin1Char('/') + bucket + QLatin1Char('/') + key;
}

QString OssSigner::sign(const QString& secret, const QByteArray& text)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text, secret.toUtf8(), QCryptographicHash::Sha1).toBase64());
}

QString OssSigner::httpDate(const QDateTime& time)
{
    return HttpDate::format(time);
}

QByteArray OssSigner::encodeKey(const QString& key)
{
    // "/" stays literal, so "a b/c.mp4" becomes "a%20b/c.mp4".
    return QUrl::toPercentEncoding(key, QByteArrayLiteral("/"));
}

QString OssSigner::authorization(const QString& verb, const QString& contentMd5, const QString& contentType,
    const QString& date, const QMap<QString, QString>& headers, const QString& resource) const
{
    const QByteArray text = stringToSign(verb, contentMd5, contentType, date, headers, resource);
    return QStringLiteral("OSS %1:%2").arg(keyId, sign(secret, text));
}

QByteArray OssSigner::presignedQuery(const QString& resource, qint64 expires) const
{
    const QString expiresText = QString::number(expires);
    const QString signature
        = sign(secret, stringToSign(QStringLiteral("GET"), QString(), QString(), expiresText, {}, resource));
    // A Base64 signature may contain "+", "/" and "=", hence the percent-encoding; the expiry is
    // plain digits.
    return QByteArrayLiteral("OSSAccessKeyId=") + QUrl::toPercentEncoding(keyId) + QByteArrayLiteral("&Expires=")
        + expiresText.toLatin1() + QByteArrayLiteral("&Signature=") + QUrl::toPercentEncoding(signature);
}
