/*
 * Tests ZTableWidget, a table that takes its columns from an XML layout file named after a
 * Meta_Class and shows one DataCore object per row. bind() reads the class's file and keeps the
 * columns of every layout whose name matches. It builds a first check-box column plus one column
 * per configured field, under a ZHeaderView whose own box checks or clears all rows. setData()
 * fills the rows and asks the owner, through Table_ItemWidgetRender, for optional cell widgets.
 * Edits to editable cells are checked against the column's validation pattern before they reach
 * the object. Each test function runs in a fresh application directory with captured log output,
 * so warnings can be counted.
 */
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "common/WindowWait.h"
#include "orm/DataCore.h"
#include "orm/Meta_Class.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_int.h"
#include "util/AppHelper.h"
#include "util/ZHeaderView.h"
#include "util/ZTableWidget.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <memory>
#include <vector>

namespace {

// A small bound class of the tests' own: no table configuration of the
// product carries its name.
class RowVO : public DataCore
{
public:
    RowVO() = default;
    // Fills the three fields the meta class exposes, in the order name, count, note.
    RowVO(const QString& n, int c, const QString& t)
        : name(n)
        , count(c)
        , note(t)
    {
    }
    // A clone copies the whole row.
    DataCore* clone() const override { return new RowVO(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }
    // One meta class shared by all rows, built on first use. Its name "TstRowVO" is also the
    // layout file's name under config/uiConfig/table.
    static Meta_Class& staticMetaClass()
    {
        static Meta_Class meta(QStringLiteral("TstRowVO"), [](Meta_Class& c) {
            // Each field is registered by member pointer and name; the FieldName attributes of a
            // layout must match these names.
            c.create<Meta_Field_QString>(&RowVO::name, QStringLiteral("name"), false);
            c.create<Meta_Field_int>(&RowVO::count, QStringLiteral("count"), false);
            c.create<Meta_Field_QString>(&RowVO::note, QStringLiteral("note"), false);
        });
        return meta;
    }

    QString name;
    int count = 0;
    QString note;
};

// Two layouts for the class. The first makes count and note editable, spelling the flag in two
// cases, and limits count to digits with the pattern \d+. The second omits count.
const QByteArray twoLayouts = R"(<?xml version="1.0" encoding="UTF-8"?>
<Tables>
    <Table Name="Default-zh">
        <Column FieldName="name" FieldDisplayName="名称" Width="120"/>
        <Column FieldName="count" FieldDisplayName="数量" Width="80" Edited="TRUE" Validation="\d+"/>
        <Column FieldName="note" FieldDisplayName="备注" Width="200" Edited="true"/>
    </Table>
    <Table Name="Default-en">
        <Column FieldName="name" FieldDisplayName="Name" Width="130"/>
        <Column FieldName="note" FieldDisplayName="Note" Width="210"/>
    </Table>
</Tables>
)";

// One column as "field|caption|editable|width|validation".
QString describe(const ColumnConfig& column)
{
    // For example, the count column of the first layout reads "count|数量|edit|80|\d+". An absent
    // width shows as 0 and absent text as empty.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(column.fieldName, column.displayName, column.editable ? QStringLiteral("edit") : QStringLiteral("ro"))
        .arg(column.width)
        .arg(column.validation);
}

QStringList describe(const ColumnConfigs& columns)
{
    QStringList described;
    for (const ColumnConfig& column : columns)
        described.append(describe(column));
    return described;
}

// Header captions in column order, empty for a column without a header item.
QStringList headerLabels(const QTableWidget& table)
{
    QStringList labels;
    for (int i = 0; i < table.columnCount(); ++i) {
        const QTableWidgetItem* item = table.horizontalHeaderItem(i);
        labels.append(item ? item->text() : QString());
    }
    return labels;
}

// Pointers into the vector, so the rows must stay in place while a table holds them.
QVector<DataCore*> pointers(std::vector<RowVO>& rows)
{
    QVector<DataCore*> list;
    for (RowVO& row : rows)
        list.append(&row);
    return list;
}

// Maps objects back to their positions in rows, keeping the order of checked and dropping pointers
// not found there.
QList<int> rowsOf(const QVector<DataCore*>& checked, const std::vector<RowVO>& rows)
{
    QList<int> indexes;
    for (const DataCore* object : checked) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (object == &rows[i])
                indexes.append(int(i));
        }
    }
    return indexes;
}

} // namespace

class TestZTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bind_data();
    void bind();
    void shippedLayoutsOfRecords_data();
    void shippedLayoutsOfRecords();
    void setData_data();
    void setData();
    void setDataReplacesRows();
    void checkBoxes_data();
    void checkBoxes();
    void headerSetCheckedIsSilent();
    void headerPaintsItsBox();
    void itemAt_data();
    void itemAt();
    void clearKeepsColumns();
    void clicksReportObjects();
    void editedCells_data();
    void editedCells();

private:
    // Writes the class's table configuration into the test's application directory.
    void writeConfig(const QByteArray& xml);
    QString configPath() const;
    // A shown table bound to the Chinese layout with the given rows.
    std::unique_ptr<ZTableWidget> shownTable(std::vector<RowVO>& rows);

    // Recreated for each test function by init().
    std::unique_ptr<TestAppDir> appDir;
    // Holds the log lines written while installed; tests filter them for "WARN".
    QSharedPointer<LogCapture> log;
};

void TestZTableWidget::init()
{
    appDir = std::make_unique<TestAppDir>();
    log = LogCapture::install();
}

void TestZTableWidget::cleanup()
{
    // Released in the reverse order of init().
    log.reset();
    appDir.reset();
}

QString TestZTableWidget::configPath() const
{
    // Where the class's layout file lives inside the test directory.
    return appDir->filePath(QStringLiteral("/config/uiConfig/table/TstRowVO.xml"));
}

