#include "orm/http/RawHttpInterceptor.h"

#include "log/Logger.h"

namespace HttpRequest {

RawHttpInterceptor::RawHttpInterceptor(HttpClient* client)
    : IHttpInterceptor(client)
{
    successCallback = [this](const QString& body) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << " success:" << qUtf8Printable(body);
    };
    failCallback = [this](const QString& message, int code) {
        LOG_DEBUG() << qUtf8Printable(requestUrl) << " fail:" << qUtf8Printable(message) << ", code -" << code;
    };
}

RawHttpInterceptor* RawHttpInterceptor::success(SuccessCallback callback)
{
    successCallback = std::move(callback);
    return this;
}

RawHttpInterceptor* RawHttpInterceptor::fail(FailCallback callback)
{
    failCallback = std::move(callback);
    return this;
}

RawHttpInterceptor* RawHttpInterceptor::complete(CompleteCallback callback)
{
    completeCallback = std::move(callback);
    return this;
}

void RawHttpInterceptor::onSuccess(const QString& body)
{
    if (successCallback)
        successCallback(body);
}

void RawHttpInterceptor::onFail(const QString& message, int code)
{
    if (failCallback)
        failCallback(message, code);
}

void RawHttpInterceptor::onComplete()
{
    if (completeCallback)
        completeCallback();
}

} // namespace HttpRequest
