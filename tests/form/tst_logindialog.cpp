// The log-in, registration and password dialogs against the simulator: log-in
// by password and by code, registration, password reset, log-out and the
// navigation's user line after each; the agreement; the order of the
// registration checks; the resend lock of the code button on a clock moved by
// hand; and answers that arrive after their dialog was closed.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "form/LoginDialog.h"
#include "form/MainWindow.h"
#include "form/NavForm.h"
#include "form/RegisterDialog.h"
#include "logic/businessLogic/LoginBL.h"
#include "orm/UserVO.h"
#include "util/QUIMessageBox.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <functional>

namespace {
const QString Phone = QStringLiteral("13912345678");
const QString Mail = QStringLiteral("someone@mail.example.com");
const QString GetCode = QStringLiteral("获取验证码");

// A hand-moved clock whose wall-clock time can also jump, as when the
// computer's clock is set while the program runs.
class JumpingClock : public ManualClock
{
public:
    // Only now() is shifted here; advance() and the clock's timers come from ManualClock
    // untouched, so a jump changes what the wall clock reads but does not move any timer by
    // itself.
    QDateTime now() const override { return ManualClock::now().addSecs(offset); }
    // Jumps add up: jump(3600) followed by jump(-3600) brings the reading back to the plain manual
    // time.
    void jump(qint64 seconds) { offset += seconds; }

private:
    // Starts at zero, so until the first jump the clock reads exactly as a ManualClock.
    qint64 offset = 0;
};

// Looks up a named descendant of the given type. A miss logs the name and returns nullptr. Callers
// use the result directly, so that warning is what identifies a missing widget.
template <class T>
T* child(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning("no widget %s", name);
    return widget;
}

// The visible top-level dialogs of one kind.
template <class T>
QList<T*> openDialogs()
{
    // Only visible dialogs count, so a dialog that was closed but not yet deleted is left out.
    // topLevelWidgets lists every window, including dialogs that have a parent widget.
    QList<T*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<T*>(widget); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

template <class T>
T* theOpenDialog()
{
    // Returns nullptr both when no dialog is open and when two or more are. QVERIFY on the result
    // therefore also asserts there is exactly one.
    const QList<T*> dialogs = openDialogs<T>();
    return dialogs.size() == 1 ? dialogs.first() : nullptr;
}

QString toastText()
{
    // The toast helpers read the single Toast's dialog. Its text survives hiding, which is why
    // init and answerAfterTheDialogClosed clear it before a test looks at it.
    return Toast::instance()->dialog()->text();
}

int toastType()
{
    return Toast::instance()->dialog()->type();
}

bool toastShows(const QString& text, int type)
{
    // Needs visibility as well as the exact text and type, so a stale text left in a hidden toast
    // does not pass.
    return Toast::instance()->dialog()->isVisible() && toastText() == text && toastType() == type;
}

// The link targets of a rich text, in order.
QStringList linkTargets(const QString& html)
{
    // Parses the label's HTML the way a rich-text QLabel would. It then collects anchor targets
    // fragment by fragment. A link split into several fragments, for example by bold markup inside
    // it, would repeat its href, so repeats are kept once. Anchors with an empty href are skipped.
    QTextDocument document;
    document.setHtml(html);
    QStringList targets;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty() && !targets.contains(format.anchorHref()))
                targets << format.anchorHref();
        }
    }
    return targets;
}

QString plainText(const QString& html)
{
    // Drops all markup, so the label's visible words can be compared whatever links were or were
    // not built around them.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// Answers the next modal message box by clicking one of its buttons.
void answerModalBox(const QString& button)
{
    // The zero timer is queued before the click that opens the box. That click blocks in the box's
    // own event loop, and the timer fires inside that loop, when the box is the active modal
    // widget. Set up after the click, it would never get to answer.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
        // QVERIFY here returns from the lambda only; the failure is still recorded against the
        // running test.
        QVERIFY(box);
        QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
    });
}
} // namespace

// QtTest runs the private slots as tests: initTestCase once, then init and cleanup around every
// data row of every test. Each `_data` slot supplies the rows for the slot of the same name.
class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userNameFieldsMirrorEachOther_data();
    void userNameFieldsMirrorEachOther();
    void dialogModes_data();
    void dialogModes();
    void agreementLinksOnlyToConfiguredPages_data();
    void agreementLinksOnlyToConfiguredPages();
    void loginNeedsTheAgreement_data();
    void loginNeedsTheAgreement();
    void login_data();
    void login();
    void refusedLoginKeepsTheDialog_data();
    void refusedLoginKeepsTheDialog();
    void registration_data();
    void registration();
    void passwordReset_data();
    void passwordReset();
    void logoutFromTheUserLine_data();
    void logoutFromTheUserLine();
    void registrationChecksInOrder_data();
    void registrationChecksInOrder();
    void resendLockCountsDown_data();
    void resendLockCountsDown();
    void failedCodeRequestLeavesTheButtonEnabled_data();
    void failedCodeRequestLeavesTheButtonEnabled();
    void answerAfterTheDialogClosed_data();
    void answerAfterTheDialogClosed();
    void navigationOpensOneAccountDialog();

