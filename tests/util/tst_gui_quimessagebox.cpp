#include "common/ManualClock.h"
#include "common/WindowWait.h"
#include "util/AppHelper.h"
#include "util/QUIMessageBox.h"

#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

class TestGuiQUIMessageBox : public QObject
{
    Q_OBJECT

private:
    // Records the positions the window system moves a window to.
    struct MoveRecorder : QObject
    {
        explicit MoveRecorder(QWidget* window) { window->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Move)
                positions << static_cast<QMoveEvent*>(event)->pos();
            return false;
        }
        QList<QPoint> positions;
    };

    static void sendMouse(
        QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

private slots:
    // The box drags itself by its title without the "canMove" property.
    void dragsItself()
    {
        QUIMessageBox box;
        box.setContent(QStringLiteral("拖动"), 0, 0);
        box.move(300, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box, WindowWaitMs));
        QVERIFY(!box.property("canMove").isValid());
        const QPoint start = box.pos();
        const QPoint grab = box.mapToGlobal(QPoint(100, 15));

        sendMouse(&box, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&box, QEvent::MouseMove, grab + QPoint(40, 25), Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE(box.pos(), start + QPoint(40, 25));
        sendMouse(&box, QEvent::MouseButtonRelease, grab + QPoint(40, 25), Qt::LeftButton, Qt::NoButton);

        // Without the button held, moving the mouse leaves the box in place,
        // and so does a right-button drag.
        MoveRecorder moves(&box);
        sendMouse(&box, QEvent::MouseMove, grab + QPoint(140, 125), Qt::NoButton, Qt::NoButton);
        sendMouse(&box, QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
        sendMouse(&box, QEvent::MouseMove, grab + QPoint(10, 10), Qt::NoButton, Qt::RightButton);
        sendMouse(&box, QEvent::MouseButtonRelease, grab + QPoint(10, 10), Qt::RightButton, Qt::NoButton);
        QCOMPARE(box.pos(), start + QPoint(40, 25));
        // A move made afterwards arrives after any the mouse caused: once it
        // is seen, it must be the only one.
        const QPoint marker = start + QPoint(7, 3);
        box.move(marker);
        QTRY_COMPARE(box.pos(), marker);
        for (const QPoint& seen : qAsConst(moves.positions))
            QCOMPARE(seen, marker);
    }

    // A question on a real display: the main window stays behind, the box is
    // on top and answered with the mouse.
    void questionAnsweredWithMouse_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("yes") << "btnOk" << int(QMessageBox::Yes);
        QTest::newRow("no") << "btnMenu_Close" << int(QMessageBox::No);
    }

    void questionAnsweredWithMouse()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        QWidget mainWidget;
        mainWidget.resize(600, 400);
        mainWidget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWidget, WindowWaitMs));
        AppHelper::setMainWidget(&mainWidget);

        bool clicked = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box, WindowWaitMs));
            QCOMPARE(box->size(), QSize(280, 150));
            QVERIFY(box->findChild<QPushButton*>("btnCancel")->isVisible());
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
            clicked = true;
        });
        const int answer = QUIMessageBox::askQuestion(QStringLiteral("是否要退出登录?"));
        AppHelper::setMainWidget(nullptr);
        QVERIFY(clicked);
        QCOMPARE(answer, result);
    }

    // On a real display too the box closes by itself once its seconds have
    // passed, and not before.
    void informationClosesByItself()
    {
        ManualClock clock;
        bool stillOpen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QUIMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box, WindowWaitMs));
            clock.advance(999);
            stillOpen = box->isVisible();
            clock.advance(1);
        });
        QCOMPARE(QUIMessageBox::showInfo(QStringLiteral("一秒后关闭"), 1), int(QDialog::Rejected));
        QVERIFY(stillOpen);
    }
};

QTEST_MAIN(TestGuiQUIMessageBox)
#include "tst_gui_quimessagebox.moc"
