/*
 * Builds the subtitle settings page as one column of form rows and shows short-lived preview bars
 * of the subtitle look. Each row is made through FormContainer's add helpers together with the
 * settings field it edits, and bindContext hands the rows the remote's settings whenever the
 * context changes. The font-size combo box and the three colour combo boxes call showPreview on
 * every text change. Each call makes an unparented SubtitleWidget, tracks it through a QPointer in
 * previewBars and lets a timer hide and delete it. The destructor deletes any bar still alive.
 */
#include "form/tab/AiSubtitleTab.h"

#include "config/LasserControlSetting.h"
#include "form/floating/SubtitleWidget.h"
#include "logic/businessLogic/DeviceContext.h"
#include "util/Clock.h"
#include "util/FormItem.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QLabel>
#include <QLayout>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

AiSubtitleTab::AiSubtitleTab(QWidget* parent)
    : FormContainer(parent)
    , column(new QVBoxLayout(this))
    , titleLabel(new QLabel(tr("演讲设置"), this))
{
    titleLabel->setObjectName(QStringLiteral("lbTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    column->addWidget(titleLabel);

    auto* about = new FormItem(this);
    const QString heading = tr("演讲设置");
    const QString text = tr("短按：开始/结束 录音    长按：连接录音");
    about->setDescription(heading + QLatin1Char('\n') + text);
    about->description()->setHtml(
        QStringLiteral("<p style=\"margin:0; font-size:16px; color:#000000;\">%1</p>"
                       "<p style=\"margin:0; font-size:12px; color:#808080; white-space:pre-wrap;\">%2</p>")
            .arg(heading, text));
    // Both lines fit the row's 50 pixels only without the usual margins.
    about->description()->document()->setDocumentMargin(0);
    // The description may grow past its default height limit. The row itself is pinned at 50
    // pixels with 2-pixel top and bottom margins and keeps the side margins the item already had.
    about->description()->setMaximumHeight(QWIDGETSIZE_MAX);
    about->layout()->setContentsMargins(
        about->layout()->contentsMargins().left(), 2, about->layout()->contentsMargins().right(), 2);
    about->setFixedHeight(50);
    column->addWidget(addItem(about, {}));

    const QStringList languages = {tr("中文"), tr("英文")};
    // Shown texts and stored values pair by index, so the second entry stores "en" in
    // subtitle_identifyLanguage. The translation list runs the other way round, so its first entry
    // stores "en".
    column->addWidget(addComboItem(tr("识别语言"), languages, {QStringLiteral("zh"), QStringLiteral("en")},
        {QStringLiteral("subtitle_identifyLanguage")}));
    column->addWidget(addComboItem(tr("翻译语言"), {tr("英文"), tr("中文")},
        {QStringLiteral("en"), QStringLiteral("zh")}, {QStringLiteral("subtitle_transLanuage")}));
    column->addWidget(addSwitchItem(tr("字幕关闭"), {QStringLiteral("subtitle_ui_disable")}));
    column->addWidget(addSwitchItem(tr("翻译关闭"), {QStringLiteral("subtitle_ui_identify_disable")}));

    // Stores 16, 24 or 36 in subtitle_ui_fontSize for the first, second or third entry.
    FormItem* fontSize = addComboItem(
        tr("字体大小"), {tr("小"), tr("中"), tr("大")}, {16, 24, 36}, {QStringLiteral("subtitle_ui_fontSize")});
    column->addWidget(fontSize);
    connect(fontSize->comboBox(), &QComboBox::currentTextChanged, this, &AiSubtitleTab::showPreview);
    const QList<QPair<QString, QString>> colours = {
        {tr("字体颜色"), QStringLiteral("subtitle_ui_identify_fontColor")},
        {tr("翻译字体颜色"), QStringLiteral("subtitle_ui_translate_fontColor")},
        {tr("背景颜色"), QStringLiteral("subtitle_ui_bakColor")},
    };
    for (const auto& colour : colours) {
        FormItem* item = addColorItem(colour.first, {colour.second});
        column->addWidget(item);
        connect(item->colorComboBox(), &QComboBox::currentTextChanged, this, &AiSubtitleTab::showPreview);
    }
    column->addStretch(1);
}

AiSubtitleTab::~AiSubtitleTab()
{
    // The bars have no parent: those still shown go with the page.
    for (const QPointer<SubtitleWidget>& bar : qAsConst(previewBars))
        delete bar.data();
}

void AiSubtitleTab::contextChanged()
{
    bindContext(context);
}

QList<SubtitleWidget*> AiSubtitleTab::previews() const
{
    QList<SubtitleWidget*> shown;
    for (const QPointer<SubtitleWidget>& bar : previewBars) {
        if (bar)
            shown.append(bar.data());
    }
    return shown;
}

void AiSubtitleTab::showPreview(QString)
{
    // Without a bound remote there are no settings to draw the bar from, so no bar is made.
    if (!context || !context->setting)
        return;
    // Drops the entries whose bar was already deleted, since a null QPointer compares equal to
    // nullptr.
    previewBars.removeAll(nullptr);

    // A bar of its own for every change, so quick changes each show theirs.
    auto* bar = new SubtitleWidget;
    bar->setPreview(true);
    bar->setContext(context);
    bar->applySettings();
    bar->setText1(tr("预览效果!"));
    bar->setText2(tr("This is preview!"));
    bar->show();
    previewBars.append(bar);
    // After PreviewMs (2000 ms) the bar hides and is deleted on a later event-loop pass. Its
    // QPointer entry then reads null, so previews() leaves it out and the next call prunes it.
    Clock::after(PreviewMs, bar, [bar]() {
        bar->hide();
        bar->deleteLater();
    });
}
