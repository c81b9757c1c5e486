/*
 * Renders a record's share code as a QR image and chooses between the QR page and the expired page
 * from the record's signed link in attr1. setRecord keeps a copy of the record, builds the share
 * URL from the code, paints it and calls showPage. The renew button signs a fresh link for the
 * same object key and saves the record through the service. On success it replaces the copy, picks
 * the page again and emits recordRenewed. The static helpers parse links and draw the code without
 * touching any widget.
 */
#include "form/tab/QRCodeTab.h"

#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "log/Logger.h"
#include "logic/common/OssCloudHelper.h"
#include "orm/http/HttpHelper.h"
#include "ui_QRCodeTab.h"
#include "util/Clock.h"
#include "util/Toast.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <qrencode.h>

QRCodeTab::QRCodeTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::QRCodeTab)
{
    form->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    connect(form->btnRecreate, &QPushButton::clicked, this, qOverload<bool>(&QRCodeTab::btnRecreate_clicked));
}

QRCodeTab::~QRCodeTab() = default;

int QRCodeTab::currentPage() const
{
    return form->stackedWidget->currentIndex();
}

qint64 QRCodeTab::expiresOf(const QString& link)
{
    // A link without a query, or without an Expires item, gives 0, since an empty value converts
    // to 0.
    const int query = link.indexOf(QLatin1Char('?'));
    if (query < 0)
        return 0;
    const QUrlQuery items(link.mid(query + 1));
    return items.queryItemValue(QStringLiteral("Expires")).toLongLong();
}

QString QRCodeTab::objectKeyOf(const QString& link)
{
    // indexOf yields -1 when there is no "?", and left(-1) keeps the whole link.
    QString path = link.left(link.indexOf(QLatin1Char('?')));
    QString host;
    const int scheme = path.indexOf(QLatin1String("://"));
    // With a scheme, the text between "://" and the next "/" is the host and the rest is the path.
    // Without a scheme, only the part after the last "/" is kept.
    if (scheme >= 0) {
        const int slash = path.indexOf(QLatin1Char('/'), scheme + 3);
        host = path.mid(scheme + 3, slash < 0 ? -1 : slash - scheme - 3);
        path = slash < 0 ? QString() : path.mid(slash + 1);
    } else {
        path = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }
    // Links name the object percent-encoded ("%20" for a blank); the storage
    // signs the decoded name.
    QString key = QUrl::fromPercentEncoding(path.toUtf8());
    const QString bucket = ServiceConfig::ossBucket();
    // A path-style link carries the bucket as its first path segment, which is stripped. A link
    // whose host already starts with the bucket keeps its path as is.
    if (!host.startsWith(bucket + QLatin1Char('.')) && key.startsWith(bucket + QLatin1Char('/')))
        key = key.mid(bucket.size() + 1);
    return key;
}

qint64 QRCodeTab::renewalValiditySeconds()
{
    const qint64 configured = Configurations::instance().audioValidityTime;
    // Zero, negative values and anything above 1728000 fall back to 1728000, while 3600 stays
    // 3600.
    return configured >= 1 && configured <= MaxValiditySeconds ? configured : MaxValiditySeconds;
}

QImage QRCodeTab::qrImage(const QString& text, const QSize& size)
{
    const QByteArray utf8 = text.toUtf8();
    // The libqrencode arguments are: version 2 as the smallest allowed (larger when the text needs
    // it), error correction level Q, 8-bit mode and case-sensitive.
    QRcode* code = QRcode_encodeString(utf8.constData(), 2, QR_ECLEVEL_Q, QR_MODE_8, 1);
    if (!code) {
        LOG_ERROR() << "The QR code of" << qUtf8Printable(text) << "could not be made";
        return {};
    }
    const int modules = code->width;
    const int side = qMin(size.width(), size.height());
    // Whole pixels per module: scanners read fractional modules badly, and
    // they need the white border around the code.
    const int unit = qMax(1, side / (modules + 2 * QuietModules));
    const QSize imageSize
        = size.expandedTo(QSize(unit * (modules + 2 * QuietModules), unit * (modules + 2 * QuietModules)));
    QImage image(imageSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const int left = (imageSize.width() - unit * modules) / 2;
    const int top = (imageSize.height() - unit * modules) / 2;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module byte marks a dark module.
            if (code->data[y * modules + x] & 1)
                painter.drawRect(left + x * unit, top + y * unit, unit, unit);
        }
    }
    painter.end();
    QRcode_free(code);
    return image;
}

void QRCodeTab::setRecord(const AudioRecordVO& record, const QString& shareCode)
{
    shown = record;
    code = shareCode;
    text = ServiceConfig::recordShareUrl(code);
    const QImage image = qrImage(text, form->lbQrCode->size());
    form->lbQrCode->setPixmap(QPixmap::fromImage(image));
    showPage();
}

void QRCodeTab::showPage()
{
    const qint64 expires = expiresOf(shown.attr1);
    // A link without Expires counts as valid, so such a record always shows the QR code. Otherwise
    // the page turns to expired at the Expires second.
    const bool valid = expires <= 0 || Clock::currentDateTime().toSecsSinceEpoch() < expires;
    form->stackedWidget->setCurrentIndex(valid ? QrCodePage : ExpiredPage);
}

void QRCodeTab::btnRecreate_clicked(bool)
{
    btnRecreate_clicked();
}

void QRCodeTab::btnRecreate_clicked()
{
    const QString key = objectKeyOf(shown.attr1);
    const qint64 expires = Clock::currentDateTime().toSecsSinceEpoch() + renewalValiditySeconds();
    // An empty key skips signing, so the failure path below covers both cases.
    const QString link = key.isEmpty() ? QString() : OssCloudHelper::presignedUrl(key, expires);
    if (link.isEmpty()) {
        LOG_ERROR() << "No new share link for record" << shown.id << "object" << qUtf8Printable(key);
        Toast::instance()->show(Toast::Error, tr("分享码有效期更新失败!"), 2000);
        return;
    }
    AudioRecordVO renewed = shown;
    renewed.attr1 = link;
    // The button stays disabled until the request ends either way, which blocks a second renewal
    // while one is in flight.
    form->btnRecreate->setEnabled(false);
    QPointer<QRCodeTab> self(this);
    HttpHelper::editiorSaveRecord(HttpHelper::serviceBaseUrl(), renewed)
        ->success([self, renewed](const HttpRequest::Response&, const AudioRecordVO&) {
            // The page can be destroyed before the reply arrives; the QPointer then reads null.
            if (!self)
                return;
            self->form->btnRecreate->setEnabled(true);
            self->shown = renewed;
            self->showPage();
            emit self->recordRenewed(renewed.id);
        })
        ->fail([self, renewed](const HttpRequest::Response& response, int code) {
            if (!self)
                return;
            self->form->btnRecreate->setEnabled(true);
            LOG_ERROR() << "Renewing the share link of record" << renewed.id << "failed: rc"
                        << qUtf8Printable(response.rc) << qUtf8Printable(response.msg) << "code" << code;
            Toast::instance()->show(Toast::Error, tr("分享码有效期更新失败!"), 2000);
        });
}
