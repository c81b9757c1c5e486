/*
 * Tests the laser-remote support: which HID vendor, product and usage-page triples each of the two
 * factories accepts, the context a factory builds, and how each device model turns key events into
 * actions. ModelRig wires one model to its own setting and context and attaches a Recorder. Tests
 * send KeyEvent values through press or handleKey, then read the recorded actions, the setting
 * fields the model rewrites and the context's last-action fields. The M-key tests drive the
 * function list and index in the setting through double clicks, covering cycling, wrapping and the
 * fixed-function reset. The last tests cover product names and tab drawing.
 */
#include "common/LogCapture.h"
#include "common/TestAppDir.h"
#include "config/DeviceConfigHelper.h"
#include "config/LasserControlSetting.h"
#include "logic/DeviceFixture.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/device/IDeviceFactory.h"
#include "logic/device/lassercontrol/LaserControl1Device.h"
#include "logic/device/lassercontrol/LaserControl1Factory.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"
#include "logic/device/lassercontrol/LaserControlFactory.h"
#include "orm/AudioRecordVO.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionTab>
#include <QtTest>

#include <memory>

using namespace DeviceFixture;

// One remote model with its own settings and context, and what it emits.
struct ModelRig
{
    // second picks LaserControl1Device over LaserControlDevice; both fit the LaserControlDevice
    // pointer, so the second model must derive from the first.
    explicit ModelRig(bool second = false)
    {
        // Pointing at the rig's own setting lets each test change settings without going through
        // DeviceConfigHelper, which the factories use.
        context.setting = &setting;
        if (second)
            model = std::make_unique<LaserControl1Device>(&context);
        else
            model = std::make_unique<LaserControlDevice>(&context);
        // Back-link matching what a factory's createContext builds, where createContext checks
        // that context->model->context is the context itself.
        context.model = model.get();
        // Every action the model emits lands in recorder.actions, which press and the tests read.
        recorder.attach(model.get());
    }
    // Sends one key event; returns how many actions it produced.
    int press(int key, int clickCount = 1, int interval = 0)
    {
        // Counting the difference rather than the total lets one rig take several presses; the
        // first click of a double click, for instance, adds 0.
        const int before = recorder.actions.size();
        // Aggregate order is click count, interval in milliseconds, key code.
        KeyEvent event {clickCount, interval, key};
        model->handleKey(&event);
        return recorder.actions.size() - before;
    }
    // Valid only after at least one action was recorded, as QList::last on an empty list is
    // undefined.
    const Action& last() const { return recorder.actions.last(); }

    // Declared before model so that, destroyed in reverse order, setting and context outlive the
    // model that points at the context.
    LasserControlSetting setting;
    DeviceContext context;
    std::unique_ptr<LaserControlDevice> model;
    Recorder recorder;
};

class TestLaserControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void matching_data();
    void matching();
    void factoryOrder();
    void createContext();

    void keyTable_data();
    void keyTable();
    void mKeyActionType_data();
    void mKeyActionType();
    void mKeyCycling();
    void fixedFunctionResetByDoubleClick();
    void slowDoubleClickIgnored_data();
    void slowDoubleClickIgnored();
    void emptyFunctionListWarns();
    void indexOutOfRangeCyclesOntoList_data();
    void indexOutOfRangeCyclesOntoList();
    void heldVolumeKey();
    void lastActionStored();

    void names();
    void drawTab();
    void drawTabShowsOwnStatus();

private:
    // Made once in initTestCase and kept for the whole run.
    std::unique_ptr<TestAppDir> appDir;
};

void TestLaserControl::initTestCase()
{
    appDir = std::make_unique<TestAppDir>();
    // Lets QVariant carry the VoltoTypes values; lastActionStored reads a Volto_Action_Type back
    // out of a QSignalSpy argument.
    VoltoTypes::registerMetaTypes();
}