void TestZTableWidget::writeConfig(const QByteArray& xml)
{
    // Creates the directories above the file before writing it.
    QVERIFY(QDir().mkpath(QFileInfo(configPath()).path()));
    QFile file(configPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave a truncated layout behind.
    QCOMPARE(file.write(xml), qint64(xml.size()));
}

std::unique_ptr<ZTableWidget> TestZTableWidget::shownTable(std::vector<RowVO>& rows)
{
    writeConfig(twoLayouts);
    auto table = std::make_unique<ZTableWidget>();
    table->bind(RowVO::staticMetaClass(), QStringLiteral("Default-zh"));
    table->setData(pointers(rows));
    // Shown and exposed so that mouse clicks and grabs work on real geometry.
    table->resize(600, 300);
    table->show();
    // Returns nullptr when the window is not exposed in time; callers check this with QVERIFY.
    if (!QTest::qWaitForWindowExposed(table.get(), WindowWaitMs))
        return nullptr;
    return table;
}

void TestZTableWidget::bind_data()
{
    QTest::addColumn<QString>("file"); // "xml", "missing" or "directory"
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("warning"); // %1 stands for the file's path
    QTest::addColumn<bool>("inExeDir"); // the path named is the one beside the executable

    // Expected columns of the Chinese layout in describe() form; only count carries a rule.
    const QStringList zh {QStringLiteral("name|名称|ro|120|"), QStringLiteral("count|数量|edit|80|\\d+"),
        QStringLiteral("note|备注|edit|200|")};
    // The English layout has no Edited attributes, so both columns are read-only.
    const QStringList en {QStringLiteral("name|Name|ro|130|"), QStringLiteral("note|Note|ro|210|")};
    const QString noLayout
        = QStringLiteral("AppHelper::loadDataConfig () - No finding the specified columns from XML %1");

    QTest::newRow("layout") << "xml" << twoLayouts << "Default-zh" << zh << QString() << false;
    QTest::newRow("second layout") << "xml" << twoLayouts << "Default-en" << en << QString() << false;
    // Layout names match without regard to case.
    QTest::newRow("layout name in another case") << "xml" << twoLayouts << "DEFAULT-en" << en << QString() << false;
    // An empty name matches every layout, and their columns add up in file order.
    QTest::newRow("no layout name takes every layout") << "xml" << twoLayouts << "" << zh + en << QString() << false;
    // Every layout whose name equals "Main" in any case contributes, in document order, and
    // "other" is skipped. The element names themselves are not checked.
    QTest::newRow("matching layouts add up")
        << "xml"
        << QByteArray("<T><L Name='main'><C FieldName='name'/></L><L Name='other'><C FieldName='count'/></L>"
                      "<L Name='MAIN'><C FieldName='note'/></L></T>")
        << "Main" << QStringList {"name||ro|0|", "note||ro|0|"} << QString() << false;
    // Only "true", in any case, makes a column editable; "yes", "false" and an empty value do not.
    QTest::newRow("editable spelled in any case")
        << "xml"
        << QByteArray("<T><L Name='x'><C FieldName='a' Edited='true'/><C FieldName='b' Edited='True'/>"
                      "<C FieldName='c' Edited='yes'/><C FieldName='d' Edited='false'/><C FieldName='e' Edited=''/>"
                      "</L></T>")
        << "x" << QStringList {"a||edit|0|", "b||edit|0|", "c||ro|0|", "d||ro|0|", "e||ro|0|"} << QString() << false;
    // An element without attributes still yields a column with an empty field, and a width that is
    // no number reads as 0.
    QTest::newRow("absent attributes and a width that is no number")
        << "xml" << QByteArray("<T><L Name='x'><C/><C Width='wide' FieldName='name'/></L></T>") << "x"
        << QStringList {"||ro|0|", "name||ro|0|"} << QString() << false;
    // Comments, text, processing instructions and CDATA are skipped, so the C inside the CDATA
    // gives no column.
    QTest::newRow("only elements count")
        << "xml"
        << QByteArray("<T><!-- a note --><L Name='x'>text<!-- c --><C FieldName='name'/><?pi x?>"
                      "<![CDATA[<C FieldName='note'/>]]></L>loose text</T>")
        << "x" << QStringList {"name||ro|0|"} << QString() << false;
    QTest::newRow("a layout without columns")
        << "xml" << QByteArray("<T><L Name='x'/></T>") << "x" << QStringList() << QString() << false;
    QTest::newRow("no matching layout") << "xml" << twoLayouts << "Default-fr" << QStringList() << noLayout << false;
    // A layout name must match whole: "Default" matches neither "Default-zh" nor "Default-en".
    QTest::newRow("layout names are not prefixes")
        << "xml" << twoLayouts << "Default" << QStringList() << noLayout << false;
    QTest::newRow("no layouts at all") << "xml" << QByteArray("<T/>") << "x" << QStringList() << noLayout << false;
    // The warning for a missing file names the path beside the executable, not the one in the test
    // directory.
    QTest::newRow("missing file") << "missing" << QByteArray() << "Default-zh" << QStringList()
                                  << QStringLiteral("UI配置文件不存在: %1") << true;
    // A directory in the file's place cannot be read as a file.
    QTest::newRow("unreadable file") << "directory" << QByteArray() << "Default-zh" << QStringList()
                                     << QStringLiteral("UI配置读取失败: %1") << false;
    QTest::newRow("malformed file") << "xml" << QByteArray("<T>\n<L Name='x'>\n</T>") << "x" << QStringList()
                                    << QStringLiteral("Error: Parse error occur when parse xml file %1 at line 3 "
                                                      "column 4, error str tag mismatch")
                                    << false;
    // Only the start of the message is fixed, since the position reported for an empty document is
    // not checked.
    QTest::newRow("empty file") << "xml" << QByteArray() << "x" << QStringList()
                                << QStringLiteral("Error: Parse error occur when parse xml file %1 at line ") << false;
    // Half of twoLayouts ends inside an element, so parsing fails.
    QTest::newRow("truncated file") << "xml" << twoLayouts.left(twoLayouts.size() / 2) << "Default-zh" << QStringList()
                                    << QStringLiteral("Error: Parse error occur when parse xml file %1") << false;
}

void TestZTableWidget::bind()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, xml);
    QFETCH(QString, layout);
    QFETCH(QStringList, columns);
    QFETCH(QString, warning);
    QFETCH(bool, inExeDir);

    if (file == QLatin1String("xml"))
        writeConfig(xml);
    else if (file == QLatin1String("directory"))
        QVERIFY(QDir().mkpath(configPath()));

    ZTableWidget table;
    table.bind(RowVO::staticMetaClass(), layout);

    QCOMPARE(describe(table.columns()), columns);
    // One extra column at index 0 holds the check boxes, even when no layout matched.
    QCOMPARE(table.columnCount(), columns.size() + 1);
    QVERIFY(qobject_cast<ZHeaderView*>(table.horizontalHeader()));
    // The horizontal header is the same ZHeaderView that checkHeader() returns.
    QCOMPARE(table.horizontalHeader(), table.checkHeader());
    // The check-box column's caption is empty; the rest follow the configured columns.
    QStringList captions {QString()};
    for (const ColumnConfig& column : table.columns())
        captions.append(column.displayName);
    QCOMPARE(headerLabels(table), captions);
    for (int i = 0; i < table.columns().size(); ++i) {
        // Width 0 leaves the header's default width. Configured widths apply one column to the
        // right of their index, past the check-box column.
        if (table.columns().at(i).width > 0)
            QCOMPARE(table.columnWidth(i + 1), table.columns().at(i).width);
    }
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(table.alternatingRowColors());

    const QStringList warnings = log->records().filter(QStringLiteral("WARN"));
    if (warning.isEmpty()) {
        QCOMPARE(warnings, QStringList());
    } else {
        // A failed bind logs exactly one warning. contains() is used because the record holds more
        // text than the message.
        QCOMPARE(warnings.size(), 1);
        // Missing-file warnings name the executable's directory; others name the test path after
        // QDir::cleanPath.
        const QString path = inExeDir
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/config/uiConfig/table/TstRowVO.xml")
            : QDir::cleanPath(configPath());
        const QString expected = warning.arg(path);
        QVERIFY2(warnings.first().contains(expected), qPrintable(warnings.first()));
    }
}

