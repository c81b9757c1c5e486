/*
 * Turns the builder state held in HttpClientPrivate into a QNetworkRequest, sends it, and routes
 * the finished reply to the interceptor. send() moves the interceptor out of the client into a
 * RequestContext that the reply's lambdas copy, so the client may be destroyed while the request
 * runs. finishRequest chooses between a failure and the body text, calls hooks or the
 * interceptor's virtuals, then disposes of the reply, any per-request manager and the interceptor.
 * Downloads stream into a QSaveFile that is committed only after the size check. Secret items and
 * Authorization headers are masked before they are logged or stored.
 */
#include "orm/http/HttpClient.h"

#include "config/ServiceConfig.h"
#include "log/LogRedaction.h"
#include "log/Logger.h"
#include "orm/http/IHttpInterceptor.h"
#include "orm/http/OneShotBody.h"
#include "orm/http/ReplySizeLimit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

using HttpRequest::IHttpInterceptor;

// Shared by download(), the readyRead lambda (through a weak pointer) and the request context
// (through a strong one). A non-empty writeError blocks further writes and makes the finish step
// report failure.
struct HttpClient::DownloadState
{
    QString path;
    QSaveFile file;
    // Receives the announced total and the size of each chunk just written.
    std::function<void(qint64, qint64)> progress;
    QString writeError;
};

namespace {

// Longest reply text copied into a trace record.
constexpr int LogTextLimit = 4096;

// Passwords and verification codes never reach the log.
bool isSecret(const QString& name)
{
    return Logging::LogRedaction::isSecretField(name);
}

// Masks only the top-level members of a JSON object. A body that is not an object is returned
// unchanged, and so is an object with nothing to mask, which keeps its original bytes instead of a
// recompacted copy.
QByteArray maskedJson(const QByteArray& body)
{
    QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return body;
    QJsonObject object = doc.object();
    bool changed = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecret(it.key())) {
            it.value() = Logging::LogRedaction::marker();
            changed = true;
        }
    }
    return changed ? QJsonDocument(object).toJson(QJsonDocument::Compact) : body;
}

// Percent-encodes both names and values and joins them with & in insertion order, keeping
// duplicates. For example, ("a b","1") and ("c","&") give a%20b=1&c=%26. An empty list gives an
// empty array.
QByteArray encodeItems(const HttpParams& items)
{
    QByteArray out;
    for (const auto& item : items) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    return out;
}

// Copied by value into both finish lambdas. The shared_ptr members keep state common to the
// copies: finished stops a second run, and oversized, set by the size watcher, is read at finish.
struct RequestContext
{
    IHttpInterceptor* interceptor = nullptr;
    // True when the manager was created for this request alone; finishRequest then schedules it
    // for deletion.
    bool ownManager = true;
    QString charset;
    QNetworkAccessManager* manager = nullptr;
    std::shared_ptr<HttpClient::DownloadState> download;
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);
    // The announced or received size that took the reply beyond the limit.
    std::shared_ptr<qint64> oversized = std::make_shared<qint64>(0);
};

// Decodes with the codec named by charset and falls back to UTF-8 when Qt does not know that name.
QString readText(QNetworkReply* reply, const QString& charset)
{
    QTextStream stream(reply);
    if (QTextCodec* codec = QTextCodec::codecForName(charset.toLatin1()))
        stream.setCodec(codec);
    else
        stream.setCodec("UTF-8");
    QString text;
    while (!stream.atEnd())
        text += stream.readLine();
    return text;
}

// Appends whatever the reply has buffered. It runs on every readyRead and once more at finish to
// pick up the tail. After a short write it aborts the reply, and finishRequest reports writeError
// before the abort's network error because it checks writeError first.
void writeChunk(HttpClient::DownloadState& state, QNetworkReply* reply)
{
    if (!state.writeError.isEmpty())
        return;
    // A missing or non-numeric Content-Length gives 0, which reaches progress as an unknown total.
    const qint64 total = reply->rawHeader("Content-Length").toLongLong();
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty())
        return;
    if (state.file.write(chunk) != chunk.size()) {
        state.writeError = QStringLiteral("[错误] 写入文件出错: %1").arg(state.path);
        LOG_WARN() << qUtf8Printable(state.writeError) << qUtf8Printable(state.file.errorString());
        reply->abort();
        return;
    }
    if (state.progress)
        state.progress(total, chunk.size());
}

