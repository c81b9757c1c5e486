#include "common/ManualClock.h"
#include "common/WindowWait.h"
#include "util/Toast.h"
#include "util/ToastDlg.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QtTest>

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Toast::instance()->hide(); }

    // The program may quit while a toast is up: the process ends cleanly with
    // the toast's timer still running.
    void cleanupTestCase() { Toast::instance()->show(0, QStringLiteral("退出时仍在显示"), 60000); }

    void kinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("information") << 0 << QColor(0x99, 0x99, 0x99);
        QTest::newRow("error") << 1 << QColor(0xFE, 0xAA, 0x33);
        QTest::newRow("warning") << 2 << QColor(0xFF, 0x51, 0x51, 200);
        QTest::newRow("unknown is a warning") << 7 << QColor(0xFF, 0x51, 0x51, 200);
        QTest::newRow("negative is a warning") << -1 << QColor(0xFF, 0x51, 0x51, 200);
    }

    void kinds()
    {
        QFETCH(int, type);
        QFETCH(QColor, colour);
        Toast::instance()->show(type, QStringLiteral("提示"), 5000);
        ToastDlg* dlg = Toast::instance()->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dlg, WindowWaitMs));
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(dlg->palette().color(group, QPalette::Window), colour);
        QCOMPARE(dlg->text(), QStringLiteral("提示"));
        QVERIFY(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dlg->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg->windowType(), Qt::SplashScreen);
        QVERIFY(dlg->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(dlg->messageLabel()->styleSheet(), QStringLiteral("color: white; background:transparent"));
    }

    // A second toast replaces the first in the same window.
    void secondToastReplacesFirst()
    {
        ManualClock clock;
        Toast* toast = Toast::instance();
        toast->show(0, QStringLiteral("登录成功"), 200);
        ToastDlg* dlg = toast->dialog();
        toast->show(1, QStringLiteral("获取二维码失败!"), 3000);
        QCOMPARE(toast->dialog(), dlg);
        QCOMPARE(dlg->text(), QStringLiteral("获取二维码失败!"));
        QCOMPARE(dlg->type(), 1);
        int toastWindows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            toastWindows += qobject_cast<ToastDlg*>(widget) ? 1 : 0;
        QCOMPARE(toastWindows, 1);
        // Only the second toast's hide waits.
        QCOMPARE(clock.pendingTimers(), 1);
    }

    // Each toast restarts the hide timer with its own timeout, longer or
    // shorter than what was left of the one before.
    void hidesAfterLastTimeout_data()
    {
        QTest::addColumn<QList<int>>("timeouts");
        QTest::addColumn<int>("hideAt");
        QTest::newRow("one toast") << QList<int> {2000} << 2000;
        QTest::newRow("longer second") << QList<int> {200, 3000} << 3000;
        QTest::newRow("shorter second") << QList<int> {60000, 100} << 100;
        QTest::newRow("no time") << QList<int> {0} << 0;
        QTest::newRow("negative is no time") << QList<int> {5000, -20} << 0;
    }

    void hidesAfterLastTimeout()
    {
        QFETCH(QList<int>, timeouts);
        QFETCH(int, hideAt);
        ManualClock clock;
        Toast* toast = Toast::instance();
        for (int timeout : timeouts)
            toast->show(0, QStringLiteral("提示"), timeout);
        ToastDlg* dlg = toast->dialog();
        QVERIFY(dlg->isVisible());
        if (hideAt > 0) {
            clock.advance(hideAt - 1);
            QVERIFY(dlg->isVisible());
            QVERIFY(toast->isHidePending());
        }
        clock.advance(1);
        QVERIFY(!dlg->isVisible());
        QVERIFY(!toast->isHidePending());
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // The real clock hides it too.
    void hidesOnSystemClock()
    {
        Toast* toast = Toast::instance();
        toast->show(0, QStringLiteral("复制成功"), 100);
        QVERIFY(toast->dialog()->isVisible());
        QTRY_VERIFY(!toast->dialog()->isVisible());
        QVERIFY(!toast->isHidePending());
    }

    // Clicking the close mark hides the toast at once; the timer still fires
    // later and only hides it again.
    void clickHides()
    {
        ManualClock clock;
        Toast* toast = Toast::instance();
        toast->show(0, QStringLiteral("删除成功!"), 3000);
        ToastDlg* dlg = toast->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dlg, WindowWaitMs));
        QTest::mouseClick(dlg->closeLabel(), Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QVERIFY(toast->isHidePending());
        clock.advance(3000);
        QVERIFY(!toast->isHidePending());
        QVERIFY(!dlg->isVisible());

        // The message label itself does not close it.
        toast->show(0, QStringLiteral("复制成功"), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(dlg, WindowWaitMs));
        QTest::mouseClick(dlg->messageLabel(), Qt::LeftButton);
        QVERIFY(dlg->isVisible());
    }

    // The toast neither takes the focus nor hides behind the active window.
    void keepsActiveWindow()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, WindowWaitMs));
        Toast::instance()->show(2, QStringLiteral("用户名不能为空!"), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(Toast::instance()->dialog(), WindowWaitMs));
        // The window manager handles windows in the order they are mapped:
        // once a window shown after the toast is on screen, it has dealt with
        // the toast, focus included.
        QWidget probe;
        probe.setWindowFlags(Qt::Tool | Qt::WindowDoesNotAcceptFocus);
        probe.setAttribute(Qt::WA_ShowWithoutActivating);
        probe.resize(20, 20);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe, WindowWaitMs));
        QCOMPARE(QApplication::activeWindow(), &window);
    }

    void placedBottomCentre()
    {
        Toast::instance()->show(0, QStringLiteral("一条比较长的提示文字，用来检查窗口的位置"), 5000);
        ToastDlg* dlg = Toast::instance()->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dlg, WindowWaitMs));
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // The window manager confirms the new size and place asynchronously
        // when the window was shown before with another text.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(dlg->frameGeometry().center().x() - area.center().x()) <= 2, 5000);
        const QRect frame = dlg->frameGeometry();
        QVERIFY2(area.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(frame.top() > area.center().y());
    }

    // Other threads reach the toast through the GUI thread's event loop.
    void fromWorkerThread()
    {
        QThread* worker = QThread::create([] { Toast::instance()->show(1, QStringLiteral("上传失败"), 5000); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY(Toast::instance()->dialog()->isVisible());
        QCOMPARE(Toast::instance()->dialog()->text(), QStringLiteral("上传失败"));
        QCOMPARE(Toast::instance()->thread(), QCoreApplication::instance()->thread());
    }
};

QTEST_MAIN(TestToast)
#include "tst_gui_toast.moc"
