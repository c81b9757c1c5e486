#pragma once

#include "orm/http/HttpClient.h"
#include "orm/http/HttpResponse.h"
#include "orm/http/IHttpInterceptor.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QVector>

class UserVO;
class AudioRecordVO;

namespace HttpRequest {
class RawHttpInterceptor;
class DefaultHttpInterceptor;
template <typename T>
class DataInterceptor;
template <typename T>
class ArrayInterceptor;
} // namespace HttpRequest

// Envelope parsing and the operations of the account and record service. Each
// operation sends its request and returns the interceptor, on which the caller
// sets its callbacks in the same statement.
class HttpHelper
{
    Q_DECLARE_TR_FUNCTIONS(HttpHelper)
public:
    using Response = HttpRequest::Response;
    using IHttpInterceptor = HttpRequest::IHttpInterceptor;

    template <typename Interceptor>
    static Interceptor* createInterceptor(HttpClient& client)
    {
        auto* interceptor = new Interceptor(&client);
        client.setInterceptor(interceptor);
        return interceptor;
    }

    // The envelope of body. Interfaces in another language than Chinese get
    // the interceptor's text for the refusal code (or "error") instead of the
    // service's message, and an empty message on success.
    static Response parseResponse(IHttpInterceptor* interceptor, const QByteArray& body);

    // The envelope, and the object decoded from its "data" member (left as a
    // new T when "data" is not an object).
    template <typename T>
    static Response parseData(IHttpInterceptor* interceptor, const QByteArray& body, T& value)
    {
        Response response;
        const QJsonValue data = dataMember(interceptor, body, response, false);
        value = T();
        if (data.isObject())
            value.fromJson(data.toObject());
        return response;
    }

    // The envelope, and one T per object element of its "data" array.
    template <typename T>
    static Response parseArray(IHttpInterceptor* interceptor, const QByteArray& body, QVector<T>& values)
    {
        Response response;
        const QJsonValue data = dataMember(interceptor, body, response, true);
        values.clear();
        if (data.isArray()) {
            const QJsonArray array = data.toArray();
            values.reserve(array.size());
            for (const QJsonValue& element : array) {
                if (!element.isObject())
                    continue;
                T value;
                value.fromJson(element.toObject());
                values.append(value);
            }
        }
        return response;
    }

    // Logs the request the interceptor was created for and the raw answer.
    static void dumpRequest(IHttpInterceptor* interceptor, const QByteArray& body);

    // Base of the account and record service (ends in "/api/").
    static QString serviceBaseUrl();

    static HttpRequest::DefaultHttpInterceptor* getLoginVerifyCode(
        const QString& base, const QString& phone, bool registering);
    static HttpRequest::DefaultHttpInterceptor* mailVerifyCode(const QString& base, const QString& account);
    static HttpRequest::DataInterceptor<UserVO>* recordLogin(
        const QString& base, const QString& name, const QString& password, const QString& code);
    static HttpRequest::DataInterceptor<UserVO>* registerAndModifyPwd(const QString& base, const QString& account,
        const QString& phone, const QString& code, const QString& password, const QString& mark);
    static HttpRequest::DataInterceptor<UserVO>* mailForgetPwd(
        const QString& base, const QString& account, const QString& code, const QString& password);
    static HttpRequest::ArrayInterceptor<AudioRecordVO>* getRecords(const QString& base, const QString& userId);
    static HttpRequest::DefaultHttpInterceptor* deleteRecord(const QString& base, qint64 id);
    static HttpRequest::DefaultHttpInterceptor* deleteRecord(const QString& base, const QString& ids);
    static HttpRequest::DefaultHttpInterceptor* generateRecordShareKey(const QString& base, qint64 id);
    static HttpRequest::DataInterceptor<AudioRecordVO>* editiorSaveRecord(
        const QString& base, const AudioRecordVO& record);
    static HttpRequest::RawHttpInterceptor* checkVersion(const QString& version);

private:
    // Envelope of body into response; the "data" member. Logs what is missing.
    static QJsonValue dataMember(IHttpInterceptor* interceptor, const QByteArray& body, Response& response, bool array);
    static bool parseEnvelope(
        IHttpInterceptor* interceptor, const QByteArray& body, Response& response, QJsonObject& root);
};

#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "orm/http/ArrayInterceptor.h"
#include "orm/http/DataInterceptor.h"
#include "orm/http/DefaultHttpInterceptor.h"
#include "orm/http/RawHttpInterceptor.h"