private:
    // The simulator's log of requests that reached the vendor service since the last reset or
    // clear. Tests count its entries and read each entry's path and body.
    QJsonArray vendorRequests()
    {
        return sim.get(QStringLiteral("/__sim/requests?service=vendor")).value(QLatin1String("requests")).toArray();
    }
    // Sends a valid request and waits for its answer; true when it is the
    // only one the service has seen, so nothing went out before it.
    bool laterRequestIsTheFirst()
    {
        // Used after an action that must not reach the service. A request that surely goes out is
        // sent and waited for, up to ten seconds; anything the action had sent would already sit
        // before it in the log. Returns false on a timeout, on a second entry, or on a different
        // path.
        bool done = false;
        LoginBL::instance()->sendVerifyCode(
            true, QStringLiteral("13800000001"), [&done](const QString&, int) { done = true; });
        if (!QTest::qWaitFor([&done] { return done; }, 10000))
            return false;
        const QJsonArray requests = vendorRequests();
        return requests.size() == 1
            && requests.first().toObject().value(QLatin1String("path")).toString()
            == QLatin1String("/api/getLoginVerifyCode.json");
    }
    // Accounts with an '@' are created as mail addresses, all others as phones. The request log is
    // cleared afterwards, so counts in vendorRequests start from zero for the test's own actions.
    void createUser(const QString& account, const QString& password)
    {
        const QString key = account.contains(QLatin1Char('@')) ? QStringLiteral("address") : QStringLiteral("phone");
        sim.control(QStringLiteral("/__sim/users"), QJsonObject {{key, account}, {"password", password}});
        sim.control(QStringLiteral("/__sim/requests/clear"));
    }
    // Both read the NavForm built in init, whose labels follow the logged-in user after
    // updateUserInfo and after each log-in or log-out.
    QString userLine() const { return nav->findChild<QLabel*>(QStringLiteral("lbUserName"))->text(); }
    QString accountButton() const { return nav->findChild<QPushButton*>(QStringLiteral("lbLogo1"))->text(); }
    // Asks for a code with the dialog's button and waits for the simulator's
    // code; empty when none came.
    QString requestCode(QWidget* dialog, const QString& account)
    {
        // The button turns disabled only when the resend lock starts, which happens after a
        // successful send. A failed request keeps it enabled, so the wait times out after ten
        // seconds and an empty string comes back. On success, the simulator's stored code for the
        // account is returned.
        auto* button = child<QPushButton>(dialog, "btnGetCode");
        QTest::mouseClick(button, Qt::LeftButton);
        if (!QTest::qWaitFor([button] { return !button->isEnabled(); }, 10000))
            return QString();
        return sim.verifyCode(account);
    }
    static void clickLink(QWidget* dialog, const char* name)
    {
        QTest::mouseClick(child<QLabel>(dialog, name), Qt::LeftButton);
    }

    // sim is shared by all tests: it is started once in initTestCase and reset in each init. nav
    // is rebuilt for every row.
    TestAppDir appDir;
    CloudSim sim;
    std::unique_ptr<NavForm> nav;
};

void TestLoginDialog::initTestCase()
{
    // Requests to the local simulator must go directly, not through a system proxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY2(sim.start(), "simulator did not start");
    // The service base must point at the simulator before any dialog or request is made.
    Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
    // The expected toast and label texts in every row are the zh ones.
    Configurations::instance().language = QStringLiteral("zh");
}

void TestLoginDialog::init()
{
    // Each row starts from a clean state. The simulator is reset, a user left logged in is logged
    // out, and the saved user file is removed so an earlier log-in cannot come back. The toast is
    // hidden and emptied, and a fresh NavForm shows the logged-out user line.
    sim.reset();
    if (LoginBL::instance()->currentUser())
        LoginBL::instance()->logout();
    QFile::remove(LoginBL::userFilePath());
    Toast::instance()->hide();
    Toast::instance()->dialog()->setText(QString());
    nav = std::make_unique<NavForm>();
    nav->updateUserInfo();
}

void TestLoginDialog::cleanup()
{
    // Removes every log-in and registration dialog still around, including those made with new and
    // only watched through QPointer. Flushing deferred deletes then destroys dialogs that had
    // called deleteLater, so no dialog or pending answer carries into the next row.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<LoginDialog*>(widget) || qobject_cast<RegisterDialog*>(widget))
            delete widget;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // nav goes after the dialogs. The agreement addresses are reset to empty so later rows see the
    // default pages again.
    nav.reset();
    Configurations::setValue(QLatin1String(ServiceConfig::UserAgreementUrlKey), QString());
    Configurations::setValue(QLatin1String(ServiceConfig::PrivacyPolicyUrlKey), QString());
}

void TestLoginDialog::userNameFieldsMirrorEachOther_data()
{
    QTest::addColumn<QString>("typedInto");
    QTest::addColumn<QString>("other");
    // One row per tab: typing into either tab's user field must show up in the other.
    QTest::newRow("password tab") << "leUserName1"
                                  << "leUserName2";
    QTest::newRow("code tab") << "leUserName2"
                              << "leUserName1";
}

void TestLoginDialog::userNameFieldsMirrorEachOther()
{
    QFETCH(QString, typedInto);
    QFETCH(QString, other);
    // The dialog is never shown; mirroring works on a hidden dialog too.
    LoginDialog dialog;
    auto* typed = dialog.findChild<QLineEdit*>(typedInto);
    auto* mirror = dialog.findChild<QLineEdit*>(other);
    QVERIFY(typed && mirror);
    QTest::keyClicks(typed, Phone);
    QCOMPARE(mirror->text(), Phone);
    QTest::keyClick(typed, Qt::Key_Backspace);
    QCOMPARE(mirror->text(), Phone.chopped(1));
    // clear() is not a key event, so the mirror must follow programmatic changes as well as
    // typing.
    typed->clear();
    QCOMPARE(mirror->text(), QString());
}

void TestLoginDialog::dialogModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("agreementShown");
    QTest::addColumn<QString>("account"); // typed into the log-in dialog
    QTest::addColumn<QString>("prefilled"); // the new dialog's user name
    // Registration starts with an empty user name even though an account was typed; the reset
    // dialog carries the typed account over.
    QTest::newRow("registration") << int(RegisterDialog::Registration) << "  " << true << Phone << "";
    QTest::newRow("password reset") << int(RegisterDialog::PasswordReset) << "找回密码" << false << Phone << Phone;
}