void TestLaserControl::matching_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<int>("usagePage");
    QTest::addColumn<int>("factory"); // 0 none, 1 LaserControlFactory, 2 LaserControl1Factory

    // Rows marked 1 must be accepted by LaserControlFactory alone, rows marked 2 by
    // LaserControl1Factory alone, and rows marked 0 by neither.
    QTest::newRow("CA08 FF01") << 0xABC8 << 0xCA08 << 0xFF01 << 1;
    QTest::newRow("CA08 FF02") << 0xABC8 << 0xCA08 << 0xFF02 << 1;
    QTest::newRow("CA08 FF03") << 0xABC8 << 0xCA08 << 0xFF03 << 1;
    QTest::newRow("CA01 FF02") << 0xABC8 << 0xCA01 << 0xFF02 << 1;
    // The same usage page range is not accepted for every product: CA01 is refused at FF04 here.
    QTest::newRow("CA01 FF04 refused") << 0xABC8 << 0xCA01 << 0xFF04 << 0;
    QTest::newRow("CA08 FF00 refused") << 0xABC8 << 0xCA08 << 0xFF00 << 0;
    QTest::newRow("CA08 keyboard page refused") << 0xABC8 << 0xCA08 << 0x0001 << 0;
    QTest::newRow("other product of the vendor") << 0xABC8 << 0xCA09 << 0xFF01 << 0;
    // The second factory accepts only FF01 for its product; FF02 is refused on the next row.
    QTest::newRow("A217 FF01") << 0xB75C << 0xA217 << 0xFF01 << 2;
    QTest::newRow("A217 FF02 refused") << 0xB75C << 0xA217 << 0xFF02 << 0;
    // Known vendor and known product from different factories are refused, so each factory matches
    // the pair together, not each id alone.
    QTest::newRow("vendors swapped") << 0xB75C << 0xCA08 << 0xFF01 << 0;
    QTest::newRow("vendors swapped 2") << 0xABC8 << 0xA217 << 0xFF01 << 0;
    QTest::newRow("nothing") << 0 << 0 << 0 << 0;
}

void TestLaserControl::matching()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(int, usagePage);
    QFETCH(int, factory);

    // Zero-initialised so only the three matched fields carry values.
    hid_device_info info {};
    info.vendor_id = static_cast<unsigned short>(vendor);
    info.product_id = static_cast<unsigned short>(product);
    info.usage_page = static_cast<unsigned short>(usagePage);
    // Both factories are asked on every row, so each row also proves the other factory refuses it.
    QCOMPARE(LaserControlFactory::instance()->matches(&info), factory == 1);
    QCOMPARE(LaserControl1Factory::instance()->matches(&info), factory == 2);
    QVERIFY(!LaserControlFactory::instance()->matches(nullptr));
    QVERIFY(!LaserControl1Factory::instance()->matches(nullptr));
}

void TestLaserControl::factoryOrder()
{
    // QCOMPARE on the whole list also fails if any other factory is registered or the order is
    // swapped.
    const QList<IDeviceFactory*> expected {LaserControlFactory::instance(), LaserControl1Factory::instance()};
    QCOMPARE(IDeviceFactory::factories(), expected);
}

void TestLaserControl::createContext()
{
    // Pairs each factory with whether it must build the second model.
    struct Case
    {
        IDeviceFactory* factory;
        bool secondModel;
    };
    for (const Case& c :
        {Case {LaserControlFactory::instance(), false}, Case {LaserControl1Factory::instance(), true}}) {
        auto* device = new HidDevice;
        // The setting looked up by this key must carry it as serialNumber, checked below.
        device->key = QStringLiteral("Pelmar-Laser-51720-43976");
        DeviceContext* context = c.factory->createContext(device);
        QVERIFY(context);
        QCOMPARE(context->device, device);
        QCOMPARE(context->mode, 2);
        QCOMPARE(context->setting, DeviceConfigHelper::getSetting(device->key));
        QCOMPARE(context->setting->serialNumber, device->key);
        QVERIFY(context->model);
        QCOMPARE(context->model->context, context);
        // Only the second factory's model casts to LaserControl1Device, while the cast to
        // LaserControlDevice succeeds for both, as the derived type also is one.
        QCOMPARE(qobject_cast<LaserControl1Device*>(context->model) != nullptr, c.secondModel);
        QVERIFY(qobject_cast<LaserControlDevice*>(context->model));
        QVERIFY(context->listener);
        QCOMPARE(context->listener->context, context);
        // createContext makes the listener but does not start it.
        QVERIFY(!context->listener->isRunning());
        QCOMPARE(context->lastActionType, 0);
        QCOMPARE(context->lastActionFlags, 0);
        QVERIFY(context->lastActionMessage.isEmpty());
        // Cleanup goes through HidMonitor::destroyContext rather than plain delete.
        HidMonitor::destroyContext(context);
    }
    // A null device yields no context.
    QVERIFY(!LaserControlFactory::instance()->createContext(nullptr));
}

