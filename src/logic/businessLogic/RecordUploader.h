#pragma once

#include "orm/AudioRecordVO.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Takes finished recordings to the cloud without ever losing one. Every
// recording is first written to the pending queue, one small JSON file per
// record in "<record folder>/pending": the record's fields, the WAV file's
// absolute path, the stage reached and the number of attempts. Then the WAV
// file is uploaded (its link becomes the record's attr1), the record is
// submitted to the service and the JSON file removed. Whatever fails on the
// way (no network, the service refuses, nobody or another user logged in)
// leaves the WAV file where it is and the JSON file waiting for the next try:
// at start-up, after a login and periodically, at growing intervals, while
// records wait.
//
// A record whose submission may have reached the service (the request went
// out, no answer came back) is looked up among the user's records before it is
// sent again, and one whose WAV file is uploaded already is not uploaded again,
// so each record is stored once.
class RecordUploader : public QObject
{
    Q_OBJECT
public:
    enum Stage { Uploading, Submitting };
    enum Outcome { Submitted, Queued, Failed };

    // A record waiting in the queue: its fields, its WAV file (absolute) and
    // when it was queued.
    struct PendingRecord
    {
        AudioRecordVO record;
        QString wavPath;
        QDateTime queuedAt;
    };

    // The program's instance, created on first use.
    static RecordUploader* instance();
    explicit RecordUploader(QObject* parent = nullptr);
    ~RecordUploader() override;

    // Takes over a finished recording: queues it, uploads the WAV file,
    // submits the record and removes it from the queue. `progress` is called
    // with Uploading, then Submitting; `done` exactly once: Submitted (empty
    // message), Queued (it waits in the queue; the message says where the WAV
    // file is and that it will be uploaded later) or Failed (the queue could
    // not be written and the record did not reach the service either; the
    // message says so and names the WAV file). When the queue cannot be
    // written the upload and submission are still tried once. Callbacks run on
    // context's thread and are dropped if context is destroyed; the work goes
    // on regardless.
    void submit(const AudioRecordVO& record, const QString& wavPath, QObject* context,
        std::function<void(Stage)> progress, std::function<void(Outcome outcome, const QString& message)> done);
    // Stores a record in the queue only (used when the program quits with a
    // run in progress). Synchronous.
    bool enqueue(const AudioRecordVO& record, const QString& wavPath, QString* error = nullptr);
    // Tries every waiting record now, once each, one after the other.
    void retryPending();
    // Records waiting in the queue (including those being tried right now).
    int pendingCount() const;
    // The readable records of the queue, in the order of their files' names.
    // Unreadable files are left out (a retry sets them aside).
    QVector<PendingRecord> pendingRecords() const;
    // The queue's folder: "<record folder>/pending" unless set otherwise.
    QString pendingFolder() const;
    // Puts the queue elsewhere; an empty path restores the default.
    void setPendingFolder(const QString& folder);

    // The periodic retry: the first one this long after a try that left
    // records waiting, each next one twice as long up to the longest.
    static constexpr int FirstRetryMs = 60 * 1000;
    static constexpr int LongestRetryMs = 60 * 60 * 1000;
    // Delay of the scheduled periodic retry; 0 when none is scheduled.
    int scheduledRetryMs() const;

    // A pending file larger than this is not read.
    static constexpr qint64 MaxPendingFileBytes = 8 * 1024 * 1024;

signals:
    void pendingChanged(int count);
    // A record reached the service (from a first attempt or from the queue).
    void recordSubmitted(const AudioRecordVO& record);

private:
    struct Job;
    using JobPtr = QSharedPointer<Job>;

    // Queue files.
    QString pendingPathFor(const QString& wavPath) const;
    bool writeJob(Job& job, QString* error);
    JobPtr readJob(const QString& jsonPath);
    void removeJob(Job& job);
    void setAside(const QString& jsonPath, const QString& reason);

    // The steps of one attempt.
    void run(const JobPtr& job);
    void upload(const JobPtr& job);
    void lookUp(const JobPtr& job);
    void send(const JobPtr& job);
    void finish(const JobPtr& job, Outcome outcome, const QString& reason);

    void nextOfPass();
    void schedule();
    void announceCount();

    QString folderOverride;
    // Queue files an attempt is working on; a retry leaves them alone.
    QSet<QString> busy;
    // Unusable files that could not be renamed either.
    QSet<QString> unusable;
    // The retry pass: files still to try, whether one got through.
    QStringList passQueue;
    bool passRunning = false;
    bool passProgress = false;
    bool passAgain = false;
    QPointer<QObject> retryTimer;
    int nextRetryMs = FirstRetryMs;
    int scheduledMs = 0;
    int lastAnnounced = -1;
};
