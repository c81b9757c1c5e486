/*
 * Builds one remote's page stack: four tab widgets, each inside a frameless, vertically scrolling
 * QScrollArea in its own page, added to a QStackedWidget in the order of NavForm's buttons, so
 * page index i matches button id i. Every tab is then given the DeviceContext and told it changed,
 * once, after all pages exist. setCurrentPage is the only way the shown page changes here.
 */
#include "form/StackedConfigWidget.h"

#include "form/tab/AiSubtitleTab.h"
#include "form/tab/MKeyTab.h"
#include "form/tab/RecordTab.h"
#include "form/tab/VoiceTab.h"
#include "logic/businessLogic/DeviceContext.h"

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

    // The pages in the order of the navigation buttons, all bound to this
    // remote.
    voice = new VoiceTab;
    subtitles = new AiSubtitleTab;
    mKey = new MKeyTab;
    records = new RecordTab;
    // The tabs are created without a parent; setWidget below reparents each into its scroll area,
    // which owns it from then on.
    const QList<QWidget*> contents = {voice, subtitles, mKey, records};
    for (int i = 0; i < contents.size(); ++i) {
        auto* page = new QWidget(stack);
        page->setObjectName(QStringLiteral("widget%1").arg(i + 1));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        // A page taller than the window scrolls instead of stretching the
        // window past the screen.
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("scrollArea%1").arg(i + 1));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(contents.at(i));
        pageLayout->addWidget(scroll);
        stack->addWidget(page);
    }
    for (IContextBinder* binder : std::initializer_list<IContextBinder*> {voice, subtitles, mKey, records}) {
        binder->setContext(context);
        binder->contextChanged();
    }
}

void StackedConfigWidget::setCurrentPage(int index)
{
    // Out-of-range values such as -1 or 4 leave the shown page as it is.
    if (index >= 0 && index < stack->count())
        stack->setCurrentIndex(index);
}