// The log-in dialog's links open the registration or the reset dialog in its
// place, beside the same window.
void TestLoginDialog::dialogModes()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(bool, agreementShown);
    QFETCH(QString, account);
    QFETCH(QString, prefilled);
    // The window is the parent the log-in dialog and every dialog that replaces it must keep.
    QWidget window;
    QPointer<LoginDialog> login = new LoginDialog(&window);
    login->show();
    QVERIFY(!child<QWidget>(login, "thirdPartyWidget")->isVisible());
    QTest::keyClicks(child<QLineEdit>(login, "leUserName1"), account);

    clickLink(login, mode == RegisterDialog::Registration ? "lbToRegister" : "lbToForgetPwd");
    // QPointer becomes null only on destruction, so this waits until the log-in dialog is deleted,
    // not merely hidden.
    QTRY_VERIFY(login.isNull());
    // Exactly one registration dialog may be open after the switch.
    RegisterDialog* dialog = theOpenDialog<RegisterDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->mode(), mode);
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->windowTitle(), title);
    // The title bar must not offer the context help button.
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(child<QWidget>(dialog, "fmAgreement")->isVisible(), agreementShown);
    QVERIFY(!child<QWidget>(dialog, "thirdPartyWidget")->isVisible());
    QCOMPARE(child<QLineEdit>(dialog, "leUserName")->text(), prefilled);

    // And back to a new log-in dialog.
    QPointer<RegisterDialog> gone(dialog);
    QTest::mouseClick(child<QPushButton>(dialog, "btnGoToLogin"), Qt::LeftButton);
    // The raw pointer dangles once the dialog is deleted, so the QPointer copy is what is waited
    // on.
    QTRY_VERIFY(gone.isNull());
    QVERIFY(theOpenDialog<LoginDialog>());
    // The new log-in dialog is parented to the same window as the first one.
    QCOMPARE(theOpenDialog<LoginDialog>()->parentWidget(), &window);
}

void TestLoginDialog::agreementLinksOnlyToConfiguredPages_data()
{
    QTest::addColumn<QString>("agreement"); // configured addresses
    QTest::addColumn<QString>("privacy");
    QTest::addColumn<QStringList>("links"); // what the label links to
    QTest::addColumn<int>("warnings");
    // Empty addresses mean the default pages; warnings counts rejected addresses per dialog. In
    // "script and file" neither address is accepted, so there are no links and two warnings. In
    // "no host" only the privacy link survives.
    QTest::newRow("defaults") << ""
                              << ""
                              << QStringList {"https://cloud.pelmardesk.com/user-policy.html",
                                     "https://cloud.pelmardesk.com/privacy-agreement.html"}
                              << 0;
    QTest::newRow("own host") << "http://127.0.0.1:8080/user-policy.html"
                              << "https://pages.example.org/privacy-agreement.html"
                              << QStringList {"http://127.0.0.1:8080/user-policy.html",
                                     "https://pages.example.org/privacy-agreement.html"}
                              << 0;
    QTest::newRow("script and file") << "javascript:alert(1)"
                                     << "file:///etc/passwd" << QStringList() << 2;
    QTest::newRow("no host") << "https:///user-policy.html"
                             << "https://cloud.pelmardesk.com/privacy-agreement.html"
                             << QStringList {"https://cloud.pelmardesk.com/privacy-agreement.html"} << 1;
    // Markup in the address stays inside the link's target.
    QTest::newRow("markup") << "https://cloud.pelmardesk.com/a\"><b>x</b>"
                            << "https://cloud.pelmardesk.com/p?a=1&b=<2>"
                            << QStringList {"https://cloud.pelmardesk.com/a%22%3E%3Cb%3Ex%3C/b%3E",
                                   "https://cloud.pelmardesk.com/p?a=1&b=%3C2%3E"}
                            << 0;
}

void TestLoginDialog::agreementLinksOnlyToConfiguredPages()
{
    QFETCH(QString, agreement);
    QFETCH(QString, privacy);
    QFETCH(QStringList, links);
    QFETCH(int, warnings);
    Configurations::setValue(QLatin1String(ServiceConfig::UserAgreementUrlKey), agreement);
    Configurations::setValue(QLatin1String(ServiceConfig::PrivacyPolicyUrlKey), privacy);
    // Captures log messages for the rest of the test so the warnings emitted while the labels are
    // built can be counted.
    const auto log = LogCapture::install();
    LoginDialog login;
    RegisterDialog registration(RegisterDialog::Registration);
    // Both dialogs build the same agreement label from the same configuration, so each row is
    // checked twice.
    for (QDialog* dialog : {static_cast<QDialog*>(&login), static_cast<QDialog*>(&registration)}) {
        auto* label = child<QLabel>(dialog, "lbAgreement");
        // With openExternalLinks set, a click hands the target straight to the system browser.
        QVERIFY(label->openExternalLinks());
        QCOMPARE(linkTargets(label->text()), links);
        // The visible words are the same in every row, so a rejected address drops only the link,
        // never the text.
        QCOMPARE(plainText(label->text()), QStringLiteral("登录后代表您已同意《用户协议》和《隐私政策》"));
    }
    // Each dialog warns once per rejected address. "script and file" gives 2 per dialog, 2 × 2 = 4
    // in all; "no host" gives 2 × 1 = 2.
    QCOMPARE(log->count(QStringLiteral("shown without a link")), 2 * warnings);
}

void TestLoginDialog::loginNeedsTheAgreement_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("password") << 0;
    QTest::newRow("code") << 1;
}

void TestLoginDialog::loginNeedsTheAgreement()
{
    QFETCH(int, tab);
    // The account exists with this password, so only the unchecked agreement can stop the log-in.
    createUser(Phone, QStringLiteral("secret"));
    LoginDialog dialog;
    dialog.show();
    // Index 0 is the password tab and 1 the code tab. Both fields are filled so either tab has all
    // it needs.
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(tab);
    QTest::keyClicks(child<QLineEdit>(&dialog, "leUserName1"), Phone);
    QTest::keyClicks(child<QLineEdit>(&dialog, "lePassword"), QStringLiteral("secret"));
    QTest::keyClicks(child<QLineEdit>(&dialog, "leCode"), QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin1"), Qt::LeftButton);
    // Checked right after the click without waiting: the refusal happens before any request is
    // made.
    QVERIFY(toastShows(QStringLiteral("请同意用户协议和隐私协议!"), Toast::Error));
    // Nothing reached the service before the probe request.
    QVERIFY(laterRequestIsTheFirst());
    QVERIFY(dialog.isVisible());
    QCOMPARE(userLine(), QStringLiteral("请登录"));
}

void TestLoginDialog::login_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("byCode");
    QTest::newRow("mobile, password") << Phone << false;
    QTest::newRow("mail, password") << Mail << false;
    QTest::newRow("mobile, code") << Phone << true;
    QTest::newRow("mail, code") << Mail << true;
}