// A hook set through HttpClient::fail replaces the interceptor's onFail rather than running beside
// it. With no interceptor, nobody is told of the failure.
void reportFail(IHttpInterceptor* interceptor, const QString& message, int code)
{
    if (!interceptor)
        return;
    if (interceptor->failHook)
        interceptor->failHook(message, code);
    else
        interceptor->onFail(message, code);
}

// Runs once per reply, from either the finished signal or the zero-delay timer in send. failCode
// stays 0 only on success; local failures use -1 and network failures use the QNetworkReply error
// value, which is nonzero whenever there is an error.
void finishRequest(const RequestContext& context, QNetworkReply* reply)
{
    // The shared flag makes the second caller return before it reaches a reply already scheduled
    // for deletion and an interceptor already deleted.
    if (*context.finished)
        return;
    *context.finished = true;

    IHttpInterceptor* interceptor = context.interceptor;
    QString failMessage;
    int failCode = 0;
    QString text;

    // Download checks run in a fixed order: write error, then network error, then size mismatch,
    // then commit. For example, a Content-Length of 1000 with 800 bytes in the file gives the
    // incomplete-download message "800/1000" with code -1. A total of 0 (unknown) skips the size
    // check.
    if (context.download) {
        HttpClient::DownloadState& state = *context.download;
        // The final drain happens only on a clean reply, so bytes after an error never reach the
        // file.
        if (reply->error() == QNetworkReply::NoError)
            writeChunk(state, reply);
        const qint64 announced = reply->rawHeader("Content-Length").toLongLong();
        if (!state.writeError.isEmpty()) {
            failMessage = state.writeError;
            failCode = -1;
        } else if (reply->error() != QNetworkReply::NoError) {
            failMessage = reply->errorString();
            failCode = reply->error();
        } else if (announced > 0 && state.file.size() != announced) {
            failMessage = QStringLiteral("[错误] 下载不完整: %1/%2").arg(state.file.size()).arg(announced);
            failCode = -1;
        } else if (!state.file.commit()) {
            failMessage = QStringLiteral("[错误] 写入文件出错: %1").arg(state.path);
            failCode = -1;
        } else {
            text = QStringLiteral("下载完成");
        }
        // A failed commit has already closed the file, so this discard runs only for the earlier
        // failures.
        if (failCode != 0 && state.file.isOpen()) {
            // Discards the temporary file now; the target stays as it was.
            state.file.cancelWriting();
            state.file.commit();
        }
    } else if (*context.oversized > 0) {
        failMessage = QStringLiteral("[错误] 回应过大: %1").arg(*context.oversized);
        failCode = -1;
    } else if (reply->error() != QNetworkReply::NoError) {
        failMessage = reply->errorString();
        failCode = reply->error();
    } else {
        text = readText(reply, context.charset);
    }

    if (failCode != 0) {
        LOG_DEBUG() << qUtf8Printable(QStringLiteral("[结束] 失败: %1").arg(failMessage));
        reportFail(interceptor, failMessage, failCode);
    } else {
        // Only the first 4096 characters of the body reach the trace log; the interceptor still
        // receives the full text.
        LOG_TRACE() << qUtf8Printable(QStringLiteral("[结束] 成功: %1").arg(text.left(LogTextLimit)));
        if (interceptor) {
            if (interceptor->successHook)
                interceptor->successHook(text);
            else
                interceptor->onSuccess(text);
        }
    }
    // Completion follows both success and failure. A complete hook replaces onComplete.
    if (interceptor) {
        if (interceptor->completeHook)
            interceptor->completeHook();
        else
            interceptor->onComplete();
    }

    // The reply and the per-request manager are released through deleteLater because this code
    // runs inside the reply's own signal. The interceptor is deleted last, after all of its
    // callbacks have returned.
    reply->deleteLater();
    if (context.ownManager && context.manager)
        context.manager->deleteLater();
    delete interceptor;
}

} // namespace