void TestZTableWidget::shippedLayoutsOfRecords_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("captions");

    // Captions expected from the shipped AudioRecordVO layouts, after the empty check-box caption.
    QTest::newRow("Chinese") << "Default-zh" << QStringList {"", "创建时间", "时长", "内容", "操作"};
    QTest::newRow("English") << "Default-en" << QStringList {"", "Created", "Duration", "Content", "Actions"};
}

void TestZTableWidget::shippedLayoutsOfRecords()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, captions);

    // The build puts the shipped layouts beside the test executables.
    Meta_Class records(QStringLiteral("AudioRecordVO"));
    ZTableWidget table;
    // Only the class name is given, and the test directory holds no file for it, so bind() has to
    // find the shipped layout.
    table.bind(records, layout);
    QCOMPARE(headerLabels(table), captions);
    QStringList fields;
    for (const ColumnConfig& column : table.columns()) {
        fields.append(column.fieldName);
        // Every shipped column has a width, and none is editable.
        QVERIFY(column.width > 0);
        QVERIFY(!column.editable);
    }
    QCOMPARE(fields, (QStringList {"createTimeStr", "durationStr", "content", "action"}));
    QCOMPARE(log->records().filter(QStringLiteral("WARN")), QStringList());
}

void TestZTableWidget::setData_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<bool>("withNull");

    QTest::newRow("several rows") << 3 << false;
    QTest::newRow("one row") << 1 << false;
    QTest::newRow("no rows") << 0 << false;
    // The second object is replaced by nullptr.
    QTest::newRow("a null object among them") << 3 << true;
}