void TestLoginDialog::login()
{
    QFETCH(QString, account);
    QFETCH(bool, byCode);
    // The password contains a space and a plus sign, which form encoding treats specially. The
    // simulator accepts the log-in only if they arrive as typed.
    createUser(account, QStringLiteral("pw 1+2"));
    // A QPointer tracks the dialog because a successful log-in deletes it.
    QPointer<LoginDialog> dialog = new LoginDialog;
    dialog->show();
    QTest::keyClicks(child<QLineEdit>(dialog, "leUserName1"), account);
    if (byCode) {
        // The code tab reads its own user field; the name typed into the password tab reaches it
        // through mirroring.
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        const QString code = requestCode(dialog, account);
        QVERIFY(!code.isEmpty());
        // The success toast names the channel: one text for a phone, another for a mail address.
        QVERIFY(toastShows(account == Phone ? QStringLiteral("验证码短信已发出!") : QStringLiteral("验证码邮件已发出!"),
            Toast::Information));
        QTest::keyClicks(child<QLineEdit>(dialog, "leCode"), code);
    } else {
        QTest::keyClicks(child<QLineEdit>(dialog, "lePassword"), QStringLiteral("pw 1+2"));
    }
    child<QCheckBox>(dialog, "cbAgreed")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "btnLogin1"), Qt::LeftButton);

    QTRY_VERIFY(dialog.isNull());
    QVERIFY(toastShows(QStringLiteral("登录成功"), Toast::Information));
    QVERIFY(LoginBL::instance()->isLogin());
    // A successful log-in saves the user to the file that init removes.
    QVERIFY(QFile::exists(LoginBL::userFilePath()));
    QCOMPARE(userLine(), QStringLiteral("用户: %1").arg(account));
    QCOMPARE(accountButton(), QStringLiteral("退出登录"));
    // The last request is the log-in itself. Its body carries code= for a code log-in and
    // password= otherwise, never both.
    const QJsonObject sent = vendorRequests().last().toObject();
    QCOMPARE(sent.value("path").toString(), QStringLiteral("/api/recordLogin.json"));
    QCOMPARE(sent.value("body").toString().contains("code="), byCode);
    QCOMPARE(sent.value("body").toString().contains("password="), !byCode);
}

void TestLoginDialog::refusedLoginKeepsTheDialog_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("code");
    // Each row is refused by the service, not by the dialog: a wrong password, a code other than
    // the one sent, or an account the simulator does not know.
    QTest::newRow("wrong password") << Phone << "wrong"
                                    << "";
    QTest::newRow("wrong code") << Phone << ""
                                << "000000";
    QTest::newRow("unknown account") << "13700000000"
                                     << "secret"
                                     << "";
}

void TestLoginDialog::refusedLoginKeepsTheDialog()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, code);
    createUser(Phone, QStringLiteral("secret"));
    // A raw pointer is enough: a refused log-in keeps the dialog, and cleanup deletes it.
    LoginDialog* dialog = new LoginDialog;
    dialog->show();
    QTest::keyClicks(child<QLineEdit>(dialog, "leUserName1"), account);
    if (code.isEmpty()) {
        QTest::keyClicks(child<QLineEdit>(dialog, "lePassword"), password);
    } else {
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        // A code was sent, but another one is typed.
        QVERIFY(!requestCode(dialog, account).isEmpty());
        QTest::keyClicks(child<QLineEdit>(dialog, "leCode"), code);
    }
    child<QCheckBox>(dialog, "cbAgreed")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "btnLogin1"), Qt::LeftButton);

    // Waits for the service's answer. The toast starts with the failure prefix followed by the
    // reason.
    QTRY_VERIFY(toastText().startsWith(QStringLiteral("登录失败:")));
    QCOMPARE(toastType(), int(Toast::Warning));
    // The text must be longer than the prefix plus its space, so an empty reason fails.
    QVERIFY(toastText().size() > QStringLiteral("登录失败: ").size());
    // The same dialog is still the only open log-in dialog; no second one was made.
    QCOMPARE(theOpenDialog<LoginDialog>(), dialog);
    QVERIFY(!LoginBL::instance()->currentUser());
    QCOMPARE(userLine(), QStringLiteral("请登录"));
}

void TestLoginDialog::registration_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("codePath");
    // The code request goes to a different path for a phone than for a mail address.
    QTest::newRow("mobile") << Phone << "/api/getLoginVerifyCode.json";
    QTest::newRow("mail") << Mail << "/api/mailVerifyCode";
}

