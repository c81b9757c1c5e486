/*
 * Builds the toast window in code: a frameless splash-type dialog that shows without taking
 * activation, a word-wrapped plain-text label, and a clickable close label watched by this
 * dialog's event filter. setType paints the band through the palette's Window colour. setText
 * resizes the window to the text within 220 to 640 pixels of width, and placeOnScreen positions it
 * near the bottom of the screen.
 */
#include "util/ToastDlg.h"

#include "util/AppHelper.h"
#include "util/IconHelper.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace {
constexpr int bottomGap = 80;
constexpr int toastMinWidth = 220;
constexpr int toastMaxWidth = 640;
} // namespace

ToastDlg::ToastDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ToastDlg"));
    setWindowTitle(QStringLiteral("PelmarDesk"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Needed so the palette's Window colour set in setType actually fills the background.
    setAutoFillBackground(true);
    setMinimumSize(toastMinWidth, 40);
    setMaximumWidth(toastMaxWidth);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 10, 8);
    layout->setSpacing(8);

    labText = new QLabel(this);
    labText->setObjectName(QStringLiteral("labText"));
    labText->setStyleSheet(QStringLiteral("color: white; background:transparent"));
    labText->setWordWrap(true);
    labText->setTextFormat(Qt::PlainText);
    labText->setAlignment(Qt::AlignCenter);
    layout->addWidget(labText, 1);

    labClose = new QLabel(this);
    labClose->setObjectName(QStringLiteral("labClose"));
    labClose->setStyleSheet(QStringLiteral("background:transparent"));
    labClose->setCursor(Qt::PointingHandCursor);
    labClose->setAlignment(Qt::AlignCenter);
    labClose->setFixedSize(18, 18);
    labClose->setPixmap(IconHelper::glyphPixmap(QChar(0xF00D), 18, QColor(255, 255, 255, 220), 12));
    // A QLabel has no click signal, so presses on the close label are caught in eventFilter.
    labClose->installEventFilter(this);
    layout->addWidget(labClose);

    setType(0);
}

QColor ToastDlg::colourOf(int type)
{
    switch (type) {
    case 0:
        return QColor(0x99, 0x99, 0x99);
    case 1:
        return QColor(0xFE, 0xAA, 0x33);
    default:
        return QColor(0xFF, 0x51, 0x51, 200);
    }
}

void ToastDlg::setType(int type)
{
    kind = type;
    QPalette palette = this->palette();
    palette.setColor(QPalette::All, QPalette::Window, colourOf(type));
    setPalette(palette);
}

void ToastDlg::setText(const QString& text)
{
    labText->setText(text);
    adjustSize();
}

QString ToastDlg::text() const
{
    return labText->text();
}

void ToastDlg::placeOnScreen()
{
    QScreen* screen = AppHelper::screenAt();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    adjustSize();
    // Centred horizontally, 80 pixels above the bottom of the available area. Example: an area of
    // 1920x1040 at the origin and a 300x40 toast give x = 959 - 150 = 809 and y = 1039 - 80 - 40 =
    // 919.
    move(area.center().x() - width() / 2, area.bottom() - bottomGap - height());
}

bool ToastDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == labClose && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            hide();
            emit closeClicked();
            // Returning true consumes the press so the label does nothing further with it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
