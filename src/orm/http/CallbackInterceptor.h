#pragma once

#include "orm/http/IHttpInterceptor.h"

namespace HttpRequest {

// Holds the three callbacks of a concrete interceptor and their chainable
// setters, which return the concrete interceptor (Derived) so that a caller can
// go on setting callbacks of that class. Success and Fail are the signatures
// of the success and fail callbacks.
template <typename Derived, typename Success, typename Fail>
class CallbackInterceptor : public IHttpInterceptor
{
public:
    using SuccessCallback = std::function<Success>;
    using FailCallback = std::function<Fail>;
    using CompleteCallback = std::function<void()>;

    explicit CallbackInterceptor(HttpClient* client = nullptr)
        : IHttpInterceptor(client)
    {
    }

    Derived* success(SuccessCallback callback)
    {
        successCallback = std::move(callback);
        return static_cast<Derived*>(this);
    }
    Derived* fail(FailCallback callback)
    {
        failCallback = std::move(callback);
        return static_cast<Derived*>(this);
    }
    Derived* complete(CompleteCallback callback)
    {
        completeCallback = std::move(callback);
        return static_cast<Derived*>(this);
    }

    void onComplete() override
    {
        if (completeCallback)
            completeCallback();
    }

protected:
    SuccessCallback successCallback;
    FailCallback failCallback;
    CompleteCallback completeCallback;
};

} // namespace HttpRequest
