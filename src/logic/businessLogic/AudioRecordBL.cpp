/*
 * Drives a recording run and its save. start() opens a new record, the PCM cache and the
 * microphone, and handleChunk() sends loud chunks to recognition. Recognised text is published
 * and, with translation on, translated asynchronously; a run number drops late answers. stop()
 * calls endRun(), which moves the audio aside and picks a free WAV path. It then converts on a
 * one-thread pool and returns in conversionDone(), which hands the record to the RecordUploader.
 * Each save stays in saves until endSave(), and the destructor queues undelivered saves through
 * keepForLater().
 */
#include "logic/businessLogic/AudioRecordBL.h"

#include "config/Configurations.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/client/BaiduClient.h"
#include "logic/common/AudioFile.h"
#include "logic/device/IDevice.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"
#include "util/AppHelper.h"
#include "util/Clock.h"
#include "util/MediaHelper.h"
#include "util/Toast.h"
#include "util/WavHeader.h"

#include <QAudioInput>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <exception>

namespace {
// The translated name of the function, used in the record title and in the warning toast of a stop
// without a run.
QString functionName(bool subtitle)
{
    return subtitle ? QCoreApplication::translate("TNotify", "字幕") : QCoreApplication::translate("TNotify", "录音");
}

// True when a user is signed in; stop() without a callback refuses to save otherwise.
bool loggedIn()
{
    LoginBL* login = LoginBL::instance();
    // Loads the user file when nobody has asked for the user yet.
    login->currentUser();
    return login->isLogin();
}

// WAV files named for a save that has not ended yet. The name holds the time
// to the second only, so two stops within one second (a double press, two
// remotes) would otherwise write the same file.
QSet<QString>& claimedWavPaths()
{
    // Shared by every AudioRecordBL: endRun() inserts a path, and endSave() and the destructor
    // remove it.
    static QSet<QString> paths;
    return paths;
}

QString recordRoot()
{
    // An empty configured path falls back to the record folder beside the application.
    const QString configured = Configurations::instance().defaultRecordPath;
    return configured.isEmpty() ? AppHelper::appDir() + QStringLiteral("/record") : configured;
}
} // namespace

// What one stop hands from the GUI thread to the conversion and on to the
// uploader.
struct AudioRecordBL::Save
{
    // The record of the signals (owned by the AudioRecordBL).
    AudioRecordVO* record = nullptr;
    // Set from the callback before it is moved in. It decides, for every later report, between the
    // callback and the SaveRecord_* signals.
    StopCallback callback;
    bool hasCallback = false;

    // The run's audio, set aside from the cache file so that the next run
    // cannot overwrite it while it is converted.
    QString pcmPath;
    // Only a set-aside file may be deleted by discardAudio(); otherwise pcmPath is the cache file
    // itself, which the next run reuses.
    bool pcmSetAside = false;
    QString fileName;
    QString relativePath;
    QString wavPath;

    // The record's fields known when the run ended.
    QString content;
    QString translated;
    QString productName;

    // Written by the worker; read on the GUI thread once it has finished.
    WavHeader header = WavHeader::capture();
    // Result of pcmToWav(), set by the worker or, on destruction, by the destructor itself.
    bool converted = false;

    // The GUI thread has taken the result of the conversion.
    bool delivered = false;

    // Copies the run's texts, names, path and whole-second duration from the WAV header into a
    // record; channalname and attr2 get fixed values.
    void fill(AudioRecordVO& target) const
    {
        target.content = content;
        target.translatedText = translated;
        target.channalname = QStringLiteral("1");
        target.filename = fileName;
        target.filepath = relativePath;
        target.duration = QString::number(header.durationSeconds());
        target.attr2 = QStringLiteral("9");
        target.productname = productName;
    }
};

AudioRecordBL::AudioRecordBL(QObject* parent)
    : QObject(parent)
    , asr(new AsrModule)
{
    // Registered so that record pointers can travel through queued signal connections.
    qRegisterMetaType<AudioRecordVO*>("AudioRecordVO*");
    // One worker, so conversions run one at a time in the order the stops queued them.
    converter.setMaxThreadCount(1);
}

