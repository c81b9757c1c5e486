/*
 * Checks the English catalogue against the sources. lupdate scans the source tree into a temporary
 * .ts file, and readTs flattens both that file and translations/en.ts into lists of messages. The
 * first test requires every scanned text to have a finished catalogue entry. The second requires
 * that the catalogue holds no unfinished entries at all. Messages are matched by context name and
 * source text only, so comments and locations play no part.
 */
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// One message of a .ts file. finished is true only when the translation element has no type
// attribute and its text is not blank.
struct Message
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// Walks every context element and its message children in document order. On a file that cannot be
// opened or parsed, it sets *error and returns an empty list, so callers must test error rather
// than the list. error must not be null, and it is left untouched on success; that is why the
// tests can reuse one string for two calls.
QVector<Message> readTs(const QString& path, QString* error)
{
    QVector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return messages;
    }
    QDomDocument doc;
    QString parseError;
    if (!doc.setContent(&file, &parseError)) {
        *error = path + QStringLiteral(": ") + parseError;
        return messages;
    }
    const QDomNodeList contexts = doc.elementsByTagName(QStringLiteral("context"));
    for (int c = 0; c < contexts.size(); ++c) {
        const QDomElement context = contexts.at(c).toElement();
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement m = context.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement translation = m.firstChildElement(QStringLiteral("translation"));
            const QString type = translation.attribute(QStringLiteral("type"));
            Message message;
            message.context = name;
            message.source = m.firstChildElement(QStringLiteral("source")).text();
            message.translation = translation.text();
            // An entry marked "unfinished", or one whose translation is empty or only blanks,
            // counts as not finished, e.g. <translation type="unfinished">Save</translation>.
            message.finished = type.isEmpty() && !message.translation.trimmed().isEmpty();
            // Obsolete and vanished entries are dropped, so a text removed from the sources can
            // neither satisfy the first test nor fail the second.
            if (type != QLatin1String("obsolete") && type != QLatin1String("vanished"))
                messages << message;
        }
    }
    return messages;
}
} // namespace

// Every text the sources pass through tr() or translate() must have a finished
// English translation in translations/en.ts.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void everySourceTextIsTranslated()
    {
        const QString sourceDir = QStringLiteral(PELMAR_SOURCE_DIR);
        QTemporaryDir dir;
        const QString scanned = dir.filePath(QStringLiteral("scan.ts"));
        QProcess lupdate;
        // Merged channels put lupdate's error output into readAll(), so a failure message shows
        // why the scan failed.
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // -locations none and -silent keep the scan file and the output small; only the src folder
        // is scanned.
        lupdate.start(QStringLiteral("lupdate"),
            {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-silent"),
                sourceDir + QStringLiteral("/src"), QStringLiteral("-ts"), scanned});
        QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

        QString error;
        const QVector<Message> inSources = readTs(scanned, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QVector<Message> inCatalogue = readTs(sourceDir + QStringLiteral("/translations/en.ts"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QSet<QString> finished;
        for (const Message& message : inCatalogue) {
            // Context and source are joined with the 0x1f control character. Context "A" with
            // source "BC" then gives a different key from context "AB" with source "C".
            if (message.finished)
                finished.insert(message.context + QLatin1Char('\x1f') + message.source);
        }
        QStringList missing;
        for (const Message& message : inSources) {
            // A text scanned in a context that en.ts lacks is reported even when the same source
            // text is finished under another context.
            if (!finished.contains(message.context + QLatin1Char('\x1f') + message.source))
                missing << message.context + QStringLiteral(": ") + message.source;
        }
        QVERIFY2(missing.isEmpty(),
            qPrintable(QStringLiteral("texts without a finished English translation:\n  ")
                + missing.join(QStringLiteral("\n  "))));
    }

    // Reads only the catalogue. It fails on entries left unfinished by lupdate, or left with blank
    // text, even if no source uses them any more but they are not yet marked obsolete.
    void noUnfinishedEntries()
    {
        QString error;
        const QVector<Message> inCatalogue
            = readTs(QStringLiteral(PELMAR_SOURCE_DIR) + QStringLiteral("/translations/en.ts"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList unfinished;
        for (const Message& message : inCatalogue) {
            if (!message.finished)
                unfinished << message.context + QStringLiteral(": ") + message.source;
        }
        QVERIFY2(unfinished.isEmpty(), qPrintable(unfinished.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
