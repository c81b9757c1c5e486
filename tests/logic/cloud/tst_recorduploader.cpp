// The queue of finished recordings against the simulator: a recording goes to
// the storage and the service, or waits in its queue file when anything on
// the way fails, and a later try stores it exactly once. Hostile queue files,
// missing recordings, a queue that cannot be written, two recordings at once
// and the growing retry interval.

#include "common/CloudSim.h"
#include "common/LogCapture.h"
#include "common/ManualClock.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordUploader.h"
#include "orm/UserVO.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString Phone = QStringLiteral("13912345678");
const QString OtherPhone = QStringLiteral("13712345678");
const QString Password = QStringLiteral("secret1");

// What submit() reported through its callbacks.
struct Report
{
    // Stages in the order progress reported them. outcome starts as Failed, so a test that reads
    // it without any call sees Failed.
    QList<RecordUploader::Stage> stages;
    int calls = 0;
    RecordUploader::Outcome outcome = RecordUploader::Failed;
    QString message;

    std::function<void(RecordUploader::Stage)> progress()
    {
        // Both lambdas capture this, so the report must outlive the work it was given to.
        return [this](RecordUploader::Stage stage) { stages.append(stage); };
    }
    std::function<void(RecordUploader::Outcome, const QString&)> done()
    {
        return [this](RecordUploader::Outcome o, const QString& m) {
            ++calls;
            outcome = o;
            message = m;
        };
    }
};

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    // An empty object comes back for a missing, unreadable or invalid file. A read of "attempts"
    // then gives 0 and a read of "stage" gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    // Parent folders are created first. The result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A port on which nothing listens.
quint16 deadPort()
{
    QTcpServer server;
    // Listening on port 0 takes any free local port. The server stops listening when it goes out
    // of scope, leaving a number nothing listens on.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}
} // namespace

class TestRecordUploader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), "simulator did not start");
        // Notices come out in Chinese, which is what the tests compare below.
        Configurations::instance().language = QStringLiteral("zh");
    }
    void init()
    {
        // Each test starts with an empty simulator and the proxy back at it, since some rows point
        // it at a dead port. A new user is logged in, and a fresh folder and uploader keep their
        // queue inside that folder.
        sim.reset();
        QNetworkProxy::setApplicationProxy(sim.proxy());
        Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
        Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
        userId = createUser(Phone);
        QVERIFY(login(Phone));
        files.reset(new QTemporaryDir);
        uploader.reset(new RecordUploader);
        uploader->setPendingFolder(files->filePath(QStringLiteral("pending")));
    }
    void cleanup()
    {
        // The uploader goes first, while its pending folder still exists.
        uploader.reset();
        files.reset();
    }
    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    void submitStoresRecordAndObject();
    void failedAttemptWaits_data();
    void failedAttemptWaits();
    void retryStoresOnce_data();
    void retryStoresOnce();
    void loginRetriesOnlyThatUsersRecords();
    void hostileQueueFiles_data();
    void hostileQueueFiles();
    void missingRecordingWaits();
    void unwritableQueue_data();
    void unwritableQueue();
    void twoRecordingsAtOnce();
    void retryLeavesRecordsInFlightAlone();
    void queueFileNames();
    void workGoesOnWithoutItsContext();
    void retryIntervalGrows();