HttpClient::HttpClient(const QString& url)
    : d(new HttpClientPrivate(url))
{
}

HttpClient::~HttpClient()
{
    // An interceptor that was never sent would otherwise be lost.
    delete d->interceptor;
    delete d;
}

// The value is stored as QVariant::toString text. Repeated names are appended, not replaced.
HttpClient& HttpClient::param(const QString& name, const QVariant& value)
{
    d->formParams.append({name, value.toString()});
    return *this;
}

// QMap iterates in key order, so the items are added sorted by name.
HttpClient& HttpClient::params(const QMap<QString, QVariant>& values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        param(it.key(), it.value());
    return *this;
}

HttpClient& HttpClient::urlParam(const QString& name, const QVariant& value)
{
    d->urlQuery.append({name, value.toString()});
    return *this;
}

// Also switches JSON mode on. A later useJson(false) sends the form items instead, while the text
// is kept.
HttpClient& HttpClient::json(const QString& text)
{
    d->jsonText = text;
    d->jsonMode = true;
    return *this;
}

HttpClient& HttpClient::useJson(bool on)
{
    d->jsonMode = on;
    return *this;
}

// A repeated name replaces the earlier value. The Content-Type that buildRequest inserts overrides
// any value set here under the same name.
HttpClient& HttpClient::header(const QString& name, const QString& value)
{
    d->headers.insert(name, value);
    return *this;
}

// Passing nullptr goes back to one new manager per request.
HttpClient& HttpClient::manager(QNetworkAccessManager* manager)
{
    d->manager = manager;
    d->ownManager = manager == nullptr;
    return *this;
}

HttpClient& HttpClient::timeout(int milliseconds)
{
    d->timeoutMs = milliseconds;
    return *this;
}

HttpClient& HttpClient::maxReplySize(qint64 bytes)
{
    d->maxReplySize = bytes;
    return *this;
}

// Passing the pointer already held keeps it; any other value deletes the previous interceptor.
HttpClient& HttpClient::setInterceptor(IHttpInterceptor* interceptor)
{
    if (d->interceptor != interceptor)
        delete d->interceptor;
    d->interceptor = interceptor;
    return *this;
}

// Hooks must come after setInterceptor; without an interceptor they are dropped with an error log.
// In finishRequest a success hook replaces onSuccess.
HttpClient& HttpClient::success(std::function<void(const QString&)> hook)
{
    if (!d->interceptor) {
        LOG_ERROR() << "需要注册拦截器, 可使用默认拦截器";
        return *this;
    }
    d->interceptor->successHook = std::move(hook);
    return *this;
}

HttpClient& HttpClient::fail(std::function<void(const QString&, int)> hook)
{
    if (!d->interceptor) {
        LOG_ERROR() << "需要注册拦截器, 可使用默认拦截器";
        return *this;
    }
    d->interceptor->failHook = std::move(hook);
    return *this;
}

HttpClient& HttpClient::complete(std::function<void()> hook)
{
    if (!d->interceptor) {
        LOG_ERROR() << "需要注册拦截器, 可使用默认拦截器";
        return *this;
    }
    d->interceptor->completeHook = std::move(hook);
    return *this;
}

// The mapper is stored on the interceptor, where parseEnvelope uses it to turn a nonzero rc into a
// message when the interface language is not "zh".
HttpClient& HttpClient::messageMapper(std::function<QString(int)> mapper)
{
    if (!d->interceptor) {
        LOG_ERROR() << "需要注册拦截器, 可使用默认拦截器";
        return *this;
    }
    d->interceptor->messageMapper = std::move(mapper);
    return *this;
}

void HttpClient::get()
{
    send(HttpMethod::GET);
}

void HttpClient::post()
{
    send(HttpMethod::POST);
}

void HttpClient::put()
{
    send(HttpMethod::PUT);
}

void HttpClient::remove()
{
    send(HttpMethod::DELETE);
}

QByteArray HttpClient::encodeForm(const HttpParams& items)
{
    return encodeItems(items);
}

