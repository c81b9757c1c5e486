/*
 * Decodes the service's JSON envelope (msg, rc, status, data) for the interceptors and builds the
 * service calls. Each call creates a stack HttpClient, attaches a new interceptor, adds items and
 * sends. The client is destroyed on return, while the interceptor lives on until the reply
 * finishes. Callers must therefore set callbacks on the returned pointer before control goes back
 * to the event loop, and must not use the pointer after its callbacks have run. Parse failures and
 * refusals dump the recorded request details to the warning log.
 */
#include "orm/http/HttpHelper.h"

#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "log/Logger.h"

#include <QJsonDocument>

using namespace HttpRequest;

namespace {
// The dump keeps the log readable when a server answers with megabytes.
constexpr int DumpLimit = 4096;

// A body of 10000 bytes becomes its first 4096 bytes followed by "... (10000 bytes)". Bodies of
// 4096 bytes or fewer are returned whole.
QByteArray clipped(const QByteArray& body)
{
    if (body.size() <= DumpLimit)
        return body;
    return body.left(DumpLimit) + QByteArray("... (") + QByteArray::number(body.size()) + " bytes)";
}
} // namespace

// The response is reset first, so a body that is not JSON yields an empty Response and a false
// result. A member of the wrong type becomes empty or 0; a numeric rc 0, for example, leaves rc
// empty.
bool HttpHelper::parseEnvelope(
    IHttpInterceptor* interceptor, const QByteArray& body, Response& response, QJsonObject& root)
{
    response = Response();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        LOG_WARN() << "获取的回应不是Json字符串!";
        dumpRequest(interceptor, body);
        return false;
    }
    root = document.object();
    const QJsonValue msg = root.value(QLatin1String("msg"));
    const QJsonValue rc = root.value(QLatin1String("rc"));
    const QJsonValue status = root.value(QLatin1String("status"));
    const QJsonValue data = root.value(QLatin1String("data"));
    response.msg = msg.isString() ? msg.toString() : QString();
    response.rc = rc.isString() ? rc.toString() : QString();
    response.status = status.isDouble() ? status.toInt() : 0;
    response.data = data.isString() ? data.toString() : QString();

    // When the interface language is not Chinese, the server's msg is replaced. rc "0" or
    // non-numeric text clears msg, rc "3" goes through the interceptor's mapper, and without a
    // mapper the generic translated error text is used.
    if (Configurations::instance().language != QLatin1String("zh")) {
        const int code = response.rc.toInt();
        if (code == 0)
            response.msg.clear();
        else if (interceptor && interceptor->messageMapper)
            response.msg = interceptor->messageMapper(code);
        else
            response.msg = tr("错误");
    }
    return true;
}

HttpHelper::Response HttpHelper::parseResponse(IHttpInterceptor* interceptor, const QByteArray& body)
{
    Response response;
    QJsonObject root;
    parseEnvelope(interceptor, body, response, root);
    return response;
}

// Invalid JSON returns an undefined value. In array mode the data member is returned even when it
// is not an array, with only a warning and a dump. In object mode a refusal is dumped and a
// non-object data member is only logged.
QJsonValue HttpHelper::dataMember(IHttpInterceptor* interceptor, const QByteArray& body, Response& response, bool array)
{
    QJsonObject root;
    if (!parseEnvelope(interceptor, body, response, root))
        return QJsonValue();
    const QJsonValue data = root.value(QLatin1String("data"));
    if (array) {
        if (!data.isArray()) {
            LOG_WARN() << "获取数组失败!";
            dumpRequest(interceptor, body);
        }
        return data;
    }
    if (!response.isSuccess()) {
        LOG_WARN() << "rc返回为1";
        dumpRequest(interceptor, body);
    }
    if (!data.isObject()) {
        LOG_WARN() << "获取Data失败!";
    }
    return data;
}

// With no interceptor, the URL and body lines are empty and only the response is informative.
void HttpHelper::dumpRequest(IHttpInterceptor* interceptor, const QByteArray& body)
{
    QString headers = QStringLiteral("QHash(");
    if (interceptor) {
        for (auto it = interceptor->requestHeaders.constBegin(); it != interceptor->requestHeaders.constEnd(); ++it)
            headers += QStringLiteral("(%1, %2)").arg(it.key(), it.value());
    }
    headers += QLatin1Char(')');
    LOG_WARN() << "Requst Dump: ";
    LOG_WARN() << "[URL]" << qUtf8Printable(interceptor ? interceptor->requestUrl : QString());
    LOG_WARN() << "[Header]" << qUtf8Printable(headers);
    LOG_WARN() << "[body]" << (interceptor ? interceptor->requestBody : QByteArray()).constData();
    LOG_WARN() << "[Response]:" << clipped(body).constData();
}

QString HttpHelper::serviceBaseUrl()
{
    return ServiceConfig::serviceBaseUrl();
}

// The form items are mark=update (only when not registering), phone and country. The mapper is set
// after post(); it is still read in time because the reply is handled through the event loop.
DefaultHttpInterceptor* HttpHelper::getLoginVerifyCode(const QString& base, const QString& phone, bool registering)
{
    HttpClient client(base + QStringLiteral("getLoginVerifyCode.json"));
    auto* interceptor = createInterceptor<DefaultHttpInterceptor>(client);
    if (!registering)
        client.param(QStringLiteral("mark"), QStringLiteral("update"));
    client.param(QStringLiteral("phone"), phone);
    client.param(QStringLiteral("country"), QStringLiteral("86"));
    client.useJson(false);
    client.post();
    // rc 1 is given a different meaning depending on whether the caller is registering or logging
    // in.
    interceptor->messageMapper = [registering](int code) {
        if (code == 1)
            return registering ? tr("用户已注册, 请直接登录") : tr("用户没有注册, 请先注册");
        return tr("错误");
    };
    return interceptor;
}

