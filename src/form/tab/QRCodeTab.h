#pragma once

#include "orm/AudioRecordVO.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace Ui {
class QRCodeTab;
}

// The share pop-up's page: the QR code of a record's share page, or, when the
// record's signed link has expired, a notice with a button that renews it.
class QRCodeTab : public QWidget
{
    Q_OBJECT
public:
    enum Page { QrCodePage = 0, ExpiredPage = 1 };

    explicit QRCodeTab(QWidget* parent = nullptr);
    ~QRCodeTab() override;

    // Shows the share page of `code` for the record (a copy is kept).
    void setRecord(const AudioRecordVO& record, const QString& code);
    const AudioRecordVO& record() const { return shown; }
    // The text the QR code carries.
    QString shareText() const { return text; }
    int currentPage() const;

    // The record link's "Expires" (seconds since the epoch); 0 when absent.
    static qint64 expiresOf(const QString& link);
    // The object key a storage link names, percent-decoding undone: the
    // link's path without its leading "/" (and without the bucket for a
    // path-style link), to the end when there is no "?".
    static QString objectKeyOf(const QString& link);
    // Validity of a renewed link in seconds: the configured one when it is 1
    // to MaxValiditySeconds, else MaxValiditySeconds.
    static qint64 renewalValiditySeconds();
    static constexpr qint64 MaxValiditySeconds = 1728000; // 20 days

    // The QR code of text on a white square of `size` pixels: whole-pixel
    // modules, centred, with a quiet zone of QuietModules modules around
    // them. A null image when the text cannot be encoded.
    static QImage qrImage(const QString& text, const QSize& size);
    static constexpr int QuietModules = 4;

public slots:
    // Renews the shown record's link and stores the record.
    void btnRecreate_clicked(bool checked);
    void btnRecreate_clicked();

signals:
    // The record's link was renewed and stored.
    void recordRenewed(qint64 id);

private:
    void showPage();

    std::unique_ptr<Ui::QRCodeTab> form;
    AudioRecordVO shown;
    QString code;
    QString text;
};
