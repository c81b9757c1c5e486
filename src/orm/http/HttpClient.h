#pragma once

#include "orm/http/HttpClientPrivate.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

enum class HttpMethod { GET = 0, POST = 1, PUT = 2, DELETE = 3 };

// Builds one request, sends it asynchronously and hands the reply to the
// attached interceptor. The client may be destroyed as soon as the sending
// call returns: the interceptor, the reply and the per-request manager live on
// until the reply has finished.
class HttpClient
{
public:
    explicit HttpClient(const QString& url);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpClient& param(const QString& name, const QVariant& value);
    HttpClient& params(const QMap<QString, QVariant>& values);
    HttpClient& urlParam(const QString& name, const QVariant& value);
    HttpClient& json(const QString& text);
    HttpClient& useJson(bool on);
    HttpClient& header(const QString& name, const QString& value);
    // Sends with this manager instead of one per request.
    HttpClient& manager(QNetworkAccessManager* manager);
    HttpClient& timeout(int milliseconds);
    // Largest reply body read into memory; a longer one fails the request as
    // soon as its Content-Length or the bytes received so far exceed it.
    // Downloads stream into their file and are not limited.
    HttpClient& maxReplySize(qint64 bytes);

    HttpClient& setInterceptor(HttpRequest::IHttpInterceptor* interceptor);
    HttpRequest::IHttpInterceptor* interceptor() const { return d->interceptor; }
    HttpClient& success(std::function<void(const QString& body)> hook);
    HttpClient& fail(std::function<void(const QString& message, int code)> hook);
    HttpClient& complete(std::function<void()> hook);
    HttpClient& messageMapper(std::function<QString(int code)> mapper);

    void get();
    void post();
    void put();
    void remove();

    // Streams a GET into savePath; the file is replaced only when the whole
    // body arrived. progress gets the announced total (0 when unknown) and the
    // size of each chunk.
    void download(const QString& savePath, std::function<void(qint64 total, qint64 chunk)> progress);
    // Aborts the running download.
    void abort();

    // The URL as the request for `method` would be sent.
    QString requestUrl(HttpMethod method) const;
    // The JSON body text: the explicit JSON, else an object of the body items.
    QByteArray jsonBody() const;
    // application/x-www-form-urlencoded text of the items.
    static QByteArray encodeForm(const HttpParams& items);

    struct DownloadState;

private:
    void send(HttpMethod method, const std::shared_ptr<DownloadState>& download = nullptr);
    QNetworkRequest buildRequest(HttpMethod method);

    HttpClientPrivate* d;
};
