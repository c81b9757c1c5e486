#pragma once

#include <QString>
#include <QUrl>

class AudioRecordVO;
class QFileInfo;

// Decides what the record list's "play" opens. A record's `filepath` and
// `attr1` come from the service, so neither is trusted: only a regular audio
// file inside the record folder (after resolving ".." and symbolic links) or
// an http/https link with a host is handed to the desktop; anything else is
// refused with the reason.
class RecordPlayback
{
public:
    struct Decision
    {
        QUrl url; // what to open; empty when refused
        QString refusal; // why nothing is opened; empty when url is set

        bool accepted() const { return !url.isEmpty(); }
    };

    // A record listed by the service, the local file looked up in
    // recordFolder (`filepath` relative to it, or absolute), else its link.
    static Decision forRecord(const AudioRecordVO& record, const QString& recordFolder);
    // A recording that waits in our own upload queue: its WAV file, wherever
    // it lies, as long as it is a regular audio file.
    static Decision forPendingFile(const QString& wavPath);

    // Whether the name ends in one of the audio suffixes that are opened
    // (case-insensitive).
    static bool hasAudioSuffix(const QString& fileName);

private:
    // The file's URL when `path` is a regular audio file (inside `folder`
    // when that is not empty), else an empty URL and the reason.
    static QUrl audioFile(const QString& path, const QString& canonicalFolder, QString* reason);
    static QUrl webLink(const QString& link, QString* reason);
};