// Priority order: explicit JSON text, then the body items as an object of string members, then an
// empty array. With a repeated name the later value wins, so param("a",1) and then param("a",2)
// give {"a":"2"}.
QByteArray HttpClient::jsonBody() const
{
    if (!d->jsonText.isEmpty())
        return d->jsonText.toUtf8();
    if (d->formParams.isEmpty())
        return QByteArray();
    QJsonObject object;
    for (const auto& item : d->formParams)
        object.insert(item.first, item.second);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// URL items always come first; body items join them only for GET and DELETE. For example, url "u"
// with urlParam id=5 and param q="x y" gives "u?id=5&q=x%20y" for GET, and "u?id=5" for POST with
// q sent in the body.
QString HttpClient::requestUrl(HttpMethod method) const
{
    QString url = d->url;
    const bool hasBody = method == HttpMethod::POST || method == HttpMethod::PUT;
    if (!d->urlQuery.isEmpty())
        url += QLatin1Char('?') + QString::fromLatin1(encodeItems(d->urlQuery));
    if (!hasBody && !d->formParams.isEmpty()) {
        url += d->urlQuery.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
        url += QString::fromLatin1(encodeItems(d->formParams));
    }
    return url;
}

// The Content-Type is inserted into the client's own header table, so the copy that send() gives
// to the interceptor includes it.
QNetworkRequest HttpClient::buildRequest(HttpMethod method)
{
    const bool hasBody = method == HttpMethod::POST || method == HttpMethod::PUT;
    const QString url = requestUrl(method);

    LOG_TRACE() << "[网址]" << qUtf8Printable(url);
    if (hasBody && d->jsonMode) {
        LOG_TRACE() << "[参数]" << maskedJson(jsonBody()).constData();
        d->headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json;charset=utf-8"));
    } else if (hasBody) {
        QString lines;
        for (const auto& item : d->formParams) {
            lines += (lines.isEmpty() ? QStringLiteral("[参数] %1=%2\n") : QStringLiteral(" %1=%2\n"))
                         .arg(item.first, isSecret(item.first) ? Logging::LogRedaction::marker() : item.second);
        }
        if (!lines.isEmpty()) {
            LOG_TRACE() << qUtf8Printable(lines);
        }
        d->headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    }

    QNetworkRequest request {QUrl(url)};
    // A compressed body could inflate far beyond the size limit before it
    // could be measured; asking for the plain body keeps the count honest
    // (and a header set here also keeps Qt from decompressing on its own).
    request.setRawHeader("Accept-Encoding", "identity");
    // Caller headers are applied after the Accept-Encoding line, so a caller header with that name
    // replaces it.
    for (auto it = d->headers.constBegin(); it != d->headers.constEnd(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A value of 0 or less falls back to the configured default.
    request.setTransferTimeout(d->timeoutMs > 0 ? d->timeoutMs : ServiceConfig::httpTimeoutMs());
    // Redirects are followed except those that go from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.url().scheme() == QLatin1String("https"))
        request.setSslConfiguration(ServiceConfig::sslConfiguration());
    return request;
}

// The order of steps matters: the interceptor is taken out before anything can fail, buildRequest
// runs before the header copy so that the copy includes Content-Type, and the finish handlers are
// connected only after the reply exists.
void HttpClient::send(HttpMethod method, const std::shared_ptr<DownloadState>& download)
{
    RequestContext context;
    context.interceptor = d->interceptor;
    // A null shared manager forces a per-request manager even when ownManager is off.
    context.ownManager = d->ownManager || !d->manager;
    context.charset = d->charset;
    context.manager = context.ownManager ? new QNetworkAccessManager() : d->manager;
    context.download = download;
    // From here on the request owns the interceptor.
    d->interceptor = nullptr;

    const QNetworkRequest request = buildRequest(method);
    const bool hasBody = method == HttpMethod::POST || method == HttpMethod::PUT;
    const QByteArray body = !hasBody ? QByteArray() : d->jsonMode ? jsonBody() : encodeItems(d->formParams);

    // The interceptor records the URL, the headers with Authorization masked, and a masked body
    // for dumpRequest. client is cleared because the HttpClient may be destroyed before the reply
    // arrives.
    if (IHttpInterceptor* interceptor = context.interceptor) {
        interceptor->client = nullptr;
        interceptor->requestUrl = request.url().toString();
        interceptor->requestHeaders = d->headers;
        // Records the JSON rendering of the items whatever the send mode, so a form request is
        // also stored in this form.
        interceptor->requestBody = maskedJson(jsonBody());
        for (auto it = interceptor->requestHeaders.begin(); it != interceptor->requestHeaders.end(); ++it) {
            if (it.key().compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0)
                it.value() = Logging::LogRedaction::marker();
        }
    }

    // A body is sent once: a request whose answer was lost is not repeated
    // behind the caller's back (see OneShotBody).
    QNetworkRequest once = request;
    OneShotBody* oneShot = nullptr;
    // Only POST and PUT carry a body: it gets an explicit Content-Length and is not buffered by
    // Qt. GET and DELETE use the plain request.
    if (hasBody) {
        once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        oneShot = new OneShotBody(body);
    }
    QNetworkReply* reply = nullptr;
    switch (method) {
    case HttpMethod::GET:
        reply = context.manager->get(request);
        break;
    case HttpMethod::POST:
        reply = context.manager->post(once, oneShot);
        break;
    case HttpMethod::PUT:
        reply = context.manager->put(once, oneShot);
        break;
    case HttpMethod::DELETE:
        reply = context.manager->deleteResource(request);
        break;
    }
    // Parenting to the reply keeps the body source alive for the whole upload and deletes it
    // together with the reply.
    if (oneShot)
        oneShot->setParent(reply);
    LOG_TRACE() << "Http params:" << maskedJson(jsonBody()).constData();

    // The watch is attached only when the request is not a download and the limit is positive. Its
    // callback records the size, and finishRequest turns that into a too-large failure.
    if (!download && d->maxReplySize > 0) {
        const qint64 limit = d->maxReplySize;
        const std::shared_ptr<qint64> oversized = context.oversized;
        const QString target = request.url().toString(QUrl::RemoveQuery);
        ReplySizeLimit::watch(reply, limit, [oversized, limit, target](qint64 size) {
            *oversized = size;
            LOG_WARN() << "回应超过上限, 已中止:" << qUtf8Printable(target) << "字节:" << size << "上限:" << limit;
        });
    }
    // The reply is kept for abort(). The lambda uses the state only while it still exists.
    if (download) {
        d->reply = reply;
        std::weak_ptr<DownloadState> weak = download;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, reply] {
            if (auto state = weak.lock())
                writeChunk(*state, reply);
        });
    }
    // With the reply as context object, both lambdas and their copies of the context are released
    // together with the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, [context, reply] { finishRequest(context, reply); });
    // A reply that finished before the connection was made would never emit finished. The
    // zero-delay timer covers that case, and the finished flag keeps the handling single.
    if (reply->isFinished())
        QTimer::singleShot(0, reply, [context, reply] { finishRequest(context, reply); });
}

// If the file cannot be opened, the interceptor is taken from the client, told of the failure with
// code -1 and deleted without a complete call; no request is sent.
void HttpClient::download(const QString& savePath, std::function<void(qint64, qint64)> progress)
{
    auto state = std::make_shared<DownloadState>();
    state->path = savePath;
    state->progress = std::move(progress);
    state->file.setFileName(savePath);
    // QSaveFile writes to a temporary file, so the target stays untouched until finishRequest
    // commits.
    if (!state->file.open(QIODevice::WriteOnly)) {
        const QString message = QStringLiteral("[错误] 打开文件出错: %1").arg(savePath);
        LOG_DEBUG() << qUtf8Printable(message);
        IHttpInterceptor* interceptor = d->interceptor;
        d->interceptor = nullptr;
        reportFail(interceptor, message, -1);
        delete interceptor;
        return;
    }
    send(HttpMethod::GET, state);
}

// reply is a QPointer, so a reply that has already finished and been deleted is skipped.
void HttpClient::abort()
{
    if (d->reply)
        d->reply->abort();
    if (d->manager && !d->ownManager)
        d->manager->deleteLater();
    d->manager = nullptr;
}
