/*
 * Lays out a remote's smart-recording page in one column: a bold title, a recognition-language
 * combo bound to the key record_identifyLanguage, a fixed-height hint about the record key, and a
 * stretch that pushes them to the top. contextChanged rebinds the form's items whenever the
 * context changes.
 */
#include "form/tab/VoiceTab.h"

#include "util/FormItem.h"

#include <QLabel>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

VoiceTab::VoiceTab(QWidget* parent)
    : FormContainer(parent)
    , column(new QVBoxLayout(this))
    , titleLabel(new QLabel(tr("智能录音设置"), this))
{
    titleLabel->setObjectName(QStringLiteral("lbTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    column->addWidget(titleLabel);

    // Shows translated names but stores "zh" or "en" under the key.
    column->addWidget(addComboItem(tr("识别语言"), {tr("中文"), tr("英文")},
        {QStringLiteral("zh"), QStringLiteral("en")}, {QStringLiteral("record_identifyLanguage")}));

    auto* hint = new FormItem(this);
    const QString title = tr("提示:");
    const QString text = tr("「录音键」长按持续录音，松手结束；短按开始录音，再按停止");
    hint->setDescription(title + QLatin1Char('\n') + text);
    // Replaces the plain description with two zero-margin paragraphs: the title in black and the
    // instructions in grey.
    hint->description()->setHtml(
        QStringLiteral("<p style=\"margin:0; color:#000000;\">%1</p><p style=\"margin:0; color:#808080;\">%2</p>")
            .arg(title, text));
    // Two lines high, with room for the second to wrap once.
    hint->description()->document()->setDocumentMargin(2);
    // Lifts any height cap on the text so that the fixed row height below decides.
    hint->description()->setMaximumHeight(QWIDGETSIZE_MAX);
    // Three line spacings plus 24 pixels; for example, a 20-pixel line spacing gives an 84-pixel
    // row.
    hint->setFixedHeight(3 * hint->fontMetrics().lineSpacing() + 24);
    column->addWidget(addItem(hint, {}));
    column->addStretch(1);
}

void VoiceTab::contextChanged()
{
    bindContext(context);
}
