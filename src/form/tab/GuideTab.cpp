#include "form/tab/GuideTab.h"

#include "ui_GuideTab.h"

GuideTab::GuideTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::GuideTab)
{
    form->setupUi(this);
    // The page paints its own (white) background.
    setAttribute(Qt::WA_StyledBackground, true);
}

GuideTab::~GuideTab() = default;