void TestZTableWidget::setData()
{
    QFETCH(int, rowCount);
    QFETCH(bool, withNull);

    writeConfig(twoLayouts);
    std::vector<RowVO> rows;
    for (int i = 0; i < rowCount; ++i)
        rows.emplace_back(QStringLiteral("row %1").arg(i), 10 * i, QStringLiteral("note %1").arg(i));
    QVector<DataCore*> objects = pointers(rows);
    if (withNull)
        objects[1] = nullptr;

    ZTableWidget table;
    table.bind(RowVO::staticMetaClass(), QStringLiteral("Default-zh"));

    // The owner supplies the widgets of the "count" column.
    QStringList asked;
    QList<QLabel*> supplied;
    bool drawnWhileFilling = false;
    connect(&table, &ZTableWidget::Table_ItemWidgetRender, &table,
        [&](DataCore* object, const QString& field, QWidget** widget) {
            // Records whether any request came while the table could repaint; filling must run
            // with updates disabled.
            drawnWhileFilling = drawnWhileFilling || table.updatesEnabled();
            // indexOf gives the row because objects is in row order.
            const int row = objects.indexOf(object);
            asked.append(QStringLiteral("%1:%2").arg(row).arg(field));
            // Only the count column gets a widget. Other requests leave *widget unset, so those
            // cells keep a text item.
            if (field == QLatin1String("count")) {
                auto* label = new QLabel(QStringLiteral("widget %1").arg(row));
                supplied.append(label);
                *widget = label;
            }
        });

    table.setData(objects);

    QStringList expectedAsked;
    for (int row = 0; row < objects.size(); ++row) {
        if (objects.at(row)) {
            for (const char* field : {"name", "count", "note"})
                expectedAsked.append(QStringLiteral("%1:%2").arg(row).arg(QLatin1String(field)));
        }
    }
    // Each non-null object is asked once per configured field, rows and fields in order. A null
    // object causes no request.
    QCOMPARE(asked, expectedAsked);
    QVERIFY(!drawnWhileFilling);
    // Updates are enabled again once filling ends.
    QVERIFY(table.updatesEnabled());
    QCOMPARE(table.rowCount(), objects.size());
    // New rows start unchecked.
    QCOMPARE(table.checkedItems(), QVector<DataCore*>());

    int widgetIndex = 0;
    for (int row = 0; row < objects.size(); ++row) {
        const RowVO* object = static_cast<const RowVO*>(objects.at(row));
        // Every row is 38 pixels high, including a null object's row.
        QCOMPARE(table.rowHeight(row), 38);
        QCOMPARE(table.itemAt(row), objects.at(row));

        const QTableWidgetItem* check = table.item(row, 0);
        QVERIFY(check);
        QCOMPARE(check->checkState(), Qt::Unchecked);
        QVERIFY(check->flags() & Qt::ItemIsUserCheckable);

        const QTableWidgetItem* name = table.item(row, 1);
        QVERIFY(name);
        QCOMPARE(name->text(), object ? object->name : QString());
        // textAlignment() returns an int, hence the cast.
        QCOMPARE(Qt::Alignment(name->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!(name->flags() & Qt::ItemIsEditable));

        const QTableWidgetItem* note = table.item(row, 3);
        QVERIFY(note);
        QCOMPARE(note->text(), object ? object->note : QString());
        // note is editable as the layout says, while name is not.
        QVERIFY(note->flags() & Qt::ItemIsEditable);

        if (object) {
            QCOMPARE(table.item(row, 2), nullptr);
            // A supplied widget takes the cell in place of an item. Widgets are matched in the
            // order they were supplied.
            QCOMPARE(table.cellWidget(row, 2), supplied.at(widgetIndex++));
        } else {
            // No object to ask about: an empty text cell.
            QVERIFY(table.item(row, 2));
            QCOMPARE(table.item(row, 2)->text(), QString());
            QCOMPARE(table.cellWidget(row, 2), nullptr);
        }
    }
}

void TestZTableWidget::setDataReplacesRows()
{
    writeConfig(twoLayouts);
    // Fields are given as name, count, note.
    std::vector<RowVO> first {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}};
    std::vector<RowVO> second {{"x", 7, ""}};

    ZTableWidget table;
    table.bind(RowVO::staticMetaClass(), QStringLiteral("Default-zh"));
    int rendered = 0;
    connect(&table, &ZTableWidget::Table_ItemWidgetRender, &table,
        [&rendered](DataCore*, const QString& field, QWidget** widget) {
            if (field == QLatin1String("count"))
                *widget = new QLabel(QStringLiteral("w%1").arg(++rendered));
        });
    table.setData(pointers(first));
    // A QPointer turns null once its widget is deleted. QTRY_VERIFY later polls with event
    // processing, so a release made after setData() returns still counts.
    QPointer<QWidget> oldWidget = table.cellWidget(0, 2);
    // Checks the header box and every row before refilling.
    table.checkHeader()->checkStatusChanged(true);
    table.ZHeaderView_CheckBox_checkStatusChanged(true);
    QVERIFY(table.checkHeader()->isChecked());

    // Refilling drops the old rows and clears the header box.
    table.setData(pointers(second));
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("x"));
    QCOMPARE(table.item(0, 0)->checkState(), Qt::Unchecked);
    QVERIFY(!table.checkHeader()->isChecked());
    // Row 1 is gone, so itemAt() returns null.
    QCOMPARE(table.itemAt(1), nullptr);
    // The first fill supplied three widgets, so the new row's count cell shows the fourth, "w4".
    QCOMPARE(qobject_cast<QLabel*>(table.cellWidget(0, 2))->text(), QStringLiteral("w4"));
    // The widgets of the replaced rows are released.
    QTRY_VERIFY(oldWidget.isNull());
}

