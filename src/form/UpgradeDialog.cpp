/*
 * Drives an update offer through two sets of buttons: the choice (upgrade, ignore) and the
 * download (stop, hide, progress bar). The mandatory flag decides the exits: ignore and reject
 * refuse with a toast, and stop asks, then stops the download and runs the quit handler, or
 * QApplication::exit(0) when none is set, QuitDelayMs later. finish() closes through
 * QDialog::done, which bypasses the reject() override.
 */
#include "form/UpgradeDialog.h"

#include "config/Configurations.h"
#include "log/Logger.h"
#include "ui_UpgradeDialog.h"
#include "util/Clock.h"
#include "util/QUIMessageBox.h"
#include "util/Toast.h"
#include "util/UpgradeHelper.h"

#include <QApplication>
#include <QMessageBox>

UpgradeDialog::UpgradeDialog(QWidget* parent)
    : QDialog(parent)
    , form(new Ui::UpgradeDialog)
{
    form->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo.png")));
    // The download controls stay hidden until btnUpgrade is clicked.
    form->pbDownload->hide();
    form->btnStop->hide();
    form->btnHide->hide();
}

UpgradeDialog::~UpgradeDialog() = default;

void UpgradeDialog::setOffer(
    const QString& offeredVersion, bool mandatory, const QString& offerTitle, const QString& content)
{
    isMandatory = mandatory;
    version = offeredVersion;
    title = offerTitle;
    form->lbNewVersion->setText(tr("发现新版本%1").arg(version));
    form->lbUpgradeContent->setText(content);
    // A new offer starts at the choice again.
    form->pbDownload->hide();
    form->pbDownload->setValue(0);
    form->btnStop->hide();
    form->btnHide->hide();
    form->btnUpgrade->show();
    form->btnIgnore->show();
    // Modality is only changed while the dialog is hidden; a visible dialog keeps the modality it
    // was shown with.
    if (!isVisible())
        setWindowModality(isMandatory ? Qt::ApplicationModal : Qt::NonModal);
}

void UpgradeDialog::setProgress(int value)
{
    form->pbDownload->show();
    // Out-of-range values are clamped: 130 shows 100, -5 shows 0.
    form->pbDownload->setValue(qBound(0, value, 100));
}

void UpgradeDialog::finish()
{
    QDialog::done(QDialog::Accepted);
}

void UpgradeDialog::on_btnUpgrade_clicked()
{
    form->btnUpgrade->hide();
    form->btnIgnore->hide();
    form->btnStop->show();
    form->btnHide->show();
    UpgradeHelper::instance()->startDownload();
}

void UpgradeDialog::on_btnIgnore_clicked()
{
    if (isMandatory) {
        Toast::instance()->show(Toast::Error, tr("最新版本有重大升级, 无法忽略, 请更新最新版本"), ToastMs);
        return;
    }
    LOG_INFO() << "忽略版本:" << qUtf8Printable(version);
    // The version is stored as ignored before the dialog is rejected.
    Configurations::instance().addIgnoreVersion(version);
    QDialog::reject();
}

void UpgradeDialog::on_btnHide_clicked()
{
    hide();
}

void UpgradeDialog::on_btnStop_clicked()
{
    if (!isMandatory) {
        UpgradeHelper::instance()->stopDownload();
        return;
    }
    const int answer
        = QUIMessageBox::askQuestion(tr("<font color='red'>版本有重大更新,<br> 不更新的情况下无法使用!</font>"));
    if (answer != QMessageBox::Yes)
        return;
    LOG_INFO() << "停止必须的更新, 程序将退出";
    // Stopping closes (and deletes) this dialog: the quit is left with the
    // window that owns it, or the application.
    QObject* receiver = parent() ? parent() : static_cast<QObject*>(qApp);
    // Copied into a local, so the call scheduled below does not read this dialog's member.
    std::function<void()> quit = quitHandler;
    if (!quit)
        quit = [] { QApplication::exit(0); };
    // The download stops at once; only the quit waits QuitDelayMs (500).
    UpgradeHelper::instance()->stopDownload();
    Clock::after(QuitDelayMs, receiver, quit);
}

void UpgradeDialog::reject()
{
    // Escape and the close button land here, so a mandatory offer stays open.
    if (isMandatory) {
        Toast::instance()->show(Toast::Error, tr("最新版本有重大升级, 更新之前无法使用, 请更新最新版本"), ToastMs);
        return;
    }
    QDialog::reject();
}
