#pragma once

#include "logic/common/ContextContainer.h"
#include "logic/common/asrmodule/AsrModule.h"

#include <QAudio>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class AudioFile;
class AudioRecordVO;
class QAudioInput;

// One smart-recording or live-subtitle run of a remote, from the key that
// starts it to the stored record. While a run goes on, every chunk of the
// microphone goes to the PCM cache file and, when it is loud enough, to
// speech recognition; the recognised text and its translation are published
// for the subtitle bar. Stopping ends recognition, turns the cache into a WAV
// file and hands it to the RecordUploader, which uploads it and submits the
// record (or keeps it for later).
//
// The GUI thread never waits for a stop: the conversion runs on a worker
// thread and the upload goes through the uploader, and the sequence goes on
// when they report back. What the stop needs from the remote's context (the
// product name, the texts of the run) is read before anything asynchronous
// starts, because the context goes away with the remote.
//
// Progress and outcome go to the SaveRecord_* signals, or, when stop() is
// given a callback (the remote was removed), only to that callback (plus
// SaveRecord_Finish on success).
//
// The record handed out by the signals stays valid until the next start()
// (or, while its save is still under way, until that save has ended) or the
// destruction of the object; receivers must not keep it longer.
//
// Destroying the object while a run goes on finishes that run on the spot
// (microphone stopped, WAV made) and stores the record in the uploader's
// queue; a save whose WAV is still being made is waited for and queued the
// same way. Nothing recorded is lost when the program quits.
class AudioRecordBL : public QObject, public ContextContainer
{
    Q_OBJECT
public:
    using StopCallback = std::function<void(const QString& message)>;

    explicit AudioRecordBL(QObject* parent = nullptr);
    ~AudioRecordBL() override;

    // Stores the context and hands it on to the recognition session.
    void setContext(DeviceContext* newContext) override;

    // Creates the microphone input and the cache device (once) and connects
    // the chunk handler, the input's state and the recognition results.
    void init();
    // Undoes the connections of init(); the devices stay.
    void uninit();

    // Starts a run: a new record, the cache file `<cacheName>.pcm` and the
    // microphone. A start while a run goes on begins a new run.
    void start(const QString& cacheName, bool recognize, bool translate, bool subtitle);
    // Ends the run and saves it. Without a callback the run must exist and
    // somebody must be logged in (else a warning toast, and a run goes on);
    // with one, failures and success go to the callback. A stop without a
    // run going on saves nothing (a callback is then called at once with an
    // empty message).
    void stop(StopCallback callback);
    bool isSubtitle() const { return subtitleMode; }

    // A run has been started and not stopped.
    bool isRunning() const { return running; }
    // Stops whose WAV file, upload or submission has not ended yet.
    int savesInProgress() const { return saves.size(); }
    // The record of the current or last run; null before the first start.
    AudioRecordVO* currentRecord() const { return record; }
    AudioFile* audioDevice() const { return audioFile; }
    QAudioInput* audioSource() const { return audioInput; }
    AsrModule* asrModule() const { return asr; }

    // "ActiveState", "SuspendedState", "StoppedState", "IdleState", or the
    // number of any other state.
    static QString stateName(QAudio::State state);

signals:
    void startRecord(AudioRecordVO* record);
    void recording(AudioRecordVO* record, int db);
    void stopRecord(AudioRecordVO* record);
    void text(QString text);
    void translatedText(QString text);
    void SaveRecord_Start(AudioRecordVO* record);
    void SaveRecord_Doing(AudioRecordVO* record, QString msg);
    void SaveRecord_Finish(AudioRecordVO* record, int code, QString msg);

public slots:
    void audioSource_stateChanged(QAudio::State state);
    void asrModule_result(AsrModule::AsrResult result);

private:
    Q_DISABLE_COPY(AudioRecordBL)

    struct Save;
    using SavePtr = std::shared_ptr<Save>;

    void handleChunk(const char* data, qint64 len);
    void translationArrived(quint64 run, const AsrModule::AsrResult& result, const QString& translated, int code);
    void cacheFailed(const QString& path, const QString& reason);
    // The translation languages of the remote's settings.
    void readLanguages();

    // Stops the devices and describes the save of the run that ends now.
    SavePtr endRun(StopCallback callback, bool finishRecognition);
    void conversionDone(const SavePtr& save);
    // Removes the run's set-aside PCM audio once it is in the WAV file (or
    // was empty).
    void discardAudio(const SavePtr& save);
    // The save has ended: the record leaves the list of saves (and is
    // released unless it is still the current record).
    void endSave(const SavePtr& save);
    void reportFailure(const SavePtr& save, const QString& message);
    void reportSuccess(const SavePtr& save);
    // Destruction: the run going on and the conversions under way are
    // finished here and queued for a later upload.
    void keepForLater(const SavePtr& save);

    AsrModule* asr = nullptr;
    QAudioInput* audioInput = nullptr;
    AudioFile* audioFile = nullptr;
    QString translationText;
    QString translationLine;
    AudioRecordVO* record = nullptr;
    bool recognitionOn = true;
    bool translationOn = true;
    bool subtitleMode = true;

    bool running = false;
    // Numbers the runs, so that a translation of an earlier run that arrives
    // late is not mixed into the current one.
    quint64 runId = 0;
    // The remote's product name as it was at the start of the run, for a
    // run finished after the remote's context has gone.
    QString startProductName;
    QString identifyLanguage;
    QString translateLanguage;
    QList<SavePtr> saves;
    // Makes the WAV files; waited for on destruction.
    QThreadPool converter;
};