private:
    qint64 createUser(const QString& phone)
    {
        // Creates a user in the simulator and returns the id from its answer as a 64-bit number.
        return sim.control(QStringLiteral("/__sim/users"), QJsonObject {{"phone", phone}, {"password", Password}})
            .value(QLatin1String("id"))
            .toVariant()
            .toLongLong();
    }
    bool login(const QString& phone)
    {
        bool done = false;
        int code = -1;
        LoginBL::instance()->login(phone, Password, QString(), [&](const QString&, int c) {
            code = c;
            done = true;
        });
        // Waits up to 10 s. The result is true only if the callback ran and reported code 0.
        return QTest::qWaitFor([&] { return done; }, 10000) && code == 0;
    }

    // A WAV file of `bytes` bytes of sound below the files folder.
    QString makeWav(const QString& name, int bytes = 32000)
    {
        // The header bytes are followed by bytes that depend on the name's length, so recordings
        // of different names differ. With the default, the file holds 16 + 32000 bytes under
        // record/2026-01.
        QByteArray content("RIFF....WAVEfmt ");
        for (int i = 0; i < bytes; ++i)
            content.append(char(i * 31 + name.size()));
        const QString path = files->filePath(QStringLiteral("record/2026-01/") + name);
        return writeFile(path, content) ? path : QString();
    }
    AudioRecordVO recordOf(const QString& wavPath, qint64 owner = 0)
    {
        AudioRecordVO record;
        // An owner of 0 means the logged-in test user.
        record.userid = owner ? owner : userId;
        record.filename = QFileInfo(wavPath).fileName();
        // This path is what the service stores, and what retryStoresOnce matches its record by.
        // attr1 is left empty, so the record has no link yet and starts at the upload stage.
        record.filepath = QStringLiteral("/2026-01/") + record.filename;
        record.recordTitle = QStringLiteral("录音 20260105090000");
        record.recordTime = QStringLiteral("2026-01-05 09:00:00");
        record.content = QStringLiteral("你好");
        record.duration = QStringLiteral("3");
        record.channalname = QStringLiteral("1");
        record.attr2 = QStringLiteral("9");
        return record;
    }
    QString pendingPath(const QString& name) const { return uploader->pendingFolder() + QLatin1Char('/') + name; }

    QJsonArray simRecords()
    {
        return sim.get(QStringLiteral("/__sim/records")).value(QLatin1String("records")).toArray();
    }
    QJsonArray simObjects()
    {
        return sim.get(QStringLiteral("/__sim/oss/objects")).value(QLatin1String("objects")).toArray();
    }
    // Requests the simulator received: object uploads, or those to one
    // operation of the service.
    int requestsTo(const QString& what)
    {
        const QJsonArray all = sim.get(QStringLiteral("/__sim/requests")).value(QLatin1String("requests")).toArray();
        int n = 0;
        for (const QJsonValue& r : all) {
            const QJsonObject o = r.toObject();
            if (what == QLatin1String("PUT") ? o.value(QLatin1String("method")).toString() == what
                                             : o.value(QLatin1String("path")).toString() == what)
                ++n;
        }
        return n;
    }
    void fault(const QJsonObject& knobs) { sim.control(QStringLiteral("/__sim/faults"), knobs); }

    CloudSim sim;
    TestAppDir appDir;
    qint64 userId = 0;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<RecordUploader> uploader;
};

void TestRecordUploader::submitStoresRecordAndObject()
{
    const QString wav = makeWav(QStringLiteral("A 20260105090000.wav"), 48000);
    QSignalSpy counts(uploader.get(), &RecordUploader::pendingChanged);
    Report report;
    uploader->submit(recordOf(wav), wav, this, report.progress(), report.done());
    // The record is in the queue before anything goes out.
    QCOMPARE(uploader->pendingCount(), 1);
    QTRY_COMPARE(report.calls, 1);
    QCOMPARE(report.outcome, RecordUploader::Submitted);
    QCOMPARE(report.message, QString());
    // Upload comes first, then submission, each reported once.
    QCOMPARE(report.stages, (QList<RecordUploader::Stage> {RecordUploader::Uploading, RecordUploader::Submitting}));

    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject stored = records[0].toObject();
    QCOMPARE(stored.value(QLatin1String("userid")).toVariant().toLongLong(), userId);
    QCOMPARE(stored.value(QLatin1String("filename")).toString(), QStringLiteral("A 20260105090000.wav"));
    QCOMPARE(stored.value(QLatin1String("content")).toString(), QStringLiteral("你好"));
    // The stored link holds the file name unescaped, blank included.
    QCOMPARE(stored.value(QLatin1String("attr1")).toString(),
        QStringLiteral("http://pelmardesk-win.localhost:%1/A 20260105090000.wav").arg(sim.port()));
    const QJsonArray objects = simObjects();
    QCOMPARE(objects.size(), 1);
    // The object is the whole file, header included.
    QCOMPARE(objects[0].toObject().value(QLatin1String("size")).toInt(), int(QFileInfo(wav).size()));

    QCOMPARE(uploader->pendingCount(), 0);
    // pendingChanged fires on queuing and again on removal; the last emission carries 0.
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.last().first().toInt(), 0);
    // The recording stays on disk after a success.
    QVERIFY(QFileInfo::exists(wav));
    // An empty queue leaves no retry scheduled.
    QCOMPARE(uploader->scheduledRetryMs(), 0);
}

