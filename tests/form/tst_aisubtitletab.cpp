/*
 * Checks the subtitle settings page: which rows it lists and in what order, how the remote's
 * setting values show up in its boxes and switches, how choices are written back into
 * remote.setting, and the short-lived SubtitleWidget preview bars that changes to the look open.
 * Each test binds a Remote with setContext and then calls contextChanged to load the values. A
 * ManualClock drives the preview timers, so their lifetime can be stepped in exact milliseconds.
 * Rows are found by their Chinese label text.
 */
#include "common/ManualClock.h"
#include "common/Pictures.h"
#include "common/Remote.h"
#include "form/floating/SubtitleWidget.h"
#include "form/tab/AiSubtitleTab.h"
#include "util/FormItem.h"
#include "util/ImageSwitch.h"
#include "util/ZColorComboBox.h"
#include "util/ZComboBox.h"

#include <QDir>
#include <QLabel>
#include <QTextBrowser>
#include <QTranslator>
#include <QtTest>

namespace {
// Searches the rows in order and returns the first whose label text matches. Rows without a label
// are skipped. Returns nullptr when nothing matches.
FormItem* rowLabelled(const AiSubtitleTab& tab, const QString& label)
{
    for (FormItem* item : tab.items()) {
        if (item->label() && item->label()->text() == label)
            return item;
    }
    return nullptr;
}

// Returns the row's colour box when it has one, otherwise its plain box, which can itself be null.
// A missing row also gives nullptr.
ZComboBox* boxLabelled(const AiSubtitleTab& tab, const QString& label)
{
    FormItem* row = rowLabelled(tab, label);
    if (!row)
        return nullptr;
    if (row->colorComboBox())
        return row->colorComboBox();
    return row->comboBox();
}

// Chooses the item shown as `text`, or for a colour box the colour named so.
bool choose(ZComboBox* box, const QString& text)
{
    // First looks for an item whose shown text matches. A colour box then falls back to an item
    // whose data equals QColor(text), so "blue" finds the item holding QColor(0, 0, 255). If
    // nothing is found, the box is left untouched and the function returns false.
    int index = box->findText(text);
    if (index < 0 && qobject_cast<ZColorComboBox*>(box))
        index = box->findData(QColor(text));
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void deleteLaterNow()
{
    // Runs pending deleteLater deletions now, so that QPointers to those widgets become null
    // without an event loop being spun.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestAiSubtitleTab : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void shown_data();
    void shown();
    void choice_data();
    void choice();
    void switches_data();
    void switches();
    void previewLifetime();
    void previewGoesWithPage();
    void withoutContext();
    void picture_data();
    void picture();
};

void TestAiSubtitleTab::form()
{
    AiSubtitleTab tab;
    QCOMPARE(tab.title()->text(), QStringLiteral("演讲设置"));
    QStringList labels;
    for (FormItem* item : tab.items()) {
        if (item->label())
            labels << item->label()->text();
    }
    // The labels must appear in exactly this order; rows without a label are left out.
    QCOMPARE(labels,
        QStringList(
            {"识别语言", "翻译语言", "字幕关闭", "翻译关闭", "字体大小", "字体颜色", "翻译字体颜色", "背景颜色"}));
    // The first row has no label. It carries a description and is capped at a height of 50.
    FormItem* about = tab.items().first();
    QVERIFY(about->description());
    QCOMPARE(about->maximumHeight(), 50);
    QVERIFY(about->description()->toPlainText().contains(QStringLiteral("短按：开始/结束 录音    长按：连接录音")));
    QVERIFY(rowLabelled(tab, QStringLiteral("字幕关闭"))->switchButton());
    QVERIFY(rowLabelled(tab, QStringLiteral("背景颜色"))->colorComboBox());
}

void TestAiSubtitleTab::shown_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    QTest::newRow("translation en") << "subtitle_transLanuage" << QVariant("en") << "翻译语言"
                                    << "英文";
    QTest::newRow("translation zh") << "subtitle_transLanuage" << QVariant("zh") << "翻译语言"
                                    << "中文";
    QTest::newRow("recognition en") << "subtitle_identifyLanguage" << QVariant("en") << "识别语言"
                                    << "英文";
    // 24 shows as 中 and 36 as 大. An unknown size such as 30 falls back to 小, and an unknown
    // language such as "fr" falls back to 英文.
    QTest::newRow("font size 24") << "subtitle_ui_fontSize" << QVariant(24) << "字体大小"
                                  << "中";
    QTest::newRow("font size 36") << "subtitle_ui_fontSize" << QVariant(36) << "字体大小"
                                  << "大";
    QTest::newRow("unknown font size: default") << "subtitle_ui_fontSize" << QVariant(30) << "字体大小"
                                                << "小";
    QTest::newRow("unknown language: default") << "subtitle_transLanuage" << QVariant("fr") << "翻译语言"
                                               << "英文";
}

// Loading the page shows the remote's values and opens no preview.
void TestAiSubtitleTab::shown()
{
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    QFETCH(QString, label);
    QFETCH(QString, text);
    ManualClock clock;
    Remote remote;
    remote.setting.setValue(member, value);
    AiSubtitleTab tab;
    ZComboBox* box = boxLabelled(tab, label);
    // Another item was shown before, so a default is really chosen again.
    box->setCurrentIndex(box->count() - 1);
    tab.setContext(&remote.context);
    // Values are expected in the boxes only after both the bind and contextChanged.
    tab.contextChanged();
    QCOMPARE(box->currentText(), text);
    // Loading leaves the stored value alone, even when it is unknown and the box shows a default
    // instead; "fr" stays "fr".
    QCOMPARE(remote.setting.value(member), value);
    QVERIFY(tab.previews().isEmpty());
}

void TestAiSubtitleTab::choice_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("preview");

