#pragma once

#include "orm/http/HttpResponse.h"
#include "orm/http/IHttpInterceptor.h"

namespace HttpRequest {

// Parses the service envelope; success exactly when rc is "0". A refusal's
// code is rc as a number, or 10000 when rc is not a number.
class DefaultHttpInterceptor : public IHttpInterceptor
{
public:
    using SuccessCallback = std::function<void(const Response& response)>;
    using FailCallback = std::function<void(const Response& response, int code)>;
    using CompleteCallback = std::function<void()>;

    static constexpr int NotANumberCode = 10000;

    explicit DefaultHttpInterceptor(HttpClient* client = nullptr);

    DefaultHttpInterceptor* success(SuccessCallback callback);
    DefaultHttpInterceptor* fail(FailCallback callback);
    DefaultHttpInterceptor* complete(CompleteCallback callback);

    void onSuccess(const QString& body) override;
    void onFail(const QString& message, int code) override;
    void onComplete() override;

private:
    SuccessCallback successCallback;
    FailCallback failCallback;
    CompleteCallback completeCallback;
};

} // namespace HttpRequest