// Whatever fails, the recording stays, its queue file tells how far it got,
// the user hears where the recording is, and a later try is scheduled.
void TestRecordUploader::failedAttemptWaits_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QJsonArray>("faults");
    // "upload" means nothing reached the service. "sent" means the request left without a usable
    // answer. "submit" means the service refused the record after the upload.
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("stored"); // records the service holds afterwards
    QTest::addColumn<QString>("notice");

    const QString network = QStringLiteral("将在网络恢复后自动上传");
    const QString login = QStringLiteral("将在登录后自动上传");
    QTest::newRow("storage refuses") << ""
                                     << QJsonArray {QJsonObject {
                                            {"target", "oss"}, {"kind", "status"}, {"status", 503}}}
                                     << "upload" << 0 << network;
    QTest::newRow("storage connection dropped")
        << "" << QJsonArray {QJsonObject {{"target", "oss"}, {"kind", "drop"}}} << "upload" << 0 << network;
    QTest::newRow("network down") << "network down" << QJsonArray() << "upload" << 0 << network;
    QTest::newRow("service error") << ""
                                   << QJsonArray {QJsonObject {
                                          {"target", "/api/editiorSaveRecord"}, {"kind", "status"}, {"status", 500}}}
                                   << "sent" << 0 << network;
    // The service stores the record but its answer is dropped. The attempt still counts as queued,
    // with one record held by the service.
    QTest::newRow("answer lost after the service stored it")
        << "" << QJsonArray {QJsonObject {{"target", "/api/editiorSaveRecord"}, {"kind", "dropanswer"}}} << "sent" << 1
        << network;
    // Resetting the simulator after login removes the user. The upload succeeds, and the service
    // then refuses the record.
    QTest::newRow("service refuses the record")
        << "service forgot the user" << QJsonArray() << "submit" << 0 << network;
    // Without the right user logged in, the record waits with the login notice and no upload is
    // tried; see the PUT count below.
    QTest::newRow("nobody logged in") << "logged out" << QJsonArray() << "upload" << 0 << login;
    QTest::newRow("another user logged in") << "other user" << QJsonArray() << "upload" << 0 << login;
}
void TestRecordUploader::failedAttemptWaits()
{
    QFETCH(QString, situation);
    QFETCH(QJsonArray, faults);
    QFETCH(QString, stage);
    QFETCH(int, stored);
    QFETCH(QString, notice);
    const QString wav = makeWav(QStringLiteral("B 20260105090000.wav"));
    AudioRecordVO record = recordOf(wav);
    for (const QJsonValue& f : faults)
        fault(f.toObject());
    if (situation == QLatin1String("network down"))
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort()));
    if (situation == QLatin1String("service forgot the user"))
        sim.reset();
    if (situation == QLatin1String("logged out"))
        LoginBL::instance()->logout();
    if (situation == QLatin1String("other user")) {
        createUser(OtherPhone);
        QVERIFY(login(OtherPhone));
    }

    Report report;
    uploader->submit(record, wav, this, report.progress(), report.done());
    QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
    QNetworkProxy::setApplicationProxy(sim.proxy());
    QCOMPARE(report.outcome, RecordUploader::Queued);
    // The message names the recording with native separators.
    QVERIFY2(report.message.contains(QDir::toNativeSeparators(wav)), qPrintable(report.message));
    QVERIFY2(report.message.contains(notice), qPrintable(report.message));

    // The queue file takes the recording's base name with .json.
    const QJsonObject queued = readJson(pendingPath(QStringLiteral("B 20260105090000.json")));
    QCOMPARE(queued.value(QLatin1String("stage")).toString(), stage);
    // One failed try gives one attempt. The error and a full copy of the record are kept for the
    // next try.
    QCOMPARE(queued.value(QLatin1String("attempts")).toInt(), 1);
    QCOMPARE(queued.value(QLatin1String("wavPath")).toString(), wav);
    QVERIFY(!queued.value(QLatin1String("lastError")).toString().isEmpty());
    QCOMPARE(queued.value(QLatin1String("record")).toObject().value(QLatin1String("content")).toString(),
        QStringLiteral("你好"));
    QCOMPARE(simRecords().size(), stored);
    QVERIFY(QFileInfo::exists(wav));
    QCOMPARE(uploader->pendingCount(), 1);
    // One failure schedules the first retry interval.
    QCOMPARE(uploader->scheduledRetryMs(), RecordUploader::FirstRetryMs);
    if (notice == QStringLiteral("将在登录后自动上传"))
        QCOMPARE(requestsTo(QStringLiteral("PUT")), 0);
}