void TestZTableWidget::checkBoxes_data()
{
    // Steps: "header" clicks the header's box, "header 2" clicks the header
    // over column 2, "row N" toggles row N's box as a click on it does.
    QTest::addColumn<QStringList>("steps");
    // State of the header's box after all steps.
    QTest::addColumn<bool>("headerChecked");
    // Rows whose objects checkedItems() returns, in the order it returns them.
    QTest::addColumn<QList<int>>("checkedRows");
    // The bool of each Table_Checkbox_ChangeAll emission; only header clicks on the box emit it.
    QTest::addColumn<QList<bool>>("changeAll");
    // Number of itemChanged signals for check items in column 0.
    QTest::addColumn<int>("checkItemChanges");

    // One header click checks three rows: three item changes and one ChangeAll(true).
    QTest::newRow("header checks every row")
        << QStringList {"header"} << true << QList<int> {0, 1, 2} << QList<bool> {true} << 3;
    QTest::newRow("header again clears every row")
        << QStringList {"header", "header"} << false << QList<int>() << QList<bool> {true, false} << 6;
    // Clearing one row unchecks the header without any ChangeAll: 3 + 1 = 4 changes.
    QTest::newRow("a row cleared clears the header")
        << QStringList {"header", "row 1"} << false << QList<int> {0, 2} << QList<bool> {true} << 4;
    // Checking the last unchecked row checks the header, again without ChangeAll.
    QTest::newRow("the last row checked checks the header")
        << QStringList {"row 2", "row 0", "row 1"} << true << QList<int> {0, 1, 2} << QList<bool>() << 3;
    // 3 + 1 + 1 = 5 changes, and checking row 1 again checks the header once more.
    QTest::newRow("checked again after clearing one")
        << QStringList {"header", "row 1", "row 1"} << true << QList<int> {0, 1, 2} << QList<bool> {true} << 5;
    // checkedItems() lists rows in row order, not in the order they were checked.
    QTest::newRow("rows in row order") << QStringList {"row 2", "row 0"} << false << QList<int> {0, 2} << QList<bool>()
                                       << 2;
    // After all three rows are checked one by one the header is checked, so its click clears them:
    // 3 + 3 = 6 changes and ChangeAll(false).
    QTest::newRow("header clears rows checked one by one")
        << QStringList {"row 0", "row 1", "row 2", "header"} << false << QList<int>() << QList<bool> {false} << 6;
    // A click on any section other than 0 changes nothing.
    QTest::newRow("another column of the header")
        << QStringList {"header 2"} << false << QList<int>() << QList<bool>() << 0;
}