void TestLoginDialog::registration()
{
    QFETCH(QString, account);
    QFETCH(QString, codePath);
    // Registration is reached through the log-in dialog's link, which deletes the log-in dialog.
    QPointer<LoginDialog> login = new LoginDialog;
    login->show();
    clickLink(login, "lbToRegister");
    QTRY_VERIFY(login.isNull());
    QPointer<RegisterDialog> dialog = theOpenDialog<RegisterDialog>();
    QVERIFY(dialog);

    QTest::keyClicks(child<QLineEdit>(dialog, "leUserName"), account);
    const QString code = requestCode(dialog, account);
    QVERIFY(!code.isEmpty());
    // requestCode has just made the code request, so it is the last entry in the log.
    const QJsonObject codeRequest = vendorRequests().last().toObject();
    QCOMPARE(codeRequest.value("path").toString(), codePath);
    // A registration code: no "mark" for the phone.
    QVERIFY(!codeRequest.value("body").toString().contains("mark="));
    QTest::keyClicks(child<QLineEdit>(dialog, "leCode"), code);
    QTest::keyClicks(child<QLineEdit>(dialog, "lePassword1"), QStringLiteral("new pw"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lePassword2"), QStringLiteral("new pw"));
    child<QCheckBox>(dialog, "cbAgreed")->setChecked(true);
    // On the registration dialog this button sends the registration.
    QTest::mouseClick(child<QPushButton>(dialog, "btnLogin"), Qt::LeftButton);

    // A successful registration logs the user in and closes the dialog without reopening a log-in
    // dialog.
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(toastShows(QStringLiteral("注册成功"), Toast::Information));
    QVERIFY(LoginBL::instance()->isLogin());
    QCOMPARE(userLine(), QStringLiteral("用户: %1").arg(account));
    QCOMPARE(vendorRequests().last().toObject().value("path").toString(), QStringLiteral("/api/registerAndModifyPwd"));
    QVERIFY(openDialogs<LoginDialog>().isEmpty());
}

void TestLoginDialog::passwordReset_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("resetPath");
    // backAtOnce leaves through the back button before the automatic return is due.
    QTest::addColumn<bool>("backAtOnce"); // back to the log-in without waiting
    QTest::newRow("mobile") << Phone << "/api/registerAndModifyPwd" << false;
    QTest::newRow("mail") << Mail << "/api/mailForgetPwd" << false;
    QTest::newRow("mobile, back at once") << Phone << "/api/registerAndModifyPwd" << true;
}

void TestLoginDialog::passwordReset()
{
    QFETCH(QString, account);
    QFETCH(QString, resetPath);
    QFETCH(bool, backAtOnce);
    createUser(account, QStringLiteral("old pw"));
    // The dialog's delayed steps run only when clock.advance is called, so the test can step
    // through them exactly.
    ManualClock clock;
    QPointer<LoginDialog> login = new LoginDialog;
    login->show();
    QTest::keyClicks(child<QLineEdit>(login, "leUserName1"), account);
    clickLink(login, "lbToForgetPwd");
    QTRY_VERIFY(login.isNull());
    QPointer<RegisterDialog> dialog = theOpenDialog<RegisterDialog>();
    QVERIFY(dialog);
    // The account typed into the log-in dialog carries over to the reset dialog.
    QCOMPARE(child<QLineEdit>(dialog, "leUserName")->text(), account);

    // A code for an existing account; the agreement is not asked for.
    const QString code = requestCode(dialog, account);
    QVERIFY(!code.isEmpty());
    QTest::keyClicks(child<QLineEdit>(dialog, "leCode"), code);
    QTest::keyClicks(child<QLineEdit>(dialog, "lePassword1"), QStringLiteral("new pw"));
    QTest::keyClicks(child<QLineEdit>(dialog, "lePassword2"), QStringLiteral("new pw"));
    // The agreement stays unchecked, yet the reset is sent.
    QVERIFY(!child<QCheckBox>(dialog, "cbAgreed")->isChecked());
    QTest::mouseClick(child<QPushButton>(dialog, "btnLogin"), Qt::LeftButton);

    QTRY_VERIFY(toastShows(QStringLiteral("重置成功, 返回登录页面登录!"), Toast::Information));
    QCOMPARE(vendorRequests().last().toObject().value("path").toString(), resetPath);
    // Not logged in by a reset.
    QVERIFY(!LoginBL::instance()->currentUser());
    QCOMPARE(userLine(), QStringLiteral("请登录"));
    if (backAtOnce) {
        // One log-in dialog, also once the way back would have been due.
        QTest::mouseClick(child<QPushButton>(dialog, "btnGoToLogin"), Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
        // After the user has already gone back, the automatic return must not open a second log-in
        // dialog.
        clock.advance(RegisterDialog::BackToLoginMs);
        QCOMPARE(openDialogs<LoginDialog>().size(), 1);
    } else {
        // The notice stays a second, and a second later the log-in dialog
        // takes the reset dialog's place.
        clock.advance(RegisterDialog::ResetNoticeMs);
        QVERIFY(Toast::instance()->dialog()->isHidden());
        // In total ResetNoticeMs + (BackToLoginMs − ResetNoticeMs − 1) = BackToLoginMs − 1 ms have
        // passed, so the reset dialog must still stand.
        clock.advance(RegisterDialog::BackToLoginMs - RegisterDialog::ResetNoticeMs - 1);
        QVERIFY(dialog && dialog->isVisible());
        // Nothing more to send from it.
        QVERIFY(!child<QPushButton>(dialog, "btnLogin")->isEnabled());
        QVERIFY(openDialogs<LoginDialog>().isEmpty());
        // The last millisecond reaches exactly BackToLoginMs, and the log-in dialog replaces the
        // reset dialog.
        clock.advance(1);
        QTRY_VERIFY(dialog.isNull());
    }
    // Both branches end with exactly one log-in dialog; it then proves the new password works.
    login = theOpenDialog<LoginDialog>();
    QVERIFY(login);

    // The new password opens the account.
    QTest::keyClicks(child<QLineEdit>(login, "leUserName1"), account);
    QTest::keyClicks(child<QLineEdit>(login, "lePassword"), QStringLiteral("new pw"));
    child<QCheckBox>(login, "cbAgreed")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(login, "btnLogin1"), Qt::LeftButton);
    QTRY_VERIFY(login.isNull());
    QVERIFY(LoginBL::instance()->isLogin());
    QCOMPARE(userLine(), QStringLiteral("用户: %1").arg(account));
}

void TestLoginDialog::logoutFromTheUserLine_data()
{
    QTest::addColumn<QString>("answer"); // button of the question box
    QTest::addColumn<bool>("loggedOut");
    // btnOk confirms the question; btnMenu_Close dismisses it.
    QTest::newRow("yes") << "btnOk" << true;
    QTest::newRow("no") << "btnMenu_Close" << false;
}

void TestLoginDialog::logoutFromTheUserLine()
{
    QFETCH(QString, answer);
    QFETCH(bool, loggedOut);
    createUser(Phone, QStringLiteral("secret"));
    QPointer<LoginDialog> dialog = new LoginDialog;
    dialog->show();
    QTest::keyClicks(child<QLineEdit>(dialog, "leUserName1"), Phone);
    QTest::keyClicks(child<QLineEdit>(dialog, "lePassword"), QStringLiteral("secret"));
    child<QCheckBox>(dialog, "cbAgreed")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(dialog, "btnLogin1"), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(userLine(), QStringLiteral("用户: %1").arg(Phone));

    // While a user is logged in, the account button must ask about logging out and must not emit
    // loginRequested.
    QSignalSpy loginAsked(nav.get(), &NavForm::loginRequested);
    // Must be set up before the click, because the click blocks in the modal question box.
    answerModalBox(answer);
    QTest::mouseClick(nav->findChild<QPushButton*>(QStringLiteral("lbLogo1")), Qt::LeftButton);
    QCOMPARE(loginAsked.count(), 0);
    QCOMPARE(LoginBL::instance()->isLogin(), !loggedOut);
    // The saved user file is removed only when the log-out is confirmed.
    QCOMPARE(QFile::exists(LoginBL::userFilePath()), !loggedOut);
    QCOMPARE(userLine(), loggedOut ? QStringLiteral("请登录") : QStringLiteral("用户: %1").arg(Phone));
    QCOMPARE(accountButton(), loggedOut ? QStringLiteral("登录") : QStringLiteral("退出登录"));
    if (!loggedOut)
        return;
    QVERIFY(toastShows(QStringLiteral("登出成功"), Toast::Information));
    // Logged out, the same button asks for the log-in.
    QTest::mouseClick(nav->findChild<QPushButton*>(QStringLiteral("lbLogo1")), Qt::LeftButton);
    QCOMPARE(loginAsked.count(), 1);
}

void TestLoginDialog::registrationChecksInOrder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password1");
    QTest::addColumn<QString>("password2");
    QTest::addColumn<bool>("agreed");
    QTest::addColumn<QString>("toast"); // what the toast starts with
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("sent"); // a request reached the service

    const int reg = RegisterDialog::Registration;
    const int reset = RegisterDialog::PasswordReset;
    const QString noName = QStringLiteral("用户名不能为空!");
    const QString noPassword = QStringLiteral("密码不能为空!");
    const QString differ = QStringLiteral("两次密码不一致, 请确认后再次输入!");
    const QString agree = QStringLiteral("请同意用户协议和隐私协议!");
    // Each row breaks every later check too: the first one speaks.
    QTest::newRow("no name") << reg << ""
                             << ""
                             << "a" << false << noName << 1 << false;
    // A name made only of spaces counts as empty, even when everything else is valid.
    QTest::newRow("blank name") << reg << "  "
                                << "a"
                                << "a" << true << noName << 1 << false;
    QTest::newRow("no password") << reg << Phone << ""
                                 << "a" << false << noPassword << 1 << false;
    QTest::newRow("passwords differ") << reg << Phone << "a"
                                      << "b" << false << differ << 1 << false;
    // A missing second password is reported as a mismatch, not as a missing password.
    QTest::newRow("second password missing") << reg << Phone << "a"
                                             << "" << true << differ << 1 << false;
    QTest::newRow("not agreed") << reg << Phone << "a"
                                << "a" << false << agree << 1 << false;
    // "abc" is neither a phone nor a mail address. It is only caught after the agreement check,
    // and never reaches the service.
    QTest::newRow("no account kind") << reg << "abc"
                                     << "a"
                                     << "a" << true << "请输入有效的手机号或者邮箱" << 2 << false;
    // Every local check passes, so the request goes out and the service's refusal is shown with
    // the registration failure prefix.
    QTest::newRow("registration sent") << reg << Phone << "a"
                                       << "a" << true << "注册失败:" << 2 << true;
    // The reset rows have no agreement check, so the last one is sent with the agreement
    // unchecked.
    QTest::newRow("reset: no name") << reset << ""
                                    << ""
                                    << "" << false << noName << 1 << false;
    QTest::newRow("reset: no password") << reset << Phone << ""
                                        << "" << false << noPassword << 1 << false;
    QTest::newRow("reset: passwords differ") << reset << Phone << "a"
                                             << "b" << false << differ << 1 << false;
    QTest::newRow("reset: no agreement needed") << reset << Phone << "a"
                                                << "a" << false << "密码重置失败:" << 2 << true;
}

