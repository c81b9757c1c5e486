/*
 * Declares the interceptor that passes the reply body, or the failure message with its code, on to
 * its callbacks as plain text.
 */
#pragma once

#include "orm/http/CallbackInterceptor.h"

namespace HttpRequest {

// Hands the reply text over unchanged.
class RawHttpInterceptor
    : public CallbackInterceptor<RawHttpInterceptor, void(const QString& body), void(const QString& message, int code)>
{
public:
    explicit RawHttpInterceptor(HttpClient* client = nullptr);

    void onSuccess(const QString& body) override;
    void onFail(const QString& message, int code) override;
};

} // namespace HttpRequest