void TestZTableWidget::checkBoxes()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, headerChecked);
    QFETCH(QList<int>, checkedRows);
    QFETCH(QList<bool>, changeAll);
    QFETCH(int, checkItemChanges);

    std::vector<RowVO> rows {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}};
    std::unique_ptr<ZTableWidget> table = shownTable(rows);
    QVERIFY(table);
    QSignalSpy allSpy(table.get(), &ZTableWidget::Table_Checkbox_ChangeAll);
    // The owner shows its "delete checked" link from these.
    int checkChanges = 0;
    connect(table.get(), &QTableWidget::itemChanged, table.get(), [&checkChanges](QTableWidgetItem* item) {
        if (item->column() == 0)
            ++checkChanges;
    });

    ZHeaderView* header = table->checkHeader();
    for (const QString& step : qAsConst(steps)) {
        if (step.startsWith(QLatin1String("header"))) {
            // "header" clicks section 0; "header N" takes the section number after the space.
            const int section = step == QLatin1String("header") ? 0 : step.section(QLatin1Char(' '), 1).toInt();
            const QPoint at(
                header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else {
            QTableWidgetItem* check = table->item(step.section(QLatin1Char(' '), 1).toInt(), 0);
            // Toggles the box directly, as a click on it does; this also emits itemChanged.
            check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    }

    QCOMPARE(header->isChecked(), headerChecked);
    QCOMPARE(rowsOf(table->checkedItems(), rows), checkedRows);
    QList<bool> reported;
    // Each spy entry holds the signal's arguments, and the first one is the bool.
    for (const QList<QVariant>& arguments : qAsConst(allSpy))
        reported.append(arguments.first().toBool());
    QCOMPARE(reported, changeAll);
    QCOMPARE(checkChanges, checkItemChanges);
}

void TestZTableWidget::headerSetCheckedIsSilent()
{
    // A bare header, not attached to any table.
    ZHeaderView header(Qt::Horizontal);
    QSignalSpy spy(&header, &ZHeaderView::checkStatusChanged);
    header.setChecked(true);
    QVERIFY(header.isChecked());
    header.setChecked(false);
    QVERIFY(!header.isChecked());
    // setChecked only sets the state and emits no checkStatusChanged.
    QCOMPARE(spy.count(), 0);
}

void TestZTableWidget::headerPaintsItsBox()
{
    std::vector<RowVO> rows {{"a", 1, ""}};
    std::unique_ptr<ZTableWidget> table = shownTable(rows);
    QVERIFY(table);
    ZHeaderView* header = table->checkHeader();
    // Section 0 holds the header's box, and section 1 the first caption.
    const QRect box(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    const QRect caption(header->sectionViewportPosition(1), 0, header->sectionSize(1), header->height());

    const QImage cleared = header->grab().toImage();
    header->setChecked(true);
    const QImage checked = header->grab().toImage();
    header->setChecked(false);
    const QImage clearedAgain = header->grab().toImage();

    // Checking repaints only the box: the caption section is unchanged, and clearing again
    // restores the first image exactly.
    QVERIFY(cleared.copy(box) != checked.copy(box));
    QCOMPARE(cleared.copy(caption), checked.copy(caption));
    QCOMPARE(clearedAgain, cleared);
}

void TestZTableWidget::itemAt_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("expected"); // -1: null

    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << 2 << 2;
    QTest::newRow("past the end") << 3 << -1;
    QTest::newRow("negative") << -1 << -1;
    // Rows far outside the range, in both directions, give null.
    QTest::newRow("largest") << INT_MAX << -1;
    QTest::newRow("smallest") << INT_MIN << -1;
}

void TestZTableWidget::itemAt()
{
    QFETCH(int, row);
    QFETCH(int, expected);

    writeConfig(twoLayouts);
    std::vector<RowVO> rows {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}};
    ZTableWidget table;
    table.bind(RowVO::staticMetaClass(), QStringLiteral("Default-zh"));
    table.setData(pointers(rows));
    // expected is an index into rows, or -1 for null.
    QCOMPARE(table.itemAt(row), expected < 0 ? nullptr : static_cast<DataCore*>(&rows[size_t(expected)]));
}

void TestZTableWidget::clearKeepsColumns()
{
    std::vector<RowVO> rows {{"a", 1, ""}, {"b", 2, ""}};
    std::unique_ptr<ZTableWidget> table = shownTable(rows);
    QVERIFY(table);
    // Checks every row, so clear() has a header state to reset.
    table->ZHeaderView_CheckBox_checkStatusChanged(true);

    // clear() removes the rows and the header check but keeps the bound columns and captions.
    table->clear();
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(table->itemAt(0), nullptr);
    QCOMPARE(table->checkedItems(), QVector<DataCore*>());
    QVERIFY(!table->checkHeader()->isChecked());
    QCOMPARE(headerLabels(*table), (QStringList {"", "名称", "数量", "备注"}));
    QCOMPARE(table->columns().size(), 3);

    table->setData(pointers(rows));
    // The cleared table can be filled again with the same layout.
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("b"));
}