AudioRecordBL::~AudioRecordBL()
{
    // No chunk, recognition result or state change may reach the object while it is being torn
    // down.
    if (audioFile)
        audioFile->setDataCallback({});
    asr->disconnect(this);
    if (audioInput)
        audioInput->disconnect(this);

    if (running) {
        // Finished here and now: nothing will run the event loop for it.
        try {
            // Recognition is not finished here, so the save keeps the text recognised so far and
            // the product name read at start.
            const SavePtr save = endRun({}, false);
            save->converted = MediaHelper::instance().pcmToWav(save->header, save->pcmPath, save->wavPath);
        } catch (const std::exception& e) {
            LOG_FATAL() << "录音或字幕停止时出现异常!" << e.what();
        } catch (...) {
            LOG_FATAL() << "录音或字幕停止时出现异常!";
        }
    }
    // Waits for the worker conversions. Their queued conversionDone() calls are not delivered to
    // the object being destroyed, so those saves stay undelivered and are queued below.
    converter.waitForDone();
    for (const SavePtr& save : qAsConst(saves)) {
        if (!save->delivered)
            keepForLater(save);
        claimedWavPaths().remove(save->wavPath);
        // The current record is deleted once, after the loop.
        if (save->record != record)
            delete save->record;
    }
    saves.clear();
    delete record;
    delete audioInput;
    delete audioFile;
    delete asr;
}

void AudioRecordBL::setContext(DeviceContext* newContext)
{
    // Keeps the recognition session's context in step with this object's.
    ContextContainer::setContext(newContext);
    asr->setContext(newContext);
}