DefaultHttpInterceptor* HttpHelper::mailVerifyCode(const QString& base, const QString& account)
{
    HttpClient client(base + QStringLiteral("mailVerifyCode"));
    auto* interceptor = createInterceptor<DefaultHttpInterceptor>(client);
    client.param(QStringLiteral("account"), account);
    client.useJson(false);
    client.post();
    return interceptor;
}

// password and code are sent only when non-empty, so either login by password or login by
// verification code can be used.
DataInterceptor<UserVO>* HttpHelper::recordLogin(
    const QString& base, const QString& name, const QString& password, const QString& code)
{
    HttpClient client(base + QStringLiteral("recordLogin.json"));
    auto* interceptor = createInterceptor<DataInterceptor<UserVO>>(client);
    if (!password.isEmpty())
        client.param(QStringLiteral("password"), password);
    if (!code.isEmpty())
        client.param(QStringLiteral("code"), code);
    client.param(QStringLiteral("name"), name);
    client.useJson(false);
    client.post();
    // rc 1, 2 and 3 get specific messages; any other nonzero rc gets the combined message.
    interceptor->messageMapper = [](int rc) {
        switch (rc) {
        case 1:
            return tr("账号不存在");
        case 2:
            return tr("验证码过期或无效");
        case 3:
            return tr("密码错误");
        default:
            return tr("账号不存在或密码错误");
        }
    };
    return interceptor;
}

// account and phone are omitted when empty. code, password and mark are always sent, even when
// empty.
DataInterceptor<UserVO>* HttpHelper::registerAndModifyPwd(const QString& base, const QString& account,
    const QString& phone, const QString& code, const QString& password, const QString& mark)
{
    HttpClient client(base + QStringLiteral("registerAndModifyPwd"));
    auto* interceptor = createInterceptor<DataInterceptor<UserVO>>(client);
    if (!account.isEmpty())
        client.param(QStringLiteral("account"), account);
    if (!phone.isEmpty())
        client.param(QStringLiteral("phone"), phone);
    client.param(QStringLiteral("code"), code);
    client.param(QStringLiteral("password"), password);
    client.param(QStringLiteral("mark"), mark);
    client.useJson(false);
    client.post();
    return interceptor;
}

DataInterceptor<UserVO>* HttpHelper::mailForgetPwd(
    const QString& base, const QString& account, const QString& code, const QString& password)
{
    HttpClient client(base + QStringLiteral("mailForgetPwd"));
    auto* interceptor = createInterceptor<DataInterceptor<UserVO>>(client);
    client.param(QStringLiteral("account"), account);
    client.param(QStringLiteral("code"), code);
    client.param(QStringLiteral("password"), password);
    client.useJson(false);
    client.post();
    return interceptor;
}

ArrayInterceptor<AudioRecordVO>* HttpHelper::getRecords(const QString& base, const QString& userId)
{
    HttpClient client(base + QStringLiteral("getRecords.json"));
    auto* interceptor = createInterceptor<ArrayInterceptor<AudioRecordVO>>(client);
    client.param(QStringLiteral("userid"), userId);
    client.useJson(false);
    client.post();
    return interceptor;
}

// Sends the single id as its decimal text through the string overload.
DefaultHttpInterceptor* HttpHelper::deleteRecord(const QString& base, qint64 id)
{
    return deleteRecord(base, QString::number(id));
}

// ids is sent unchanged as the single id item.
DefaultHttpInterceptor* HttpHelper::deleteRecord(const QString& base, const QString& ids)
{
    HttpClient client(base + QStringLiteral("deleteRecord"));
    auto* interceptor = createInterceptor<DefaultHttpInterceptor>(client);
    client.param(QStringLiteral("id"), ids);
    client.useJson(false);
    client.post();
    return interceptor;
}

// A GET with the id as a URL item and no body.
DefaultHttpInterceptor* HttpHelper::generateRecordShareKey(const QString& base, qint64 id)
{
    HttpClient client(base + QStringLiteral("generateRecordShareKey"));
    auto* interceptor = createInterceptor<DefaultHttpInterceptor>(client);
    client.urlParam(QStringLiteral("id"), QString::number(id));
    client.get();
    return interceptor;
}

// Each member from toVariantMap becomes a string member of the JSON body, added in key order.
DataInterceptor<AudioRecordVO>* HttpHelper::editiorSaveRecord(const QString& base, const AudioRecordVO& record)
{
    HttpClient client(base + QStringLiteral("editiorSaveRecord"));
    auto* interceptor = createInterceptor<DataInterceptor<AudioRecordVO>>(client);
    client.params(record.toVariantMap());
    client.useJson(true);
    client.post();
    return interceptor;
}

// The request goes to the update URL as a JSON body of fixed string items plus the version, and
// the reply is handled by the raw interceptor.
RawHttpInterceptor* HttpHelper::checkVersion(const QString& version)
{
    HttpClient client(ServiceConfig::updateUrl());
    auto* interceptor = createInterceptor<RawHttpInterceptor>(client);
    client.param(QStringLiteral("action"), QStringLiteral("checkVersion"));
    client.param(QStringLiteral("appid"), QStringLiteral("Fnujp-Fkqooq-Azucsc"));
    client.param(QStringLiteral("appVersion"), version);
    client.param(QStringLiteral("OS"), QStringLiteral("Windows"));
    client.useJson(true);
    client.post();
    return interceptor;
}
