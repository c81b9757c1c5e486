#pragma once

#include <QObject>
#include <QString>

#include <functional>

class UserVO;

// The account logic: verification codes, login, registration, password reset
// and logout, and the logged-in user kept in memory and in the user file so
// that the login survives restarts. Results reach the dialogs through a
// callback (code 0 success, 1 failure) and the rest of the program through the
// two signals.
class LoginBL : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& message, int code)>;

    // The program's instance.
    static LoginBL* instance();
    // A separate instance reads the user file afresh (as after a restart).
    explicit LoginBL(QObject* parent = nullptr);
    ~LoginBL() override;

    // "<application directory>/config/user".
    static QString userFilePath();

    // The logged-in user, read from the user file on first use; null when
    // nobody is logged in.
    UserVO* currentUser();
    // true when a user with a positive id is loaded.
    bool isLogin();

    void sendVerifyCode(bool registering, const QString& account, Callback callback = nullptr);
    void login(const QString& name, const QString& password, const QString& code, Callback callback = nullptr);
    void registerUser(
        const QString& account, const QString& password, const QString& code, Callback callback = nullptr);
    void resetPassword(
        const QString& account, const QString& password, const QString& code, Callback callback = nullptr);
    void logout();

signals:
    void userLogin(UserVO* user);
    void userLogout();

private:
    // Stores the user (file and memory) and announces it; false when the
    // answer holds no usable user.
    bool acceptUser(const UserVO& user);

    UserVO* user = nullptr;
};
