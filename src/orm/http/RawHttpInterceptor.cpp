/*
 * Gives the raw interceptor default callbacks that log the request URL with the reply body or the
 * failure. Its overrides forward each outcome to whichever callback is set at that moment.
 */
#include "orm/http/RawHttpInterceptor.h"

#include "log/Logger.h"

namespace HttpRequest {

RawHttpInterceptor::RawHttpInterceptor(HttpClient* client)
    : CallbackInterceptor(client)
{
    // These defaults are installed at construction and capture this, so they log the requestUrl
    // that is current when they run, not the one at construction.
    successCallback = [this](const QString& body) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << " success:" << qUtf8Printable(body);
    };
    failCallback = [this](const QString& message, int code) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << " fail:" << qUtf8Printable(message) << ", code -" << code;
    };
}

void RawHttpInterceptor::onSuccess(const QString& body)
{
    // An empty callback turns the outcome into a no-op.
    if (successCallback)
        successCallback(body);
}

void RawHttpInterceptor::onFail(const QString& message, int code)
{
    if (failCallback)
        failCallback(message, code);
}

} // namespace HttpRequest
