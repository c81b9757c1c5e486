#pragma once

#include <QString>
#include <QVector>

// One column of a table layout: which member of the bound class it shows,
// its caption, whether its cells may be edited, its width in pixels and the
// validation rule of edited cells.
struct ColumnConfig
{
    QString fieldName;
    QString displayName;
    QString validation;
    bool editable = false;
    int width = 0;
};

using ColumnConfigs = QVector<ColumnConfig>;
