#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class UpgradeDialog;
}

// Presents an update offer and drives its download. A mandatory offer cannot
// be dismissed: only finishing the download or stopping it (which ends the
// program) closes it.
class UpgradeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpgradeDialog(QWidget* parent = nullptr);
    ~UpgradeDialog() override;

    // The offer: "new version found" with the version, and the release notes
    // as written (they come from the network and are never read as markup).
    // A mandatory offer makes the dialog application-modal.
    void setOffer(const QString& version, bool isMandatory, const QString& title, const QString& content);
    // Shows the progress bar at `value` (0 to 100).
    void setProgress(int value);
    // Closes the dialog whatever the offer: the download finished or stopped.
    void finish();

    bool mandatory() const { return isMandatory; }
    QString offeredVersion() const { return version; }
    QString offeredTitle() const { return title; }

    // What ends the program after a mandatory update was stopped; the main
    // window sets its quit path here.
    void setQuitHandler(std::function<void()> handler) { quitHandler = std::move(handler); }

    // From stopping a mandatory update to the end of the program.
    static constexpr int QuitDelayMs = 500;
    static constexpr int ToastMs = 2000;

public slots:
    void on_btnUpgrade_clicked();
    void on_btnIgnore_clicked();
    void on_btnHide_clicked();
    void on_btnStop_clicked();
    // Escape and the close button.
    void reject() override;

private:
    std::unique_ptr<Ui::UpgradeDialog> form;
    bool isMandatory = false;
    QString version;
    QString title;
    std::function<void()> quitHandler;
};
