#pragma once

#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

namespace HttpRequest {
class IHttpInterceptor;
}

using HttpParams = QList<QPair<QString, QString>>;

// The state behind one HttpClient.
class HttpClientPrivate
{
public:
    explicit HttpClientPrivate(const QString& url)
        : url(url)
    {
    }

    QString url;
    // Items always appended to the URL.
    HttpParams urlQuery;
    // Body items (form or JSON); GET and DELETE put them into the URL.
    HttpParams formParams;
    // Explicit JSON body; when set it is the body in JSON mode.
    QString jsonText;
    QString charset = QStringLiteral("UTF-8");
    QHash<QString, QString> headers;
    // Used instead of a manager per request when ownManager is off.
    QNetworkAccessManager* manager = nullptr;
    // Reply of the running download, for abort().
    QPointer<QNetworkReply> reply;
    bool jsonMode = true;
    bool ownManager = true;
    HttpRequest::IHttpInterceptor* interceptor = nullptr;
    // Time without transfer after which the request is given up; 0 or less:
    // the configured value.
    int timeoutMs = 0;
    // Largest reply body kept in memory (not for downloads).
    qint64 maxReplySize = 32 * 1024 * 1024;
};
