#pragma once

#include "util/Clock.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class RegisterDialog;
}

// A new account, or a new password for an existing one: the account (phone
// number or e-mail address), the verification code sent to it and the
// password twice. A new account also needs the agreements accepted. The
// dialog deletes itself when closed; an answer arriving after that is
// dropped.
class RegisterDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Registration = 0, PasswordReset = 1 };

    // After a password reset, how long the notice stays before the log-in
    // dialog comes back.
    static constexpr int ResetNoticeMs = 1000;
    static constexpr int BackToLoginMs = 2000;

    explicit RegisterDialog(int mode, QWidget* parent = nullptr);
    ~RegisterDialog() override;

    int mode() const { return dialogMode; }
    void setUserName(const QString& name);

    // Closing, however it comes, ends the countdown and the way back.
    void done(int result) override;

public slots:
    void on_btnGetCode_clicked(bool checked = false);
    void on_btnLogin_clicked(bool checked = false);
    // Back to the log-in dialog.
    void on_btnGoToLogin_clicked(bool checked = false);

private:
    void codeRequestFinished(const QString& message, int code);
    void registerFinished(const QString& message, int code);
    void resetFinished(const QString& message, int code);

    std::unique_ptr<Ui::RegisterDialog> form;
    int dialogMode = Registration;
    ClockTimer resendTick;
    ClockTimer backToLogin;
};
