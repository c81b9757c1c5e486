#pragma once

#include "orm/http/HttpHelper.h"
#include "orm/http/HttpResponse.h"
#include "orm/http/IHttpInterceptor.h"

namespace HttpRequest {

// Parses the envelope and decodes its "data" object into a T. A refusal
// reaches the fail callback with code 1.
template <typename T>
class DataInterceptor : public IHttpInterceptor
{
public:
    using SuccessCallback = std::function<void(const Response& response, const T& value)>;
    using FailCallback = std::function<void(const Response& response, int code)>;
    using CompleteCallback = std::function<void()>;

    explicit DataInterceptor(HttpClient* client = nullptr)
        : IHttpInterceptor(client)
    {
    }

    DataInterceptor* success(SuccessCallback callback)
    {
        successCallback = std::move(callback);
        return this;
    }
    DataInterceptor* fail(FailCallback callback)
    {
        failCallback = std::move(callback);
        return this;
    }
    DataInterceptor* complete(CompleteCallback callback)
    {
        completeCallback = std::move(callback);
        return this;
    }

    void onSuccess(const QString& body) override
    {
        T value;
        const Response response = HttpHelper::parseData(this, body.toUtf8(), value);
        if (response.isSuccess()) {
            if (successCallback)
                successCallback(response, value);
        } else if (failCallback) {
            failCallback(response, 1);
        }
    }
    void onFail(const QString& message, int code) override
    {
        const Response response = HttpHelper::parseResponse(this, message.toUtf8());
        if (failCallback)
            failCallback(response, code);
    }
    void onComplete() override
    {
        if (completeCallback)
            completeCallback();
    }

private:
    SuccessCallback successCallback;
    FailCallback failCallback;
    CompleteCallback completeCallback;
};

} // namespace HttpRequest