    // Language and size choices store a code or a point size. Colour choices store the colour's
    // #rrggbb name, so "yellow" becomes "#ffff00". Only the four look rows open a preview.
    QTest::newRow("translation") << "翻译语言"
                                 << "中文"
                                 << "subtitle_transLanuage" << QVariant("zh") << false;
    QTest::newRow("recognition") << "识别语言"
                                 << "英文"
                                 << "subtitle_identifyLanguage" << QVariant("en") << false;
    QTest::newRow("font size") << "字体大小"
                               << "大"
                               << "subtitle_ui_fontSize" << QVariant(36) << true;
    QTest::newRow("font colour") << "字体颜色"
                                 << "blue"
                                 << "subtitle_ui_identify_fontColor" << QVariant("#0000ff") << true;
    QTest::newRow("translation colour") << "翻译字体颜色"
                                        << "yellow"
                                        << "subtitle_ui_translate_fontColor" << QVariant("#ffff00") << true;
    QTest::newRow("background") << "背景颜色"
                                << "cyan"
                                << "subtitle_ui_bakColor" << QVariant("#00ffff") << true;
}

// A choice goes into the settings the next subtitle run reads; a change of
// the bar's look shows a preview bar drawn with the new value.
void TestAiSubtitleTab::choice()
{
    QFETCH(QString, label);
    QFETCH(QString, choice);
    QFETCH(QString, member);
    QFETCH(QVariant, value);
    QFETCH(bool, preview);
    ManualClock clock;
    Remote remote;
    AiSubtitleTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();

    QVERIFY(choose(boxLabelled(tab, label), choice));
    // Compared as strings, so that an int and a string setting are checked the same way.
    QCOMPARE(remote.setting.value(member).toString(), value.toString());
    QCOMPARE(tab.previews().size(), preview ? 1 : 0);
    if (!preview)
        return;
    SubtitleWidget* bar = tab.previews().first();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->textLabel()->text(), QStringLiteral("预览效果!"));
    QCOMPARE(bar->translationLabel()->text(), QStringLiteral("This is preview!"));
    // The preview bar is built from the values that were just stored.
    QCOMPARE(bar->textLabel()->font().pointSize(), remote.setting.subtitle_ui_fontSize);
    QVERIFY(bar->textLabel()->styleSheet().contains(remote.setting.subtitle_ui_identify_fontColor));
    QVERIFY(bar->translationLabel()->styleSheet().contains(remote.setting.subtitle_ui_translate_fontColor));
}

void TestAiSubtitleTab::switches_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("member");

    QTest::newRow("subtitles off") << "字幕关闭"
                                   << "subtitle_ui_disable";
    QTest::newRow("translation off") << "翻译关闭"
                                     << "subtitle_ui_identify_disable";
}