// A record that failed once is stored by the next try, once: an upload that
// got through is not repeated, and a submission whose answer was lost is
// looked up rather than sent again.
void TestRecordUploader::retryStoresOnce_data()
{
    QTest::addColumn<QJsonArray>("faults");
    // Here is how the rows work out. The storage failing once gives 2 uploads, 1 submission and no
    // look-up. The service failing once gives 1 upload, a look-up that finds nothing, and a second
    // submission. A lost answer is found by the look-up, so there is no resubmission. A failed
    // look-up needs a second retry, hence 2 look-ups.
    QTest::addColumn<int>("tries"); // retries until it is stored
    QTest::addColumn<int>("uploads");
    QTest::addColumn<int>("submissions");
    QTest::addColumn<int>("lookups");

    QTest::newRow("storage failed") << QJsonArray {QJsonObject {
        {"target", "oss"}, {"kind", "status"}, {"status", 503}, {"count", 1}}}
                                    << 1 << 2 << 1 << 0;
    QTest::newRow("service failed before storing") << QJsonArray {QJsonObject {
        {"target", "/api/editiorSaveRecord"}, {"kind", "status"}, {"status", 500}, {"count", 1}}}
                                                   << 1 << 1 << 2 << 1;
    QTest::newRow("answer lost after storing")
        << QJsonArray {QJsonObject {{"target", "/api/editiorSaveRecord"}, {"kind", "dropanswer"}, {"count", 1}}} << 1
        << 1 << 1 << 1;
    QTest::newRow("answer lost, then the look-up fails")
        << QJsonArray {QJsonObject {{"target", "/api/editiorSaveRecord"}, {"kind", "dropanswer"}, {"count", 1}},
               QJsonObject {{"target", "/api/getRecords.json"}, {"kind", "drop"}, {"count", 1}}}
        << 2 << 1 << 1 << 2;
}
void TestRecordUploader::retryStoresOnce()
{
    QFETCH(QJsonArray, faults);
    QFETCH(int, tries);
    QFETCH(int, uploads);
    QFETCH(int, submissions);
    QFETCH(int, lookups);
    // Another record of the user is stored already and must not be taken
    // for this one.
    sim.control(QStringLiteral("/__sim/records"),
        QJsonObject {{"userid", userId}, {"filename", "C 20260105090000.wav"}, {"filepath", "/2025-12/other.wav"}});
    for (const QJsonValue& f : faults)
        fault(f.toObject());
    const QString wav = makeWav(QStringLiteral("C 20260105090000.wav"));
    Report report;
    uploader->submit(recordOf(wav), wav, this, report.progress(), report.done());
    QTRY_COMPARE(report.calls, 1);
    QCOMPARE(report.outcome, RecordUploader::Queued);

    for (int i = 0; i < tries; ++i) {
        QCOMPARE(uploader->pendingCount(), 1);
        const int before
            = readJson(pendingPath(QStringLiteral("C 20260105090000.json"))).value(QLatin1String("attempts")).toInt();
        uploader->retryPending();
        // A retry counts as done once the queue is empty or the attempt count has grown, so a
        // retry that fails again ends the wait too.
        QTRY_VERIFY(uploader->pendingCount() == 0
            || readJson(pendingPath(QStringLiteral("C 20260105090000.json"))).value(QLatin1String("attempts")).toInt()
                > before);
    }
    QCOMPARE(uploader->pendingCount(), 0);
    int mine = 0;
    const QJsonArray records = simRecords();
    for (const QJsonValue& r : records)
        mine += r.toObject().value(QLatin1String("filepath")).toString()
            == QLatin1String("/2026-01/C 20260105090000.wav");
    QCOMPARE(mine, 1);
    // The record stored beforehand plus this one.
    QCOMPARE(records.size(), 2);
    QCOMPARE(requestsTo(QStringLiteral("PUT")), uploads);
    QCOMPARE(requestsTo(QStringLiteral("/api/editiorSaveRecord")), submissions);
    QCOMPARE(requestsTo(QStringLiteral("/api/getRecords.json")), lookups);
    QCOMPARE(uploader->scheduledRetryMs(), 0);
}

