#pragma once

#include <QAudioFormat>
#include <QIODevice>

#include <functional>

class QAudioInput;
class QFile;

// The device the microphone writes into in push mode: every chunk goes to the
// PCM cache file and then to the data callback. Write-only.
//
// The cache is written without buffering, so a full disk or a vanished folder
// shows at the chunk that could not be written: the cache is then closed,
// holding whole samples only (what was written stays a valid recording),
// cacheFailed() is emitted once and the failure is logged. The microphone is
// never refused: the callback keeps getting every chunk, so a recognition
// going on with the recording goes on.
class AudioFile : public QIODevice
{
    Q_OBJECT
public:
    using DataCallback = std::function<void(const char* data, qint64 len)>;

    AudioFile();
    ~AudioFile() override;

    // Names the cache file "<app dir>/record/temp/<name>.pcm"; the file is not
    // opened here. Setting the current name again does nothing.
    void setFileName(const QString& name);
    // Replaces the callback; an empty function removes it.
    void setDataCallback(DataCallback callback);

    // Opens the device and truncates the cache file (named after a fresh UUID
    // when no name was set). A cache file that cannot be opened is reported
    // (cacheFailed) and the run goes on without it.
    void start();
    // Closes the device and the cache file.
    void stop();

    // Path of the cache file; empty before the first name.
    QString fileName() const;
    // Why the cache of the current run failed (the system's words); empty
    // while it works.
    QString cacheError() const { return failure; }

    // The cache file's path for a base name.
    static QString cachePath(const QString& name);

    // The fixed capture format: 16 kHz, mono, 16-bit signed little-endian PCM.
    static QAudioFormat captureFormat();
    // An audio input on the default input device in the capture format, with a
    // 40960-byte buffer, without a parent. Logs a warning when the device does
    // not support the format; the input keeps the format regardless.
    static QAudioInput* createCaptureInput();
    static constexpr int CaptureBufferSize = 40960;

signals:
    // The cache file at `path` could not be opened or written; `reason` is the
    // system's description. Emitted once per run, at the failing call.
    void cacheFailed(const QString& path, const QString& reason);

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    Q_DISABLE_COPY(AudioFile)

    // Closes the cache after a failure, logs and reports it.
    void fail(const QString& reason);

    QFile* file = nullptr;
    QString failure;
    DataCallback dataCallback;
};
