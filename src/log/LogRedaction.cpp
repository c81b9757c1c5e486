#include "log/LogRedaction.h"

#include <QRegularExpression>

namespace Logging {

namespace {
// A secret item of a query string or a form body: the name must stand on its
// own ("errcode=" or "x_token=" is a different item) and the value runs to
// the next delimiter of a query, a quote or white space.
const QRegularExpression& secretItem()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?<![A-Za-z0-9_.-])(signature|ossaccesskeyid|authorization|checksum|access_token|token|code|"
                       "password)=[^&\\s\"'<>#]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
} // namespace

QString LogRedaction::marker()
{
    return QStringLiteral("<redacted>");
}

QString LogRedaction::redact(const QString& text)
{
    // Most records hold no "name=value" at all.
    if (!text.contains(QLatin1Char('=')))
        return text;
    QString result = text;
    result.replace(secretItem(), QStringLiteral("\\1=") + marker());
    return result;
}

bool LogRedaction::isSecretField(const QString& name)
{
    static const QRegularExpression secret(
        QStringLiteral("^(code|verifycode|token|access_token)$|password"), QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

} // namespace Logging
