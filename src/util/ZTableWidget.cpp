/*
 * Shows data objects as rows. bind reads the column layout; setData builds one row per object,
 * with a check item in column 0 and the configured cells after it. Edits, clicks and check changes
 * flow back through the slots. The filling and settingAll flags mark changes the table makes
 * itself, so itemChanged ignores them. Column i+1 always shows columnConfigs[i].
 */
#include "util/ZTableWidget.h"

#include "log/Logger.h"
#include "orm/DataCore.h"
#include "orm/Meta_Class.h"
#include "util/AppHelper.h"
#include "util/ZHeaderView.h"

#include <QRegularExpression>

namespace {
constexpr int RowHeight = 38;
constexpr int CheckColumnWidth = 40;
} // namespace

ZTableWidget::ZTableWidget(QWidget* parent)
    : QTableWidget(parent)
    , header(new ZHeaderView(Qt::Horizontal, this))
{
    setHorizontalHeader(header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(RowHeight);

    connect(header, &ZHeaderView::checkStatusChanged, this, &ZTableWidget::ZHeaderView_CheckBox_checkStatusChanged);
    connect(header, &QHeaderView::sectionResized, this, &ZTableWidget::HeaderView_Column_sectionResized);
    connect(this, &QTableWidget::itemChanged, this, &ZTableWidget::TableWidget_itemChanged);
    connect(this, &QTableWidget::itemClicked, this, &ZTableWidget::TableWidget_itemClicked);
    connect(this, &QTableWidget::itemDoubleClicked, this, &ZTableWidget::TableWidget_itemDoubleClicked);
}

void ZTableWidget::bind(const Meta_Class& metaClass, const QString& layoutName)
{
    // Rows and objects go first. The column count below adds the leading check column, so three
    // configured columns make four.
    clear();
    boundClass = &metaClass;
    columnConfigs.clear();
    AppHelper::loadDataConfig(metaClass.className, layoutName, columnConfigs);

    setColumnCount(columnConfigs.size() + 1);
    QStringList labels {QString()};
    for (const ColumnConfig& column : qAsConst(columnConfigs))
        labels.append(column.displayName);
    setHorizontalHeaderLabels(labels);

    // The widths set here report through sectionResized; keep the configured ones.
    const ColumnConfigs configured = columnConfigs;
    setColumnWidth(0, CheckColumnWidth);
    for (int i = 0; i < configured.size(); ++i) {
        if (configured.at(i).width > 0)
            setColumnWidth(i + 1, configured.at(i).width);
    }
    columnConfigs = configured;

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
}

void ZTableWidget::setData(const QVector<DataCore*>& newObjects)
{
    const bool wasEnabled = updatesEnabled();
    // Repainting is off while rows are built and afterwards is put back as it was, not forced on.
    setUpdatesEnabled(false);
    filling = true;

    // Old items and cell widgets are dropped before the new list is taken. The header box starts
    // cleared, since every new row starts unchecked.
    clearContents();
    setRowCount(0);
    objects = newObjects;
    setRowCount(objects.size());
    header->setChecked(false);

    for (int row = 0; row < objects.size(); ++row) {
        DataCore* object = objects.at(row);
        setRowHeight(row, RowHeight);

        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        setItem(row, 0, check);

        for (int i = 0; i < columnConfigs.size(); ++i) {
            const ColumnConfig& column = columnConfigs.at(i);
            QWidget* widget = nullptr;
            // A null object still gets a row, with empty cells and no widget request.
            if (object)
                emit Table_ItemWidgetRender(object, column.fieldName, &widget);
            // A cell with a widget has no item, so it never reaches itemChanged or itemClicked.
            if (widget) {
                setCellWidget(row, i + 1, widget);
                continue;
            }
            auto* cell = new QTableWidgetItem(object ? object->value(column.fieldName).toString() : QString());
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // Only editable columns get an editable cell; storeEditedText checks the same flag
            // again.
            if (column.editable)
                flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
            setItem(row, i + 1, cell);
        }
    }

    filling = false;
    setUpdatesEnabled(wasEnabled);
}

void ZTableWidget::clear()
{
    filling = true;
    clearContents();
    setRowCount(0);
    filling = false;
    objects.clear();
    header->setChecked(false);
}

QVector<DataCore*> ZTableWidget::checkedItems() const
{
    QVector<DataCore*> checked;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* check = item(row, 0);
        if (check && check->checkState() == Qt::Checked && row < objects.size() && objects.at(row))
            checked.append(objects.at(row));
    }
    return checked;
}

