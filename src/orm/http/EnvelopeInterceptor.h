#pragma once

#include "orm/http/CallbackInterceptor.h"
#include "orm/http/HttpResponse.h"

namespace HttpRequest {

// An interceptor whose fail callback receives the service envelope: a failed
// request's text is parsed as an envelope and passed on with the request's code.
template <typename Derived, typename Success>
class EnvelopeInterceptor : public CallbackInterceptor<Derived, Success, void(const Response& response, int code)>
{
public:
    explicit EnvelopeInterceptor(HttpClient* client = nullptr)
        : CallbackInterceptor<Derived, Success, void(const Response& response, int code)>(client)
    {
    }

    void onFail(const QString& message, int code) override;
};

} // namespace HttpRequest

// HttpHelper.h includes the interceptors, so it comes after the class above and
// the body that needs it follows.
#include "orm/http/HttpHelper.h"

template <typename Derived, typename Success>
void HttpRequest::EnvelopeInterceptor<Derived, Success>::onFail(const QString& message, int code)
{
    const Response response = HttpHelper::parseResponse(this, message.toUtf8());
    if (this->failCallback)
        this->failCallback(response, code);
}
