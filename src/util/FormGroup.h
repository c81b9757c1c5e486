#pragma once

#include "util/FormContainer.h"

class QVBoxLayout;

// A column of form rows, as tight as its rows allow.
class FormGroup : public FormContainer
{
    Q_OBJECT
public:
    explicit FormGroup(QWidget* parent = nullptr);

    QVBoxLayout* verticalLayout() const { return column; }

private:
    QVBoxLayout* column;
};
