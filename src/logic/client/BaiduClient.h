#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

// Client of the machine-translation web API: one signed HTTPS request per
// sentence, answered asynchronously on the GUI thread. Holds no state of its
// own between calls.
class BaiduClient : public QObject
{
    Q_OBJECT
public:
    // Called at most once, and only for a successful reply, with code 0.
    using Callback = std::function<void(const QString& translated, int code)>;
    using SuccessHook = std::function<void(const QByteArray& reply)>;
    using FailHook = std::function<void(const QString& error)>;
    // Sends the body with POST to the URL and calls exactly one of the hooks
    // later.
    using Transport = std::function<void(const QString& url, const QByteArray& body, SuccessHook, FailHook)>;

    static BaiduClient& instance();

    // An empty text sends nothing. "zh" (any case) is sent as "cn".
    void translate(const QString& text, const QString& from, const QString& to, Callback callback);

    // The service URL signed for a POST of `path`, dated now.
    static std::string signUrl(
        const std::string& url, const std::string& apiKey, const std::string& apiSecret, const std::string& path);
    // The same signing scheme with any request line and date.
    static std::string signUrl(const std::string& url, const std::string& apiKey, const std::string& apiSecret,
        const std::string& requestLine, const std::string& date);
    // Base64 of HMAC-SHA256 over "host: <host>\ndate: <date>\n<request line>".
    static std::string signature(
        const std::string& host, const std::string& date, const std::string& requestLine, const std::string& apiSecret);
    // HttpDate::format of the moment.
    static std::string httpDate(const QDateTime& moment);

    static QString languageCode(const QString& language);
    static QByteArray requestBody(const QString& appId, const QString& from, const QString& to, const QString& text);
    // Reads a reply and calls the callback with the translation when the
    // reply is a successful one; anything else is only logged.
    static void handleReply(const QByteArray& reply, const Callback& callback);

    // Replaces the network transport (an empty one restores the default).
    void setTransport(Transport transport);

private:
    BaiduClient();
    Q_DISABLE_COPY(BaiduClient)

    void post(const QString& url, const QByteArray& body, SuccessHook onSuccess, FailHook onFail);

    Transport transport;
};
