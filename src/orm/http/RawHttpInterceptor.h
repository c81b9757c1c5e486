#pragma once

#include "orm/http/IHttpInterceptor.h"

namespace HttpRequest {

// Hands the reply text over unchanged.
class RawHttpInterceptor : public IHttpInterceptor
{
public:
    using SuccessCallback = std::function<void(const QString& body)>;
    using FailCallback = std::function<void(const QString& message, int code)>;
    using CompleteCallback = std::function<void()>;

    explicit RawHttpInterceptor(HttpClient* client = nullptr);

    RawHttpInterceptor* success(SuccessCallback callback);
    RawHttpInterceptor* fail(FailCallback callback);
    RawHttpInterceptor* complete(CompleteCallback callback);

    void onSuccess(const QString& body) override;
    void onFail(const QString& message, int code) override;
    void onComplete() override;

private:
    SuccessCallback successCallback;
    FailCallback failCallback;
    CompleteCallback completeCallback;
};

} // namespace HttpRequest
