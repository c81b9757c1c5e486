/*
 * Parses JSON from bytes or a string, optionally percent-decoding it first, and returns a null
 * document on empty or invalid input.
 */
#include "util/JsonHelper.h"

#include "log/Logger.h"

#include <QJsonParseError>
#include <QUrl>

QJsonDocument JsonHelper::Parse(const QByteArray& data, bool percentEncoded)
{
    if (data.isEmpty())
        return QJsonDocument();

    const QString text = percentEncoded ? QUrl::fromPercentEncoding(data) : QString::fromUtf8(data);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        LOG_ERROR() << "JsonHelper::Parse"
                    << "() - "
                    << " has error:" << error.errorString();
        return QJsonDocument();
    }
    return document;
}

QJsonDocument JsonHelper::Parse(const QString& text, bool percentEncoded)
{
    // Encodes with the local 8-bit codec, after which the byte overload decodes the result as
    // UTF-8.
    return Parse(text.toLocal8Bit(), percentEncoded);
}