void TestLoginDialog::registrationChecksInOrder()
{
    QFETCH(int, mode);
    QFETCH(QString, account);
    QFETCH(QString, password1);
    QFETCH(QString, password2);
    QFETCH(bool, agreed);
    QFETCH(QString, toast);
    QFETCH(int, type);
    QFETCH(bool, sent);
    RegisterDialog dialog(mode);
    dialog.show();
    // setText rather than typing, so the checks do not depend on key events. The code is always
    // filled, so it never decides a row.
    child<QLineEdit>(&dialog, "leUserName")->setText(account);
    child<QLineEdit>(&dialog, "leCode")->setText(QStringLiteral("123456"));
    child<QLineEdit>(&dialog, "lePassword1")->setText(password1);
    child<QLineEdit>(&dialog, "lePassword2")->setText(password2);
    child<QCheckBox>(&dialog, "cbAgreed")->setChecked(agreed);
    QTest::mouseClick(child<QPushButton>(&dialog, "btnLogin"), Qt::LeftButton);
    // Rows that are sent wait for the service's answer and allow exactly one request. Local
    // refusals are checked at once and followed by the probe request.
    if (sent) {
        QTRY_VERIFY(toastText().startsWith(toast));
        QCOMPARE(vendorRequests().size(), 1);
    } else {
        QCOMPARE(toastText(), toast);
        QVERIFY(laterRequestIsTheFirst());
    }
    QCOMPARE(toastType(), type);
    // In every row, the dialog stays open after a refusal.
    QVERIFY(dialog.isVisible());
}

void TestLoginDialog::resendLockCountsDown_data()
{
    QTest::addColumn<int>("mode"); // -1 the log-in dialog, else a registration dialog's mode
    QTest::addColumn<int>("jumpSeconds"); // the wall clock is set halfway through
    QTest::newRow("log-in") << -1 << 0;
    QTest::newRow("log-in, clock set ahead an hour") << -1 << 3600;
    QTest::newRow("log-in, clock set back an hour") << -1 << -3600;
    QTest::newRow("registration") << int(RegisterDialog::Registration) << 0;
    QTest::newRow("registration, clock set back a day") << int(RegisterDialog::Registration) << -86400;
    QTest::newRow("password reset, clock set ahead") << int(RegisterDialog::PasswordReset) << 600;
}

