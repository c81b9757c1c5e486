/*
 * One dialog serves both account flows, chosen once at construction; any mode other than
 * PasswordReset becomes Registration (mode 5 gives Registration). Each request goes to LoginBL
 * with a callback holding a QPointer to the dialog, so an answer arriving after the dialog closed
 * and deleted itself is logged and dropped; otherwise it lands in codeRequestFinished,
 * registerFinished or resetFinished. Two ClockTimers belong to the dialog: the resend countdown
 * started after a code was sent and the delayed return to the log-in dialog after a reset; done()
 * cancels both on every path that closes the dialog.
 */
#include "form/RegisterDialog.h"

#include "form/LoginDialog.h"
#include "log/Logger.h"
#include "logic/businessLogic/LoginBL.h"
#include "ui_RegisterDialog.h"
#include "util/Toast.h"

#include <QPointer>

namespace {
void toast(int type, const QString& text, int ms)
{
    Toast::instance()->show(type, text, ms);
}
} // namespace

RegisterDialog::RegisterDialog(int mode, QWidget* parent)
    : QDialog(parent)
    , form(new Ui::RegisterDialog)
    , dialogMode(mode == PasswordReset ? PasswordReset : Registration)
{
    form->setupUi(this);
    // Deletion on close is why every asynchronous callback below checks a QPointer before touching
    // the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    form->thirdPartyWidget->hide();
    form->lbAgreement->setText(LoginDialog::agreementText());
    // No title of its own in registration mode (the form's whitespace would
    // not survive the form compiler).
    setWindowTitle(QStringLiteral("  "));
    if (dialogMode == PasswordReset) {
        // A new password needs no agreement.
        form->fmAgreement->hide();
        setWindowTitle(tr("找回密码"));
        form->btnLogin->setText(tr("重置密码"));
    }
    // As high as the rows of its mode.
    adjustSize();
}

RegisterDialog::~RegisterDialog() = default;

void RegisterDialog::setUserName(const QString& name)
{
    form->leUserName->setText(name);
}

void RegisterDialog::done(int result)
{
    // Both timers are cancelled before the base class closes the dialog, which WA_DeleteOnClose
    // then deletes.
    cancelClockTimer(resendTick);
    cancelClockTimer(backToLogin);
    QDialog::done(result);
}

void RegisterDialog::on_btnGetCode_clicked(bool)
{
    QPointer<RegisterDialog> self(this);
    LoginBL::instance()->sendVerifyCode(
        dialogMode == Registration, form->leUserName->text().trimmed(), [self](const QString& message, int code) {
            if (!self) {
                LOG_DEBUG() << "Account dialog closed before the code was sent";
                return;
            }
            self->codeRequestFinished(message, code);
        });
}

void RegisterDialog::codeRequestFinished(const QString& message, int code)
{
    // 0 means the code was sent; only then does the resend countdown start on btnGetCode.
    if (code != 0) {
        // Without a text of the service the account logic's own notice stays.
        if (!message.isEmpty())
            toast(Toast::Error, message, 2000);
        return;
    }
    toast(Toast::Information, message, 2000);
    // The countdown's timer is kept in resendTick so that done() can cancel it.
    LoginDialog::startResendLock(form->btnGetCode, resendTick);
}

void RegisterDialog::on_btnLogin_clicked(bool)
{
    // Account and code are trimmed but the password is not, so its leading or trailing spaces
    // count and must match in both fields.
    const QString account = form->leUserName->text().trimmed();
    const QString password = form->lePassword1->text();
    const QString code = form->leCode->text().trimmed();
    if (account.isEmpty()) {
        toast(Toast::Error, tr("用户名不能为空!"), 2000);
        return;
    }
    if (password.isEmpty()) {
        toast(Toast::Error, tr("密码不能为空!"), 2000);
        return;
    }
    if (password != form->lePassword2->text()) {
        toast(Toast::Error, tr("两次密码不一致, 请确认后再次输入!"), 2000);
        return;
    }
    QPointer<RegisterDialog> self(this);
    // The agreement is checked only after this branch, so a password reset never needs it,
    // matching the hidden agreement row.
    if (dialogMode == PasswordReset) {
        LoginBL::instance()->resetPassword(account, password, code, [self](const QString& message, int result) {
            if (!self) {
                LOG_DEBUG() << "Password dialog closed before the answer came";
                return;
            }
            self->resetFinished(message, result);
        });
        return;
    }
    if (!form->cbAgreed->isChecked()) {
        toast(Toast::Error, tr("请同意用户协议和隐私协议!"), 2000);
        return;
    }
    LoginBL::instance()->registerUser(account, password, code, [self](const QString& message, int result) {
        if (!self) {
            LOG_DEBUG() << "Registration dialog closed before the answer came";
            return;
        }
        self->registerFinished(message, result);
    });
}

void RegisterDialog::registerFinished(const QString& message, int code)
{
    // On failure the service text is shown as a warning and the dialog stays open for another try.
    if (code != 0) {
        toast(Toast::Warning, message, 2000);
        return;
    }
    // The account logic has logged the new user in.
    toast(Toast::Information, tr("注册成功"), 2000);
    close();
}

void RegisterDialog::resetFinished(const QString& message, int code)
{
    if (code != 0) {
        toast(Toast::Warning, message, 2000);
        return;
    }
    // The notice lasts ResetNoticeMs (1000) and the return comes at BackToLoginMs (2000), so the
    // notice is gone a second before the log-in dialog opens.
    toast(Toast::Information, tr("重置成功, 返回登录页面登录!"), ResetNoticeMs);
    // The code is spent: nothing more to send from here.
    form->btnLogin->setEnabled(false);
    // A second success would otherwise leave two pending returns.
    cancelClockTimer(backToLogin);
    // Capturing this without a QPointer relies on done() cancelling backToLogin when the dialog
    // closes.
    backToLogin = Clock::after(BackToLoginMs, this, [this] { on_btnGoToLogin_clicked(); });
}

void RegisterDialog::on_btnGoToLogin_clicked(bool)
{
    // The log-in dialog gets this dialog's parent and is shown before this one closes, so there is
    // no moment without a dialog.
    auto* dialog = new LoginDialog(parentWidget());
    dialog->show();
    close();
}
