#pragma once

#include "orm/http/EnvelopeInterceptor.h"
#include "orm/http/HttpHelper.h"

#include <QVector>

namespace HttpRequest {

// Parses the envelope and decodes its "data" array into T values (elements
// that are not objects are skipped). A refusal reaches the fail callback with
// code 1.
template <typename T>
class ArrayInterceptor
    : public EnvelopeInterceptor<ArrayInterceptor<T>, void(const Response& response, QVector<T>& values)>
{
public:
    explicit ArrayInterceptor(HttpClient* client = nullptr)
        : EnvelopeInterceptor<ArrayInterceptor<T>, void(const Response& response, QVector<T>& values)>(client)
    {
    }

    void onSuccess(const QString& body) override
    {
        QVector<T> values;
        const Response response = HttpHelper::parseArray(this, body.toUtf8(), values);
        if (response.isSuccess()) {
            if (this->successCallback)
                this->successCallback(response, values);
        } else if (this->failCallback) {
            this->failCallback(response, 1);
        }
    }
};

} // namespace HttpRequest