// A login tries the waiting records of the user who logged in; another
// user's record goes on waiting.
void TestRecordUploader::loginRetriesOnlyThatUsersRecords()
{
    const qint64 otherId = createUser(OtherPhone);
    // With nobody logged in, submit only queues, so no stage is reported.
    LoginBL::instance()->logout();
    const QString mine = makeWav(QStringLiteral("D 20260105090000.wav"));
    const QString theirs = makeWav(QStringLiteral("E 20260105090000.wav"));
    Report report;
    uploader->submit(recordOf(mine), mine, this, report.progress(), report.done());
    // enqueue writes the queue file without trying anything.
    QVERIFY(uploader->enqueue(recordOf(theirs, otherId), theirs));
    QTRY_COMPARE(report.calls, 1);
    QCOMPARE(report.outcome, RecordUploader::Queued);
    QVERIFY(report.stages.isEmpty());
    QCOMPARE(uploader->pendingCount(), 2);

    // Logging in tries the waiting records. The other user's record gets an attempt counted but
    // sends nothing; only one PUT is made.
    QVERIFY(login(Phone));
    QTRY_COMPARE(uploader->pendingCount(), 1);
    QTRY_COMPARE(
        readJson(pendingPath(QStringLiteral("E 20260105090000.json"))).value(QLatin1String("attempts")).toInt(), 1);
    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].toObject().value(QLatin1String("userid")).toVariant().toLongLong(), userId);
    QCOMPARE(requestsTo(QStringLiteral("PUT")), 1);

    // Logging in as the other user stores that record too.
    QVERIFY(login(OtherPhone));
    QTRY_COMPARE(uploader->pendingCount(), 0);
    QCOMPARE(simRecords().size(), 2);
}

// Queue files that cannot be used are logged and set aside as *.bad; the
// recordings they name are left alone and the good record next to them is
// stored.
void TestRecordUploader::hostileQueueFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("logged");
    const QByteArray good
        = R"({"record":{"userid":USER,"filename":"x.wav"},"wavPath":"WAV","stage":"upload","attempts":2})";
    auto with = [good](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    QTest::newRow("empty") << QByteArray() << "illegal value";
    // Ten binary bytes, NULs included, that are no JSON at all.
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "illegal value";
    QTest::newRow("cut off") << good.left(40) << "unterminated";
    QTest::newRow("array") << QByteArray("[1,2,3]") << "not an object";
    QTest::newRow("record not an object") << with("{\"userid\":USER,\"filename\":\"x.wav\"}", "\"x\"") << "no record";
    QTest::newRow("relative WAV path") << with("\"WAV\"", "\"x.wav\"") << "no absolute path";
    QTest::newRow("not a WAV file") << with("\"WAV\"", "\"/etc/passwd\"") << "no absolute path";
    QTest::newRow("WAV path a number") << with("\"WAV\"", "42") << "no absolute path";
    QTest::newRow("unknown stage") << with("\"upload\"", "\"done\"") << "unknown stage";
    QTest::newRow("no user") << with("\"userid\":USER,", "") << "no user id";
    QTest::newRow("user id text") << with("USER", "\"abc\"") << "no user id";
    // A padding string of MaxPendingFileBytes characters alone makes the file larger than any
    // record file may be.
    QTest::newRow("larger than a record can be") << with(
        "\"attempts\":2", QByteArray("\"pad\":\"") + QByteArray(RecordUploader::MaxPendingFileBytes, 'x') + "\"")
                                                 << "more than a record can take";
}
void TestRecordUploader::hostileQueueFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, logged);
    const QString victim = makeWav(QStringLiteral("victim.wav"));
    const QString wav = makeWav(QStringLiteral("F 20260105090000.wav"));
    QVERIFY(uploader->enqueue(recordOf(wav), wav));
    // The user id and the victim's real absolute path go in, so the spoiled file names a recording
    // that exists and must still not be touched.
    content.replace("USER", QByteArray::number(userId)).replace("WAV", victim.toUtf8());
    const QString bad = pendingPath(QStringLiteral("0 hostile.json"));
    QVERIFY(writeFile(bad, content));

    LogCapture log;
    uploader->retryPending();
    // The spoiled file is set aside and no longer counted, and the good record is stored.
    QTRY_COMPARE(uploader->pendingCount(), 0);
    QVERIFY2(log.count(logged) == 1, qPrintable(log.records().join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(bad));
    QFile setAside(bad + QStringLiteral(".bad"));
    QVERIFY(setAside.open(QIODevice::ReadOnly));
    // The set-aside file keeps the exact bytes.
    QCOMPARE(setAside.readAll(), content);
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(QFileInfo::exists(wav));
    QCOMPARE(simRecords().size(), 1);
    // Only the good record was uploaded.
    QCOMPARE(requestsTo(QStringLiteral("PUT")), 1);
    QCOMPARE(uploader->scheduledRetryMs(), 0);
}

