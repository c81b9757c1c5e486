/*
 * Keeps one logged-in user for the program: a UserVO held in memory and mirrored in a user file
 * under the application directory, loaded lazily on first query. Login and registration go through
 * HttpHelper request objects whose success and fail handlers are attached by chaining. A
 * successful answer passes through acceptUser, which writes the file and replaces the in-memory
 * user before userLogin is emitted. Handlers that touch the logic capture it through a QPointer,
 * so an answer arriving after it is destroyed is dropped. Logout deletes the file and the
 * in-memory user and emits userLogout.
 */
#include "logic/businessLogic/LoginBL.h"

#include "log/Logger.h"
#include "orm/UserVO.h"
#include "orm/http/HttpHelper.h"
#include "util/AppHelper.h"
#include "util/JsonHelper.h"
#include "util/Toast.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

using HttpRequest::Response;

namespace {
// Read and write for the owner only; applied both when the file is read and when it is written.
const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void toast(int type, const QString& text, int ms)
{
    Toast::instance()->show(type, text, ms);
}

// An answer that arrives after its account logic was destroyed has no one to
// store the user.
bool alive(const QPointer<LoginBL>& logic)
{
    if (!logic) {
        LOG_DEBUG() << "account logic gone, answer dropped";
    }
    return !logic.isNull();
}
} // namespace

// A function-local static, built on the first call and destroyed at program exit, when the
// destructor deletes the held user.
LoginBL* LoginBL::instance()
{
    static LoginBL logic;
    return &logic;
}

LoginBL::LoginBL(QObject* parent)
    : QObject(parent)
{
}

LoginBL::~LoginBL()
{
    delete user;
}

QString LoginBL::userFilePath()
{
    return AppHelper::appDir() + QStringLiteral("/config/user");
}

UserVO* LoginBL::currentUser()
{
    if (user)
        return user;
    // Reached only while no user is cached, so a missing, unreadable or malformed file is tried
    // again on every later call.
    QFile file(userFilePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return nullptr;
    // A file stored by an older build may still be readable by everyone.
    if (!file.setPermissions(OwnerOnly)) {
        LOG_WARN() << "Could not restrict the user file" << qUtf8Printable(file.fileName());
    }
    const QJsonDocument document = JsonHelper::Parse(file.readAll());
    // Anything but a JSON object, including an empty or broken file, leaves nobody logged in; the
    // id is not checked here.
    if (!document.isObject())
        return nullptr;
    user = new UserVO(document.object());
    return user;
}

bool LoginBL::isLogin()
{
    // Looks only at the cached user and never loads the file, so it reports false until
    // currentUser or a login has filled the cache.
    if (!user)
        return false;
    if (user->id > 0)
        return true;
    LOG_WARN() << "登录的user id无效:" << user->toJson(true).constData();
    return false;
}

bool LoginBL::acceptUser(const UserVO& newUser)
{
    // A zero or negative id rejects the answer before anything is written, so the previous user
    // stays in place.
    if (newUser.id <= 0) {
        LOG_WARN() << "登录的user id无效:" << newUser.toJson(true).constData();
        return false;
    }
    const QString path = userFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The account data is the owner's alone; the permissions are set on the
    // temporary file, so the stored file never exists with wider ones.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || !file.setPermissions(OwnerOnly)
        || file.write(newUser.toJson(true)) < 0 || !file.commit()) {
        LOG_ERROR() << "Could not write the user file" << qUtf8Printable(path) << qUtf8Printable(file.errorString());
    }
    // Reached whether or not the file was written: the login holds in memory for this run, and
    // only a file failure keeps it from surviving a restart.
    delete user;
    user = new UserVO(newUser);
    return true;
}

void LoginBL::sendVerifyCode(bool registering, const QString& account, Callback callback)
{
    // Mobile numbers are tested first; the registering flag reaches only the mobile request, while
    // the mail request takes the address alone.
    const bool mobile = AppHelper::isMobile(account);
    HttpRequest::DefaultHttpInterceptor* interceptor = nullptr;
    if (mobile) {
        interceptor = HttpHelper::getLoginVerifyCode(HttpHelper::serviceBaseUrl(), account, registering);
    } else if (AppHelper::isEmail(account)) {
        interceptor = HttpHelper::mailVerifyCode(HttpHelper::serviceBaseUrl(), account);
    } else {
        toast(Toast::Warning, tr("请输入手机号或者邮箱号"), 1500);
        return;
    }
    interceptor
        ->success([mobile, callback](const Response&) {
            const QString message = mobile ? tr("验证码短信已发出!") : tr("验证码邮件已发出!");
            if (callback)
                callback(message, 0);
            else
                toast(Toast::Information, message, 2000);
        })
        ->fail([callback](const Response& response, int code) {
            // The error toast appears even when a callback is given, and the callback gets the
            // service code unchanged, unlike the fixed 1 used by the other requests.
            toast(Toast::Error, response.msg.isEmpty() ? HttpHelper::tr("错误") : response.msg, 2000);
            if (callback)
                callback(response.msg, code);
        });
}

