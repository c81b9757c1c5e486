#pragma once

#include "util/Clock.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPushButton;

namespace Ui {
class LoginDialog;
}

// Log-in to the account: by password (first tab) or by a verification code
// sent to the phone or mailbox (second tab), with the ways to a new account
// and to a new password. The dialog deletes itself when closed; an answer
// arriving after that is dropped.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);
    ~LoginDialog() override;

    // How long a sent code locks its button, and how often the button's
    // countdown is brought up to date.
    static constexpr int ResendLockSeconds = 60;
    static constexpr int ResendTickMs = 500;

    // "By logging in you agree to the user agreement and the privacy policy",
    // both pages linked on the configured host. A page address that is not
    // http or https is shown without its link.
    static QString agreementText();
    // Disables `button` and counts the lock down on it ("60s" ... "1s")
    // until it reads "get code" again and is enabled. The pending step is
    // kept in `tick`, so that the owner can cancel it.
    static void startResendLock(QPushButton* button, ClockTimer& tick);

    // Closing, however it comes, ends the countdown.
    void done(int result) override;

public slots:
    void on_btnLogin1_clicked(bool checked = false);
    void on_btnGetCode_clicked(bool checked = false);
    // Both tabs show the same account.
    void on_leUserName1_textChanged(const QString& arg1);
    void on_leUserName2_textChanged(const QString& arg1);

protected:
    // The register and forgot-password labels act on a click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void resendLockStep(QPushButton* button, qint64 start, ClockTimer* tick);
    void loginFinished(const QString& message, int code);
    void codeRequestFinished(const QString& message, int code);
    // Opens the registration (or password reset) dialog instead of this one.
    void openRegisterDialog(int mode);

    std::unique_ptr<Ui::LoginDialog> form;
    ClockTimer resendTick;
};
