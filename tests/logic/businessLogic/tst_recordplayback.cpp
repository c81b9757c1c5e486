// What "play" of the record list may open. A record's file path and link come
// from the service: only a regular audio file inside the record folder (after
// resolving ".." and symbolic links) or an http/https link with a host is
// opened; a recording waiting in our own queue is opened wherever it lies, as
// long as it is a regular audio file.

#include "logic/businessLogic/RecordPlayback.h"
#include "orm/AudioRecordVO.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Data-driven test that builds a real tree of files and links in a temporary folder, then checks
// whether forRecord or forPendingFile accepts each input and which URL it returns.
class TestRecordPlayback : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every row, so all rows share one tree; a failed step here fails the whole
    // test case.
    void initTestCase()
    {
        QVERIFY(base.isValid());
        // <base>/record: the record folder; <base>/outside: somewhere else.
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("record/2026-01")));
        // A directory whose name has an audio suffix, so the "directory" rows show that a suffix
        // alone does not get a folder accepted.
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("record/album.wav")));
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("outside")));
        // Each file holds the same four bytes from touch, so rows differ only by name, suffix,
        // place and link, never by content.
        for (const char* name :
            {"record/2026-01/A 20260105090000.wav", "record/2026-01/talk.MP3", "record/2026-01/run.sh",
                "record/2026-01/open.desktop", "record/2026-01/notes.txt", "outside/secret.wav", "outside/run.sh"})
            QVERIFY(touch(name));
        // A link with an audio name inside the folder that points outside; its row expects
        // refusal, so links must be followed before the folder comparison.
        QVERIFY(QFile::link(path("outside/secret.wav"), path("record/2026-01/link-out.wav")));
        // A link with an audio name onto the shell script; both tables expect refusal, so the
        // target's kind counts, not the name it is reached through.
        QVERIFY(QFile::link(path("record/2026-01/run.sh"), path("record/2026-01/script.wav")));
        // A link that stays inside the folder; its row expects the URL of talk.MP3 itself, not of
        // the link.
        QVERIFY(QFile::link(path("record/2026-01/talk.MP3"), path("record/2026-01/link-in.mp3")));
        // A directory link inside the record folder leading outside, used by "folder link escape",
        // where the path text holds no "..".
        QVERIFY(QFile::link(path("outside"), path("record/elsewhere")));
    }

    void serviceRecord_data()
    {
        QTest::addColumn<QString>("filepath");
        QTest::addColumn<QString>("attr1");
        // The {base} placeholder stands in because the temporary directory's path is known only at
        // run time; filled swaps it in.
        QTest::addColumn<QString>("opened"); // "{base}/..." for a file, a link, or empty for a refusal

        // One https link with a query string, reused by several rows; where the local file is
        // refused but this link is present, those rows expect the link itself.
        const QString web = QStringLiteral("https://pelmardesk-win.oss.example.com/A%2020260105.wav?Expires=1");
        QTest::newRow("relative path") << "/2026-01/A 20260105090000.wav"
                                       << ""
                                       << "{base}/record/2026-01/A 20260105090000.wav";
        // A path without a leading slash resolves like one with it, and the local file is chosen
        // over the web link given in the same row.
        QTest::newRow("relative without slash")
            << "2026-01/A 20260105090000.wav" << web << "{base}/record/2026-01/A 20260105090000.wav";
        QTest::newRow("upper-case suffix") << "/2026-01/talk.MP3"
                                           << ""
                                           << "{base}/record/2026-01/talk.MP3";
        QTest::newRow("absolute inside") << "{base}/record/2026-01/talk.MP3"
                                         << ""
                                         << "{base}/record/2026-01/talk.MP3";
        QTest::newRow("link inside the folder") << "/2026-01/link-in.mp3"
                                                << ""
                                                << "{base}/record/2026-01/talk.MP3";
        QTest::newRow("absolute elsewhere") << "{base}/outside/secret.wav"
                                            << ""
                                            << "";
        // The text begins inside the folder, but ".." climbs two levels out, so comparing the
        // unresolved text with the folder prefix would accept it.
        QTest::newRow("dot-dot escape") << "/2026-01/../../outside/secret.wav"
                                        << ""
                                        << "";
        QTest::newRow("folder link escape") << "/elsewhere/secret.wav"
                                            << ""
                                            << "";
        QTest::newRow("symbolic link out") << "/2026-01/link-out.wav"
                                           << ""
                                           << "";
        QTest::newRow("audio name on a script") << "/2026-01/script.wav"
                                                << ""
                                                << "";
        QTest::newRow("shell script") << "/2026-01/run.sh"
                                      << ""
                                      << "";
        QTest::newRow("desktop entry") << "/2026-01/open.desktop"
                                       << ""
                                       << "";
        QTest::newRow("text file") << "/2026-01/notes.txt"
                                   << ""
                                   << "";
        QTest::newRow("directory") << "/album.wav"
                                   << ""
                                   << "";
        // Refused whether it is read relative to the record folder, where no such file exists, or
        // as an absolute path outside it.
        QTest::newRow("system file") << "/etc/passwd"
                                     << ""
                                     << "";
        QTest::newRow("missing file, no link") << "/2026-01/gone.wav"
                                               << ""
                                               << "";
        QTest::newRow("nothing at all") << ""
                                        << ""
                                        << "";
        // A missing local file falls back to the web link.
        QTest::newRow("missing file, web link") << "/2026-01/gone.wav" << web << web;
        // An escaping path also falls back to the web link instead of refusing outright.
        QTest::newRow("escape, web link") << "/2026-01/../../outside/secret.wav" << web << web;
        QTest::newRow("http link") << ""
                                   << "http://127.0.0.1:8080/pelmardesk-win/a.wav"
                                   << "http://127.0.0.1:8080/pelmardesk-win/a.wav";
        // file links are refused even when they point into the record folder (next row), so attr1
        // yields only http or https links.
        QTest::newRow("file link") << ""
                                   << "file:///etc/passwd"
                                   << "";
        QTest::newRow("file link to the folder") << ""
                                                 << "file://{base}/record/2026-01/talk.MP3"
                                                 << "";
        QTest::newRow("javascript") << ""
                                    << "javascript:alert(1)"
                                    << "";
        // The scheme is http but the host is empty, so the link is refused.
        QTest::newRow("no host") << ""
                                 << "http:///a.wav"
                                 << "";
        QTest::newRow("other scheme") << ""
                                      << "smb://server/share/a.wav"
                                      << "";
        QTest::newRow("plain text") << ""
                                    << "A 20260105090000.wav"
                                    << "";
    }
    // Fills {base} into both inputs and asks forRecord with the record folder. Accepted rows must
    // match the canonical local URL; refused rows must have an empty URL and a refusal text.
    void serviceRecord()
    {
        QFETCH(QString, filepath);
        QFETCH(QString, attr1);
        QFETCH(QString, opened);
        AudioRecordVO record;
        record.id = 7;
        record.filepath = filled(filepath);
        record.attr1 = filled(attr1);

        const RecordPlayback::Decision decision = RecordPlayback::forRecord(record, path("record"));
        if (opened.isEmpty()) {
            // On an unexpected acceptance, the failure message shows the URL that was chosen.
            QVERIFY2(!decision.accepted(), qPrintable(decision.url.toString()));
            QVERIFY(decision.url.isEmpty());
            QVERIFY(!decision.refusal.isEmpty());
        } else {
            QVERIFY2(decision.accepted(), qPrintable(decision.refusal));
            // canonicalFilePath resolves links and "..", so "link inside the folder" compares
            // against talk.MP3's real path; values without {base} are compared as web URLs
            // unchanged.
            const QUrl expected = opened.startsWith(QLatin1String("{base}"))
                ? QUrl::fromLocalFile(QFileInfo(filled(opened)).canonicalFilePath())
                : QUrl(opened);
            QCOMPARE(decision.url, expected);
        }
    }

    // A record folder that does not exist holds nothing to open.
    void missingFolder()
    {
        AudioRecordVO record;
        record.filepath = path("outside/secret.wav");
        const RecordPlayback::Decision decision = RecordPlayback::forRecord(record, path("no-such-folder"));
        QVERIFY(!decision.accepted());
        // The file exists, yet the refusal must name the missing folder rather than only reject
        // the file.
        QVERIFY(decision.refusal.contains(QLatin1String("no-such-folder")));
    }

    void waitingRecord_data()
    {
        QTest::addColumn<QString>("wavPath");
        QTest::addColumn<bool>("opened");
        QTest::newRow("in the record folder") << "{base}/record/2026-01/A 20260105090000.wav" << true;
        // A queued recording outside the record folder is accepted, unlike the same file in the
        // "absolute elsewhere" row of serviceRecord.
        QTest::newRow("outside the record folder") << "{base}/outside/secret.wav" << true;
        QTest::newRow("script") << "{base}/outside/run.sh" << false;
        // Even for queued recordings, a link with an audio name onto a script is refused.
        QTest::newRow("audio name on a script") << "{base}/record/2026-01/script.wav" << false;
        QTest::newRow("directory") << "{base}/record/album.wav" << false;
        QTest::newRow("missing") << "{base}/outside/gone.wav" << false;
        QTest::newRow("empty") << "" << false;
    }
    void waitingRecord()
    {
        QFETCH(QString, wavPath);
        QFETCH(bool, opened);
        // forPendingFile takes only a path and no record folder, so no containment check applies
        // to these rows.
        const RecordPlayback::Decision decision = RecordPlayback::forPendingFile(filled(wavPath));
        QCOMPARE(decision.accepted(), opened);
        if (opened)
            QCOMPARE(decision.url, QUrl::fromLocalFile(QFileInfo(filled(wavPath)).canonicalFilePath()));
        else
            QVERIFY(!decision.refusal.isEmpty());
    }

private:
    // Joins with '/' without normalising, so every fixture path stays under the temporary
    // directory.
    QString path(const QString& relative) const { return base.path() + QLatin1Char('/') + relative; }
    // The text is taken by value, so replace edits a copy; strings without the placeholder, empty
    // ones included, come back unchanged.
    QString filled(QString text) const { return text.replace(QLatin1String("{base}"), base.path()); }
    bool touch(const char* relative)
    {
        QFile file(path(QString::fromUtf8(relative)));
        // True only when the file opened and all four bytes were written.
        return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
    }

    // QTemporaryDir removes the whole tree, links included, when the test object is destroyed.
    QTemporaryDir base;
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecordPlayback)
#include "tst_recordplayback.moc"