void TestLaserControl::keyTable_data()
{
    QTest::addColumn<bool>("second"); // which model
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clickCount");
    QTest::addColumn<bool>("subtitleBarOff");
    QTest::addColumn<int>("type"); // -1: nothing emitted
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("msg");

    // The first model, single clicks, default settings ("3,2,0,1" at index 0:
    // the M key stands for the air mouse).
    QTest::newRow("M start") << false << 0x72 << 1 << false << 7 << 0x1 << "M Start";
    QTest::newRow("M stop") << false << 0x73 << 1 << false << 7 << 0x2 << "M Stop";
    QTest::newRow("record 74") << false << 0x74 << 1 << false << 0 << 0xB1 << "Start Record";
    QTest::newRow("record 76") << false << 0x76 << 1 << false << 0 << 0xB1 << "Start Record";
    QTest::newRow("record stop 75") << false << 0x75 << 1 << false << 0 << 0x2 << "Stop Record";
    QTest::newRow("record stop 77") << false << 0x77 << 1 << false << 0 << 0x2 << "Stop Record";
    // Turning the subtitle bar off changes the flags from 0x71 to 0x31, clearing bit 0x40, with
    // type and message unchanged.
    QTest::newRow("subtitle 7A") << false << 0x7A << 1 << false << 1 << 0x71 << "Start Record";
    QTest::newRow("subtitle 7C") << false << 0x7C << 1 << false << 1 << 0x71 << "Start Record";
    QTest::newRow("subtitle 7A, bar off") << false << 0x7A << 1 << true << 1 << 0x31 << "Start Record";
    QTest::newRow("subtitle 7C, bar off") << false << 0x7C << 1 << true << 1 << 0x31 << "Start Record";
    QTest::newRow("subtitle stop 7B") << false << 0x7B << 1 << false << 1 << 0x2 << "Stop Record";
    QTest::newRow("subtitle stop 7D") << false << 0x7D << 1 << false << 1 << 0x2 << "Stop Record";
    QTest::newRow("volume up") << false << 0x78 << 1 << false << 6 << 0x4 << "Volume Up";
    QTest::newRow("volume down") << false << 0x79 << 1 << false << 6 << 0x8 << "Volume Down";
    // Volume reports repeat while the key is held, so a high click count still emits.
    QTest::newRow("volume up, 5th report") << false << 0x78 << 5 << false << 6 << 0x4 << "Volume Up";
    // A single M click emits nothing; the M key acts only on a quick double click.
    QTest::newRow("M click single") << false << 0x71 << 1 << false << -1 << 0 << "";
    QTest::newRow("unknown 70") << false << 0x70 << 1 << false << -1 << 0 << "";
    QTest::newRow("unknown 7E") << false << 0x7E << 1 << false << -1 << 0 << "";
    QTest::newRow("other model's key") << false << 0x27 << 1 << false << -1 << 0 << "";
    // Record and subtitle keys emit only at click count 1, so a repeat and a count of 0 both yield
    // nothing.
    QTest::newRow("repeated record key") << false << 0x74 << 2 << false << -1 << 0 << "";
    QTest::newRow("no click") << false << 0x74 << 0 << false << -1 << 0 << "";

    // The second model: single clicks only, no volume keys.
    QTest::newRow("2: record 18") << true << 0x18 << 1 << false << 0 << 0x71 << "Start Record";
    QTest::newRow("2: record 21") << true << 0x21 << 1 << false << 0 << 0x71 << "Start Record";
    QTest::newRow("2: record stop 20") << true << 0x20 << 1 << false << 0 << 0x2 << "Stop Record";
    QTest::newRow("2: record stop 22") << true << 0x22 << 1 << false << 0 << 0x2 << "Stop Record";
    QTest::newRow("2: cursor show") << true << 0x27 << 1 << false << 2 << 0x1 << "Show Cursor";
    QTest::newRow("2: cursor hide") << true << 0x28 << 1 << false << 2 << 0x2 << "Hide Cursor";
    QTest::newRow("2: magnifier open") << true << 0x29 << 1 << false << 3 << 0x1 << "Open Magnifie";
    QTest::newRow("2: magnifier close") << true << 0x30 << 1 << false << 3 << 0x2 << "Close Magnifie";
    QTest::newRow("2: repeat ignored") << true << 0x27 << 2 << false << -1 << 0 << "";
    // The two models use separate key tables: keys of the first, including its volume and M keys,
    // do nothing on the second.
    QTest::newRow("2: first model's key") << true << 0x72 << 1 << false << -1 << 0 << "";
    QTest::newRow("2: volume key") << true << 0x78 << 1 << false << -1 << 0 << "";
    QTest::newRow("2: M double click") << true << 0x71 << 2 << false << -1 << 0 << "";
}

