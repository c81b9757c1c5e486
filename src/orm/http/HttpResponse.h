#pragma once

#include <QString>

namespace HttpRequest {

// The service's answer envelope {status, msg, rc, data}. A call succeeded
// exactly when rc is the string "0".
struct Response
{
    int status = 0;
    QString msg;
    QString rc;
    QString data;

    bool isSuccess() const { return rc == QLatin1String("0"); }
};

} // namespace HttpRequest
