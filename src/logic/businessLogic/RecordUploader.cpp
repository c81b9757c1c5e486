/*
 * Uploads finished recordings and stores them as records with the service, keeping each unfinished
 * one as a JSON file in a pending folder so it survives failures and restarts. A record moves
 * through the stages upload, submit and sent. run checks the logged-in user and dispatches to
 * upload, send or lookUp, and every path ends in finish, which persists or removes the file and
 * reports the outcome. submit makes one attempt at once for a caller; enqueue only writes the
 * file. Queued files are retried in passes that run one job at a time, started by a login, a
 * backoff timer or a successful submission, while the busy set keeps any file from running twice.
 */
#include "logic/businessLogic/RecordUploader.h"

#include "config/Configurations.h"
#include "log/Logger.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/OssCloudHelper.h"
#include "orm/UserVO.h"
#include "orm/http/HttpHelper.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using HttpRequest::Response;

namespace {

// Stages of a queued record, as written in its file.
const QString StageUpload = QStringLiteral("upload"); // the WAV file is not uploaded yet
const QString StageSubmit = QStringLiteral("submit"); // uploaded, the record not sent yet
const QString StageSent = QStringLiteral("sent"); // sent, no answer seen: it may be stored

// Why an attempt left the record waiting, for the user's message.
enum class Wait { Login, Network };

// Runs fn on context's thread later, unless context is gone by then.
void deliver(const QPointer<QObject>& context, std::function<void()> fn)
{
    if (!context)
        return;
    // Queued even on the current thread, so callers' callbacks never run inside the uploader's own
    // call chain.
    QMetaObject::invokeMethod(context.data(), std::move(fn), Qt::QueuedConnection);
}

} // namespace

struct RecordUploader::Job
{
    AudioRecordVO record;
    QString wavPath;
    QString jsonPath; // empty when the record could not be queued
    QString queueError; // why it could not
    QString stage;
    // Counted on every run, including runs that stop for want of a login, and carried across
    // restarts in the file.
    int attempts = 0;
    QString lastError;
    QString queuedAt;
    // Chooses which of the two waiting messages finish shows.
    Wait wait = Wait::Network;
    // Set for jobs started by a retry pass, so finish hands control back to the pass instead of
    // scheduling.
    bool fromPass = false;
    // Keeps Submitting from being reported twice when lookUp falls through to send.
    bool submittingShown = false;

    // A weak pointer: callbacks for a caller that has gone are dropped instead of run.
    QPointer<QObject> context;
    std::function<void(Stage)> progress;
    std::function<void(Outcome, const QString&)> done;

    void report(Stage stage) const
    {
        if (!progress)
            return;
        // The callback is copied into the queued call, so the call does not need the job when it
        // runs.
        auto fn = progress;
        deliver(context, [fn, stage] { fn(stage); });
    }
};

RecordUploader* RecordUploader::instance()
{
    static RecordUploader uploader;
    return &uploader;
}

RecordUploader::RecordUploader(QObject* parent)
    : QObject(parent)
{
    // A login, possibly of the user the waiting records belong to, starts a retry pass at once.
    connect(LoginBL::instance(), &LoginBL::userLogin, this, &RecordUploader::retryPending);
}

RecordUploader::~RecordUploader() = default;

QString RecordUploader::pendingFolder() const
{
    if (!folderOverride.isEmpty())
        return folderOverride;
    return Configurations::instance().defaultRecordPath + QStringLiteral("/pending");
}

void RecordUploader::setPendingFolder(const QString& folder)
{
    folderOverride = folder;
    // Forgets the last count, so the next announceCount emits for the new folder even if the
    // number is the same.
    lastAnnounced = -1;
}

int RecordUploader::pendingCount() const
{
    // Counts every .json file, including busy ones and unusable ones that could not be set aside;
    // renamed .bad files no longer match.
    return QDir(pendingFolder()).entryList({QStringLiteral("*.json")}, QDir::Files).size();
}

