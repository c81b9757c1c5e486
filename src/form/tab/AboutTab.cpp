#include "form/tab/AboutTab.h"

#include "ui_AboutTab.h"

AboutTab::AboutTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::AboutTab)
{
    form->setupUi(this);
}

AboutTab::~AboutTab() = default;
