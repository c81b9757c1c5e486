/*
 * Turns a reply body into a Response and sends it to the success or fail callback. The constructor
 * installs defaults that only write debug log lines.
 */
#include "orm/http/DefaultHttpInterceptor.h"

#include "log/Logger.h"
#include "orm/http/HttpHelper.h"

namespace HttpRequest {

DefaultHttpInterceptor::DefaultHttpInterceptor(HttpClient* client)
    : EnvelopeInterceptor(client)
{
    // These defaults live in the interceptor and stay in use until success() or fail() replaces
    // them.
    successCallback = [this](const Response& response) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << ":" << qUtf8Printable(response.msg);
    };
    failCallback = [this](const Response& response, int code) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << ":"
                    << qUtf8Printable(QStringLiteral(" status : %1; msg : %2; rc : %3; data: %4 ")
                                          .arg(response.status)
                                          .arg(response.msg, response.rc, response.data))
                    << "code -" << code;
    };
}

void DefaultHttpInterceptor::onSuccess(const QString& body)
{
    const Response response = HttpHelper::parseResponse(this, body.toUtf8());
    if (response.isSuccess()) {
        if (successCallback)
            successCallback(response);
        return;
    }
    if (failCallback) {
        // An rc that is empty, not a number or unparsable parses to 0, and 0 is swapped for 10000.
        // For example, rc "7" gives 7, while rc "x" or a body that is not JSON gives 10000.
        const int code = response.rc.toInt();
        failCallback(response, code != 0 ? code : NotANumberCode);
    }
}

} // namespace HttpRequest