QVector<RecordUploader::PendingRecord> RecordUploader::pendingRecords() const
{
    QVector<PendingRecord> records;
    const QDir folder(pendingFolder());
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        // Oversized, unreadable or incomplete files are skipped silently here; only readJob sets
        // files aside.
        if (file.size() > MaxPendingFileBytes || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject object = QJsonDocument::fromJson(file.read(MaxPendingFileBytes)).object();
        const QJsonValue record = object.value(QLatin1String("record"));
        const QString wavPath = object.value(QLatin1String("wavPath")).toString();
        if (!record.isObject() || wavPath.isEmpty())
            continue;
        PendingRecord pending;
        pending.record.fromJson(record.toObject());
        pending.wavPath = wavPath;
        // A missing or malformed timestamp gives an invalid QDateTime rather than dropping the
        // record.
        pending.queuedAt = QDateTime::fromString(object.value(QLatin1String("queuedAt")).toString(), Qt::ISODateWithMs);
        records.append(pending);
    }
    return records;
}

int RecordUploader::scheduledRetryMs() const
{
    return retryTimer ? scheduledMs : 0;
}

void RecordUploader::announceCount()
{
    const int count = pendingCount();
    if (count == lastAnnounced)
        return;
    lastAnnounced = count;
    emit pendingChanged(count);
}

QString RecordUploader::pendingPathFor(const QString& wavPath) const
{
    // Example: "/rec/take.01.wav" gives the base "take.01". If take.01.json is busy or holds
    // another WAV, the next names tried are take.01-2.json, take.01-3.json and so on.
    QString base = QFileInfo(wavPath).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("record");
    const QDir folder(pendingFolder());
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        const QString path = folder.filePath(name + QStringLiteral(".json"));
        // A busy path is never reused, even for the same WAV, so a running job's file is not
        // overwritten.
        if (busy.contains(path))
            continue;
        QFile file(path);
        if (!file.exists())
            return path;
        // The same recording queued again replaces its file; another one
        // (two remotes stopping in the same second) gets a name of its own.
        if (file.size() <= MaxPendingFileBytes && file.open(QIODevice::ReadOnly)) {
            const QJsonObject old = QJsonDocument::fromJson(file.readAll()).object();
            // An oversized or unreadable file at this name is passed over, just like one holding
            // another recording.
            if (old.value(QLatin1String("wavPath")).toString() == wavPath)
                return path;
        }
    }
}

