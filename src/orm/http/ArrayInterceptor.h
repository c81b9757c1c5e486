#pragma once

#include "orm/http/HttpHelper.h"
#include "orm/http/HttpResponse.h"
#include "orm/http/IHttpInterceptor.h"

#include <QVector>

namespace HttpRequest {

// Parses the envelope and decodes its "data" array into T values (elements
// that are not objects are skipped). A refusal reaches the fail callback with
// code 1.
template <typename T>
class ArrayInterceptor : public IHttpInterceptor
{
public:
    using SuccessCallback = std::function<void(const Response& response, QVector<T>& values)>;
    using FailCallback = std::function<void(const Response& response, int code)>;
    using CompleteCallback = std::function<void()>;

    explicit ArrayInterceptor(HttpClient* client = nullptr)
        : IHttpInterceptor(client)
    {
    }

    ArrayInterceptor* success(SuccessCallback callback)
    {
        successCallback = std::move(callback);
        return this;
    }
    ArrayInterceptor* fail(FailCallback callback)
    {
        failCallback = std::move(callback);
        return this;
    }
    ArrayInterceptor* complete(CompleteCallback callback)
    {
        completeCallback = std::move(callback);
        return this;
    }

    void onSuccess(const QString& body) override
    {
        QVector<T> values;
        const Response response = HttpHelper::parseArray(this, body.toUtf8(), values);
        if (response.isSuccess()) {
            if (successCallback)
                successCallback(response, values);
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
