/*
 * Turns a record's local path or link into a URL to open, or into the reasons it was refused.
 * forRecord builds up to two file candidates from filepath and checks each with audioFile against
 * the canonical record folder. It then falls back to attr1 through webLink. The first accepted URL
 * wins, and every refusal is joined with "; ". forPendingFile checks one path with no folder
 * restriction.
 */
#include "logic/businessLogic/RecordPlayback.h"

#include "orm/AudioRecordVO.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList& audioSuffixes()
{
    static const QStringList suffixes
        = {QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
            QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("flac"), QStringLiteral("amr")};
    return suffixes;
}

} // namespace

bool RecordPlayback::hasAudioSuffix(const QString& fileName)
{
    // Only the text after the last dot counts: "a.tar.WAV" matches through "WAV", while "noext"
    // and "file." do not.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString suffix = fileName.mid(dot + 1);
    return audioSuffixes().contains(suffix, Qt::CaseInsensitive);
}

QUrl RecordPlayback::audioFile(const QString& path, const QString& canonicalFolder, QString* reason)
{
    const QFileInfo given(path);
    if (!given.exists()) {
        *reason = QStringLiteral("%1 does not exist").arg(path);
        return {};
    }
    // Resolves ".." and symbolic links, so the checks below apply to the file actually opened.
    const QString real = given.canonicalFilePath();
    if (real.isEmpty()) {
        *reason = QStringLiteral("%1 cannot be resolved").arg(path);
        return {};
    }
    // The appended slash keeps a sibling such as "/data/records2/x.wav" from passing for the
    // folder "/data/records".
    if (!canonicalFolder.isEmpty() && !real.startsWith(canonicalFolder + QLatin1Char('/'))) {
        *reason = QStringLiteral("%1 lies outside the record folder %2").arg(real, canonicalFolder);
        return {};
    }
    const QFileInfo target(real);
    if (!target.isFile()) {
        *reason = QStringLiteral("%1 is not a regular file").arg(real);
        return {};
    }
    // Both names must carry an audio suffix: a link named x.wav that resolves to notes.txt is
    // refused, and so is the reverse.
    if (!hasAudioSuffix(target.fileName()) || !hasAudioSuffix(given.fileName())) {
        *reason = QStringLiteral("%1 is not an audio file").arg(real);
        return {};
    }
    return QUrl::fromLocalFile(real);
}

QUrl RecordPlayback::webLink(const QString& link, QString* reason)
{
    // StrictMode rejects malformed input instead of repairing it; the scheme is compared
    // lowercased, so "HTTPS" is accepted.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        *reason = QStringLiteral("the link \"%1\" is not an http or https link").arg(link.left(200));
        return {};
    }
    if (url.host().isEmpty()) {
        *reason = QStringLiteral("the link \"%1\" has no host").arg(link.left(200));
        return {};
    }
    return url;
}

RecordPlayback::Decision RecordPlayback::forRecord(const AudioRecordVO& record, const QString& recordFolder)
{
    Decision decision;
    QStringList reasons;
    // An empty or nonexistent folder gives an empty canonical path, which refuses every local
    // candidate but still lets the link be tried.
    const QString folder = recordFolder.isEmpty() ? QString() : QFileInfo(recordFolder).canonicalFilePath();
    if (!record.filepath.isEmpty()) {
        if (folder.isEmpty()) {
            reasons << QStringLiteral("the record folder %1 does not exist").arg(recordFolder);
        } else {
            // Stored paths are relative to the record folder (usually with a
            // leading "/"); an absolute path must still point into it.
            QStringList candidates;
            if (QDir::isAbsolutePath(record.filepath))
                candidates << record.filepath;
            // Example on Unix: with the folder "/data/rec" and the filepath "/day/a.wav", the
            // absolute candidate "/day/a.wav" is refused as outside the folder, then
            // "/data/rec/day/a.wav" is tried. A filepath made only of slashes yields no relative
            // candidate.
            QString relative = record.filepath;
            while (relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('\\')))
                relative.remove(0, 1);
            if (!relative.isEmpty())
                candidates << folder + QLatin1Char('/') + relative;
            for (const QString& candidate : qAsConst(candidates)) {
                QString reason;
                decision.url = audioFile(candidate, folder, &reason);
                if (decision.accepted())
                    return decision;
                reasons << reason;
            }
        }
    }
    if (!record.attr1.isEmpty()) {
        QString reason;
        decision.url = webLink(record.attr1, &reason);
        if (decision.accepted())
            return decision;
        reasons << reason;
    }
    // Only when neither field was set; otherwise the collected reasons already explain the
    // refusal.
    if (reasons.isEmpty())
        reasons << QStringLiteral("the record names neither a file nor a link");
    decision.refusal = reasons.join(QStringLiteral("; "));
    return decision;
}

RecordPlayback::Decision RecordPlayback::forPendingFile(const QString& wavPath)
{
    Decision decision;
    if (wavPath.isEmpty()) {
        decision.refusal = QStringLiteral("the waiting record names no file");
        return decision;
    }
    // The refusal is written straight into the decision and left empty when the file passes.
    decision.url = audioFile(wavPath, QString(), &decision.refusal);
    return decision;
}
