#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

class HttpClient;

namespace HttpRequest {

// Receives the outcome of one request. It is owned by the request from the
// moment it is sent and deleted after its complete step, so callers set their
// callbacks right after creating the request and never keep the pointer.
class IHttpInterceptor
{
public:
    explicit IHttpInterceptor(HttpClient* client = nullptr)
        : client(client)
    {
    }
    virtual ~IHttpInterceptor();

    IHttpInterceptor(const IHttpInterceptor&) = delete;
    IHttpInterceptor& operator=(const IHttpInterceptor&) = delete;

    // The client this interceptor was created for; cleared once the request is
    // sent, because the client does not outlive the sending call.
    HttpClient* client = nullptr;

    // A set hook replaces the matching virtual operation.
    std::function<void(const QString& body)> successHook;
    std::function<void(const QString& message, int code)> failHook;
    std::function<void()> completeHook;
    // Text for a refusal code, used when the interface is not Chinese.
    std::function<QString(int code)> messageMapper;

    virtual void onSuccess(const QString& body) = 0;
    virtual void onFail(const QString& message, int code) = 0;
    virtual void onComplete() = 0;

    // The request as it was sent, kept for the warning dumps.
    QString requestUrl;
    QHash<QString, QString> requestHeaders;
    QByteArray requestBody;
};

} // namespace HttpRequest
