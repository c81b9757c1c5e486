/*
 * Qt Test suite for the voice recording settings page built from VoiceTab. It checks the page's
 * title and its two form items, and that the language combo box shows the remote's stored
 * recognition language once a context is bound. It also checks that a choice made in the box is
 * written back into that remote's settings, and that the box still works with no context. Last, it
 * renders the page in Chinese and in English and saves each image. Every test builds its own
 * Remote and VoiceTab; the binding tests call setContext and then contextChanged before reading
 * the box.
 */
#include "common/Pictures.h"
#include "common/Remote.h"
#include "form/tab/VoiceTab.h"
#include "util/FormItem.h"
#include "util/ZComboBox.h"

#include <QDir>
#include <QLabel>
#include <QTextBrowser>
#include <QTranslator>
#include <QtTest>

namespace {
// Scans the tab's form items in order and returns the first combo box found, or null when no item
// has one; the tests treat that first box as the language box.
ZComboBox* languageBox(const VoiceTab& tab)
{
    for (FormItem* item : tab.items()) {
        if (item->comboBox())
            return item->comboBox();
    }
    return nullptr;
}
} // namespace

class TestVoiceTab : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void language_data();
    void language();
    void withoutContext();
    void picture_data();
    void picture();
};

// Built without a context, so the texts checked here are the page's defaults in Chinese.
void TestVoiceTab::form()
{
    VoiceTab tab;
    QCOMPARE(tab.title()->text(), QStringLiteral("智能录音设置"));
    const QVector<FormItem*> items = tab.items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->label()->text(), QStringLiteral("识别语言"));
    // Two entries, matching the two codes, zh and en, that language_data writes.
    QCOMPARE(items.at(0)->comboBox()->count(), 2);
    const QString hint = items.at(1)->description()->toPlainText();
    // QVERIFY2 prints the whole hint when a check fails, so a changed wording shows up in the test
    // output.
    QVERIFY2(hint.contains(QStringLiteral("提示:")), qPrintable(hint));
    QVERIFY2(
        hint.contains(QStringLiteral("「录音键」长按持续录音，松手结束；短按开始录音，再按停止")), qPrintable(hint));
}

void TestVoiceTab::language_data()
{
    // Per row: the code in the settings before binding, the text the box must show after binding,
    // the text picked next and the code that pick must write.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("Chinese to English") << "zh"
                                        << "中文"
                                        << "英文"
                                        << "en";
    QTest::newRow("English to Chinese") << "en"
                                        << "英文"
                                        << "中文"
                                        << "zh";
    // An unknown code shows the first entry, Chinese, yet the check after binding requires the
    // stored fr to stay untouched.
    QTest::newRow("unknown: default shown") << "fr"
                                            << "中文"
                                            << "英文"
                                            << "en";
}

// The page shows the remote's recognition language, and a choice goes into
// the settings the next recording reads.
void TestVoiceTab::language()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Remote remote;
    remote.setting.record_identifyLanguage = stored;
    VoiceTab tab;
    ZComboBox* box = languageBox(tab);
    // Moving the box to English before binding makes the shown value come from the context, not
    // from a default selection; with no context yet, nothing is written.
    box->setCurrentIndex(1);
    tab.setContext(&remote.context);
    // The test calls contextChanged itself after setContext, so the box is reloaded from
    // remote.context before it is read.
    tab.contextChanged();
    QCOMPARE(box->currentText(), shown);
    // Loading the box must not write back, which the fr row proves: it shows Chinese but keeps fr.
    QCOMPARE(remote.setting.record_identifyLanguage, stored);

    // setCurrentText selects by visible text, and that change is what writes the matching code
    // into the settings.
    box->setCurrentText(chosen);
    QCOMPARE(remote.setting.record_identifyLanguage, written);
}

void TestVoiceTab::withoutContext()
{
    VoiceTab tab;
    // With no context bound, reloading and changing the box have no settings to touch, but the
    // selection must still take effect.
    tab.contextChanged();
    languageBox(tab)->setCurrentIndex(1);
    QCOMPARE(languageBox(tab)->currentText(), QStringLiteral("英文"));
}

void TestVoiceTab::picture_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

void TestVoiceTab::picture()
{
    QFETCH(QString, language);
    // The language is installed before the tab is built and removed before binding; the English
    // title check below shows that the texts taken at construction stay.
    PictureLanguage pictureLanguage(language);
    QVERIFY(pictureLanguage.ok());
    Remote remote;
    VoiceTab tab;
    pictureLanguage.remove();
    tab.setContext(&remote.context);
    tab.contextChanged();
    // A fixed size keeps the saved pictures comparable between runs.
    tab.resize(640, 400);
    const QImage image = tab.grab().toImage();
    QVERIFY(!image.isNull());
    if (language == QLatin1String("en"))
        QCOMPARE(tab.title()->text(), QStringLiteral("Smart recording settings"));
    // Each language gets its own image, named VoiceTab-zh or VoiceTab-en.
    QVERIFY(savePicture(image, QStringLiteral("VoiceTab-") + language));
}

QTEST_MAIN(TestVoiceTab)
#include "tst_voicetab.moc"
