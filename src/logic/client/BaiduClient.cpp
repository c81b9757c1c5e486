/*
 * Builds signed translation requests, sends them and reads the replies. translate signs the
 * configured service URL for a POST of ServicePath, dated now, and builds a JSON body that carries
 * the text as base64. It hands both to the injected transport, or to an HttpClient post when none
 * is set. The reply goes through handleReply, which checks header.code, takes payload.result.text,
 * base64-decodes it as a nested JSON document and passes its trans_result.dst to the callback.
 * Transport failures are only logged and the callback is not called. The static helpers use no
 * member state, so signing and body building can be called on their own.
 */
#include "logic/client/BaiduClient.h"

#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "orm/http/DefaultHttpInterceptor.h"
#include "orm/http/HttpClient.h"
#include "util/HttpDate.h"
#include "util/JsonHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace {
const char* const ServicePath = "/v1/its";

// A JSON string literal of the text, quotes included.
QString jsonString(const QString& text)
{
    // Serialising a one-element array lets QJsonDocument do the escaping; the compact form of the
    // text ab is ["ab"], and cutting the first and last character leaves "ab" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::string hostOf(const std::string& url)
{
    const std::string::size_type scheme = url.find("://");
    const std::string::size_type start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::string::size_type end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string toStd(const QByteArray& bytes)
{
    // Both conversions copy by size rather than by terminator, so zero bytes inside the data
    // survive the round trip.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray fromStd(const std::string& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}
} // namespace

BaiduClient& BaiduClient::instance()
{
    // A function-local static is built on the first call, and the language makes that
    // initialisation run once even across threads.
    static BaiduClient client;
    return client;
}

BaiduClient::BaiduClient() = default;

void BaiduClient::setTransport(Transport newTransport)
{
    // An empty function makes translate fall back to post.
    transport = std::move(newTransport);
}

std::string BaiduClient::httpDate(const QDateTime& moment)
{
    return HttpDate::format(moment).toStdString();
}

std::string BaiduClient::signature(
    const std::string& host, const std::string& date, const std::string& requestLine, const std::string& apiSecret)
{
    // The exact layout, with lowercase names, single spaces and newline separators, is what gets
    // hashed, so any change to it alters every signature.
    const std::string text = "host: " + host + "\ndate: " + date + "\n" + requestLine;
    const QByteArray mac
        = QMessageAuthenticationCode::hash(fromStd(text), fromStd(apiSecret), QCryptographicHash::Sha256);
    return toStd(mac.toBase64());
}

std::string BaiduClient::signUrl(const std::string& url, const std::string& apiKey, const std::string& apiSecret,
    const std::string& requestLine, const std::string& date)
{
    const std::string host = hostOf(url);
    const std::string sign = signature(host, date, requestLine, apiSecret);
    const std::string origin = "api_key=\"" + apiKey
        + "\", algorithm=\"hmac-sha256\", headers=\"host date request-line\", signature=\"" + sign + "\"";
    // The authorization parameter is base64 of the whole origin string; of the appended values
    // only the date is percent-encoded, while the authorization and host go in as they are.
    const std::string authorization = toStd(fromStd(origin).toBase64());
    return url + "?authorization=" + authorization + "&host=" + host
        + "&date=" + toStd(QUrl::toPercentEncoding(QString::fromStdString(date)));
}

std::string BaiduClient::signUrl(
    const std::string& url, const std::string& apiKey, const std::string& apiSecret, const std::string& path)
{
    // The request line takes the form "POST /v1/its HTTP/1.1" for ServicePath, and the date is
    // taken at the call, so the signature is tied to that moment.
    const std::string result
        = signUrl(url, apiKey, apiSecret, "POST " + path + " HTTP/1.1", HttpDate::now().toStdString());
    LOG_ERROR() << "url:" << QString::fromStdString(result);
    return result;
}

QString BaiduClient::languageCode(const QString& language)
{
    // Only "zh" in any case is mapped; "zh-CN" or "en" pass through unchanged.
    return language.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 ? QStringLiteral("cn") : language;
}

QByteArray BaiduClient::requestBody(const QString& appId, const QString& from, const QString& to, const QString& text)
{
    // The text is sent as base64 of its UTF-8 bytes, so it needs no JSON escaping and sits between
    // plain quotes; appId, from and to are not encoded, so they go through jsonString.
    const QString base64 = QString::fromLatin1(text.toUtf8().toBase64());
    const QString body = QStringLiteral("{ \"header\": { \"app_id\": ") + jsonString(appId)
        + QStringLiteral(", \"status\": 3, \"res_id\": \"its_en_cn_word\" }, \"parameter\": { \"its\": { \"from\": ")
        + jsonString(from) + QStringLiteral(", \"to\": ") + jsonString(to)
        + QStringLiteral(
            ", \"result\": {} } }, \"payload\": { \"input_data\": { \"encoding\": \"utf8\", \"status\": 3, "
            "\"text\": \"")
        + base64 + QStringLiteral("\" } } }");
    return body.toUtf8();
}

void BaiduClient::translate(const QString& text, const QString& from, const QString& to, Callback callback)
{
    // Returning here sends no request, so the callback is never called for an empty text.
    if (text.isEmpty())
        return;
    const QString url = QString::fromStdString(
        signUrl(ServiceConfig::translateUrl().toStdString(), ServiceConfig::translateApiKey().toStdString(),
            ServiceConfig::translateApiSecret().toStdString(), ServicePath));
    const QByteArray body = requestBody(ServiceConfig::translateAppId(), languageCode(from), languageCode(to), text);
    // The lambda captures the callback by value, so it stays valid until the asynchronous reply
    // arrives.
    auto onSuccess = [callback](const QByteArray& reply) { handleReply(reply, callback); };
    auto onFail = [](const QString& error) { LOG_WARN() << error; };
    if (transport)
        transport(url, body, onSuccess, onFail);
    else
        post(url, body, onSuccess, onFail);
}

void BaiduClient::post(const QString& url, const QByteArray& body, SuccessHook onSuccess, FailHook onFail)
{
    // The hooks replace the interceptor's own handling, so the raw reply text
    // reaches this client.
    HttpClient client(url);
    client.setInterceptor(new HttpRequest::DefaultHttpInterceptor(&client));
    // The success hook gets the reply text back as UTF-8 bytes; the fail hook drops the number
    // that comes with the message.
    client.success([onSuccess](const QString& reply) { onSuccess(reply.toUtf8()); });
    client.fail([onFail](const QString& message, int) { onFail(message); });
    client.json(QString::fromUtf8(body));
    client.post();
}

void BaiduClient::handleReply(const QByteArray& reply, const Callback& callback)
{
    LOG_WARN() << QString::fromUtf8(reply);
    // Each early return below leaves the callback uncalled, so only a reply that passes every
    // check reaches it.
    const QJsonDocument document = JsonHelper::Parse(reply);
    if (!document.isObject())
        return;
    const QJsonValue headerValue = document.object().value(QStringLiteral("header"));
    if (!headerValue.isObject() || !headerValue.toObject().contains(QStringLiteral("code")))
        return;
    const QJsonObject header = headerValue.toObject();
    const QJsonValue code = header.value(QStringLiteral("code"));
    // Only the number 0 is success; a code of another type is a failure too.
    if (!code.isDouble() || code.toDouble() != 0) {
        LOG_WARN() << header.value(QStringLiteral("message")).toVariant().toString();
        return;
    }

    const QJsonValue payload = document.object().value(QStringLiteral("payload"));
    if (!payload.isObject())
        return;
    const QJsonValue result = payload.toObject().value(QStringLiteral("result"));
    if (!result.isObject() || !result.toObject().contains(QStringLiteral("text")))
        return;
    // The translation is a JSON document base64-encoded inside payload.result.text. If the text is
    // not a string or does not decode to an object, dst comes out empty and the callback still
    // gets an empty string. A decoded {"trans_result":{"dst":"hi"}} gives callback("hi", 0).
    const QByteArray decoded
        = QByteArray::fromBase64(result.toObject().value(QStringLiteral("text")).toString().toLatin1());
    const QJsonObject translation = QJsonDocument::fromJson(decoded).object();
    const QString dst
        = translation.value(QStringLiteral("trans_result")).toObject().value(QStringLiteral("dst")).toString();
    // The code passed is always 0, because any other code has already returned above.
    if (callback)
        callback(dst, 0);
}
