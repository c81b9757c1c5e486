/*
 * Exercises QUIMessageBox through its public calls and through child widgets looked up by object
 * name. setContent picks the icon, title and buttons by type and starts a per-second countdown.
 * The buttons and the title-bar close set the dialog result, and the static helpers run the box
 * modally. Countdown tests create a ManualClock before the box and move time with advance,
 * checking each step at 999 ms and again 1 ms later; pendingTimers shows whether a countdown timer
 * is still armed. Modal cases queue their checks with onModalBox before the blocking call, because
 * that call returns only once the box has closed.
 */
#include "common/ManualClock.h"
#include "util/AppHelper.h"
#include "util/QUIMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace {
// Builds the exact label text expected for a given remaining count, so tests compare whole
// strings; countdownText(2) fills %1 with 2 and keeps the three leading spaces.
QString countdownText(int seconds)
{
    return QStringLiteral("   对话框%1秒内会关闭").arg(seconds);
}

// Runs action on the first modal box that comes up, from the event loop.
void onModalBox(const std::function<void(QUIMessageBox*)>& action)
{
    // A zero-delay single shot runs only once control reaches an event loop, which here is the
    // modal loop the static call starts; queueing it before that call is what lets the action find
    // the open box.
    QTimer::singleShot(0, [action] {
        // If no modal widget is up, or it is not a QUIMessageBox, qobject_cast yields null and the
        // check below fails.
        auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
        // QVERIFY returns from this lambda only, not from the test function, so on failure the
        // action is simply skipped.
        QVERIFY(box);
        action(box);
    });
}
} // namespace

class TestQUIMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Each row ties a type number passed to setContent to its icon style sheet, its title text and
    // whether the cancel button shows; only type 1 shows cancel.
    void kinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cancelShown");
        QTest::newRow("information") << 0 << "border-image: url(:/volto/ui/resource/icon2.png);"
                                     << QStringLiteral("消息: ") << false;
        QTest::newRow("question") << 1 << "border-image: url(:/volto/ui/resource/image/messageBox/msg_question.png);"
                                  << QStringLiteral("确认: ") << true;
        QTest::newRow("error") << 2 << "border-image: url(:/volto/ui/resource/image/messageBox/msg_error.png);"
                               << QStringLiteral("错误: ") << false;
    }

    void kinds()
    {
        QFETCH(int, type);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(bool, cancelShown);

        QUIMessageBox box;
        box.setContent(QStringLiteral("正文"), type, 0);
        // The box is shown before any visibility check, because isVisible is false for children of
        // a hidden window.
        box.show();
        QCOMPARE(box.findChild<QLabel*>("labIco")->styleSheet(), icon);
        QCOMPARE(box.findChild<QLabel*>("labTitle")->text(), title);
        // The title label and the window title carry the same string.
        QCOMPARE(box.windowTitle(), title);
        QCOMPARE(box.findChild<QLabel*>("labInfo")->text(), QStringLiteral("正文"));
        QCOMPARE(box.findChild<QPushButton*>("btnCancel")->isVisible(), cancelShown);
        QVERIFY(box.findChild<QPushButton*>("btnOk")->isVisible());

        // An unknown type afterwards changes the text only.
        box.setContent(QStringLiteral("其他"), 9, 0);
        // Type 9 matches no row, so the icon, title and cancel visibility keep what the first
        // setContent set, while labInfo takes the new text.
        QCOMPARE(box.findChild<QLabel*>("labIco")->styleSheet(), icon);
        QCOMPARE(box.findChild<QLabel*>("labTitle")->text(), title);
        QCOMPARE(box.findChild<QLabel*>("labInfo")->text(), QStringLiteral("其他"));
        QCOMPARE(box.findChild<QPushButton*>("btnCancel")->isVisible(), cancelShown);
    }

    // The widgets style sheets and callers address by name, and the fixed
    // geometry of the box.
    void form()
    {
        // A default-constructed box, with no setContent call yet, already has every named child
        // and its fixed size.
        QUIMessageBox box;
        for (const char* name : {"widgetTitle", "labIco", "labTitle", "labTime", "widgetMenu", "btnMenu_Close",
                 "widgetMain", "frame", "labInfo", "btnOk", "btnCancel"})
            QVERIFY2(box.findChild<QWidget*>(name), name);
        QCOMPARE(box.size(), QSize(280, 150));
        // Equal minimum and maximum sizes keep the box at 280 x 150.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.findChild<QLabel*>("labIco")->size(), QSize(30, 30));
        QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
        // The dynamic "form" property on the box, and "title" on the title widget, can be matched
        // by style-sheet property selectors.
        QCOMPARE(box.property("form").toBool(), true);
        QCOMPARE(box.findChild<QWidget*>("widgetTitle")->property("form").toString(), QStringLiteral("title"));
        QCOMPARE(box.findChild<QPushButton*>("btnMenu_Close")->text(), QString(QChar(0xF00D)));
        QCOMPARE(box.findChild<QPushButton*>("btnOk")->iconSize(), QSize(18, 18));
        QVERIFY(box.findChild<QPushButton*>("btnOk")->minimumWidth() >= 80);
    }

    void countdown_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("onScreen");
        QTest::newRow("one second") << 1 << true;
        QTest::newRow("three seconds") << 3 << true;
        // This row sets a countdown on a box that is never shown, so counting down and hiding must
        // work off screen too.
        QTest::newRow("never shown") << 2 << false;
    }

    // Each second shows the remaining seconds down to 1; the second after 1
    // closes the box, and the count stops there.
    void countdown()
    {
        QFETCH(int, seconds);
        QFETCH(bool, onScreen);
        ManualClock clock;
        QUIMessageBox box;
        if (onScreen)
            box.show();
        box.setContent(QStringLiteral("倒计时"), 0, seconds);
        auto* labTime = box.findChild<QLabel*>("labTime");
        // For seconds = 3 this walks 3, 2, 1; each text must hold through 999 ms and change only
        // at the 1000th.
        for (int shown = seconds; shown >= 1; --shown) {
            QCOMPARE(labTime->text(), countdownText(shown));
            QCOMPARE(box.isVisible(), onScreen);
            clock.advance(999);
            QCOMPARE(labTime->text(), countdownText(shown));
            clock.advance(1);
        }
        // After the last step the box is hidden, the label keeps the text for 1 rather than
        // showing 0, and no timer is left pending.
        QVERIFY(!box.isVisible());
        QCOMPARE(labTime->text(), countdownText(1));
        QCOMPARE(clock.pendingTimers(), 0);
        // A shown box closed by the countdown reports Rejected.
        if (onScreen)
            QCOMPARE(box.result(), int(QDialog::Rejected));

        // Closed boxes count no further.
        box.show();
        // Ten more seconds after reopening leave the box open with unchanged text, so no countdown
        // timer survived the close.
        clock.advance(10000);
        QVERIFY(box.isVisible());
        QCOMPARE(labTime->text(), countdownText(1));
    }

    void noAutoClose()
    {
        ManualClock clock;
        QUIMessageBox box;
        box.show();
        // Zero seconds arms no timer and leaves labTime empty; a full minute later the box is
        // still open.
        box.setContent(QStringLiteral("不会关闭"), 0, 0);
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(60000);
        QVERIFY(box.isVisible());
        QVERIFY(box.findChild<QLabel*>("labTime")->text().isEmpty());
    }

    // New content restarts the count from its own number of seconds.
    void newContentRestartsCountdown()
    {
        ManualClock clock;
        QUIMessageBox box;
        box.show();
        box.setContent(QStringLiteral("第一条"), 0, 2);
        clock.advance(1500);
        // At 1500 ms of the first 2 s count the label shows 1; this call resets it to 2, and the
        // box then closes exactly 2000 ms later (1999 + 1), not 500 ms later as the old count
        // would have.
        box.setContent(QStringLiteral("第二条"), 0, 2);
        auto* labTime = box.findChild<QLabel*>("labTime");
        QCOMPARE(labTime->text(), countdownText(2));
        clock.advance(1999);
        QVERIFY(box.isVisible());
        QCOMPARE(labTime->text(), countdownText(1));
        clock.advance(1);
        QVERIFY(!box.isVisible());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        // Ok answers QMessageBox::Yes; the title-bar close and cancel both answer No.
        QTest::newRow("ok") << "btnOk" << int(QMessageBox::Yes);
        QTest::newRow("close") << "btnMenu_Close" << int(QMessageBox::No);
        QTest::newRow("cancel") << "btnCancel" << int(QMessageBox::No);
    }

    void answers()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        // Fixes the enum values the box returns, so results can be compared as plain ints: Yes is
        // 0x4000 and No is 0x10000.
        QCOMPARE(int(QMessageBox::Yes), 0x4000);
        QCOMPARE(int(QMessageBox::No), 0x10000);

        QUIMessageBox box;
        // Type 1 so that the cancel button is visible and can be clicked.
        box.setContent(QStringLiteral("继续?"), 1, 0);
        box.show();
        QTest::mouseClick(box.findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), result);
    }

    // Pressing a button stops a running countdown: reopening the box does not
    // close it with the old count.
    void closingStopsCountdown()
    {
        ManualClock clock;
        QUIMessageBox box;
        box.show();
        box.setContent(QStringLiteral("倒计时"), 0, 2);
        QTest::mouseClick(box.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        // Clicking ok leaves no timer pending, and 5 s after reopening, well past the 2 s count,
        // the box is still up.
        QCOMPARE(clock.pendingTimers(), 0);
        box.show();
        clock.advance(5000);
        QVERIFY(box.isVisible());
    }

    void staticBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("title");
        // Kind 0 calls showInfo, 1 askQuestion and anything else showError; button names the one
        // the queued action clicks.
        QTest::newRow("info ok") << 0 << "btnOk" << int(QMessageBox::Yes) << QStringLiteral("消息: ");
        QTest::newRow("question yes") << 1 << "btnOk" << int(QMessageBox::Yes) << QStringLiteral("确认: ");
        QTest::newRow("question no") << 1 << "btnMenu_Close" << int(QMessageBox::No) << QStringLiteral("确认: ");
        QTest::newRow("error closed") << 2 << "btnMenu_Close" << int(QMessageBox::No) << QStringLiteral("错误: ");
    }

    // The static boxes run modally, parented to the main widget.
    void staticBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(QString, title);

        QWidget mainWidget;
        // The main widget is set before the call so the check inside the action can expect the box
        // to be its child.
        AppHelper::setMainWidget(&mainWidget);
        bool seen = false;
        // seen proves the queued action actually ran; without it a box that never appeared would
        // go unnoticed.
        onModalBox([&](QUIMessageBox* box) {
            seen = true;
            QCOMPARE(box->parentWidget(), &mainWidget);
            QCOMPARE(box->windowTitle(), title);
            QCOMPARE(box->findChild<QLabel*>("labInfo")->text(), QStringLiteral("文本"));
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
        });
        int answer = 0;
        if (kind == 0)
            answer = QUIMessageBox::showInfo(QStringLiteral("文本"));
        else if (kind == 1)
            answer = QUIMessageBox::askQuestion(QStringLiteral("文本"));
        else
            answer = QUIMessageBox::showError(QStringLiteral("文本"));
        // Cleared before mainWidget is destroyed at the end of this function.
        AppHelper::setMainWidget(nullptr);
        QVERIFY(seen);
        QCOMPARE(answer, result);
    }

    // The box's own steps close it: showInfo returns by itself once the
    // seconds have passed, and not before.
    void autoCloseRunsOnItsTimer()
    {
        ManualClock clock;
        QStringList shown;
        // Inside the modal loop the action drives the clock itself: two steps of 999 + 1 ms,
        // recording the label at the start of each and requiring the box to still be visible at
        // 999 ms.
        onModalBox([&](QUIMessageBox* box) {
            auto* labTime = box->findChild<QLabel*>("labTime");
            // The finished handler appends to shown, so the order in the list proves the close
            // came after both labels.
            connect(box, &QDialog::finished, box, [&shown] { shown << QStringLiteral("closed"); });
            for (int step = 0; step < 2; ++step) {
                shown << labTime->text();
                clock.advance(999);
                QVERIFY(box->isVisible());
                clock.advance(1);
            }
        });
        // showInfo blocks in its modal loop until the last millisecond of the second step closes
        // the box; an auto-closed box answers Rejected rather than a button's value.
        const int answer = QUIMessageBox::showInfo(QStringLiteral("两秒后关闭"), 2);
        QCOMPARE(answer, int(QDialog::Rejected));
        QCOMPARE(shown, QStringList({countdownText(2), countdownText(1), QStringLiteral("closed")}));
    }
};

QTEST_MAIN(TestQUIMessageBox)
#include "tst_quimessagebox.moc"