void TestAiSubtitleTab::switches()
{
    QFETCH(QString, label);
    QFETCH(QString, member);
    Remote remote;
    // Set to true before loading, so the switch starts checked.
    remote.setting.setValue(member, true);
    AiSubtitleTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();
    ImageSwitch* button = rowLabelled(tab, label)->switchButton();
    QVERIFY(button->isChecked());

    // Each click flips the stored value, and switches never open a preview.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(remote.setting.value(member).toBool(), false);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(remote.setting.value(member).toBool(), true);
    QVERIFY(tab.previews().isEmpty());
}

// Each change shows its own bar for two seconds, also when changes follow
// each other quickly.
void TestAiSubtitleTab::previewLifetime()
{
    ManualClock clock;
    Remote remote;
    AiSubtitleTab tab;
    tab.setContext(&remote.context);
    tab.contextChanged();

    // Trace: the first preview opens at t=0 and the second at t=1000. At t=1999 the first is still
    // shown; at t=2000 it hides and is queued for deletion. At t=3000 the second goes the same
    // way, and no timer is left pending.
    QVERIFY(choose(boxLabelled(tab, QStringLiteral("字体大小")), QStringLiteral("大")));
    QPointer<SubtitleWidget> first = tab.previews().value(0);
    QVERIFY(first);
    clock.advance(1000);
    QVERIFY(choose(boxLabelled(tab, QStringLiteral("背景颜色")), QStringLiteral("blue")));
    QCOMPARE(tab.previews().size(), 2);
    QPointer<SubtitleWidget> second = tab.previews().value(1);

    clock.advance(999);
    QVERIFY(first->isVisible());
    clock.advance(1);
    QVERIFY(!first->isVisible());
    QVERIFY(second->isVisible());
    // The hidden bar is only queued for deletion; flushing the queue removes it from previews().
    deleteLaterNow();
    QVERIFY(!first);
    QCOMPARE(tab.previews().size(), 1);

    clock.advance(1000);
    deleteLaterNow();
    QVERIFY(!second);
    QVERIFY(tab.previews().isEmpty());
    QCOMPARE(clock.pendingTimers(), 0);
}

// A page closed while its preview shows takes the bar with it.
void TestAiSubtitleTab::previewGoesWithPage()
{
    ManualClock clock;
    Remote remote;
    QPointer<SubtitleWidget> bar;
    {
        AiSubtitleTab tab;
        tab.setContext(&remote.context);
        tab.contextChanged();
        QVERIFY(choose(boxLabelled(tab, QStringLiteral("字体大小")), QStringLiteral("小")));
        bar = tab.previews().value(0);
        QVERIFY(bar);
    }
    QVERIFY(!bar);
    QCOMPARE(clock.pendingTimers(), 0);
    clock.advance(AiSubtitleTab::PreviewMs);
}

// Before a remote is bound, changes write nothing and show no preview.
void TestAiSubtitleTab::withoutContext()
{
    ManualClock clock;
    AiSubtitleTab tab;
    // No setContext call is made. The box still changes, so choose returns true, but nothing is
    // stored and no timer is started.
    tab.contextChanged();
    QVERIFY(choose(boxLabelled(tab, QStringLiteral("字体大小")), QStringLiteral("大")));
    QVERIFY(tab.previews().isEmpty());
    QCOMPARE(clock.pendingTimers(), 0);
}

void TestAiSubtitleTab::picture_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

void TestAiSubtitleTab::picture()
{
    QFETCH(QString, language);
    PictureLanguage pictureLanguage(language);
    QVERIFY(pictureLanguage.ok());
    Remote remote;
    AiSubtitleTab tab;
    // remove() runs after the tab is built, so the English title checked below is the one the tab
    // set while it was being built.
    pictureLanguage.remove();
    tab.setContext(&remote.context);
    tab.contextChanged();
    // A fixed size, so that the Chinese and English pictures can be compared.
    tab.resize(640, 700);
    const QImage image = tab.grab().toImage();
    QVERIFY(!image.isNull());
    if (language == QLatin1String("en"))
        QCOMPARE(tab.title()->text(), QStringLiteral("Presentation settings"));
    // Saved as AiSubtitleTab-zh or AiSubtitleTab-en.
    QVERIFY(savePicture(image, QStringLiteral("AiSubtitleTab-") + language));
}

QTEST_MAIN(TestAiSubtitleTab)
#include "tst_aisubtitletab.moc"
