#pragma once

#include "util/ColumnConfig.h"

#include <QString>
#include <QTableWidget>
#include <QVector>

class DataCore;
class Meta_Class;
class ZHeaderView;

// A table of data objects whose columns come from a named layout of the
// bound class's table configuration. Column 0 holds a check box per row (and
// a check-all box in the header); the configured columns follow. The owner
// may supply a widget for any cell through Table_ItemWidgetRender. The
// objects are not owned.
class ZTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit ZTableWidget(QWidget* parent = nullptr);

    // Loads the layout `layoutName` of the class's table configuration and
    // sets up the columns.
    void bind(const Meta_Class& metaClass, const QString& layoutName);
    // One row per object, 38 pixels high, every check box cleared.
    void setData(const QVector<DataCore*>& objects);
    // Removes every row.
    void clear();
    // The objects of the checked rows, in row order.
    QVector<DataCore*> checkedItems() const;
    // The object of the row, or null.
    DataCore* itemAt(int row) const;

    const ColumnConfigs& columns() const { return columnConfigs; }
    ZHeaderView* checkHeader() const { return header; }

signals:
    void Table_ItemSelected(DataCore* pData, int rowIndex);
    void Table_ItemDoubleClicked(DataCore* pData);
    // Asked once per configured cell while rows are set (a direct call):
    // a receiver that sets *widget supplies the cell's widget.
    void Table_ItemWidgetRender(DataCore* pDate, QString fieldName, QWidget** widget);
    void Table_Checkbox_ChangeAll(bool checked);

public slots:
    void HeaderView_Column_sectionResized(int logicalIndex, int oldSize, int newSize);
    void ZHeaderView_CheckBox_checkStatusChanged(bool checked);
    void TableWidget_itemChanged(QTableWidgetItem* item);
    void TableWidget_itemClicked(QTableWidgetItem* item);
    void TableWidget_itemDoubleClicked(QTableWidgetItem* item);

private:
    // Checks the header box when every row is checked, clears it otherwise.
    void updateHeaderCheck(bool rowChecked);
    // Copies an edited cell's text into its object when it passes the
    // column's validation rule (a regular expression the whole text must
    // match); a refused text is put back to the object's value.
    void storeEditedText(QTableWidgetItem* edited);

    ZHeaderView* header = nullptr;
    const Meta_Class* boundClass = nullptr;
    ColumnConfigs columnConfigs;
    QVector<DataCore*> objects;
    // Set while rows are filled or the header box sets every row, so that
    // the resulting item changes are not taken for the user's.
    bool filling = false;
    bool settingAll = false;
};
