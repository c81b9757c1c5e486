// The channel through which a later start of the program brings the running
// copy to the front: the request that counts, requests that do not, and a
// socket left behind by a copy that died.
#include "common/LogCapture.h"
#include "platform/InstanceChannel.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestInstanceChannel : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void laterStartAsksToShow()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QCOMPARE(running.socketPath(), dir.filePath("Volto.socket"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);

        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(later.askRunningToShow());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
    }

    // A copy that hands over to a new one stops answering, and can listen
    // again if the new one could not be started.
    void closedChannelDoesNotAnswer()
    {
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        running.close();
        QVERIFY(!running.isListening());
        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(!later.askRunningToShow());
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);
        QVERIFY(later.askRunningToShow());
        QVERIFY(shown.wait(5000));
    }

    void nobodyListening()
    {
        const InstanceChannel later(dir.filePath("Volto.lock"));
        QVERIFY(!later.askRunningToShow());
    }

    void leftoverSocketIsReplaced()
    {
        // A copy killed while it ran leaves its socket file behind.
        QFile leftover(dir.filePath("Volto.socket"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);
        QVERIFY(InstanceChannel(dir.filePath("Volto.lock")).askRunningToShow());
        QVERIFY(shown.wait(5000));
    }

    void otherRequestsIgnored_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another word") << QByteArray("quit\n");
        QTest::newRow("show without its line end, then silence") << QByteArray("show");
        QTest::newRow("show with more after it") << QByteArray("show please\n");
        QTest::newRow("a flood") << QByteArray(1 << 20, 'x');
        QTest::newRow("a flood of show lines") << QByteArray("show\n").repeated(1000);
    }
    void otherRequestsIgnored()
    {
        QFETCH(QByteArray, request);
        InstanceChannel running(dir.filePath("Volto.lock"));
        QVERIFY(running.listen());
        QSignalSpy shown(&running, &InstanceChannel::showRequested);

        QLocalSocket stranger;
        stranger.connectToServer(running.socketPath());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(request);
        QVERIFY(stranger.waitForBytesWritten(5000) || stranger.state() != QLocalSocket::ConnectedState);
        // A proper request on a second connection comes after the stranger's:
        // once it is answered, the stranger's has been dealt with too.
        QVERIFY(InstanceChannel(dir.filePath("Volto.lock")).askRunningToShow());
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.count(), 1);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