// A record whose recording has gone keeps waiting (it may come back, from a
// drive plugged in again); nothing is uploaded or submitted without it.
void TestRecordUploader::missingRecordingWaits()
{
    const QString wav = makeWav(QStringLiteral("G 20260105090000.wav"));
    const QString moved = wav + QStringLiteral(".away");
    // The recording is moved away before queuing, so the first try finds nothing at its path.
    QVERIFY(QFile::rename(wav, moved));
    QVERIFY(uploader->enqueue(recordOf(wav), wav));
    LogCapture log;
    uploader->retryPending();
    // A try with the recording missing still counts as an attempt.
    QTRY_COMPARE(
        readJson(pendingPath(QStringLiteral("G 20260105090000.json"))).value(QLatin1String("attempts")).toInt(), 1);
    QCOMPARE(log.count(QStringLiteral("The recording to upload is missing")), 1);
    QCOMPARE(uploader->pendingCount(), 1);
    QCOMPARE(requestsTo(QStringLiteral("PUT")), 0);
    QCOMPARE(requestsTo(QStringLiteral("/api/editiorSaveRecord")), 0);

    // Once the recording is back, the next retry stores it.
    QVERIFY(QFile::rename(moved, wav));
    uploader->retryPending();
    QTRY_COMPARE(uploader->pendingCount(), 0);
    QCOMPARE(simRecords().size(), 1);
}

// A queue that cannot be written (a full disk, a folder that cannot exist):
// the record gets one attempt; when that fails too, the user is told that it
// could not be kept for later and where the recording is.
void TestRecordUploader::unwritableQueue_data()
{
    QTest::addColumn<bool>("networkDown");
    QTest::addColumn<int>("outcome");
    QTest::newRow("network up") << false << int(RecordUploader::Submitted);
    QTest::newRow("network down") << true << int(RecordUploader::Failed);
}
void TestRecordUploader::unwritableQueue()
{
    QFETCH(bool, networkDown);
    QFETCH(int, outcome);
    // A folder under a device file cannot be created, so no queue file can be written.
    uploader->setPendingFolder(QStringLiteral("/dev/full/pending"));
    if (networkDown)
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort()));
    const QString wav = makeWav(QStringLiteral("H 20260105090000.wav"));
    LogCapture log;
    Report report;
    uploader->submit(recordOf(wav), wav, this, report.progress(), report.done());
    QTRY_COMPARE_WITH_TIMEOUT(report.calls, 1, 30000);
    QNetworkProxy::setApplicationProxy(sim.proxy());
    QCOMPARE(int(report.outcome), outcome);
    // The write failure is logged once in both rows.
    QCOMPARE(log.count(QStringLiteral("Could not write the pending record")), 1);
    // When the single attempt fails too, the message names the queue location and the recording.
    if (outcome == RecordUploader::Failed) {
        QVERIFY2(report.message.contains(QStringLiteral("无法保存待上传记录")), qPrintable(report.message));
        QVERIFY2(report.message.contains(QStringLiteral("/dev/full")), qPrintable(report.message));
        QVERIFY2(report.message.contains(QDir::toNativeSeparators(wav)), qPrintable(report.message));
    } else {
        QCOMPARE(report.message, QString());
    }
    QCOMPARE(simRecords().size(), networkDown ? 0 : 1);
    QVERIFY(QFileInfo::exists(wav));
    // Nothing could be written, so nothing is counted as waiting.
    QCOMPARE(uploader->pendingCount(), 0);
}