// Once a code was sent the button is locked for 60 seconds, counting down on
// its face; setting the computer's clock changes nothing of that.
void TestLoginDialog::resendLockCountsDown()
{
    QFETCH(int, mode);
    QFETCH(int, jumpSeconds);
    // A new account for a registration code, an existing one otherwise.
    if (mode != RegisterDialog::Registration)
        createUser(Phone, QStringLiteral("secret"));
    JumpingClock clock;
    std::unique_ptr<QDialog> dialog;
    if (mode < 0) {
        dialog = std::make_unique<LoginDialog>();
        child<QTabWidget>(dialog.get(), "tabWidget")->setCurrentIndex(1);
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "leUserName2"), Phone);
    } else {
        dialog = std::make_unique<RegisterDialog>(mode);
        QTest::keyClicks(child<QLineEdit>(dialog.get(), "leUserName"), Phone);
    }
    // The unique_ptr owns the dialog. Left on delete-on-close, the close at the end would delete
    // it and the unique_ptr would delete it again.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    auto* button = child<QPushButton>(dialog.get(), "btnGetCode");
    QCOMPARE(button->text(), GetCode);
    QVERIFY(!requestCode(dialog.get(), Phone).isEmpty());

    QStringList faces {button->text()};
    // One step per tick across the whole lock. With a 60-second lock and 250 ms ticks that would
    // be 240 steps, and the jump would come at step 120.
    const int steps = LoginDialog::ResendLockSeconds * 1000 / LoginDialog::ResendTickMs;
    for (int step = 1; step <= steps; ++step) {
        // The wall clock is set halfway through. The lock must keep following advanced time, so it
        // ends neither early nor late.
        if (step == steps / 2)
            clock.jump(jumpSeconds);
        // A second request is impossible while the lock lasts.
        QTest::mouseClick(button, Qt::LeftButton);
        clock.advance(LoginDialog::ResendTickMs);
        // Only changes of the face are recorded. A 60-second lock must give "60s", "59s", …, "1s",
        // then the idle face. So the face right after the request is already the full count.
        if (faces.last() != button->text())
            faces << button->text();
        // Disabled on every step except the last; the message names the step that broke.
        QVERIFY2(button->isEnabled() == (step == steps), qPrintable(QString::number(step)));
    }
    QStringList expected;
    for (int second = LoginDialog::ResendLockSeconds; second > 0; --second)
        expected << QStringLiteral("%1s").arg(second);
    expected << GetCode;
    QCOMPARE(faces, expected);
    QCOMPARE(vendorRequests().size(), 1);

    // The lock is over: nothing keeps ticking, and a new code may be asked for.
    QVERIFY(!requestCode(dialog.get(), Phone).isEmpty());
    QCOMPARE(vendorRequests().size(), 2);
    // Closing the dialog ends the lock at once.
    const int pending = clock.pendingTimers();
    dialog->close();
    QCOMPARE(clock.pendingTimers(), pending - 1);
}

void TestLoginDialog::failedCodeRequestLeavesTheButtonEnabled_data()
{
    QTest::addColumn<int>("mode"); // -1 the log-in dialog
    QTest::addColumn<QString>("account");
    // The fault is applied by the simulator to the vendor service; an empty fault means a normal
    // answer. An empty toast means any non-empty text is accepted.
    QTest::addColumn<QString>("fault"); // kind of a fault on the code request
    QTest::addColumn<QString>("toast"); // empty: any text
    QTest::addColumn<int>("type");
    QTest::newRow("log-in, unknown account") << -1 << "13700000000"
                                             << ""
                                             << "" << int(Toast::Error);
    QTest::newRow("log-in, no account kind") << -1 << "abc"
                                             << ""
                                             << "请输入手机号或者邮箱号" << int(Toast::Warning);
    QTest::newRow("log-in, server error") << -1 << Phone << "status"
                                          << "" << int(Toast::Error);
    QTest::newRow("log-in, not JSON") << -1 << Phone << "notjson"
                                      << "" << int(Toast::Error);
    QTest::newRow("registration, already registered") << int(RegisterDialog::Registration) << Phone << ""
                                                      << "" << int(Toast::Error);
    QTest::newRow("reset, connection dropped") << int(RegisterDialog::PasswordReset) << Mail << "drop"
                                               << "" << int(Toast::Error);
}

