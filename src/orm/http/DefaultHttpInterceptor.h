#pragma once

#include "orm/http/EnvelopeInterceptor.h"
#include "orm/http/HttpResponse.h"

namespace HttpRequest {

// Parses the service envelope; success exactly when rc is "0". A refusal's
// code is rc as a number, or 10000 when rc is not a number.
class DefaultHttpInterceptor : public EnvelopeInterceptor<DefaultHttpInterceptor, void(const Response& response)>
{
public:
    static constexpr int NotANumberCode = 10000;

    explicit DefaultHttpInterceptor(HttpClient* client = nullptr);

    void onSuccess(const QString& body) override;
};

} // namespace HttpRequest
