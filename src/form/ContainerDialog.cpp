#include "form/ContainerDialog.h"

#include <QGridLayout>
#include <QIcon>

ContainerDialog::ContainerDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("ContainerDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowIcon(QIcon(QStringLiteral(":/logo/logo.png")));
    resize(400, 300);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
}

void ContainerDialog::setWidget(QWidget* newPage)
{
    if (newPage == page)
        return;
    if (page) {
        gridLayout->removeWidget(page);
        delete page;
    }
    page = newPage;
    if (!page)
        return;
    page->setParent(this);
    gridLayout->addWidget(page, 0, 0);
    page->show();
    // The page decides the size: its own when it has one, else what its
    // layout asks for; never less than its layout needs (longer translated
    // texts would be cut off).
    QSize size = page->size();
    if (!page->testAttribute(Qt::WA_Resized))
        size = page->sizeHint();
    size = size.expandedTo(page->minimumSize()).expandedTo(page->minimumSizeHint());
    setFixedSize(size);
}