void TestZTableWidget::clicksReportObjects()
{
    std::vector<RowVO> rows {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}};
    std::unique_ptr<ZTableWidget> table = shownTable(rows);
    QVERIFY(table);
    QList<QPair<DataCore*, int>> selected;
    // Table_ItemSelected carries the object and its row.
    connect(table.get(), &ZTableWidget::Table_ItemSelected, table.get(), [&selected](DataCore* object, int row) {
        selected.append({object, row});
    });
    QList<DataCore*> doubleClicked;
    connect(table.get(), &ZTableWidget::Table_ItemDoubleClicked, table.get(),
        [&doubleClicked](DataCore* object) { doubleClicked.append(object); });

    // Clicks aim at the centre of a row's name cell, in viewport coordinates.
    const QPoint onRow2 = table->visualItemRect(table->item(2, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow2);
    QCOMPARE(selected, (QList<QPair<DataCore*, int>> {{&rows[2], 2}}));
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 2);

    const QPoint onRow0 = table->visualItemRect(table->item(0, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow0);
    // Row 0 is clicked and then double-clicked; Table_ItemDoubleClicked must come once, for row
    // 0's object.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow0);
    QCOMPARE(doubleClicked, QList<DataCore*> {&rows[0]});
    // Single selection: only the last clicked row.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 0);
}

void TestZTableWidget::editedCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored"); // "name|count|note" of row 1 afterwards
    // Whether exactly one warning is logged.
    QTest::addColumn<bool>("warned");

    // The note column has no rule, so any text is stored.
    QTest::newRow("editable without rule") << 3 << "new note"
                                           << "new note"
                                           << "b|2|new note" << false;
    QTest::newRow("passes the rule") << 2 << "42"
                                     << "42"
                                     << "b|42|" << false;
    // A refused edit puts back the previous text "2", keeps count at 2 and logs one warning.
    QTest::newRow("refused by the rule") << 2 << "4x2"
                                         << "2"
                                         << "b|2|" << true;
    // A trailing space fails, since the pattern has to match the whole text and not just a part of
    // it.
    QTest::newRow("the rule matches the whole text") << 2 << "42 "
                                                     << "2"
                                                     << "b|2|" << true;
}

void TestZTableWidget::editedCells()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(bool, warned);

    std::vector<RowVO> rows {{"a", 1, ""}, {"b", 2, ""}};
    writeConfig(twoLayouts);
    ZTableWidget table;
    table.bind(RowVO::staticMetaClass(), QStringLiteral("Default-zh"));
    table.setData(pointers(rows));

    // Table columns are one more than layout positions: 2 is count and 3 is note. setText makes
    // the table handle the edited cell.
    table.item(1, column)->setText(typed);
    QCOMPARE(table.item(1, column)->text(), shown);
    // Only row 1's object changes, and count is stored as a number.
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(rows[1].name).arg(rows[1].count).arg(rows[1].note), stored);
    QCOMPARE(log->records().filter(QStringLiteral("WARN")).size(), warned ? 1 : 0);
    // The other row is untouched.
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(rows[0].name).arg(rows[0].count).arg(rows[0].note), QStringLiteral("a|1|"));
}

QTEST_MAIN(TestZTableWidget)
#include "tst_ztablewidget.moc"
