#include "form/StackedConfigWidget.h"

#include "form/tab/AiSubtitleTab.h"
#include "form/tab/MKeyTab.h"
#include "form/tab/VoiceTab.h"
#include "logic/businessLogic/DeviceContext.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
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

    // The pages in the order of the navigation buttons: the settings pages
    // bound to this remote, and the record list, which shows its title until
    // it is laid out.
    voice = new VoiceTab;
    subtitles = new AiSubtitleTab;
    mKey = new MKeyTab;
    const QList<QWidget*> contents = {voice, subtitles, mKey, nullptr};
    for (int i = 0; i < contents.size(); ++i) {
        auto* page = new QWidget(stack);
        page->setObjectName(QStringLiteral("widget%1").arg(i + 1));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        QWidget* content = contents.at(i);
        if (!content) {
            content = new QWidget;
            content->setObjectName(QStringLiteral("recordTab"));
            auto* contentLayout = new QVBoxLayout(content);
            auto* title = new QLabel(QCoreApplication::translate("TUI", " 录音记录").trimmed(), content);
            title->setObjectName(QStringLiteral("lbTitle"));
            QFont font = title->font();
            font.setPixelSize(18);
            font.setBold(true);
            title->setFont(font);
            contentLayout->addWidget(title);
            contentLayout->addStretch(1);
        }
        if (contents.at(i)) {
            // A page taller than the window scrolls instead of stretching the
            // window past the screen.
            auto* scroll = new QScrollArea(page);
            scroll->setObjectName(QStringLiteral("scrollArea%1").arg(i + 1));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidget(content);
            pageLayout->addWidget(scroll);
        } else {
            content->setParent(page);
            pageLayout->addWidget(content);
        }
        stack->addWidget(page);
    }
    // Each page shows this remote's settings.
    for (IContextBinder* binder : std::initializer_list<IContextBinder*> {voice, subtitles, mKey}) {
        binder->setContext(context);
        binder->contextChanged();
    }
}

void StackedConfigWidget::setCurrentPage(int index)
{
    if (index >= 0 && index < stack->count())
        stack->setCurrentIndex(index);
}
