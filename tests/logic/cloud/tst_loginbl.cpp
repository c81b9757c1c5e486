// The account logic against the simulator: which account texts are accepted,
// the user file and its round trip, login by password and code, registration,
// password reset, logout, and answers that hold no usable user.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/businessLogic/LoginBL.h"
#include "orm/UserVO.h"
#include "orm/http/FakeHttpServer.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Mobile number used as the account in most tests.
const QString Phone = QStringLiteral("13912345678");
// Mail account; createUser stores it as an address because it contains '@'.
const QString Mail = QStringLiteral("someone@mail.example.com");

// Collects one callback answer; code -1 and done false mean the callback never ran.
struct Result
{
    bool done = false;
    QString message;
    int code = -1;
    LoginBL::Callback callback()
    {
        // The lambda holds this, so the Result must stay alive until its answer arrives or it is
        // certain none will.
        return [this](const QString& m, int c) {
            message = m;
            code = c;
            done = true;
        };
    }
};

// Records the users announced by userLogin.
struct LoginSpy
{
    explicit LoginSpy(LoginBL* logic)
    {
        // The connection's context is the logic itself, so it ends with that object; the user
        // pointers are recorded, not owned.
        QObject::connect(logic, &LoginBL::userLogin, logic, [this](UserVO* user) { users.append(user); });
    }
    int size() const { return users.size(); }
    QList<UserVO*> users;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file and an empty file both read back as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of a file, -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat st;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
} // namespace

