#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

class JsonHelper
{
public:
    // Parses JSON text, logging the parser's error (never the input) on failure.
    // Empty input gives a null document without a log line.
    static QJsonDocument Parse(const QByteArray& data, bool percentEncoded = false);
    static QJsonDocument Parse(const QString& text, bool percentEncoded = false);
};