// Two remotes stopping at the same time: each record gets its own recording's
// link, and each stored object is its own recording.
void TestRecordUploader::twoRecordingsAtOnce()
{
    // The storage delay keeps both uploads in flight at the same time.
    fault(QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", 300}});
    const QString first = makeWav(QStringLiteral("J1 20260105090000.wav"), 10000);
    // Sizes of 10000 and 70000 make a swapped object show up in the size check.
    const QString second = makeWav(QStringLiteral("J2 20260105090000.wav"), 70000);
    AudioRecordVO a = recordOf(first);
    a.content = QStringLiteral("first");
    AudioRecordVO b = recordOf(second);
    b.content = QStringLiteral("second");
    Report ra;
    Report rb;
    uploader->submit(a, first, this, ra.progress(), ra.done());
    uploader->submit(b, second, this, rb.progress(), rb.done());
    // Both records are queued before either finishes.
    QCOMPARE(uploader->pendingCount(), 2);
    QTRY_VERIFY(ra.calls == 1 && rb.calls == 1);
    QCOMPARE(ra.outcome, RecordUploader::Submitted);
    QCOMPARE(rb.outcome, RecordUploader::Submitted);

    // Object keys are the bare file names, so each maps to the stored size.
    QHash<QString, qint64> sizes;
    for (const QJsonValue& o : simObjects())
        sizes.insert(o.toObject().value(QLatin1String("key")).toString(),
            o.toObject().value(QLatin1String("size")).toVariant().toLongLong());
    const QJsonArray records = simRecords();
    QCOMPARE(records.size(), 2);
    for (const QJsonValue& r : records) {
        const QJsonObject record = r.toObject();
        // content tells which record is which.
        const QString file
            = record.value(QLatin1String("content")).toString() == QLatin1String("first") ? first : second;
        QCOMPARE(record.value(QLatin1String("filename")).toString(), QFileInfo(file).fileName());
        QVERIFY(
            record.value(QLatin1String("attr1")).toString().endsWith(QLatin1Char('/') + QFileInfo(file).fileName()));
        QCOMPARE(sizes.value(QFileInfo(file).fileName()), QFileInfo(file).size());
    }
    QCOMPARE(uploader->pendingCount(), 0);
}

// A retry while a recording is on its way does not send it a second time.
void TestRecordUploader::retryLeavesRecordsInFlightAlone()
{
    // The delay keeps the upload in flight while retryPending runs right after submit.
    fault(QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", 400}});
    const QString wav = makeWav(QStringLiteral("K 20260105090000.wav"));
    Report report;
    uploader->submit(recordOf(wav), wav, this, report.progress(), report.done());
    uploader->retryPending();
    QTRY_COMPARE(report.calls, 1);
    QCOMPARE(report.outcome, RecordUploader::Submitted);
    QCOMPARE(uploader->pendingCount(), 0);
    // One upload and one submission show that the retry skipped the record already on its way.
    QCOMPARE(requestsTo(QStringLiteral("PUT")), 1);
    QCOMPARE(requestsTo(QStringLiteral("/api/editiorSaveRecord")), 1);
    QCOMPARE(simRecords().size(), 1);
}

// The queue file is named after the recording; the same recording queued
// again replaces its file, another one of the same name gets its own.
void TestRecordUploader::queueFileNames()
{
    const QString a = makeWav(QStringLiteral("L 20260105090000.wav"));
    // Same file name as a, in another folder.
    const QString b = files->filePath(QStringLiteral("elsewhere/L 20260105090000.wav"));
    QVERIFY(writeFile(b, "RIFF"));
    QVERIFY(uploader->enqueue(recordOf(a), a));
    QVERIFY(uploader->enqueue(recordOf(b), b));
    AudioRecordVO again = recordOf(a);
    again.content = QStringLiteral("again");
    // Queuing a's recording again replaces its file. The content becomes "again", and the stage
    // and attempts start over.
    QVERIFY(uploader->enqueue(again, a));
    QCOMPARE(uploader->pendingCount(), 2);
    const QJsonObject first = readJson(pendingPath(QStringLiteral("L 20260105090000.json")));
    // b, being another recording of the same name, gets the "-2" suffix.
    const QJsonObject second = readJson(pendingPath(QStringLiteral("L 20260105090000-2.json")));
    QCOMPARE(first.value(QLatin1String("wavPath")).toString(), a);
    QCOMPARE(first.value(QLatin1String("record")).toObject().value(QLatin1String("content")).toString(),
        QStringLiteral("again"));
    QCOMPARE(first.value(QLatin1String("stage")).toString(), QStringLiteral("upload"));
    QCOMPARE(first.value(QLatin1String("attempts")).toInt(), 0);
    QCOMPARE(second.value(QLatin1String("wavPath")).toString(), b);

    // A record that has its link already goes straight to the service.
    const QString c = makeWav(QStringLiteral("M 20260105090000.wav"));
    AudioRecordVO linked = recordOf(c);
    linked.attr1 = QStringLiteral("http://pelmardesk-win.localhost/M.wav");
    QVERIFY(uploader->enqueue(linked, c));
    QCOMPARE(readJson(pendingPath(QStringLiteral("M 20260105090000.json"))).value(QLatin1String("stage")).toString(),
        QStringLiteral("submit"));
}

// The callbacks die with their context; the recording still reaches the
// service.
void TestRecordUploader::workGoesOnWithoutItsContext()
{
    const QString wav = makeWav(QStringLiteral("N 20260105090000.wav"));
    auto* context = new QObject;
    Report report;
    uploader->submit(recordOf(wav), wav, context, report.progress(), report.done());
    // Deleted right after submit, while the work is still running.
    delete context;
    QTRY_COMPARE(uploader->pendingCount(), 0);
    QCOMPARE(simRecords().size(), 1);
    // Anything still posted to the context would have arrived by now.
    QCoreApplication::processEvents();
    // Neither callback ran for the deleted context.
    QCOMPARE(report.calls, 0);
    QVERIFY(report.stages.isEmpty());
}

// While records wait, they are tried again after 1, 2, 4 ... minutes, never
// more than an hour apart; once the queue is empty no try is scheduled.
void TestRecordUploader::retryIntervalGrows()
{
    // The retry timer follows this clock, which moves only through advance, so retry intervals of
    // minutes pass at once.
    ManualClock clock;
    const QString wav = makeWav(QStringLiteral("P 20260105090000.wav"));
    AudioRecordVO record = recordOf(wav);
    // Uploaded already: the tries go to the service alone, whose time checks
    // do not mind the hand-moved clock.
    record.attr1 = QStringLiteral("http://pelmardesk-win.localhost/P.wav");
    // Every request to this target answers 503, so each try fails until the faults are cleared
    // below.
    fault(QJsonObject {{"target", "vendor"}, {"kind", "status"}, {"status", 503}});
    QVERIFY(uploader->enqueue(record, wav));
    const auto attempts = [this] {
        return readJson(pendingPath(QStringLiteral("P 20260105090000.json"))).value(QLatin1String("attempts")).toInt();
    };
    // Queuing alone schedules the first retry.
    QCOMPARE(uploader->scheduledRetryMs(), RecordUploader::FirstRetryMs);

    const int minute = 60 * 1000;
    // The interval doubles from 1 minute. After 32 it would be 64, so it is capped at 60, and two
    // capped intervals are checked.
    const QList<int> expected {1, 2, 4, 8, 16, 32, 60, 60};
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(uploader->scheduledRetryMs(), expected[i] * minute);
        // One millisecond short: no try has happened yet. The last millisecond brings exactly one.
        clock.advance(expected[i] * minute - 1);
        QCOMPARE(attempts(), i);
        clock.advance(1);
        QTRY_COMPARE(attempts(), i + 1);
        // Waits until the next retry has been scheduled before the next round reads its interval.
        QTRY_VERIFY(uploader->scheduledRetryMs() != 0);
    }
    sim.control(QStringLiteral("/__sim/faults/clear"));
    // With the faults cleared, one more interval of 60 minutes brings the try that stores the
    // record.
    clock.advance(uploader->scheduledRetryMs());
    QTRY_COMPARE(uploader->pendingCount(), 0);
    QCOMPARE(simRecords().size(), 1);
    QCOMPARE(uploader->scheduledRetryMs(), 0);
    // Nothing is left waiting on the clock.
    QCOMPARE(clock.pendingTimers(), 0);
}

QTEST_MAIN(TestRecordUploader)
#include "tst_recorduploader.moc"