class TestLoginBL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No proxy, so requests go straight to the local simulator.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY2(sim.start(), "simulator did not start");
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        Configurations::instance().language = QStringLiteral("zh");
    }
    void init()
    {
        sim.reset();
        // The vendor service issues one fixed verification code in every test.
        sim.control(QStringLiteral("/__sim/vendor"), QJsonObject {{"fixedCode", "246810"}});
        // No user file at the start, so each test begins with nobody logged in.
        QFile::remove(LoginBL::userFilePath());
        Toast::instance()->hide();
        // Toast hidden and emptied, so comparisons see only the toast of the running test.
        Toast::instance()->dialog()->setText(QString());
    }

    void accountKinds_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("path");
        // An empty path means the account is refused before any request is sent.
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("prefix 12") << "12800000000"
                                   << "";
        QTest::newRow("ten digits") << "1391234567"
                                    << "";
        QTest::newRow("mobile") << Phone << "/api/getLoginVerifyCode.json";
        // A mail address with sub-domains and an underscore is accepted and gets a mail code.
        QTest::newRow("sub-domain mail") << "a_b.c@x.mail.example.cn"
                                         << "/api/mailVerifyCode";
        // A mail address with no dot in its domain is refused like the non-mail rows.
        QTest::newRow("mail without dot") << "a@localhost"
                                          << "";
    }
    void accountKinds()
    {
        QFETCH(QString, account);
        QFETCH(QString, path);
        LoginBL logic;
        Result result;
        logic.sendVerifyCode(true, account, result.callback());
        if (path.isEmpty()) {
            QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("请输入手机号或者邮箱号"));
            QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Warning));
            // Proves nothing was sent for the refused account: the valid request sent next is the
            // only one the service saw.
            QVERIFY(laterRequestIsTheFirst(logic));
            QVERIFY(!result.done);
            return;
        }
        QTRY_VERIFY(result.done);
        QCOMPARE(result.code, 0);
        // The first vendor request shows which code endpoint mobile and mail accounts use.
        QCOMPARE(vendorRequests().first().toObject().value(QLatin1String("path")).toString(), path);
    }

    void verifyCodeMessages()
    {
        LoginBL logic;
        // No callback: the success text becomes an information toast.
        logic.sendVerifyCode(true, Phone);
        QTRY_COMPARE(Toast::instance()->dialog()->text(), QStringLiteral("验证码短信已发出!"));
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Information));

        Result mail;
        logic.sendVerifyCode(true, Mail, mail.callback());
        QTRY_VERIFY(mail.done);
        QCOMPARE(mail.message, QStringLiteral("验证码邮件已发出!"));

        // A login code for an unknown number: the service's text as an error
        // toast and to the callback.
        Result refused;
        // With false, as in the login and reset tests, the number must belong to a user on the
        // simulator; this one has none, so the request is refused with code 1.
        logic.sendVerifyCode(false, QStringLiteral("13700000000"), refused.callback());
        QTRY_VERIFY(refused.done);
        QCOMPARE(refused.code, 1);
        QVERIFY(!refused.message.isEmpty());
        QCOMPARE(Toast::instance()->dialog()->text(), refused.message);
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Error));
    }

    void loginInputChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        // Login is refused without a name, or without both password and code; the check happens
        // before any request.
        QTest::newRow("no name") << ""
                                 << "pw"
                                 << "1";
        QTest::newRow("neither password nor code") << Phone << ""
                                                   << "";
    }
    void loginInputChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, code);
        LoginBL logic;
        Result result;
        logic.login(name, password, code, result.callback());
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("账号，密码或验证码无效!"));
        QVERIFY(laterRequestIsTheFirst(logic));
        QVERIFY(!result.done);
    }

    void loginStoresTheUserAcrossRestarts()
    {
        // The password holds a plus sign and a space; the login succeeds only if the service
        // receives them as set.
        createUser(Phone, QStringLiteral("pw+1 x"));
        {
            LoginBL logic;
            LoginSpy loggedIn(&logic);
            Result result;
            logic.login(Phone, QStringLiteral("pw+1 x"), QString(), result.callback());
            QTRY_VERIFY(result.done);
            QCOMPARE(result.message, QStringLiteral("登录成功!"));
            QCOMPARE(result.code, 0);
            QCOMPARE(loggedIn.size(), 1);
            QVERIFY(logic.isLogin());
            QCOMPARE(loggedIn.users.value(0), logic.currentUser());
            QCOMPARE(logic.currentUser()->phone, Phone);
        }
        const QByteArray stored = readFile(LoginBL::userFilePath());
        // The user file is one line of compact JSON.
        QVERIFY(!stored.contains('\n'));
        const QJsonObject object = QJsonDocument::fromJson(stored).object();
        QCOMPARE(object.value(QLatin1String("entityType")).toString(), QStringLiteral("Base"));
        QCOMPARE(object.value(QLatin1String("phone")).toString(), Phone);
        QVERIFY(object.value(QLatin1String("id")).toInt() > 0);

        LoginBL restarted;
        QVERIFY(!restarted.isLogin()); // the file is read by currentUser() only
        QVERIFY(restarted.currentUser());
        // The restarted logic loads the same id the file holds.
        QCOMPARE(restarted.currentUser()->id, qint64(object.value(QLatin1String("id")).toInt()));
        QVERIFY(restarted.isLogin());

        QVERIFY(QFile::remove(LoginBL::userFilePath()));
        LoginBL afterRemoval;
        // With the file gone no user is loaded.
        QVERIFY(!afterRemoval.currentUser());
        QVERIFY(!afterRemoval.isLogin());
    }

    void loginByCode()
    {
        createUser(Phone, QStringLiteral("pw"));
        LoginBL logic;
        Result code;
        logic.sendVerifyCode(false, Phone, code.callback());
        QTRY_VERIFY(code.done);
        QCOMPARE(code.code, 0);
        Result result;
        // The code the simulator issued is read back from it and used in place of a password.
        logic.login(Phone, QString(), sim.verifyCode(Phone), result.callback());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.code, 0);
        QVERIFY(logic.isLogin());
    }

    void loginRefused()
    {
        createUser(Phone, QStringLiteral("pw"));
        LoginBL logic;
        LoginSpy loggedIn(&logic);
        Result result;
        logic.login(Phone, QStringLiteral("wrong"), QString(), result.callback());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.code, 1);
        // The refusal message is a prefix followed by the service's reason, so it is longer than
        // the prefix alone.
        QVERIFY(result.message.startsWith(QStringLiteral("登录失败: ")));
        QVERIFY(result.message.size() > QStringLiteral("登录失败: ").size());
        QCOMPARE(loggedIn.size(), 0);
        // A refused login writes no user file and loads no user.
        QVERIFY(!QFile::exists(LoginBL::userFilePath()));
        QVERIFY(!logic.currentUser());
    }

    void registration_data()
    {
        QTest::addColumn<QString>("account");
        QTest::newRow("mobile") << Phone;
        QTest::newRow("mail") << Mail;
    }
    void registration()
    {
        QFETCH(QString, account);
        LoginBL logic;
        LoginSpy loggedIn(&logic);
        Result code;
        logic.sendVerifyCode(true, account, code.callback());
        QTRY_VERIFY(code.done);

        Result wrong;
        // A wrong code is refused first; loggedIn reaching only 1 later shows that the refusal
        // announced no user.
        logic.registerUser(account, QStringLiteral("pw"), QStringLiteral("000000"), wrong.callback());
        QTRY_VERIFY(wrong.done);
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.message.startsWith(QStringLiteral("注册失败:")));

        Result result;
        // The correct code registers the account and logs it in, with a user file written.
        logic.registerUser(account, QStringLiteral("pw"), sim.verifyCode(account), result.callback());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.message, QStringLiteral("注册成功!"));
        QCOMPARE(loggedIn.size(), 1);
        QVERIFY(logic.isLogin());
        QVERIFY(QFile::exists(LoginBL::userFilePath()));
    }

    void registrationNeedsAValidAccount()
    {
        LoginBL logic;
        Result result;
        logic.registerUser(QStringLiteral("12345"), QStringLiteral("pw"), QStringLiteral("1"), result.callback());
        // A too-short number is refused with a warning toast.
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("请输入有效的手机号或者邮箱"));
        // The mail address without a dot in its domain is also refused locally for a reset, and
        // laterRequestIsTheFirst proves neither call sent a request.
        logic.resetPassword(QStringLiteral("x@y"), QStringLiteral("pw"), QStringLiteral("1"), result.callback());
        QVERIFY(laterRequestIsTheFirst(logic));
        QVERIFY(!result.done);
    }

    void passwordReset_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("path");
        // The reset goes to a different endpoint for mobile and for mail accounts.
        QTest::newRow("mobile") << Phone << "/api/registerAndModifyPwd";
        QTest::newRow("mail") << Mail << "/api/mailForgetPwd";
    }
    void passwordReset()
    {
        QFETCH(QString, account);
        QFETCH(QString, path);
        createUser(account, QStringLiteral("old"));
        LoginBL logic;
        LoginSpy loggedIn(&logic);
        Result code;
        logic.sendVerifyCode(false, account, code.callback());
        QTRY_VERIFY(code.done);
        QCOMPARE(code.code, 0);

        Result result;
        logic.resetPassword(account, QStringLiteral("new"), sim.verifyCode(account), result.callback());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.message, QStringLiteral("密码重置成功!"));
        QCOMPARE(result.code, 0);
        QCOMPARE(vendorRequests().last().toObject().value(QLatin1String("path")).toString(), path);
        // A successful reset logs nobody in.
        QCOMPARE(loggedIn.size(), 0);
        QVERIFY(!logic.currentUser());

        Result again;
        // A second reset with a wrong code fails, and the password stays the one set by the first
        // reset.
        logic.resetPassword(account, QStringLiteral("newer"), QStringLiteral("000000"), again.callback());
        QTRY_VERIFY(again.done);
        QCOMPARE(again.code, 1);
        QVERIFY(again.message.startsWith(QStringLiteral("密码重置失败:")));

        Result login;
        // Logging in with the new password proves the first reset took effect.
        logic.login(account, QStringLiteral("new"), QString(), login.callback());
        QTRY_VERIFY(login.done);
        QCOMPARE(login.code, 0);
    }

    void logout()
    {
        createUser(Phone, QStringLiteral("pw"));
        LoginBL logic;
        Result result;
        logic.login(Phone, QStringLiteral("pw"), QString(), result.callback());
        QTRY_VERIFY(result.done);
        QSignalSpy loggedOut(&logic, &LoginBL::userLogout);
        logic.logout();
        // Logout emits userLogout once, removes the user file and shows an information toast.
        QCOMPARE(loggedOut.size(), 1);
        QVERIFY(!QFile::exists(LoginBL::userFilePath()));
        QVERIFY(!logic.currentUser());
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("登出成功"));
        QCOMPARE(Toast::instance()->dialog()->type(), int(Toast::Information));
    }

    void storedUserFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("loggedIn");
        // The loaded column is whether currentUser() returns a user, the loggedIn column whether
        // isLogin() holds.
        QTest::newRow("id 0") << QByteArray(R"({"address":"","entityType":"Base","id":0,"name":"n","phone":""})")
                              << true << false;
        // A zero or negative id is loaded but not logged in, with a log line naming the invalid
        // id.
        QTest::newRow("negative id") << QByteArray(R"({"id":-4,"name":"n"})") << true << false;
        // Text that is not a JSON object, or an empty file, loads no user at all.
        QTest::newRow("not json") << QByteArray("\x01\x02garbage") << false << false;
        QTest::newRow("array") << QByteArray("[1]") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
        QTest::newRow("valid") << QByteArray(R"({"id":12,"name":"n","phone":"13912345678"})") << true << true;
    }
    void storedUserFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(bool, loggedIn);
        // init only removes the user file, so the config folder is made before the file is
        // written.
        AppHelper::makeAppDir(QStringLiteral("/config"));
        QVERIFY(AppHelper::writeTextFile(LoginBL::userFilePath(), content));
        LogCapture log;
        LoginBL logic;
        QCOMPARE(logic.currentUser() != nullptr, loaded);
        QCOMPARE(logic.isLogin(), loggedIn);
        if (loaded && !loggedIn)
            QCOMPARE(log.count(QStringLiteral("登录的user id无效:")), 1);
        // In every row the file is left exactly as written, neither removed nor rewritten.
        QCOMPARE(readFile(LoginBL::userFilePath()), content);
    }

    // A success envelope whose data is no user must not log anybody in.
    void successWithoutAUser_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Each body reports success but carries no usable user: data a string, a user without id,
        // an id of the wrong type.
        QTest::newRow("data a string") << QByteArray(R"({"status":200,"msg":"ok","rc":"0","data":""})");
        QTest::newRow("user without id") << QByteArray(R"({"status":200,"msg":"ok","rc":"0","data":{"name":"x"}})");
        QTest::newRow("id of the wrong type") << QByteArray(R"({"rc":"0","data":{"id":"abc","name":"x"}})");
    }
    void successWithoutAUser()
    {
        QFETCH(QByteArray, body);
        // The fake server gives this one answer to the login request.
        FakeHttpServer server;
        server.answerWith(FakeHttpServer::response(body));
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), server.url(QStringLiteral("/api/")));
        LoginBL logic;
        LoginSpy loggedIn(&logic);
        Result result;
        logic.login(Phone, QStringLiteral("pw"), QString(), result.callback());
        QTRY_VERIFY(result.done);
        // The base URL goes back to the simulator before any check, since a failing QCOMPARE
        // returns and would leave later tests pointed at the fake server.
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        QCOMPARE(result.code, 1);
        QCOMPARE(loggedIn.size(), 0);
        QVERIFY(!QFile::exists(LoginBL::userFilePath()));
        QVERIFY(!logic.isLogin());
    }

    void answerAfterTheLogicIsGone_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::newRow("login") << false;
        QTest::newRow("registration") << true;
    }
    void answerAfterTheLogicIsGone()
    {
        QFETCH(bool, registering);
        const QSharedPointer<LogCapture> log = LogCapture::install();
        // For a registration a code has to be issued first, so the registration request is valid.
        if (registering) {
            LoginBL helper;
            Result code;
            helper.sendVerifyCode(true, Phone, code.callback());
            QTRY_VERIFY(code.done);
        } else {
            createUser(Phone, QStringLiteral("pw"));
        }
        Result result;
        auto* logic = new LoginBL;
        if (registering)
            logic->registerUser(Phone, QStringLiteral("pw"), sim.verifyCode(Phone), result.callback());
        else
            logic->login(Phone, QStringLiteral("pw"), QString(), result.callback());
        // The logic is deleted while its request is in flight: the answer must be dropped with one
        // log line and the callback never run.
        delete logic; // the answer is still on its way
        QTRY_COMPARE(log->count(QStringLiteral("account logic gone, answer dropped")), 1);
        QVERIFY(!result.done);
    }

    void networkFailureReachesTheCallback()
    {
        // The simulator drops every vendor request until the fault is cleared.
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "vendor"}, {"kind", "drop"}});
        LoginBL logic;
        Result result;
        logic.login(Phone, QStringLiteral("pw"), QString(), result.callback());
        QTRY_VERIFY(result.done);
        // The fault is cleared before the checks, so a failing check cannot leave it active.
        sim.control(QStringLiteral("/__sim/faults/clear"));
        QCOMPARE(result.code, 1);
        // On a network failure the message is the prefix with nothing after it.
        QCOMPARE(result.message, QStringLiteral("登录失败: "));
    }

    // The user file holds the account: only its owner may read it, also when
    // an older build left it readable by all.
    void userFileIsOwnerOnly_data()
    {
        QTest::addColumn<int>("before"); // mode of a user file already there, -1 none
        QTest::addColumn<bool>("login");
        QTest::newRow("stored by a login") << -1 << true;
        // A world-readable file already there is replaced by a login; in the last row it is only
        // read at start.
        QTest::newRow("replaced by a login") << 0644 << true;
        QTest::newRow("read at start") << 0644 << false;
    }
    void userFileIsOwnerOnly()
    {
        QFETCH(int, before);
        QFETCH(bool, login);
        if (before >= 0) {
            AppHelper::makeAppDir(QStringLiteral("/config"));
            QVERIFY(AppHelper::writeTextFile(LoginBL::userFilePath(), R"({"id":12,"name":"n","phone":"13912345678"})"));
            // The looser mode is set and checked, so the final 0600 is known to come from the
            // logic.
            QVERIFY(::chmod(QFile::encodeName(LoginBL::userFilePath()).constData(), mode_t(before)) == 0);
            QCOMPARE(modeOf(LoginBL::userFilePath()), before);
        }
        LoginBL logic;
        if (login) {
            createUser(Phone, QStringLiteral("pw"));
            Result result;
            logic.login(Phone, QStringLiteral("pw"), QString(), result.callback());
            QTRY_VERIFY(result.done);
            QCOMPARE(result.code, 0);
        } else {
            // Reading the file alone is enough for the mode to become 0600.
            QVERIFY(logic.currentUser());
            QCOMPARE(logic.currentUser()->id, qint64(12));
        }
        QCOMPARE(modeOf(LoginBL::userFilePath()), 0600);
    }

    // The code sent to the user is a password for a while: it is never logged.
    void verificationCodeStaysOutOfTheLog()
    {
        createUser(Phone, QStringLiteral("pw"));
        const QSharedPointer<LogCapture> log = LogCapture::install();
        LoginBL logic;
        Result sent;
        logic.sendVerifyCode(false, Phone, sent.callback());
        QTRY_VERIFY(sent.done);
        const QString code = sim.verifyCode(Phone);
        QVERIFY(!code.isEmpty());
        Result result;
        logic.login(Phone, QString(), code, result.callback());
        QTRY_VERIFY(result.done);
        QCOMPARE(result.code, 0);
        // Requests with their parameters are logged, yet the code string itself appears nowhere in
        // the log.
        QVERIFY(log->count(QStringLiteral("[参数]")) > 0);
        QCOMPARE(log->count(code), 0);
    }

