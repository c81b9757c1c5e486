/*
 * Gives the form container a zero-margin vertical layout with 2-pixel spacing; its minimum-size
 * constraint keeps the widget no smaller than its rows need.
 */
#include "util/FormGroup.h"

#include <QVBoxLayout>

FormGroup::FormGroup(QWidget* parent)
    : FormContainer(parent)
    , column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("FormGroup"));
    resize(393, 16);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetMinimumSize);
}
