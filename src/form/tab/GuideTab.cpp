#include "form/tab/GuideTab.h"

#include "ui_GuideTab.h"

GuideTab::GuideTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::GuideTab)
{
    form->setupUi(this);
}

GuideTab::~GuideTab() = default;