private:
    QJsonArray vendorRequests()
    {
        // Only requests the simulator received on its vendor service; createUser clears this list.
        return sim.get(QStringLiteral("/__sim/requests?service=vendor")).value(QLatin1String("requests")).toArray();
    }
    // Sends a valid request and waits for its answer; true when it is the
    // only one the service has seen, so nothing went out before it.
    bool laterRequestIsTheFirst(LoginBL& logic)
    {
        Result later;
        logic.sendVerifyCode(true, Phone, later.callback());
        // Waits up to 10 s; a timeout counts as false.
        if (!QTest::qWaitFor([&later] { return later.done; }, 10000))
            return false;
        const QJsonArray requests = vendorRequests();
        // Because this helper adds a request itself, it is called once per test, after the calls
        // it checks.
        return requests.size() == 1
            && requests.first().toObject().value(QLatin1String("path")).toString()
            == QLatin1String("/api/getLoginVerifyCode.json");
    }
    void createUser(const QString& account, const QString& password)
    {
        // An account with '@' is stored as a mail address, any other as a phone number.
        const QString key = account.contains(QLatin1Char('@')) ? QStringLiteral("address") : QStringLiteral("phone");
        sim.control(QStringLiteral("/__sim/users"), QJsonObject {{key, account}, {"password", password}});
        // The request log is cleared after setup, so vendorRequests holds only the test's own
        // requests.
        sim.control(QStringLiteral("/__sim/requests/clear"));
    }

    TestAppDir appDir;
    CloudSim sim;
};

QTEST_MAIN(TestLoginBL)
#include "tst_loginbl.moc"
