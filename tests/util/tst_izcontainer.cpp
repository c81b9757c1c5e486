/*
 * Tests IZContainer, which holds a list of data objects and hands it down to its editor widgets
 * and nested containers. A three-level Tree, with one counting Probe per level, shows that adding,
 * assigning, clearing, loading and naming all reach every level. Counted shows that an object
 * owned by several holders is deleted exactly once. The isModified rows show when owned data
 * counts as changed.
 */
#include "config/LasserControlSetting.h"
#include "util/IZContainer.h"
#include "util/IZWidget.h"

#include <QtTest>

namespace {
// An editor that counts its loads and remembers what it showed.
class Probe : public IZWidget
{
public:
    void load() override
    {
        ++loads;
        // Shows the bound member of the first data object, or null when the probe has no field
        // name or no data, so each test can see what load found.
        shown = fieldNames.isEmpty() || dataList.isEmpty() ? QVariant() : dataList.first()->value(fieldName());
    }
    int loads = 0;
    QVariant shown;
};

// An object counting its own deletion, to see each owned object go exactly once.
class Counted : public LasserControlSetting
{
public:
    explicit Counted(int* deletions)
        : deletions(deletions)
    {
    }
    // Counts through a pointer so that the count outlives the object being counted.
    ~Counted() override { ++*deletions; }
    int* deletions;
};

using DataList = QVector<DataCore*>;

// Two levels below `top`: each container holds one probe.
struct Tree
{
    Tree()
    {
        // Each level holds one probe and the next container down, so data set on top must pass
        // through middle to reach bottom.
        top.widgets = {&topProbe};
        top.containers = {&middle};
        middle.widgets = {&middleProbe};
        middle.containers = {&bottom};
        bottom.widgets = {&bottomProbe};
        for (Probe* probe : probes())
            probe->fieldNames = QStringList {QStringLiteral("deviceName")};
    }
    // Both helpers build fresh vectors of pointers in top-to-bottom order, matching the order of
    // the owners column.
    QVector<Probe*> probes() { return {&topProbe, &middleProbe, &bottomProbe}; }
    QVector<IZContainer*> containers() { return {&top, &middle, &bottom}; }

    IZContainer top, middle, bottom;
    Probe topProbe, middleProbe, bottomProbe;
};
} // namespace

class TestIZContainer : public QObject
{
    Q_OBJECT

private slots:
    void setDataList_data();
    void setDataList();
    void addDataReachesEveryEditor_data();
    void addDataReachesEveryEditor();
    void assignDataReachesEveryEditor();
    void loadShowsEveryEditor();
    void clearDataDeletesOwnedOnce_data();
    void clearDataDeletesOwnedOnce();
    void validationNameReachesEveryone();
    void isModified_data();
    void isModified();
};

void TestIZContainer::setDataList_data()
{
    using Indexes = QVector<int>;
    QTest::addColumn<Indexes>("before");
    QTest::addColumn<Indexes>("added");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<Indexes>("after");

    QTest::newRow("append to a list") << Indexes {0, 1} << Indexes {2} << false << Indexes {0, 1, 2};
    QTest::newRow("replace a list") << Indexes {0, 1} << Indexes {2} << true << Indexes {2};
    QTest::newRow("empty list takes the new one") << Indexes {} << Indexes {2, 3} << false << Indexes {2, 3};
    // Replacing with an empty list empties it rather than keeping the old contents.
    QTest::newRow("replace with nothing") << Indexes {0, 1} << Indexes {} << true << Indexes {};
    // Appending skips objects already held and keeps first-seen order: {0,1} plus {1,2,0} gives
    // {0,1,2}.
    QTest::newRow("held objects stay once") << Indexes {0, 1} << Indexes {1, 2, 0} << false << Indexes {0, 1, 2};
}

void TestIZContainer::setDataList()
{
    using Indexes = QVector<int>;
    QFETCH(Indexes, before);
    QFETCH(Indexes, added);
    QFETCH(bool, replace);
    QFETCH(Indexes, after);

    // Indexes pick from these four objects, so lists built by separate pick calls compare equal
    // pointer by pointer.
    LasserControlSetting objects[4];
    auto pick = [&objects](const Indexes& indexes) {
        DataList list;
        for (int i : indexes)
            list.append(&objects[i]);
        return list;
    };
    Probe probe;
    probe.setDataList(pick(before), true);
    probe.setDataList(pick(added), replace);
    QCOMPARE(probe.dataList, pick(after));
}

void TestIZContainer::addDataReachesEveryEditor_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<int>("held");

    QTest::newRow("clear: only the new object") << true << 1;
    QTest::newRow("keep: both objects") << false << 2;
}

void TestIZContainer::addDataReachesEveryEditor()
{
    QFETCH(bool, clear);
    QFETCH(int, held);

    LasserControlSetting first, second;
    Tree tree;
    tree.top.addData(&first, true);
    // A null object is ignored: the expected lists below hold only real objects.
    tree.top.addData(nullptr, true);
    tree.top.addData(&second, clear);

    // The same list is expected on every container and every probe, so addData reaches all levels.
    const DataList expected = held == 1 ? DataList {&second} : DataList {&first, &second};
    for (IZContainer* container : tree.containers())
        QCOMPARE(container->dataList, expected);
    for (Probe* probe : tree.probes())
        QCOMPARE(probe->dataList, expected);
}

