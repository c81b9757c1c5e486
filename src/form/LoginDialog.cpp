/*
 * Lets the user log in by password or by a code sent to them, with links to the agreement pages
 * and to registration or password reset. Requests go to LoginBL with callbacks that hold the
 * dialog through a QPointer, since the dialog deletes itself on close and an answer can arrive
 * after that. After a code is sent, the button stays disabled through a countdown whose timer
 * handle lives in resendTick and is cancelled when the dialog finishes.
 */
#include "form/LoginDialog.h"

#include "config/ServiceConfig.h"
#include "form/RegisterDialog.h"
#include "log/Logger.h"
#include "logic/businessLogic/LoginBL.h"
#include "ui_LoginDialog.h"
#include "util/Toast.h"

#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

namespace {
void toast(int type, const QString& text, int ms)
{
    Toast::instance()->show(type, text, ms);
}

// A red link to one of our own pages. The address comes from the
// configuration; anything but an http or https address with a host is shown
// as red text without a link.
QString pageLink(const QString& address, const QString& text)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        LOG_WARN() << "Agreement page is no http(s) address, shown without a link:" << qUtf8Printable(address);
        return QStringLiteral("<span style='color: red'>%1</span>").arg(text.toHtmlEscaped());
    }
    // The encoded address is HTML-escaped so that an "&" or a quote in it stays inside the href
    // attribute.
    return QStringLiteral("<a href=\"%1\" style='color: red; text-decoration: none'>%2</a>")
        .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), text.toHtmlEscaped());
}
} // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent)
    , form(new Ui::LoginDialog)
{
    form->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    form->thirdPartyWidget->hide();
    form->lbAgreement->setText(agreementText());
    form->lbToRegister->installEventFilter(this);
    form->lbToForgetPwd->installEventFilter(this);
    adjustSize();
}

LoginDialog::~LoginDialog() = default;

QString LoginDialog::agreementText()
{
    // The translated sentence is escaped before the links go in, so the links' markup survives
    // while the rest is shown as text.
    return tr("登录后代表您已同意%1和%2")
        .toHtmlEscaped()
        .arg(pageLink(ServiceConfig::userAgreementUrl(), tr("《用户协议》")),
            pageLink(ServiceConfig::privacyPolicyUrl(), tr("《隐私政策》")));
}

void LoginDialog::startResendLock(QPushButton* button, ClockTimer& tick)
{
    cancelClockTimer(tick);
    button->setEnabled(false);
    // Measured on the monotonic clock: setting the computer's clock neither
    // shortens nor lengthens the lock.
    resendLockStep(button, Clock::monotonicMs(), &tick);
}

void LoginDialog::resendLockStep(QPushButton* button, qint64 start, ClockTimer* tick)
{
    // Whole seconds, rounded down: for a 60-second lock, after 59,400 ms remaining is 60 - 59 = 1
    // and the button shows "1s"; at 60,000 ms it is 0 and the button is enabled again.
    const qint64 remaining = ResendLockSeconds - (Clock::monotonicMs() - start) / 1000;
    if (remaining > 0) {
        button->setText(QStringLiteral("%1s").arg(remaining));
        // The timer belongs to the button: it ends with the dialog.
        *tick = Clock::after(ResendTickMs, button, [button, start, tick] { resendLockStep(button, start, tick); });
        return;
    }
    // Each step stores its new timer in *tick so done() can cancel the pending one; the last step
    // clears it.
    button->setText(tr("获取验证码"));
    button->setEnabled(true);
    *tick = nullptr;
}

void LoginDialog::done(int result)
{
    // QDialog sends accepting, rejecting and closing through done(), so the pending countdown step
    // is dropped on every way out.
    cancelClockTimer(resendTick);
    QDialog::done(result);
}

void LoginDialog::on_btnLogin1_clicked(bool)
{
    if (!form->cbAgreed->isChecked()) {
        toast(Toast::Error, tr("请同意用户协议和隐私协议!"), 2000);
        return;
    }
    QPointer<LoginDialog> self(this);
    const LoginBL::Callback callback = [self](const QString& message, int code) {
        if (!self) {
            LOG_DEBUG() << "Log-in dialog closed before the answer came";
            return;
        }
        self->loginFinished(message, code);
    };
    // Tab 0 logs in with the password, passed untrimmed, and no code; the other tab uses the code
    // and an empty password. The user name is trimmed in both.
    if (form->tabWidget->currentIndex() == 0)
        LoginBL::instance()->login(form->leUserName1->text().trimmed(), form->lePassword->text(), QString(), callback);
    else
        LoginBL::instance()->login(
            form->leUserName2->text().trimmed(), QString(), form->leCode->text().trimmed(), callback);
}

void LoginDialog::loginFinished(const QString& message, int code)
{
    if (code == 0) {
        toast(Toast::Information, tr("登录成功"), 2000);
        close();
    } else {
        toast(Toast::Warning, message, 2000);
    }
}

void LoginDialog::on_btnGetCode_clicked(bool)
{
    QPointer<LoginDialog> self(this);
    LoginBL::instance()->sendVerifyCode(
        false, form->leUserName2->text().trimmed(), [self](const QString& message, int code) {
            if (!self) {
                LOG_DEBUG() << "Log-in dialog closed before the code was sent";
                return;
            }
            self->codeRequestFinished(message, code);
        });
}

void LoginDialog::codeRequestFinished(const QString& message, int code)
{
    if (code != 0) {
        // Without a text of the service the account logic's own notice stays.
        if (!message.isEmpty())
            toast(Toast::Error, message, 2000);
        return;
    }
    toast(Toast::Information, message, 2000);
    startResendLock(form->btnGetCode, resendTick);
}

void LoginDialog::on_leUserName1_textChanged(const QString& arg1)
{
    // The two user-name fields mirror each other; the comparison stops each setText from setting
    // off the other handler again.
    if (form->leUserName2->text() != arg1)
        form->leUserName2->setText(arg1);
}

void LoginDialog::on_leUserName2_textChanged(const QString& arg1)
{
    if (form->leUserName1->text() != arg1)
        form->leUserName1->setText(arg1);
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == form->lbToRegister || watched == form->lbToForgetPwd)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QWidget*>(watched);
        // As with a button, the release must be of the left button and inside the label; it is
        // then consumed and not passed on.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->pos())) {
            openRegisterDialog(
                watched == form->lbToRegister ? RegisterDialog::Registration : RegisterDialog::PasswordReset);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::openRegisterDialog(int mode)
{
    // The new dialog takes this one's place beside the main window.
    auto* dialog = new RegisterDialog(mode, parentWidget());
    // Only a password reset takes over the typed user name. The new dialog gets this dialog's
    // parent, so it outlives this one, which close() deletes.
    if (mode == RegisterDialog::PasswordReset)
        dialog->setUserName(form->leUserName1->text());
    dialog->show();
    close();
}
