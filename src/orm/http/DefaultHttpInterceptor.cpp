#include "orm/http/DefaultHttpInterceptor.h"

#include "log/Logger.h"
#include "orm/http/HttpHelper.h"

namespace HttpRequest {

DefaultHttpInterceptor::DefaultHttpInterceptor(HttpClient* client)
    : IHttpInterceptor(client)
{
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

DefaultHttpInterceptor* DefaultHttpInterceptor::success(SuccessCallback callback)
{
    successCallback = std::move(callback);
    return this;
}

DefaultHttpInterceptor* DefaultHttpInterceptor::fail(FailCallback callback)
{
    failCallback = std::move(callback);
    return this;
}

DefaultHttpInterceptor* DefaultHttpInterceptor::complete(CompleteCallback callback)
{
    completeCallback = std::move(callback);
    return this;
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
        const int code = response.rc.toInt();
        failCallback(response, code != 0 ? code : NotANumberCode);
    }
}

void DefaultHttpInterceptor::onFail(const QString& message, int code)
{
    const Response response = HttpHelper::parseResponse(this, message.toUtf8());
    if (failCallback)
        failCallback(response, code);
}

void DefaultHttpInterceptor::onComplete()
{
    if (completeCallback)
        completeCallback();
}

} // namespace HttpRequest
