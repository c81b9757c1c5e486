#pragma once

#include "orm/http/EnvelopeInterceptor.h"
#include "orm/http/HttpHelper.h"

namespace HttpRequest {

// Parses the envelope and decodes its "data" object into a T. A refusal
// reaches the fail callback with code 1.
template <typename T>
class DataInterceptor : public EnvelopeInterceptor<DataInterceptor<T>, void(const Response& response, const T& value)>
{
public:
    explicit DataInterceptor(HttpClient* client = nullptr)
        : EnvelopeInterceptor<DataInterceptor<T>, void(const Response& response, const T& value)>(client)
    {
    }

    void onSuccess(const QString& body) override
    {
        T value;
        const Response response = HttpHelper::parseData(this, body.toUtf8(), value);
        if (response.isSuccess()) {
            if (this->successCallback)
                this->successCallback(response, value);
        } else if (this->failCallback) {
            this->failCallback(response, 1);
        }
    }
};

} // namespace HttpRequest