void TestLoginDialog::failedCodeRequestLeavesTheButtonEnabled()
{
    QFETCH(int, mode);
    QFETCH(QString, account);
    QFETCH(QString, fault);
    QFETCH(QString, toast);
    QFETCH(int, type);
    // Both accounts exist. "already registered" is therefore refused by the service, and the reset
    // row fails only through the dropped connection.
    createUser(Phone, QStringLiteral("secret"));
    createUser(Mail, QStringLiteral("secret"));
    // The fault is in place before the dialog sends anything.
    if (!fault.isEmpty())
        sim.control(QStringLiteral("/__sim/faults"), QJsonObject {{"target", "vendor"}, {"kind", fault}});
    std::unique_ptr<QDialog> dialog;
    if (mode < 0) {
        dialog = std::make_unique<LoginDialog>();
        // The code tab's user field is filled without switching tabs; the code button still reads
        // it.
        child<QLineEdit>(dialog.get(), "leUserName2")->setText(account);
    } else {
        dialog = std::make_unique<RegisterDialog>(mode);
        child<QLineEdit>(dialog.get(), "leUserName")->setText(account);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    auto* button = child<QPushButton>(dialog.get(), "btnGetCode");
    QTest::mouseClick(button, Qt::LeftButton);
    // Some failures are reported before any request and others after the answer, so this waits for
    // the toast in both cases.
    QTRY_VERIFY(Toast::instance()->dialog()->isVisible());
    if (!toast.isEmpty())
        QCOMPARE(toastText(), toast);
    QVERIFY(!toastText().isEmpty());
    QCOMPARE(toastType(), type);
    // A failed request starts no lock: the button stays enabled and shows the idle face.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), GetCode);
}

void TestLoginDialog::answerAfterTheDialogClosed_data()
{
    QTest::addColumn<QString>("action");
    // path is the request expected to be in flight when the dialog closes.
    QTest::addColumn<QString>("path"); // the request in flight
    QTest::newRow("log-in") << "login"
                            << "/api/recordLogin.json";
    QTest::newRow("log-in code") << "loginCode"
                                 << "/api/getLoginVerifyCode.json";
    QTest::newRow("registration") << "register"
                                  << "/api/registerAndModifyPwd";
    QTest::newRow("registration code") << "registerCode"
                                       << "/api/mailVerifyCode";
    QTest::newRow("password reset") << "reset"
                                    << "/api/mailForgetPwd";
}

// A dialog closed while its request runs is gone when the answer comes: the
// answer is dropped quietly (the account logic still does its part).
void TestLoginDialog::answerAfterTheDialogClosed()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    createUser(Phone, QStringLiteral("secret"));
    createUser(Mail, QStringLiteral("secret"));
    const QString code = QStringLiteral("135790");
    // With a fixed code, the code to type is known in advance without reading it back.
    sim.control(QStringLiteral("/__sim/vendor"), QJsonObject {{"fixedCode", code}});
    // Registration and reset need a valid code already issued. It is requested here, and the log
    // is cleared so only the in-flight request is counted later.
    if (action == QLatin1String("register") || action == QLatin1String("reset")) {
        // A valid code for the account waits at the service.
        const QString account = action == QLatin1String("register") ? QStringLiteral("new@mail.example.com") : Mail;
        bool sent = false;
        LoginBL::instance()->sendVerifyCode(
            action == QLatin1String("register"), account, [&sent](const QString&, int) { sent = true; });
        QTRY_VERIFY(sent);
        sim.control(QStringLiteral("/__sim/requests/clear"));
    }
    // Clears the toast from that code request, so any toast seen later can only come from the late
    // answer.
    Toast::instance()->hide();
    Toast::instance()->dialog()->setText(QString());
    // Every vendor answer is now held for 700 ms, which leaves time to close the dialog before it
    // arrives.
    sim.control(
        QStringLiteral("/__sim/faults"), QJsonObject {{"target", "vendor"}, {"kind", "delay"}, {"delayMs", 700}});

    QPointer<QDialog> dialog;
    if (action.startsWith(QLatin1String("login"))) {
        auto* login = new LoginDialog;
        dialog = login;
        login->show();
        // Agreement, name and password are filled for both log-in actions. "loginCode" switches to
        // the code tab and clicks the code button instead of logging in.
        child<QCheckBox>(login, "cbAgreed")->setChecked(true);
        QTest::keyClicks(child<QLineEdit>(login, "leUserName1"), Phone);
        QTest::keyClicks(child<QLineEdit>(login, "lePassword"), QStringLiteral("secret"));
        if (action == QLatin1String("loginCode"))
            child<QTabWidget>(login, "tabWidget")->setCurrentIndex(1);
        QTest::mouseClick(
            child<QPushButton>(login, action == QLatin1String("login") ? "btnLogin1" : "btnGetCode"), Qt::LeftButton);
    } else {
        auto* other = new RegisterDialog(
            action == QLatin1String("reset") ? RegisterDialog::PasswordReset : RegisterDialog::Registration);
        dialog = other;
        other->show();
        child<QCheckBox>(other, "cbAgreed")->setChecked(true);
        child<QLineEdit>(other, "leUserName")
            ->setText(action == QLatin1String("reset") ? Mail : QStringLiteral("new@mail.example.com"));
        child<QLineEdit>(other, "leCode")->setText(code);
        child<QLineEdit>(other, "lePassword1")->setText(QStringLiteral("pw"));
        child<QLineEdit>(other, "lePassword2")->setText(QStringLiteral("pw"));
        // "registerCode" asks for a code for the new mail address; the other two submit with the
        // issued code.
        QTest::mouseClick(child<QPushButton>(other, action.endsWith(QLatin1String("Code")) ? "btnGetCode" : "btnLogin"),
            Qt::LeftButton);
    }
    // The dialog is closed while its request is still held, then waited on until it is deleted.
    dialog->close();
    QTRY_VERIFY(dialog.isNull());
    // Exactly the one request that was in flight reached the service.
    QTRY_COMPARE(vendorRequests().size(), 1);
    QCOMPARE(vendorRequests().first().toObject().value("path").toString(), path);

    // A request sent now, held as long, is answered after the first.
    bool later = false;
    // This probe is held for the same 700 ms. Once its callback runs, the first answer has already
    // been handled, assuming the simulator answers in order.
    LoginBL::instance()->sendVerifyCode(
        true, QStringLiteral("13800000002"), [&later](const QString&, int) { later = true; });
    QTRY_VERIFY(later);
    // The late answer showed no toast; on failure, the unexpected text is printed.
    QVERIFY2(toastText().isEmpty(), qPrintable(toastText()));
    QVERIFY(openDialogs<LoginDialog>().isEmpty());
    QVERIFY(openDialogs<RegisterDialog>().isEmpty());
    // The account logic still acts on the answer: a log-in or a registration logs the user in,
    // while codes and resets do not.
    const bool logsIn = action == QLatin1String("login") || action == QLatin1String("register");
    QCOMPARE(LoginBL::instance()->isLogin(), logsIn);
    QCOMPARE(userLine().startsWith(QStringLiteral("用户: ")), logsIn);
}

// The navigation's log-in button opens one log-in dialog beside the main
// window; asked again while an account dialog is open, it shows that one.
void TestLoginDialog::navigationOpensOneAccountDialog()
{
    // The dialogs the navigation opens are children of the main window, so findChildren finds
    // them.
    MainWindow window;
    auto* accountButton = window.navForm()->findChild<QPushButton*>(QStringLiteral("lbLogo1"));
    QTest::mouseClick(accountButton, Qt::LeftButton);
    QList<LoginDialog*> dialogs = window.findChildren<LoginDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QTest::mouseClick(accountButton, Qt::LeftButton);
    // A second click shows the existing dialog; the list of log-in dialogs is unchanged.
    QCOMPARE(window.findChildren<LoginDialog*>(), dialogs);

    // The registration dialog takes the log-in dialog's place.
    clickLink(dialogs.first(), "lbToRegister");
    QTRY_COMPARE(window.findChildren<LoginDialog*>().size(), 0);
    QCOMPARE(window.findChildren<RegisterDialog*>().size(), 1);
    // While the registration dialog is open, the button opens no log-in dialog.
    QTest::mouseClick(accountButton, Qt::LeftButton);
    QCOMPARE(window.findChildren<LoginDialog*>().size(), 0);
    QCOMPARE(window.findChildren<RegisterDialog*>().size(), 1);

    // Once it is closed, the button opens a new log-in dialog.
    window.findChildren<RegisterDialog*>().first()->close();
    QTRY_COMPARE(window.findChildren<RegisterDialog*>().size(), 0);
    QTest::mouseClick(accountButton, Qt::LeftButton);
    QCOMPARE(window.findChildren<LoginDialog*>().size(), 1);
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots. The moc include is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestLoginDialog)
#include "tst_logindialog.moc"