void LoginBL::login(const QString& name, const QString& password, const QString& code, Callback callback)
{
    // Either a password or a verification code is enough; only an empty name, or both of them
    // empty, is refused.
    if (name.isEmpty() || (password.isEmpty() && code.isEmpty())) {
        toast(Toast::Warning, tr("账号，密码或验证码无效!"), 2000);
        return;
    }
    QPointer<LoginBL> self(this);
    HttpHelper::recordLogin(HttpHelper::serviceBaseUrl(), name, password, code)
        ->success([self, callback](const Response& response, const UserVO& newUser) {
            if (!alive(self))
                return;
            // A success answer whose user has a non-positive id reaches the callback as a failure
            // with code 1, and no signal is emitted.
            if (!self->acceptUser(newUser)) {
                if (callback)
                    callback(tr("登录失败:") + QLatin1Char(' ') + response.msg, 1);
                return;
            }
            if (callback)
                callback(tr("登录成功!"), 0);
            // Receivers get the copy owned by the logic, which logout or the next accepted user
            // deletes.
            emit self->userLogin(self->user);
        })
        ->fail([callback](const Response& response, int) {
            if (callback)
                callback(tr("登录失败:") + QLatin1Char(' ') + response.msg, 1);
        });
}

void LoginBL::registerUser(const QString& account, const QString& password, const QString& code, Callback callback)
{
    const bool mobile = AppHelper::isMobile(account);
    // After the check below exactly one of the two is true, and the account goes into the matching
    // argument while the other is left empty.
    const bool email = !mobile && AppHelper::isEmail(account);
    if (!mobile && !email) {
        toast(Toast::Warning, tr("请输入有效的手机号或者邮箱"), 1000);
        return;
    }
    QPointer<LoginBL> self(this);
    HttpHelper::registerAndModifyPwd(HttpHelper::serviceBaseUrl(), email ? account : QString(),
        mobile ? account : QString(), code, password, QString())
        ->success([self, callback](const Response& response, const UserVO& newUser) {
            if (!alive(self))
                return;
            if (!self->acceptUser(newUser)) {
                if (callback)
                    callback(tr("注册失败:") + response.msg, 1);
                return;
            }
            if (callback)
                callback(tr("注册成功!"), 0);
            emit self->userLogin(self->user);
        })
        ->fail([callback](const Response& response, int) {
            if (callback)
                callback(tr("注册失败:") + response.msg, 1);
        });
}

void LoginBL::resetPassword(const QString& account, const QString& password, const QString& code, Callback callback)
{
    const bool mobile = AppHelper::isMobile(account);
    const bool email = !mobile && AppHelper::isEmail(account);
    if (!mobile && !email) {
        toast(Toast::Warning, tr("请输入有效的手机号或者邮箱"), 1000);
        return;
    }
    // A mail address resets through the mail request; a mobile number reuses the registration
    // request with the updatePwd mode. The returned user is ignored, so a reset never logs anyone
    // in.
    HttpRequest::DataInterceptor<UserVO>* interceptor = email
        ? HttpHelper::mailForgetPwd(HttpHelper::serviceBaseUrl(), account, code, password)
        : HttpHelper::registerAndModifyPwd(
            HttpHelper::serviceBaseUrl(), QString(), account, code, password, QStringLiteral("updatePwd"));
    interceptor
        ->success([callback](const Response&, const UserVO&) {
            if (callback)
                callback(tr("密码重置成功!"), 0);
        })
        ->fail([callback](const Response& response, int) {
            if (callback)
                callback(tr("密码重置失败:") + response.msg, 1);
        });
}

void LoginBL::logout()
{
    QFile file(userFilePath());
    // A missing file is not an error. A failed removal is logged and the in-memory logout goes
    // ahead, so currentUser reads the old user from the file again after a restart.
    if (file.exists() && !file.remove()) {
        LOG_ERROR() << "Could not remove the user file" << qUtf8Printable(file.errorString());
    }
    delete user;
    user = nullptr;
    toast(Toast::Information, tr("登出成功"), 2000);
    emit userLogout();
}
