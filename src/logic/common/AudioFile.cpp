#include "logic/common/AudioFile.h"

#include "log/Logger.h"
#include "util/AppHelper.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QFile>
#include <QFileInfo>

AudioFile::AudioFile() = default;

AudioFile::~AudioFile()
{
    if (isOpen())
        close();
    if (file && file->isOpen())
        file->close();
    delete file;
}

QString AudioFile::cachePath(const QString& name)
{
    return AppHelper::appDir() + QStringLiteral("/record/temp/%1.pcm").arg(name);
}

void AudioFile::setFileName(const QString& name)
{
    const QString path = cachePath(name);
    if (file && file->fileName() == path)
        return;
    if (file) {
        if (file->isOpen())
            file->close();
        delete file;
    }
    file = new QFile(path);
}

void AudioFile::setDataCallback(DataCallback callback)
{
    dataCallback = std::move(callback);
}

void AudioFile::start()
{
    if (!open(QIODevice::WriteOnly)) {
        LOG_TRACE() << "音频IO(AudioFile)打开失败";
    }
    if (!file)
        setFileName(AppHelper::uuidText());
    // The cache folder is made at start-up; make it again should it have
    // been removed since.
    AppHelper::makePath(QFileInfo(file->fileName()).absolutePath());
    // A start while a run is going on begins a new run: the file is opened
    // afresh (and truncated), not kept with the old run's audio.
    if (file->isOpen())
        file->close();
    failure.clear();
    // Unbuffered: a write that fails must fail at the chunk it belongs to,
    // not at some later flush.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(file->errorString());
        return;
    }
    LOG_DEBUG() << "start:  open file:" << file->fileName();
}

void AudioFile::fail(const QString& reason)
{
    failure = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    if (file->isOpen()) {
        // A chunk written in part may end within a sample; keep whole samples
        // only. (A device such as /dev/full has no size to cut.)
        const qint64 frame = captureFormat().bytesPerFrame();
        const qint64 size = file->size();
        if (size % frame != 0)
            file->resize(size - size % frame);
        file->close();
    }
    LOG_ERROR() << "pcm cache file failed, the recording stops here:" << file->fileName() << failure;
    emit cacheFailed(file->fileName(), failure);
}

void AudioFile::stop()
{
    close();
    if (file && file->isOpen())
        file->close();
}

QString AudioFile::fileName() const
{
    return file ? file->fileName() : QString();
}

qint64 AudioFile::readData(char*, qint64)
{
    return 0;
}

qint64 AudioFile::writeData(const char* data, qint64 len)
{
    // The microphone keeps going whatever happens to the cache file.
    if (file && file->isOpen() && file->write(data, len) != len)
        fail(file->errorString());
    if (dataCallback)
        dataCallback(data, len);
    return len;
}

QAudioFormat AudioFile::captureFormat()
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

QAudioInput* AudioFile::createCaptureInput()
{
    const QAudioFormat format = captureFormat();
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultInputDevice();
    auto* input = new QAudioInput(device, format);
    input->setBufferSize(CaptureBufferSize);
    if (!device.isFormatSupported(format)) {
        LOG_WARN() << "Default format not supported, trying to use the nearest.";
    }
    return input;
}
