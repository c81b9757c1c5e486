/*
 * Checks that setting a context on an IContextBinder stores it and passes it down through the
 * children lists to every level. Each descendant gets contextChanged, but the node it was set on
 * does not.
 */
#include "logic/businessLogic/DeviceContext.h"
#include "util/IContextBinder.h"

#include <QtTest>

namespace {
class Page : public IContextBinder
{
public:
    void contextChanged() override { seen.append(context); }
    QVector<DeviceContext*> seen;
};
} // namespace

class TestIContextBinder : public QObject
{
    Q_OBJECT

private slots:
    void passesContextDown();
    void withoutChildren();
};

void TestIContextBinder::passesContextDown()
{
    DeviceContext first, second;
    Page top, child, grandChild, other;
    // A null entry sits between the real children. The walk must skip it and still reach other,
    // which comes after it.
    QVector<IContextBinder*> topChildren {&child, nullptr, &other};
    QVector<IContextBinder*> childChildren {&grandChild};
    top.children = &topChildren;
    child.children = &childChildren;

    top.setContext(&first);
    top.setContext(&second);
    QCOMPARE(top.context, &second);
    // The top reacts itself where it is asked to; its children always react.
    QVERIFY(top.seen.isEmpty());
    for (Page* page : {&child, &grandChild, &other}) {
        QCOMPARE(page->context, &second);
        QCOMPARE(page->seen, (QVector<DeviceContext*> {&first, &second}));
    }

    // Clearing the context travels down the same way: the grandchild, two levels below, gets null
    // and is notified of it.
    top.setContext(nullptr);
    QCOMPARE(grandChild.context, nullptr);
    QCOMPARE(grandChild.seen.last(), nullptr);
}

void TestIContextBinder::withoutChildren()
{
    DeviceContext context;
    Page page;
    page.setContext(&context);
    QCOMPARE(page.context, &context);
    QVERIFY(page.seen.isEmpty());
}

QTEST_MAIN(TestIContextBinder)
#include "tst_icontextbinder.moc"