void TestLaserControl::keyTable()
{
    QFETCH(bool, second);
    QFETCH(int, key);
    QFETCH(int, clickCount);
    QFETCH(bool, subtitleBarOff);
    QFETCH(int, type);
    QFETCH(int, flags);
    QFETCH(QString, msg);

    ModelRig rig(second);
    rig.setting.subtitle_ui_disable = subtitleBarOff;
    // The interval is fixed at 1000 ms for every row.
    KeyEvent event {clickCount, 1000, key};
    // handleKey returns false on every row, whether or not it emitted an action.
    QCOMPARE(rig.model->handleKey(&event), false);
    if (type < 0) {
        QCOMPARE(rig.recorder.actions.size(), 0);
        return;
    }
    QCOMPARE(rig.recorder.actions.size(), 1);
    QCOMPARE(rig.last().type, type);
    QCOMPARE(rig.last().flags, flags);
    QCOMPARE(rig.last().msg, msg);
}

void TestLaserControl::mKeyActionType_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("functions");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");

    // With function -1 the index picks a list entry, and codes map to types as 3 to 7 (air mouse),
    // 2 to 2 (cursor), 0 to 4 (spotlight), 1 to 3 (magnifier).
    QTest::newRow("list 0 -> air mouse") << -1 << "3,2,0,1" << 0 << 7;
    QTest::newRow("list 1 -> cursor") << -1 << "3,2,0,1" << 1 << 2;
    QTest::newRow("list 2 -> spotlight") << -1 << "3,2,0,1" << 2 << 4;
    QTest::newRow("list 3 -> magnifier") << -1 << "3,2,0,1" << 3 << 3;
    // Reading does not wrap: an index past the end, a negative index, an empty list or an unknown
    // code all fall back to type 7.
    QTest::newRow("index past the end") << -1 << "3,2,0,1" << 4 << 7;
    QTest::newRow("negative index") << -1 << "0,1" << -1 << 7;
    QTest::newRow("empty list") << -1 << "" << 0 << 7;
    // "x" parses as 0, so entry 0 gives spotlight, type 4.
    QTest::newRow("not a number counts as 0") << -1 << "x,1" << 0 << 4;
    QTest::newRow("unknown code") << -1 << "9" << 0 << 7;
    // A fixed function of 0 to 3 uses the same code mapping and ignores list and index; the empty
    // list on the last row makes no difference.
    QTest::newRow("fixed spotlight") << 0 << "3,2,0,1" << 0 << 4;
    QTest::newRow("fixed magnifier") << 1 << "3,2,0,1" << 0 << 3;
    QTest::newRow("fixed cursor") << 2 << "3,2,0,1" << 0 << 2;
    QTest::newRow("fixed air mouse") << 3 << "" << 0 << 7;
}

void TestLaserControl::mKeyActionType()
{
    QFETCH(int, function);
    QFETCH(QString, functions);
    QFETCH(int, index);
    QFETCH(int, type);

    ModelRig rig;
    rig.setting.mKey_function = function;
    rig.setting.mKey_functions = functions;
    rig.setting.mKey_functionIndex = index;
    // The queried type and the type of the action sent by M start must agree.
    QCOMPARE(int(rig.model->mKeyActionType()), type);
    QCOMPARE(rig.press(0x72), 1);
    QCOMPARE(rig.last().type, type);
}

