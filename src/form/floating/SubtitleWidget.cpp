#include "form/floating/SubtitleWidget.h"

#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "ui_SubtitleWidget.h"
#include "util/AppHelper.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {
// Point sizes beyond this only cost memory in the glyph cache; a bar of 200
// pixels cannot show them anyway.
constexpr int MaxFontSize = 200;
// The recognised line may reach this close to the bar's right edge; the
// translated line stops TranslationIndent pixels before it.
constexpr int LineEndMargin = 60;
constexpr int TranslationIndent = 20;
} // namespace

SubtitleWidget::SubtitleWidget(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::BrethWindowClass)
{
    form->setupUi(this);
    setVisible(false);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    placeOnScreen();
}

SubtitleWidget::~SubtitleWidget() = default;

QLabel* SubtitleWidget::textLabel() const
{
    return form->lbText1;
}

QLabel* SubtitleWidget::translationLabel() const
{
    return form->lbText2;
}

void SubtitleWidget::setContext(DeviceContext* newContext)
{
    ContextContainer::setContext(newContext);
    applySettings();
}

void SubtitleWidget::placeOnScreen()
{
    QScreen* screen = AppHelper::screenAt();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    setFixedSize(std::max(available.width() - 2 * SideMargin, 1), Height);
    move(available.x() + SideMargin, available.y() + available.height() - Height);
}

void SubtitleWidget::applySettings()
{
    if (!context || !context->setting) {
        LOG_WARN() << "字幕样式没有设置";
        return;
    }
    const LasserControlSetting* setting = context->setting;
    QFont font = form->lbText1->font();
    int size = setting->subtitle_ui_fontSize;
    if (size > MaxFontSize) {
        LOG_WARN() << "字幕字号过大:" << size;
        size = MaxFontSize;
    }
    if (size > 0)
        font.setPointSize(size); // a size of 0 or below keeps the label's size
    const QString color1 = QStringLiteral("color:%1;").arg(setting->subtitle_ui_identify_fontColor);
    LOG_DEBUG() << "Font Color:" << qUtf8Printable(color1) << ", setting->subtitle_ui_fontSize "
                << setting->subtitle_ui_fontSize;
    form->lbText1->setStyleSheet(color1);
    form->lbText1->setFont(font);
    form->lbText2->setStyleSheet(QStringLiteral("color:%1;").arg(setting->subtitle_ui_translate_fontColor));
    form->lbText2->setFont(font);
}

int SubtitleWidget::lineWidth(QLabel* label, int limit)
{
    // The label is narrower than the bar (logo and margins): a text elided to
    // the bar's width would wrap and hide its end, the newest words.
    if (layout())
        layout()->activate();
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
    return std::min(limit, room);
}

int SubtitleWidget::textWidth()
{
    return lineWidth(form->lbText1, width() - LineEndMargin);
}

int SubtitleWidget::translationWidth()
{
    // Measured from the recognised line's room: the translation label has no
    // margin and is wider than the room the recognised line really has.
    const int room = lineWidth(form->lbText2, width() - LineEndMargin - TranslationIndent);
    return std::max(std::min(room, textWidth() - TranslationIndent), 0);
}

void SubtitleWidget::setText1(const QString& text)
{
    const QFontMetrics metrics(form->lbText1->font());
    form->lbText1->setText(metrics.elidedText(text, Qt::ElideLeft, textWidth()));
}

void SubtitleWidget::setText2(const QString& text)
{
    if (!preview) {
        const QVariant off = settingValue(QStringLiteral("subtitle_ui_identify_disable"));
        if (off.isValid() && off.toBool()) {
            form->lbText2->setText(QString());
            return;
        }
    }
    const QFontMetrics metrics(form->lbText2->font());
    form->lbText2->setText(metrics.elidedText(text, Qt::ElideLeft, translationWidth()));
}

void SubtitleWidget::setPreview(bool on)
{
    preview = on;
}

void SubtitleWidget::paintEvent(QPaintEvent*)
{
    QColor background(QStringLiteral("#000000"));
    if (context && context->setting) {
        const QColor configured(context->setting->subtitle_ui_bakColor);
        if (configured.isValid())
            background = configured;
    }
    background.setAlpha(BackgroundAlpha);
    QPainter painter(this);
    painter.fillRect(rect(), background);
}