void TestIZContainer::assignDataReachesEveryEditor()
{
    LasserControlSetting first, second;
    Tree tree;
    // assignData with true replaces the list and with false appends to it, at every level.
    tree.top.assignData({&first}, true);
    tree.top.assignData({&second}, false);
    for (Probe* probe : tree.probes())
        QCOMPARE(probe->dataList, (DataList {&first, &second}));
    tree.top.assignData({&second}, true);
    for (Probe* probe : tree.probes())
        QCOMPARE(probe->dataList, DataList {&second});
}

void TestIZContainer::loadShowsEveryEditor()
{
    LasserControlSetting setting;
    setting.deviceName = QStringLiteral("pen");
    Tree tree;
    tree.top.addData(&setting, true);
    // refresh loads each editor exactly once, and each probe then shows deviceName, pen.
    tree.top.refresh();
    for (Probe* probe : tree.probes()) {
        QCOMPARE(probe->loads, 1);
        QCOMPARE(probe->shown, QVariant(QStringLiteral("pen")));
    }
}

void TestIZContainer::clearDataDeletesOwnedOnce_data()
{
    QTest::addColumn<QVector<bool>>("owners"); // top, middle, bottom container; then the three probes
    QTest::addColumn<int>("deletions");

    QTest::newRow("nobody owns") << QVector<bool> {false, false, false, false, false, false} << 0;
    QTest::newRow("an editor owns") << QVector<bool> {false, false, false, false, true, false} << 1;
    // Six owners still delete the object only once: deletion must not repeat down the tree.
    QTest::newRow("everybody owns") << QVector<bool> {true, true, true, true, true, true} << 1;
    QTest::newRow("the top owns") << QVector<bool> {true, false, false, false, false, false} << 1;
}

void TestIZContainer::clearDataDeletesOwnedOnce()
{
    QFETCH(QVector<bool>, owners);
    QFETCH(int, deletions);

    int deleted = 0;
    // Allocated on the heap because an owner may delete it; it is freed by hand below only if
    // nobody did.
    auto* data = new Counted(&deleted);
    {
        Tree tree;
        for (int i = 0; i < 3; ++i) {
            // ownsData is set on every holder before any data arrives.
            tree.containers().at(i)->ownsData = owners.at(i);
            tree.probes().at(i)->ownsData = owners.at(3 + i);
        }
        tree.top.addData(data, true);
        // clearData empties every list in the tree and deletes the object if any holder owns it.
        tree.top.clearData();
        QCOMPARE(deleted, deletions);
        for (IZContainer* container : tree.containers())
            QVERIFY(container->dataList.isEmpty());
        for (Probe* probe : tree.probes())
            QVERIFY(probe->dataList.isEmpty());
        // Nothing deleted is handed out again.
        tree.top.distribute(true);
        tree.top.load();
        for (Probe* probe : tree.probes())
            QVERIFY(probe->dataList.isEmpty());
    }
    // Leaving the scope destroys the tree. The count must not grow, so no holder deletes the
    // object a second time.
    QCOMPARE(deleted, deletions);
    if (!deleted)
        delete data;
}

void TestIZContainer::validationNameReachesEveryone()
{
    Tree tree;
    // Before setValidationName is called, every editor carries the default name Validation.
    QCOMPARE(tree.topProbe.validationName, QStringLiteral("Validation"));
    tree.top.setValidationName(QStringLiteral("Check"));
    for (IZContainer* container : tree.containers())
        QCOMPARE(container->validationName, QStringLiteral("Check"));
    for (Probe* probe : tree.probes())
        QCOMPARE(probe->validationName, QStringLiteral("Check"));
}

void TestIZContainer::isModified_data()
{
    QTest::addColumn<bool>("owns");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("modified");

    // isModified is true only when the container owns its data and some object is Changed. Created
    // and Decoded count as unmodified.
    QTest::newRow("owned, changed") << true << int(DataCore::Changed) << true;
    QTest::newRow("owned, decoded") << true << int(DataCore::Decoded) << false;
    QTest::newRow("owned, created") << true << int(DataCore::Created) << false;
    QTest::newRow("not owned, changed") << false << int(DataCore::Changed) << false;
}

void TestIZContainer::isModified()
{
    QFETCH(bool, owns);
    QFETCH(int, state);
    QFETCH(bool, modified);

    IZContainer container;
    container.ownsData = owns;
    auto* untouched = new LasserControlSetting;
    untouched->state = DataCore::Decoded;
    auto* data = new LasserControlSetting;
    data->state = state;
    // The Decoded object comes first, showing that one changed object among unchanged ones is
    // enough.
    container.setDataList({untouched, data}, true);
    QCOMPARE(container.isModified(), modified);
    QVERIFY(container.validateData());
    // With owns set, the container is left to delete both objects; otherwise the test frees them.
    if (!owns) {
        delete untouched;
        delete data;
    }
}

QTEST_MAIN(TestIZContainer)
#include "tst_izcontainer.moc"
