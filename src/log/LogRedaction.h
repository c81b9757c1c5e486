#pragma once

#include <QString>

namespace Logging {

// Keeps secrets out of the log while leaving the rest of a line readable:
// the signature parts of signed links (the query items Signature,
// OSSAccessKeyId, authorization, checksum, token, access_token, code and
// password, whatever their case) are replaced by a short marker, so a logged
// link still shows host, path and expiry but can no longer be used. The
// logger passes every record through redact(); the HTTP client also masks
// the secret fields of the requests it describes before logging them.
class LogRedaction
{
public:
    // What stands in the place of a hidden value.
    static QString marker();

    // text with the value of every secret query item replaced by marker().
    static QString redact(const QString& text);

    // A request field of this name holds a password, a verification code or
    // a token: its value is never logged.
    static bool isSecretField(const QString& name);
};

} // namespace Logging
