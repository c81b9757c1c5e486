// The dialog that hosts one page: it takes the page over and takes its size.

#include "form/ContainerDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

class TestContainerDialog : public QObject
{
    Q_OBJECT

private slots:
    void takesThePageAndItsSize_data()
    {
        QTest::addColumn<QSize>("pageSize"); // invalid: the page was never resized
        QTest::addColumn<QSize>("needed"); // what the page's layout asks for at least
        QTest::addColumn<QSize>("expected");
        QTest::newRow("own size") << QSize(420, 320) << QSize(100, 50) << QSize(420, 320);
        QTest::newRow("no size of its own") << QSize() << QSize(260, 140) << QSize(260, 140);
        // A page whose texts (a translation) need more than its set size is
        // not cut off.
        QTest::newRow("own size too small") << QSize(200, 100) << QSize(300, 120) << QSize(300, 120);
    }
    void takesThePageAndItsSize()
    {
        QFETCH(QSize, pageSize);
        QFETCH(QSize, needed);
        QFETCH(QSize, expected);
        ContainerDialog dialog;
        QCOMPARE(dialog.size(), QSize(400, 300));
        QCOMPARE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint, Qt::WindowFlags());

        auto* page = new QWidget();
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QLabel(QStringLiteral("页面"), page);
        content->setMinimumSize(needed);
        layout->addWidget(content);
        if (pageSize.isValid())
            page->resize(pageSize);

        dialog.setWidget(page);
        QCOMPARE(dialog.widget(), page);
        QCOMPARE(page->parentWidget(), &dialog);
        auto* grid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
        QVERIFY(grid);
        QCOMPARE(grid->indexOf(page), 0);
        QCOMPARE(dialog.minimumSize(), expected);
        QCOMPARE(dialog.maximumSize(), expected);
        dialog.show();
        QCOMPARE(dialog.size(), expected);
        QCOMPARE(page->geometry(), QRect(QPoint(0, 0), expected));
    }

    // A new page replaces the old one, which goes with it; the same page
    // again changes nothing.
    void replacingThePage()
    {
        ContainerDialog dialog;
        QPointer<QWidget> first = new QWidget();
        first->resize(300, 200);
        dialog.setWidget(first);
        dialog.setWidget(first);
        QVERIFY(first);
        QCOMPARE(dialog.widget(), first.data());

        auto* second = new QWidget();
        second->resize(150, 120);
        dialog.setWidget(second);
        QVERIFY(!first);
        QCOMPARE(dialog.widget(), second);
        QCOMPARE(dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(dialog.minimumSize(), QSize(150, 120));

        // A page deleted from outside leaves no dangling page behind.
        delete second;
        QCOMPARE(dialog.widget(), nullptr);
    }
};

QTEST_MAIN(TestContainerDialog)
#include "tst_containerdialog.moc"