void TestLaserControl::mKeyCycling()
{
    ModelRig rig;
    QCOMPARE(rig.setting.mKey_functions, QStringLiteral("3,2,0,1"));
    QCOMPARE(rig.setting.mKey_functionIndex, 0);
    QCOMPARE(rig.setting.mKey_function, -1);

    rig.press(0x72);
    QCOMPARE(rig.last().type, 7);

    QCOMPARE(rig.press(0x71, 1), 0); // the first click of the double click
    // A second click within the window emits type 5 and advances the index from 0 to 1.
    QCOMPARE(rig.press(0x71, 2, 120), 1);
    QCOMPARE(rig.last().type, 5);
    QCOMPARE(rig.last().flags, 0x1);
    QCOMPARE(rig.last().msg, QStringLiteral("M Key clicked"));
    QCOMPARE(rig.setting.mKey_functionIndex, 1);

    // Entry 1 of "3,2,0,1" is 2, so M start now yields cursor, type 2.
    rig.press(0x72);
    QCOMPARE(rig.last().type, 2);

    // Each further quick click moves on: four of them go round once.
    for (int count = 3; count <= 6; ++count)
        QCOMPARE(rig.press(0x71, count, 150), 1);
    QCOMPARE(rig.setting.mKey_functionIndex, 1);
    QCOMPARE(rig.setting.mKey_function, -1);
}

void TestLaserControl::fixedFunctionResetByDoubleClick()
{
    ModelRig rig;
    rig.setting.mKey_function = 1;
    rig.setting.mKey_functionIndex = 2;
    rig.press(0x72);
    QCOMPARE(rig.last().type, 3);

    // A double click clears the fixed function back to -1 but keeps the index at 2 rather than
    // advancing it.
    QCOMPARE(rig.press(0x71, 2, 200), 1);
    QCOMPARE(rig.last().type, 5);
    QCOMPARE(rig.setting.mKey_function, -1);
    QCOMPARE(rig.setting.mKey_functionIndex, 2); // back to the list, not advanced

    rig.press(0x72);
    QCOMPARE(rig.last().type, 4); // entry 2 of "3,2,0,1": spotlight
}

void TestLaserControl::slowDoubleClickIgnored_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("cycles");
    // 499 ms still counts and 500 ms does not, so the window is strictly below 500 ms.
    QTest::newRow("499 ms") << 499 << true;
    QTest::newRow("500 ms") << 500 << false;
    QTest::newRow("800 ms") << 800 << false;
}

void TestLaserControl::slowDoubleClickIgnored()
{
    QFETCH(int, interval);
    QFETCH(bool, cycles);

    ModelRig rig;
    QCOMPARE(rig.press(0x71, 2, interval), cycles ? 1 : 0);
    QCOMPARE(rig.setting.mKey_functionIndex, cycles ? 1 : 0);
}

void TestLaserControl::emptyFunctionListWarns()
{
    ModelRig rig;
    // An empty list with a fixed function set makes the double click only warn.
    rig.setting.mKey_functions.clear();
    rig.setting.mKey_function = 2;
    // The level is raised before LogCapture starts so the warning line is captured.
    Logging::Logger::instance().setLevel(Logging::TraceLevel);
    LogCapture log;

    QCOMPARE(rig.press(0x71, 2, 100), 1);
    QCOMPARE(rig.last().type, 5);
    // Type 5 with flags 0x10000 carries the warning text instead of "M Key clicked".
    QCOMPARE(rig.last().flags, 0x10000);
    QCOMPARE(rig.last().msg, QStringLiteral("没有设置常用功能, 无法切换，请设置后再尝试!"));
    QCOMPARE(log.count(QStringLiteral("没有自定义常用功能, 无法切换!")), 1);
    // Nothing changes.
    QCOMPARE(rig.setting.mKey_function, 2);
    QCOMPARE(rig.setting.mKey_functionIndex, 0);
}

void TestLaserControl::indexOutOfRangeCyclesOntoList_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("next");
    // The expected values equal bringing the index into 0..3 first and then stepping by one: 3 to
    // 0, 9 to 1 to 2, -6 to 2 to 3, and the largest int to 3 to 0.
    QTest::newRow("last entry wraps") << 3 << 0;
    QTest::newRow("past the end") << 9 << 2;
    QTest::newRow("negative") << -6 << 3;
    QTest::newRow("largest int (the field's null value)") << std::numeric_limits<int>::max() << 0;
}

void TestLaserControl::indexOutOfRangeCyclesOntoList()
{
    QFETCH(int, index);
    QFETCH(int, next);

    ModelRig rig;
    rig.setting.mKey_functionIndex = index;
    QCOMPARE(rig.press(0x71, 2, 100), 1);
    QCOMPARE(rig.setting.mKey_functionIndex, next);
}

