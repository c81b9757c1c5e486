#include "form/tab/AboutTab.h"

#include "ui_AboutTab.h"

AboutTab::AboutTab(QWidget* parent)
    : QWidget(parent)
    , form(new Ui::AboutTab)
{
    form->setupUi(this);
    // The page paints its own (white) background.
    setAttribute(Qt::WA_StyledBackground, true);
}

AboutTab::~AboutTab() = default;