void AudioRecordBL::init()
{
    // The devices are created only on the first call; later calls only reconnect.
    if (!audioInput) {
        audioInput = AudioFile::createCaptureInput();
        audioFile = new AudioFile;
        connect(audioFile, &AudioFile::cacheFailed, this, &AudioRecordBL::cacheFailed);
    }
    // UniqueConnection lets init() run again without doubling the connections.
    connect(
        audioInput, &QAudioInput::stateChanged, this, &AudioRecordBL::audioSource_stateChanged, Qt::UniqueConnection);
    audioFile->setDataCallback([this](const char* data, qint64 len) { handleChunk(data, len); });
    // Direct, so the result is handled on the thread that emits it.
    connect(asr, &AsrModule::handleResult, this, &AudioRecordBL::asrModule_result,
        Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

void AudioRecordBL::uninit()
{
    if (audioInput)
        disconnect(audioInput, &QAudioInput::stateChanged, this, &AudioRecordBL::audioSource_stateChanged);
    disconnect(asr, &AsrModule::handleResult, this, &AudioRecordBL::asrModule_result);
    if (audioFile)
        audioFile->setDataCallback({});
}

QString AudioRecordBL::stateName(QAudio::State state)
{
    switch (state) {
    case QAudio::ActiveState:
        return QStringLiteral("ActiveState");
    case QAudio::SuspendedState:
        return QStringLiteral("SuspendedState");
    case QAudio::StoppedState:
        return QStringLiteral("StoppedState");
    case QAudio::IdleState:
        return QStringLiteral("IdleState");
    default:
        return QStringLiteral("State(%1)").arg(int(state));
    }
}

void AudioRecordBL::handleChunk(const char* data, qint64 len)
{
    // The level of every chunk goes out with recording(). Only chunks above level 5 go to
    // recognition, so quiet audio is not sent.
    const int db = MediaHelper::instance().pcmLevel(data, len);
    if (recognitionOn && db > 5)
        asr->sendAudio(QByteArray(data, int(len)));
    emit recording(record, db);
}

void AudioRecordBL::start(const QString& cacheName, bool recognize, bool translate, bool subtitle)
{
    try {
        // A start before init() creates the devices first.
        if (!audioInput)
            init();
        // A record still referenced by an unfinished save must not be deleted here; endSave()
        // releases it.
        bool saving = false;
        for (const SavePtr& save : qAsConst(saves))
            saving = saving || save->record == record;
        // A record whose save is still under way is released when it ends.
        if (!saving)
            delete record;
        record = nullptr;

        recognitionOn = recognize;
        translationOn = translate;
        asr->reset();
        translationText = QLatin1String("");
        // A new run number: translations requested during the previous run are dropped when they
        // return.
        ++runId;

        record = new AudioRecordVO;
        const QDateTime now = Clock::currentDateTime();
        record->recordTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        UserVO* user = LoginBL::instance()->currentUser();
        record->userid = user ? user->id : 0;
        subtitleMode = subtitle;
        record->recordTitle
            = QStringLiteral("%1 %2").arg(functionName(subtitle), now.toString(QStringLiteral("yyyyMMddhhmmss")));
        // The product name is read now, while the remote's context exists, for a stop that may no
        // longer have it.
        if (context && context->model) {
            AudioRecordVO named;
            context->model->fillName(0, &named);
            startProductName = named.productname;
        }

        // The cache file is started before the microphone is pointed at it.
        audioFile->setFileName(cacheName);
        audioFile->start();
        running = true;
        LOG_INFO() << "开始录制...";
        emit startRecord(record);

        audioInput->start(audioFile);
        // A microphone that did not become active is only logged; the run still counts as running.
        if (audioInput->state() != QAudio::ActiveState) {
            LOG_WARN() << "音源没有打开，状态:" << qUtf8Printable(stateName(audioInput->state()))
                       << "; 可能是麦没有打开!!!";
        }
    } catch (const std::exception& e) {
        LOG_FATAL() << "录音或者字幕开始时出现异常!" << e.what();
    } catch (...) {
        LOG_FATAL() << "录音或者字幕开始时出现异常!";
    }
}

void AudioRecordBL::asrModule_result(AsrModule::AsrResult result)
{
    try {
        // Recognised text is published whether or not translation is on.
        if (!result.text.isEmpty())
            emit text(AppHelper::trimLeadingPunctuation(result.text));
        if (!translationOn)
            return;
        LOG_ERROR() << "[Translate] check # result.isCorrectFinish :" << result.isCorrectFinish
                    << ", finishText:" << qUtf8Printable(result.finishText);
        // Only a correctly finished result with final text is translated.
        if (!result.isCorrectFinish || result.finishText.isEmpty())
            return;
        LOG_ERROR() << "[Translate] from:" << qUtf8Printable(result.finishText) << ", isFinish:" << result.isFinish;
        // The subtitle languages serve recording runs too. The last results
        // arrive after the run has ended, when the remote (and its context)
        // may be gone: they use the languages the run ended with.
        if (running)
            readLanguages();
        const QString from = identifyLanguage;
        const QString to = translateLanguage;
        // The answer comes later: the guard drops it if the object is gone, and the run number
        // drops it if a new run has started.
        QPointer<AudioRecordBL> self(this);
        const quint64 run = runId;
        BaiduClient::instance().translate(
            result.finishText, from, to, [self, run, result](const QString& translated, int code) {
                if (self)
                    self->translationArrived(run, result, translated, code);
            });
    } catch (const std::exception& e) {
        LOG_FATAL() << "语音识别的结果处理函数(asrModule_result)出现异常!" << e.what();
    } catch (...) {
        LOG_FATAL() << "语音识别的结果处理函数(asrModule_result)出现异常!";
    }
}

void AudioRecordBL::readLanguages()
{
    // Read from the remote's settings. After a run has ended, the last values read stay in use.
    identifyLanguage = settingValue(QStringLiteral("subtitle_identifyLanguage")).toString();
    translateLanguage = settingValue(QStringLiteral("subtitle_transLanuage")).toString();
}

void AudioRecordBL::translationArrived(
    quint64 run, const AsrModule::AsrResult& result, const QString& translated, int code)
{
    // A failed translation (non-zero code) changes nothing.
    if (code != 0)
        return;
    if (run != runId) {
        LOG_DEBUG() << "translation of an earlier run arrived late, dropped:" << qUtf8Printable(translated);
        return;
    }
    LOG_ERROR() << "[Translate] to:" << qUtf8Printable(translated);
    // Example: pieces "Hello" (isFinish 0) then " world" (isFinish 1) show "Hello", then "Hello
    // world", which is appended to translationText after a blank. Any other isFinish value
    // replaces the line instead of growing it.
    if (result.isFinish == 0) {
        // A piece of an utterance: the line grows until the utterance ends.
        translationLine += translated;
    } else if (result.isFinish == 1) {
        translationLine += translated;
        translationText += QLatin1Char(' ') + translationLine.trimmed();
    } else {
        translationLine = translated;
        translationText += QLatin1Char(' ') + translationLine;
    }
    LOG_ERROR() << "[Translate] show:" << qUtf8Printable(translationLine);
    emit translatedText(AppHelper::trimLeadingPunctuation(translationLine));
    // Once an utterance has ended, the line starts empty for the next one.
    if (result.isFinish != 0)
        translationLine = QLatin1String("");
}

void AudioRecordBL::audioSource_stateChanged(QAudio::State state)
{
    LOG_DEBUG() << "声源状态变化:" << state;
}

void AudioRecordBL::cacheFailed(const QString& path, const QString& reason)
{
    LOG_WARN() << "录音缓存文件写入失败, 之后的声音不会录下:" << qUtf8Printable(path) << qUtf8Printable(reason);
    // The warning is the only reaction; the run keeps going.
    Toast::instance()->show(Toast::Warning,
        QCoreApplication::translate("TNotify", "录音文件写入失败(%1), 之后的声音不会被录下").arg(reason), 4000);
}

AudioRecordBL::SavePtr AudioRecordBL::endRun(StopCallback callback, bool finishRecognition)
{
    // The microphone and the cache stop before the cache file is renamed below.
    audioInput->stop();
    audioFile->stop();
    if (finishRecognition)
        asr->finish();
    running = false;
    LOG_INFO() << "结束录制 , 音源状态:" << qUtf8Printable(stateName(audioInput->state()));

    auto save = std::make_shared<Save>();
    save->record = record;
    save->hasCallback = bool(callback);
    save->callback = std::move(callback);
    save->content = asr->fullText();
    // A line still growing when the run ends is kept in the save's translation.
    save->translated = translationText + translationLine;
    save->productName = startProductName;
    // Only a real stop rereads the languages and the product name; if fillName() fails, the name
    // read at start is kept.
    if (finishRecognition)
        readLanguages();
    if (finishRecognition && context && context->model) {
        AudioRecordVO named;
        if (context->model->fillName(0, &named))
            save->productName = named.productname;
    }

    // The cache file is the next run's as soon as it starts; this run's
    // audio moves aside to a name of its own.
    const QString cache = audioFile->fileName();
    save->pcmPath = cache;
    // If the rename fails, the cache is converted under its own name and discardAudio() never
    // deletes it.
    if (!cache.isEmpty() && QFile::exists(cache)) {
        const QString aside = AudioFile::cachePath(QStringLiteral("stopped-") + AppHelper::uuidText());
        if (QFile::rename(cache, aside)) {
            save->pcmPath = aside;
            save->pcmSetAside = true;
        } else
            LOG_WARN() << "pcm cache file could not be set aside, converting it in place:" << qUtf8Printable(cache);
    }

    QDateTime at = Clock::currentDateTime();
    const QString root = recordRoot();
    // Moves one second later until the path is neither claimed by a pending save nor on disk. For
    // example, with 10:00:05 taken, the file is named for 10:00:06.
    for (;;) {
        save->fileName = MediaHelper::recordFileName(at);
        save->relativePath = MediaHelper::recordMonthDir(at) + QLatin1Char('/') + save->fileName;
        save->wavPath = root + save->relativePath;
        if (!claimedWavPaths().contains(save->wavPath) && !QFile::exists(save->wavPath))
            break;
        at = at.addSecs(1);
    }
    claimedWavPaths().insert(save->wavPath);
    // Made for the final time, the same one the relative path uses.
    AppHelper::makePath(root + MediaHelper::recordMonthDir(at));
    saves.append(save);
    return save;
}

void AudioRecordBL::stop(StopCallback callback)
{
    const bool hasCallback = bool(callback);
    try {
        // Two cases: no run was ever started, or the run has already been stopped.
        if (!record || !running) {
            if (!record) {
                LOG_WARN() << "记录无效： record为空, 可能的原因是: 1. 没有进start, 直接进的stop";
            } else {
                LOG_WARN() << "没有正在进行的录制, 上一次录制已经结束, 不再重复保存";
            }
            // A callback gets an empty message and no toast is shown.
            if (hasCallback) {
                callback(QString());
                return;
            }
            const QString name = functionName(subtitleMode);
            Toast::instance()->show(Toast::Warning,
                QCoreApplication::translate("TNotify", "%1在软件打开前已经开始, 请再次点击开始%1").arg(name), 2000);
            return;
        }
        // With a callback the save goes on even without a logged-in user; without one, the run
        // keeps going.
        if (!hasCallback && !loggedIn()) {
            LOG_WARN() << "用户未登录或者登录状态不对, 记录不上传";
            Toast::instance()->show(
                Toast::Warning, QCoreApplication::translate("TNotify", "用户未登录或者登录状态不对!"), 2000);
            return;
        }

        const SavePtr save = endRun(std::move(callback), true);
        if (!hasCallback) {
            // A receiver of these signals may destroy the object; the conversion is then not
            // started.
            QPointer<AudioRecordBL> self(this);
            emit stopRecord(record);
            emit SaveRecord_Start(record);
            emit SaveRecord_Doing(record, QCoreApplication::translate("TNotify", "生成音频文件..."));
            if (!self)
                return;
        }

        // A long recording takes a while to copy: the WAV file is made on a
        // worker thread. The destructor waits for it, so `this` outlives the
        // queued call back.
        converter.start([this, save] {
            save->converted = MediaHelper::instance().pcmToWav(save->header, save->pcmPath, save->wavPath);
            // Back on the object's thread through a queued call that has the object as its
            // context.
            QMetaObject::invokeMethod(
                this, [this, save] { conversionDone(save); }, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        LOG_FATAL() << "录音或字幕停止时出现异常!" << e.what();
    } catch (...) {
        LOG_FATAL() << "录音或字幕停止时出现异常!";
    }
}

void AudioRecordBL::discardAudio(const SavePtr& save)
{
    // A PCM file that was not set aside is the next run's cache file and is left alone.
    if (!save->pcmSetAside)
        return;
    // Converted, or nothing in it: the audio is in the WAV file or there was
    // none. Otherwise it stays for whoever wants to rescue it.
    QFile pcm(save->pcmPath);
    if (save->converted || pcm.size() == 0)
        pcm.remove();
    else
        LOG_WARN() << "pcm audio kept, it could not be converted:" << qUtf8Printable(save->pcmPath);
}

void AudioRecordBL::conversionDone(const SavePtr& save)
{
    // Marked first, so the destructor does not queue this save a second time.
    save->delivered = true;
    discardAudio(save);
    try {
        if (!save->converted) {
            LOG_WARN() << "生成wav文件失败, 可能的原因: 没有pcm文件, pcm文件为空等等";
            // The failure goes to the callback or to SaveRecord_Finish with code 1, and then the
            // save ends.
            reportFailure(save, QCoreApplication::translate("TNotify", "生成音频文件失败"));
            return;
        }
        // A WAV file shorter than one second is not uploaded.
        if (save->header.durationSeconds() < 1) {
            LOG_WARN() << "录音时长为0, 不再上传录音记录!";
            reportFailure(save, QCoreApplication::translate("TNotify", "录音时长为0, 录音记录无效"));
            return;
        }
        // The record's fields are filled only now, when the WAV header is known.
        save->fill(*save->record);

        RecordUploader::instance()->submit(
            *save->record, save->wavPath, this,
            [this, save](RecordUploader::Stage stage) {
                if (stage == RecordUploader::Submitting) {
                    LOG_DEBUG() << "提交录音记录到数据库";
                }
                // With a callback, the stages are only logged, never signalled.
                if (save->hasCallback)
                    return;
                if (stage == RecordUploader::Uploading)
                    emit SaveRecord_Doing(
                        save->record, QCoreApplication::translate("TNotify", "上传音频文件到云端..."));
                else
                    emit SaveRecord_Doing(save->record, QCoreApplication::translate("TNotify", "保存录音记录数据..."));
            },
            [this, save](RecordUploader::Outcome outcome, const QString& message) {
                // Any other outcome is reported as a failure with the uploader's message.
                if (outcome == RecordUploader::Submitted) {
                    reportSuccess(save);
                    return;
                }
                LOG_WARN() << "录音记录上传服务器端失败" << qUtf8Printable(message);
                reportFailure(save, message);
            });
    } catch (const std::exception& e) {
        LOG_FATAL() << "录音或字幕停止时出现异常!" << e.what();
    } catch (...) {
        LOG_FATAL() << "录音或字幕停止时出现异常!";
    }
}

void AudioRecordBL::reportFailure(const SavePtr& save, const QString& message)
{
    // The callback or a receiver may destroy the object, so endSave() runs only if it still
    // exists.
    QPointer<AudioRecordBL> self(this);
    if (save->hasCallback)
        save->callback(message);
    else
        emit SaveRecord_Finish(save->record, 1, message);
    if (self)
        endSave(save);
}

void AudioRecordBL::reportSuccess(const SavePtr& save)
{
    QPointer<AudioRecordBL> self(this);
    // On success a callback gets the message, and SaveRecord_Finish with code 0 is still emitted.
    if (save->hasCallback)
        save->callback(QCoreApplication::translate("TNotify", "提交成功!"));
    // The callback may have destroyed the object (the remote is gone).
    if (self)
        emit SaveRecord_Finish(save->record, 0, QString());
    if (self)
        endSave(save);
}

void AudioRecordBL::endSave(const SavePtr& save)
{
    // A save that has already ended is no longer in the list, so a second call returns without
    // deleting anything.
    if (!saves.removeOne(save))
        return;
    claimedWavPaths().remove(save->wavPath);
    // The current record is released by the next start() or by the destructor.
    if (save->record != record)
        delete save->record;
    save->record = nullptr;
}

void AudioRecordBL::keepForLater(const SavePtr& save)
{
    // The set-aside PCM file is deleted if it was converted or is empty, and kept otherwise.
    discardAudio(save);
    if (!save->converted) {
        LOG_WARN() << "生成wav文件失败, 可能的原因: 没有pcm文件, pcm文件为空等等" << qUtf8Printable(save->pcmPath);
        return;
    }
    if (save->header.durationSeconds() < 1) {
        LOG_WARN() << "录音时长为0, 不再上传录音记录!";
        return;
    }
    // A copy is filled and queued, because the destructor deletes the record itself right after.
    AudioRecordVO copy = *save->record;
    save->fill(copy);
    QString error;
    // On failure the WAV file stays on disk and only an error is logged.
    if (RecordUploader::instance()->enqueue(copy, save->wavPath, &error)) {
        LOG_INFO() << "recording finished on exit, waiting for a later upload:" << qUtf8Printable(save->wavPath);
    } else {
        LOG_ERROR() << "recording finished on exit could not be queued, its WAV file stays:"
                    << qUtf8Printable(save->wavPath) << qUtf8Printable(error);
    }
}