bool RecordUploader::writeJob(Job& job, QString* error)
{
    QJsonObject object;
    // The record is serialised through its own toJson and parsed back, so it nests as an object
    // rather than a string.
    object.insert(QStringLiteral("record"), QJsonDocument::fromJson(job.record.toJson(false)).object());
    object.insert(QStringLiteral("wavPath"), job.wavPath);
    object.insert(QStringLiteral("stage"), job.stage);
    object.insert(QStringLiteral("attempts"), job.attempts);
    object.insert(QStringLiteral("queuedAt"), job.queuedAt);
    if (!job.lastError.isEmpty())
        object.insert(QStringLiteral("lastError"), job.lastError);

    const QString folder = QFileInfo(job.jsonPath).absolutePath();
    QString problem;
    if (!QDir().mkpath(folder)) {
        problem = QStringLiteral("cannot create the folder %1").arg(folder);
    } else {
        // QSaveFile writes beside the target and renames on commit, so a crash leaves either the
        // old file or the new one, never a partial one.
        QSaveFile file(job.jsonPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
            problem = QStringLiteral("%1: %2").arg(job.jsonPath, file.errorString());
    }
    if (problem.isEmpty())
        return true;
    LOG_ERROR() << "Could not write the pending record" << qUtf8Printable(problem);
    if (error)
        *error = problem;
    return false;
}

void RecordUploader::setAside(const QString& jsonPath, const QString& reason)
{
    LOG_ERROR() << "Pending record" << qUtf8Printable(jsonPath) << "is unusable:" << qUtf8Printable(reason);
    // Example: if x.json.bad already exists, the name becomes x.json.2.bad, then x.json.3.bad,
    // until one is free.
    QString target = jsonPath + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = jsonPath + QStringLiteral(".%1.bad").arg(n);
    if (QFile::rename(jsonPath, target)) {
        LOG_WARN() << "Set aside as" << qUtf8Printable(target);
    } else {
        LOG_ERROR() << "Could not set aside" << qUtf8Printable(jsonPath) << "; it stays and is skipped";
        // Remembered only for this run: retryPending skips the file, and schedule subtracts it
        // from the count so it does not keep the timer going.
        unusable.insert(jsonPath);
    }
}

RecordUploader::JobPtr RecordUploader::readJob(const QString& jsonPath)
{
    QFile file(jsonPath);
    // The size is checked before opening, and the read below is capped at the same limit.
    if (file.size() > MaxPendingFileBytes) {
        setAside(jsonPath, QStringLiteral("%1 bytes, more than a record can take").arg(file.size()));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(jsonPath, file.errorString());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(MaxPendingFileBytes), &parseError);
    file.close();
    if (!document.isObject()) {
        setAside(jsonPath,
            parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not an object"));
        return {};
    }
    const QJsonObject object = document.object();
    const QJsonValue record = object.value(QLatin1String("record"));
    const QJsonValue wavPath = object.value(QLatin1String("wavPath"));
    const QString stage = object.value(QLatin1String("stage")).toString();
    if (!record.isObject()) {
        setAside(jsonPath, QStringLiteral("no record"));
        return {};
    }
    // The WAV path must be absolute and end in .wav in any case. A bad path, like an unknown
    // stage, a missing user id or a missing record object, moves the file aside rather than
    // failing on each pass.
    if (!wavPath.isString() || !QFileInfo(wavPath.toString()).isAbsolute()
        || !wavPath.toString().endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        setAside(jsonPath, QStringLiteral("no absolute path of a WAV file"));
        return {};
    }
    if (stage != StageUpload && stage != StageSubmit && stage != StageSent) {
        setAside(jsonPath, QStringLiteral("unknown stage \"%1\"").arg(stage));
        return {};
    }
    auto job = JobPtr::create();
    job->record.fromJson(record.toObject());
    if (job->record.userid <= 0) {
        setAside(jsonPath, QStringLiteral("no user id"));
        return {};
    }
    job->jsonPath = jsonPath;
    job->wavPath = wavPath.toString();
    job->stage = stage;
    // A negative count from the file is clamped to zero.
    job->attempts = qMax(0, object.value(QLatin1String("attempts")).toInt());
    job->lastError = object.value(QLatin1String("lastError")).toString();
    job->queuedAt = object.value(QLatin1String("queuedAt")).toString();
    return job;
}

void RecordUploader::removeJob(Job& job)
{
    // A job that never got a file has nothing to remove.
    if (job.jsonPath.isEmpty())
        return;
    QFile file(job.jsonPath);
    if (file.exists() && !file.remove()) {
        LOG_ERROR() << "Could not remove the pending record" << qUtf8Printable(job.jsonPath)
                    << qUtf8Printable(file.errorString());
    }
}

bool RecordUploader::enqueue(const AudioRecordVO& record, const QString& wavPath, QString* error)
{
    Job job;
    job.record = record;
    job.wavPath = QFileInfo(wavPath).absoluteFilePath();
    // A record that already carries a link in attr1 skips the upload and goes straight to
    // submission.
    job.stage = record.attr1.isEmpty() ? StageUpload : StageSubmit;
    job.queuedAt = Clock::currentDateTime().toString(Qt::ISODateWithMs);
    job.jsonPath = pendingPathFor(job.wavPath);
    const bool written = writeJob(job, error);
    if (written) {
        LOG_INFO() << "Recording" << qUtf8Printable(job.wavPath) << "queued as" << qUtf8Printable(job.jsonPath);
    }
    // Announced and scheduled even when the write failed. A written file is not marked busy, so
    // the next pass picks it up.
    announceCount();
    schedule();
    return written;
}

void RecordUploader::submit(const AudioRecordVO& record, const QString& wavPath, QObject* context,
    std::function<void(Stage)> progress, std::function<void(Outcome, const QString&)> done)
{
    auto job = JobPtr::create();
    job->record = record;
    job->wavPath = QFileInfo(wavPath).absoluteFilePath();
    job->stage = record.attr1.isEmpty() ? StageUpload : StageSubmit;
    job->queuedAt = Clock::currentDateTime().toString(Qt::ISODateWithMs);
    job->context = context;
    job->progress = std::move(progress);
    job->done = std::move(done);
    job->jsonPath = pendingPathFor(job->wavPath);
    if (!writeJob(*job, &job->queueError)) {
        // Not in the queue: this one attempt is all the record gets.
        job->jsonPath.clear();
    } else {
        // Marked busy so that a pass starting meanwhile does not run the same file alongside this
        // attempt.
        busy.insert(job->jsonPath);
        announceCount();
    }
    run(job);
}

void RecordUploader::retryPending()
{
    // A running pass is not interrupted: passAgain makes nextOfPass start a fresh scan when it
    // ends, so files added meanwhile are seen.
    if (passRunning) {
        passAgain = true;
        return;
    }
    cancelClockTimer(retryTimer);
    scheduledMs = 0;
    const QDir folder(pendingFolder());
    passQueue.clear();
    // The names are taken once, in name order; files written later wait for the next pass.
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (!busy.contains(path) && !unusable.contains(path))
            passQueue.append(path);
    }
    if (!passQueue.isEmpty()) {
        LOG_INFO() << "Retrying" << passQueue.size() << "pending record(s)";
    }
    passRunning = true;
    passProgress = false;
    nextOfPass();
}

void RecordUploader::nextOfPass()
{
    while (!passQueue.isEmpty()) {
        const QString path = passQueue.takeFirst();
        // Files removed or started elsewhere since the scan are skipped, as are those readJob sets
        // aside.
        if (busy.contains(path) || !QFileInfo::exists(path))
            continue;
        const JobPtr job = readJob(path);
        if (!job)
            continue;
        job->fromPass = true;
        busy.insert(path);
        run(job);
        // One job at a time: finish posts nextOfPass again when this job ends.
        return;
    }
    passRunning = false;
    announceCount();
    if (passAgain) {
        passAgain = false;
        retryPending();
        return;
    }
    // Any submission during the pass means the service is reachable, so the backoff starts over
    // from the first delay.
    if (passProgress)
        nextRetryMs = FirstRetryMs;
    schedule();
}

void RecordUploader::schedule()
{
    // When only unusable files remain, the timer stops and the backoff resets.
    if (pendingCount() - unusable.size() <= 0) {
        cancelClockTimer(retryTimer);
        scheduledMs = 0;
        nextRetryMs = FirstRetryMs;
        return;
    }
    // An armed timer or a running pass already leads back here, so no second timer is started.
    if (retryTimer || passRunning)
        return;
    scheduledMs = nextRetryMs;
    // The delay doubles after each scheduling, up to LongestRetryMs: with a first delay F, the
    // waits are F, 2F, 4F and so on.
    nextRetryMs = qMin(nextRetryMs * 2, LongestRetryMs);
    LOG_DEBUG() << "Next try of the pending records in" << scheduledMs / 1000 << "s";
    retryTimer = Clock::after(scheduledMs, this, [this] {
        scheduledMs = 0;
        retryPending();
    });
}

void RecordUploader::run(const JobPtr& job)
{
    ++job->attempts;
    UserVO* user = LoginBL::instance()->currentUser();
    if (!user || user->id <= 0) {
        job->wait = Wait::Login;
        finish(job, Queued, QStringLiteral("nobody is logged in"));
        return;
    }
    // Records of another user wait until that user logs in; they are neither sent under the
    // current account nor discarded.
    if (user->id != job->record.userid) {
        job->wait = Wait::Login;
        finish(job, Queued,
            QStringLiteral("the record belongs to user %1, user %2 is logged in")
                .arg(job->record.userid)
                .arg(user->id));
        return;
    }
    // A sent record may already be stored, so it is looked up first; otherwise a missing link
    // decides between uploading and sending.
    if (job->stage == StageSent)
        lookUp(job);
    else if (job->record.attr1.isEmpty())
        upload(job);
    else
        send(job);
}

void RecordUploader::upload(const JobPtr& job)
{
    const QFileInfo wav(job->wavPath);
    if (!wav.isFile()) {
        LOG_ERROR() << "The recording to upload is missing:" << qUtf8Printable(job->wavPath);
        // A missing WAV leaves the file queued rather than set aside, so it is tried again on each
        // pass.
        finish(job, Queued, QStringLiteral("the WAV file is missing"));
        return;
    }
    job->report(Uploading);
    OssCloudHelper::uploadFile(
        wav.fileName(), job->wavPath, this, [this, job](const QString& link, const QString& error) {
            if (link.isEmpty()) {
                finish(job, Queued, error);
                return;
            }
            // The link and the submit stage are persisted before sending, so a later try does not
            // upload again. A failed write here is ignored, since send writes the file once more.
            job->record.attr1 = link;
            job->stage = StageSubmit;
            if (!job->jsonPath.isEmpty())
                writeJob(*job, nullptr);
            send(job);
        });
}

void RecordUploader::lookUp(const JobPtr& job)
{
    if (!job->submittingShown) {
        job->submittingShown = true;
        job->report(Submitting);
    }
    LOG_INFO() << "Looking for" << qUtf8Printable(job->record.filename)
               << "among the stored records before sending it again";
    QPointer<RecordUploader> self(this);
    HttpHelper::getRecords(HttpHelper::serviceBaseUrl(), QString::number(job->record.userid))
        ->success([self, job](const Response&, QVector<AudioRecordVO>& records) {
            if (!self)
                return;
            const AudioRecordVO& mine = job->record;
            for (const AudioRecordVO& stored : qAsConst(records)) {
                // A stored record matches on a non-empty file name and the same path; a stored
                // user id of 0 also counts as a match.
                if (!mine.filename.isEmpty() && stored.filename == mine.filename && stored.filepath == mine.filepath
                    && (stored.userid == 0 || stored.userid == mine.userid)) {
                    LOG_INFO() << "Record" << qUtf8Printable(mine.filename) << "was stored already as id" << stored.id;
                    self->removeJob(*job);
                    self->finish(job, Submitted, QString());
                    return;
                }
            }
            // Not stored: the stage is derived again from the link, so the record is uploaded or
            // sent once more.
            job->stage = job->record.attr1.isEmpty() ? StageUpload : StageSubmit;
            if (job->stage == StageUpload)
                self->upload(job);
            else
                self->send(job);
        })
        ->fail([self, job](const Response& response, int code) {
            if (!self)
                return;
            // The stage stays sent, so the next try looks the record up again.
            self->finish(job, Queued,
                QStringLiteral("looking up the stored records failed: %1 (%2)").arg(response.msg).arg(code));
        });
}

void RecordUploader::send(const JobPtr& job)
{
    if (!job->submittingShown) {
        job->submittingShown = true;
        job->report(Submitting);
    }
    // Marked before the request goes out: if its answer is lost, the next try
    // looks the record up instead of storing it twice.
    job->stage = StageSent;
    if (!job->jsonPath.isEmpty()) {
        QString error;
        if (!writeJob(*job, &error)) {
            // If the sent stage cannot be written, the request is not made, since a lost answer
            // could not be recognised afterwards.
            job->stage = StageSubmit;
            finish(job, Queued, error);
            return;
        }
    }
    LOG_INFO() << "Submitting record" << qUtf8Printable(job->record.filename);
    QPointer<RecordUploader> self(this);
    HttpHelper::editiorSaveRecord(HttpHelper::serviceBaseUrl(), job->record)
        ->success([self, job](const Response&, const AudioRecordVO& stored) {
            if (!self)
                return;
            LOG_INFO() << "Record" << qUtf8Printable(job->record.filename) << "stored as id" << stored.id;
            self->removeJob(*job);
            self->finish(job, Submitted, QString());
        })
        ->fail([self, job](const Response& response, int code) {
            if (!self)
                return;
            // An answer in the service's envelope is a refusal: nothing was
            // stored. Without one the request may have reached the service.
            if (!response.rc.isEmpty())
                job->stage = StageSubmit;
            self->finish(job, Queued,
                QStringLiteral("submission failed: status %1, msg %2, rc %3, code %4")
                    .arg(response.status)
                    .arg(response.msg, response.rc)
                    .arg(code));
        });
}

void RecordUploader::finish(const JobPtr& job, Outcome outcome, const QString& reason)
{
    // Released first, so a later pass can pick the file up whatever the outcome.
    busy.remove(job->jsonPath);
    if (outcome == Queued) {
        job->lastError = reason;
        // A job without a file cannot wait in the queue, so a Queued outcome turns into Failed.
        if (job->jsonPath.isEmpty())
            outcome = Failed;
        else
            writeJob(*job, nullptr);
    }
    const QString wav = QDir::toNativeSeparators(job->wavPath);
    QString message;
    switch (outcome) {
    case Submitted:
        LOG_INFO() << "Recording" << qUtf8Printable(job->wavPath) << "submitted";
        break;
    case Queued:
        LOG_WARN() << "Recording" << qUtf8Printable(job->wavPath) << "waits in the queue (attempt" << job->attempts
                   << "):" << qUtf8Printable(reason);
        // Submitted leaves the message empty; for Queued, the wait reason picks between two
        // translated texts that name the native WAV path.
        message = job->wait == Wait::Login
            ? QCoreApplication::translate("TNotify", "录音已保存在 %1，将在登录后自动上传").arg(wav)
            : QCoreApplication::translate("TNotify", "录音已保存在 %1，将在网络恢复后自动上传").arg(wav);
        break;
    case Failed:
        LOG_ERROR() << "Recording" << qUtf8Printable(job->wavPath) << "could not be queued ("
                    << qUtf8Printable(job->queueError) << ") nor submitted:" << qUtf8Printable(reason);
        message = QCoreApplication::translate("TNotify", "无法保存待上传记录（%1），录音文件 %2 未能上传")
                      .arg(job->queueError, wav);
        break;
    }
    if (outcome == Submitted)
        emit recordSubmitted(job->record);
    if (job->done) {
        auto done = job->done;
        // The caller's done callback runs later through its context, after this method has
        // finished its own bookkeeping.
        deliver(job->context, [done, outcome, message] { done(outcome, message); });
    }
    announceCount();
    if (job->fromPass) {
        if (outcome == Submitted)
            passProgress = true;
        // Queued rather than called, so this job's callback chain unwinds before the next job
        // starts.
        QMetaObject::invokeMethod(this, &RecordUploader::nextOfPass, Qt::QueuedConnection);
        return;
    }
    // A direct submission that succeeded, with files left that no job holds, starts a pass at once
    // instead of waiting for the timer.
    if (outcome == Submitted && !passRunning && pendingCount() > busy.size()) {
        // The way is clear again: the records that waited follow.
        QMetaObject::invokeMethod(this, &RecordUploader::retryPending, Qt::QueuedConnection);
        return;
    }
    schedule();
}
