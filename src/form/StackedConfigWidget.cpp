#include "form/StackedConfigWidget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

StackedConfigWidget::StackedConfigWidget(DeviceContext* context, QWidget* parent)
    : QWidget(parent)
    , deviceContext(context)
{
    setObjectName(QStringLiteral("StackedConfigWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(this);
    stack->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(stack);

    // The pages in the order of the navigation buttons; each shows its title
    // until its settings are laid out.
    const char* const names[] = {"voiceTab", "aiSubtitleTab", "mKeyTab", "recordTab"};
    const QString titles[]
        = {QCoreApplication::translate("TUI", " 智能录音"), QCoreApplication::translate("TUI", " 演讲字幕"),
            QCoreApplication::translate("TUI", " 飞鼠设置"), QCoreApplication::translate("TUI", " 录音记录")};
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(stack);
        page->setObjectName(QStringLiteral("widget%1").arg(i + 1));
        auto* pageLayout = new QVBoxLayout(page);
        auto* content = new QWidget(page);
        content->setObjectName(QLatin1String(names[i]));
        auto* contentLayout = new QVBoxLayout(content);
        auto* title = new QLabel(titles[i].trimmed(), content);
        title->setObjectName(QStringLiteral("lbTitle"));
        QFont font = title->font();
        font.setPixelSize(18);
        font.setBold(true);
        title->setFont(font);
        contentLayout->addWidget(title);
        contentLayout->addStretch(1);
        pageLayout->addWidget(content);
        stack->addWidget(page);
    }
}

void StackedConfigWidget::setCurrentPage(int index)
{
    if (index >= 0 && index < stack->count())
        stack->setCurrentIndex(index);
}
