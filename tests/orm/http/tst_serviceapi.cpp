// Each operation of the account and record service as the simulator receives
// it: method, path, encoding and the parameters in order.

#include "common/CloudSim.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "orm/http/HttpHelper.h"

#include <QJsonArray>
#include <QTranslator>
#include <QtTest>

using namespace HttpRequest;

namespace {
// Drives each request helper against a local simulator, then reads back what the simulator logged
// and compares the method, path, query, content type and decoded parameters in the order they were
// sent. initTestCase starts the simulator once and points the version-check URL at it. init resets
// the simulator and sets the language to zh before every test and every data row, so each row sees
// only its own request. Each Operation tag links a data row to the helper call made in
// formOperations. The other tests cover the JSON record save, the version-check body and English
// refusal texts from a translation file.
enum Operation {
    LoginPassword,
    LoginCode,
    LoginNameOnly,
    CodeForLogin,
    CodeForRegistration,
    MailCode,
    RegisterByMail,
    ResetByPhone,
    MailReset,
    Records,
    DeleteOne,
    DeleteSeveral,
    ShareKey,
};

// Shared account values: each row's expected parameters use these same constants, so changing one
// changes both the call and the expectation.
const QString Phone = QStringLiteral("13800000000");
const QString Mail = QStringLiteral("a.b@mail.example.cn");
} // namespace

class TestServiceApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Turns off any system proxy so requests to the local simulator go straight to it.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY2(sim.start(), "simulator did not start");
        // Sends the version check to the simulator; checkVersionBody then reads what arrived from
        // the simulator's update log.
        Configurations::setValue(QLatin1String(ServiceConfig::UpdateUrlKey), sim.updateUrl());
    }
    void init()
    {
        sim.reset();
        Configurations::instance().language = QStringLiteral("zh");
    }

    void serviceBaseFromConfiguration()
    {
        // With no service base URL configured, the helper returns this fixed default. The test
        // then sets the key to the simulator and writes an empty value back afterwards.
        QCOMPARE(HttpHelper::serviceBaseUrl(), QStringLiteral("https://cloud.pelmardesk.com/api/"));
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        QCOMPARE(HttpHelper::serviceBaseUrl(), sim.serviceBase());
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), QString());
    }

    // items is a flat list of name/value pairs in the exact order expected on the wire, e.g.
    // {"code","123456","name",Phone} means code comes before name. query is the raw path after
    // '?', and it stays empty for form posts.
    void formOperations_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("query");

        const QString form = QStringLiteral("POST");
        // The password holds a space and a plus, so the row checks that form encoding keeps both
        // after a full decode.
        QTest::newRow("login by password") << int(LoginPassword) << form << "/api/recordLogin.json"
                                           << QStringList {"password", "p w+", "name", Phone} << "";
        QTest::newRow("login by code") << int(LoginCode) << form << "/api/recordLogin.json"
                                       << QStringList {"code", "123456", "name", Phone} << "";
        // With neither password nor code, only name is expected, so empty credentials are left out
        // rather than sent blank.
        QTest::newRow("login with neither")
            << int(LoginNameOnly) << form << "/api/recordLogin.json" << QStringList {"name", Phone} << "";
        // The bool given to getLoginVerifyCode picks the parameters: false puts mark=update before
        // phone, and true leaves mark out.
        QTest::newRow("code for login") << int(CodeForLogin) << form << "/api/getLoginVerifyCode.json"
                                        << QStringList {"mark", "update", "phone", Phone, "country", "86"} << "";
        QTest::newRow("code for registration") << int(CodeForRegistration) << form << "/api/getLoginVerifyCode.json"
                                               << QStringList {"phone", Phone, "country", "86"} << "";
        QTest::newRow("mail code") << int(MailCode) << form << "/api/mailVerifyCode" << QStringList {"account", Mail}
                                   << "";
        // Here an empty mark is still sent as a parameter, unlike the empty login credentials.
        QTest::newRow("register by mail")
            << int(RegisterByMail) << form << "/api/registerAndModifyPwd"
            << QStringList {"account", Mail, "code", "1", "password", "pw", "mark", ""} << "";
        QTest::newRow("reset by phone") << int(ResetByPhone) << form << "/api/registerAndModifyPwd"
                                        << QStringList {"phone", Phone, "code", "1", "password", "pw", "mark",
                                               "updatePwd"}
                                        << "";
        QTest::newRow("mail reset") << int(MailReset) << form << "/api/mailForgetPwd"
                                    << QStringList {"account", Mail, "code", "1", "password", "pw"} << "";
        QTest::newRow("records") << int(Records) << form << "/api/getRecords.json" << QStringList {"userid", "5"} << "";
        QTest::newRow("delete one") << int(DeleteOne) << form << "/api/deleteRecord" << QStringList {"id", "5"} << "";
        // Several ids travel as one pipe-separated value in the same id parameter that a single
        // delete uses.
        QTest::newRow("delete several") << int(DeleteSeveral) << form << "/api/deleteRecord"
                                        << QStringList {"id", "5|9|12"} << "";
        // The only GET row: the id is in the query string, and the check below requires an empty
        // body.
        QTest::newRow("share key in the query") << int(ShareKey) << "GET"
                                                << "/api/generateRecordShareKey" << QStringList() << "id=5";
    }
    void formOperations()
    {
        QFETCH(int, operation);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QStringList, items);
        QFETCH(QString, query);

        // Whichever callback fires sets done. Operations that register only fail rely on the reset
        // simulator refusing them; a success would leave done false until QTRY_VERIFY times out.
        bool done = false;
        auto finish = [&done](const Response&, int) { done = true; };
        auto ok = [&done](const Response&) { done = true; };
        // The base URL is passed in explicitly, so these calls do not depend on the configured
        // service base.
        const QString base = sim.serviceBase();
        switch (Operation(operation)) {
        case LoginPassword:
            HttpHelper::recordLogin(base, Phone, QStringLiteral("p w+"), QString())->fail(finish);
            break;
        case LoginCode:
            HttpHelper::recordLogin(base, Phone, QString(), QStringLiteral("123456"))->fail(finish);
            break;
        case LoginNameOnly:
            HttpHelper::recordLogin(base, Phone, QString(), QString())->fail(finish);
            break;
        case CodeForLogin:
            HttpHelper::getLoginVerifyCode(base, Phone, false)->fail(finish)->success(ok);
            break;
        case CodeForRegistration:
            HttpHelper::getLoginVerifyCode(base, Phone, true)->fail(finish)->success(ok);
            break;
        case MailCode:
            HttpHelper::mailVerifyCode(base, Mail)->fail(finish)->success(ok);
            break;
        case RegisterByMail:
            HttpHelper::registerAndModifyPwd(
                base, Mail, QString(), QStringLiteral("1"), QStringLiteral("pw"), QString())
                ->fail(finish);
            break;
        case ResetByPhone:
            HttpHelper::registerAndModifyPwd(
                base, QString(), Phone, QStringLiteral("1"), QStringLiteral("pw"), QStringLiteral("updatePwd"))
                ->fail(finish);
            break;
        case MailReset:
            HttpHelper::mailForgetPwd(base, Mail, QStringLiteral("1"), QStringLiteral("pw"))->fail(finish);
            break;
        case Records:
            HttpHelper::getRecords(base, QStringLiteral("5"))
                ->success([&done](const Response&, QVector<AudioRecordVO>&) { done = true; })
                ->fail(finish);
            break;
        case DeleteOne:
            HttpHelper::deleteRecord(base, qint64(5))->fail(finish)->success(ok);
            break;
        case DeleteSeveral:
            HttpHelper::deleteRecord(base, QStringLiteral("5|9|12"))->fail(finish)->success(ok);
            break;
        case ShareKey:
            HttpHelper::generateRecordShareKey(base, 5)->fail(finish)->success(ok);
            break;
        }
        // Keeps the event loop running until a callback sets done or the default timeout runs out.
        QTRY_VERIFY(done);

        // Fetches the requests the simulator logged for the vendor service. Exactly one must be
        // there, which relies on init having reset the simulator before this row.
        const QJsonArray requests
            = sim.get(QStringLiteral("/__sim/requests?service=vendor")).value(QLatin1String("requests")).toArray();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests[0].toObject();
        QCOMPARE(request.value(QLatin1String("method")).toString(), method);
        QCOMPARE(request.value(QLatin1String("path")).toString(), path);
        const QString raw = request.value(QLatin1String("rawPath")).toString();
        // section(1) takes everything after the first '?' and gives an empty string when there is
        // none, so form rows assert that nothing travels in the URL.
        QCOMPARE(raw.section(QLatin1Char('?'), 1), query);
        const QString body = request.value(QLatin1String("body")).toString();
        // A GET must carry no body; the form checks below apply only to POST.
        if (method == QLatin1String("GET")) {
            QVERIFY(body.isEmpty());
            return;
        }
        QCOMPARE(request.value(QLatin1String("contentType")).toString(),
            QStringLiteral("application/x-www-form-urlencoded"));
        QStringList got;
        // FullyDecoded undoes percent and plus encoding, so "p w+" compares as typed. queryItems
        // keeps the sent order, which makes the comparison order-sensitive.
        const auto pairs = QUrlQuery(body).queryItems(QUrl::FullyDecoded);
        for (const auto& pair : pairs)
            got << pair.first << pair.second;
        QCOMPARE(got, items);
    }

    // Saving a record must post JSON whose fields are all strings and which has no id or
    // entityType, while the reply must carry a positive id and the same filename.
    void saveRecordSendsStringsWithoutNewId()
    {
        // Creates a user in the simulator first, so the save uses that user's id.
        const QJsonObject user
            = sim.control(QStringLiteral("/__sim/users"), QJsonObject {{"phone", Phone}, {"password", "pw"}});
        AudioRecordVO record;
        record.userid = user.value(QLatin1String("id")).toInt();
        record.filename = QStringLiteral("2024-01-01 10_00_00.wav");
        record.duration = QStringLiteral("65");
        // createTime is numeric in the record, but the check below expects it to arrive as the
        // string "1700000000000".
        record.createTime = 1700000000000;
        record.attr1 = QStringLiteral("http://x/y z.wav");

        bool done = false;
        AudioRecordVO stored;
        HttpHelper::editiorSaveRecord(sim.serviceBase(), record)
            ->success([&](const Response&, const AudioRecordVO& r) {
                stored = r;
                done = true;
            })
            ->fail([&](const Response&, int) { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(stored.id > 0);
        QCOMPARE(stored.filename, record.filename);

        const QJsonObject request = sim.get(QStringLiteral("/__sim/requests?service=vendor"))
                                        .value(QLatin1String("requests"))
                                        .toArray()
                                        .first()
                                        .toObject();
        QCOMPARE(
            request.value(QLatin1String("contentType")).toString(), QStringLiteral("application/json;charset=utf-8"));
        const QJsonObject body
            = QJsonDocument::fromJson(request.value(QLatin1String("body")).toString().toUtf8()).object();
        QVERIFY(!body.contains(QLatin1String("id")));
        QVERIFY(!body.contains(QLatin1String("entityType")));
        QCOMPARE(body.value(QLatin1String("duration")), QJsonValue(QStringLiteral("65")));
        QCOMPARE(body.value(QLatin1String("createTime")), QJsonValue(QStringLiteral("1700000000000")));
        QCOMPARE(body.value(QLatin1String("userid")), QJsonValue(QString::number(record.userid)));
        // Every field, whatever its name, must be a JSON string; on failure the key is printed.
        for (auto it = body.constBegin(); it != body.constEnd(); ++it)
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
    }

    // checkVersion takes no base URL and goes to the update URL set in initTestCase. The reply
    // must have code 100, and the logged fields must equal the expected object exactly.
    void checkVersionBody()
    {
        bool done = false;
        QString answer;
        HttpHelper::checkVersion(QStringLiteral("1.0.0"))->success([&](const QString& body) {
            answer = body;
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(QJsonDocument::fromJson(answer.toUtf8()).object().value(QLatin1String("code")).toInt(), 100);
        const QJsonArray received = sim.get(QStringLiteral("/__sim/update")).value(QLatin1String("requests")).toArray();
        QCOMPARE(received.size(), 1);
        const QJsonObject expected {
            {"action", "checkVersion"}, {"appid", "Fnujp-Fkqooq-Azucsc"}, {"appVersion", "1.0.0"}, {"OS", "Windows"}};
        QCOMPARE(received[0].toObject(), expected);
    }

    // Each row gives the credentials tried and the English message expected once the en
    // translation is installed.
    void englishRefusalTexts_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown account") << "pw"
                                         << ""
                                         << "Account does not exist";
        QTest::newRow("wrong password") << "wrong"
                                        << ""
                                        << "Wrong password";
        QTest::newRow("bad code") << ""
                                  << "000000"
                                  << "Verification code expired or invalid";
    }
    void englishRefusalTexts()
    {
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Registers the compiled-in translations resource so the ":/resource/translations" path
        // can be loaded.
        Q_INIT_RESOURCE(translations);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/resource/translations/en.qm")));
        QCoreApplication::installTranslator(&translator);
        // Every row except the unknown account first creates the user with password pw, so wrong
        // password and bad code reach an existing account.
        if (QTest::currentDataTag() != QLatin1String("unknown account"))
            sim.control(QStringLiteral("/__sim/users"), QJsonObject {{"phone", Phone}, {"password", "pw"}});
        // Switches the configured language from the zh that init set to en, to match the installed
        // English translator.
        Configurations::instance().language = QStringLiteral("en");
        bool done = false;
        Response response;
        HttpHelper::recordLogin(sim.serviceBase(), Phone, password, code)->fail([&](const Response& r, int) {
            response = r;
            done = true;
        });
        QTRY_VERIFY(done);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(response.msg, text);
    }

private:
    TestAppDir appDir;
    // Shared by every test; init resets its state before each test and row.
    CloudSim sim;
};

QTEST_GUILESS_MAIN(TestServiceApi)
#include "tst_serviceapi.moc"