void TestLaserControl::heldVolumeKey()
{
    ModelRig rig;
    // Every report of a held volume key emits, here 50 ms apart, up to a count of 6.
    for (int count = 1; count <= 6; ++count) {
        QCOMPARE(rig.press(0x78, count, 50), 1);
        QCOMPARE(rig.last().type, 6);
        QCOMPARE(rig.last().flags, 0x4);
    }
    QCOMPARE(rig.press(0x79, 1), 1);
    QCOMPARE(rig.last().flags, 0x8);
}

void TestLaserControl::lastActionStored()
{
    ModelRig rig;
    rig.press(0x74);
    // Each emitted action also overwrites the context's last type, flags and message.
    QCOMPARE(rig.context.lastActionType, 0);
    QCOMPARE(rig.context.lastActionFlags, 0xB1);
    QCOMPARE(rig.context.lastActionMessage, QStringLiteral("Start Record"));
    rig.press(0x7B);
    QCOMPARE(rig.context.lastActionType, 1);
    QCOMPARE(rig.context.lastActionFlags, 0x2);
    QCOMPARE(rig.context.lastActionMessage, QStringLiteral("Stop Record"));

    // Without a context the action is still emitted.
    LaserControlDevice loose;
    QSignalSpy spy(&loose, &IDevice::invokeFunction);
    KeyEvent event {1, 0, 0x72};
    loose.handleKey(&event);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).value<Volto_Action_Type>(), Action_AirMouse);
}

void TestLaserControl::names()
{
    ModelRig first;
    ModelRig second(true);
    AudioRecordVO record;
    // A null record is refused; with a record each model writes its own product name.
    QVERIFY(!first.model->fillName(0, nullptr));
    QVERIFY(first.model->fillName(0, &record));
    QCOMPARE(record.productname, QStringLiteral("Pelmar 翻页笔"));
    QVERIFY(second.model->fillName(0, &record));
    QCOMPARE(record.productname, QStringLiteral("翻页笔"));
    // Both models share one display name even though their record names differ.
    QCOMPARE(first.model->displayName(), QStringLiteral("翻页笔"));
    QCOMPARE(second.model->displayName(), QStringLiteral("翻页笔"));
}

void TestLaserControl::drawTab()
{
    ModelRig rig;
    QImage image(300, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    QStyleOptionTab tab;
    tab.rect = QRect(0, 0, 300, 40);
    QStyleOption plain;
    plain.rect = tab.rect;

    // Only CE_TabBarTab with a QStyleOptionTab is painted; true means drawTab did the painting.
    QVERIFY(rig.model->drawTab(QStyle::CE_TabBarTab, &tab, &painter));
    QVERIFY(!rig.model->drawTab(QStyle::CE_TabBarTabLabel, &tab, &painter));
    // A plain QStyleOption, a null option and a tab option of version 2 are all refused.
    QVERIFY(!rig.model->drawTab(QStyle::CE_TabBarTab, &plain, &painter));
    QVERIFY(!rig.model->drawTab(QStyle::CE_TabBarTab, nullptr, &painter));
    QStyleOptionTab old;
    old.version = 2;
    QVERIFY(!rig.model->drawTab(QStyle::CE_TabBarTab, &old, &painter));
}

void TestLaserControl::drawTabShowsOwnStatus()
{
    // The comparison means nothing without the status images, so the test is skipped when they are
    // absent.
    if (QPixmap(QStringLiteral(":/volto/ui/resource/image/status/1.5x/battery_empty.png")).isNull())
        QSKIP("the status pictures are not built into this library");
    // Each call builds a fresh rig and device, so only the battery value differs between renders.
    auto render = [](int battery) {
        ModelRig rig;
        HidDevice device;
        // The first argument is the battery level being varied.
        device.status = HidDeiveStatus(battery, -1, 1);
        rig.context.device = &device;
        QImage image(300, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionTab tab;
        tab.rect = image.rect();
        rig.model->drawTab(QStyle::CE_TabBarTab, &tab, &painter);
        return image;
    };
    // The tab follows the battery of its own receiver.
    QVERIFY(render(10) != render(95));
    QVERIFY(render(10) == render(20));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_MAIN(TestLaserControl)
#include "tst_lasercontrol.moc"