DataCore* ZTableWidget::itemAt(int row) const
{
    return row >= 0 && row < objects.size() ? objects.at(row) : nullptr;
}

void ZTableWidget::HeaderView_Column_sectionResized(int logicalIndex, int, int newSize)
{
    // The user's widths last as long as the table.
    const int index = logicalIndex - 1;
    if (index >= 0 && index < columnConfigs.size())
        columnConfigs[index].width = newSize;
}

void ZTableWidget::ZHeaderView_CheckBox_checkStatusChanged(bool checked)
{
    // The header has already toggled itself, so this call normally changes nothing. settingAll
    // keeps each row's change from being handled one by one ahead of the single ChangeAll signal.
    header->setChecked(checked);
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    settingAll = true;
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem* check = item(row, 0))
            check->setCheckState(state);
    }
    settingAll = false;
    emit Table_Checkbox_ChangeAll(checked);
}

void ZTableWidget::TableWidget_itemChanged(QTableWidgetItem* changed)
{
    // Changes made by setData, clear, the check-all loop or a refused edit are ignored here.
    if (filling || settingAll || !changed)
        return;
    if (changed->column() == 0) {
        updateHeaderCheck(changed->checkState() == Qt::Checked);
        return;
    }
    storeEditedText(changed);
}

void ZTableWidget::TableWidget_itemClicked(QTableWidgetItem* clicked)
{
    if (!clicked)
        return;
    if (DataCore* object = itemAt(clicked->row()))
        emit Table_ItemSelected(object, clicked->row());
}

void ZTableWidget::TableWidget_itemDoubleClicked(QTableWidgetItem* clicked)
{
    if (!clicked)
        return;
    if (DataCore* object = itemAt(clicked->row()))
        emit Table_ItemDoubleClicked(object);
}

void ZTableWidget::updateHeaderCheck(bool rowChecked)
{
    // Clearing one row clears the header at once. Checking one checks the header only when every
    // row is then checked, as when the last of three is checked.
    if (!rowChecked) {
        header->setChecked(false);
        return;
    }
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem* check = item(row, 0);
        if (!check || check->checkState() != Qt::Checked)
            return;
    }
    // rowCount() > 0 keeps an empty table from showing a checked header.
    header->setChecked(rowCount() > 0);
}

void ZTableWidget::storeEditedText(QTableWidgetItem* edited)
{
    // Column 3 maps to columnConfigs[2]. Rows of null objects and non-editable columns store
    // nothing.
    const int index = edited->column() - 1;
    DataCore* object = itemAt(edited->row());
    if (!object || index < 0 || index >= columnConfigs.size() || !columnConfigs.at(index).editable)
        return;
    const ColumnConfig& column = columnConfigs.at(index);
    const QString text = edited->text();
    if (!column.validation.isEmpty()) {
        // The anchored pattern must match the whole text: with the rule \d+ the text 12a is
        // refused. A pattern that does not compile refuses every text.
        const QRegularExpression rule(QRegularExpression::anchoredPattern(column.validation));
        if (!rule.isValid() || !rule.match(text).hasMatch()) {
            LOG_WARN() << "ZTableWidget: refused" << column.fieldName << "value, rule" << column.validation;
            // filling is set so that putting the old value back does not come through itemChanged
            // into this method again.
            filling = true;
            edited->setText(object->value(column.fieldName).toString());
            filling = false;
            return;
        }
    }
    object->setValueText(column.fieldName, text);
}
