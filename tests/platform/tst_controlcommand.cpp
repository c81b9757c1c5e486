// The line format of the command line's requests and the running program's
// replies: what goes out comes back the same, hostile lines are refused, and
// a reply never grows past the limit.
#include "platform/ControlCommand.h"

#include <QtTest>

class TestControlCommand : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the words and the remote, plus the exact line they must encode to, including
    // the final line end.
    void roundTrip_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("function") << QStringList {"function", "spotlight", "on"} << QString()
                                  << QByteArray("function spotlight on\n");
        QTest::newRow("with a remote") << QStringList {"level", "up"} << QString("S1")
                                       << QByteArray("level up remote=S1\n");
        // In the remote value, a space is encoded as %20, a percent sign as %25 and an equals sign
        // as %3D.
        QTest::newRow("serial with a space, a percent and an equals sign")
            << QStringList {"level", "down"} << QString("A 5%=x") << QByteArray("level down remote=A%205%25%3Dx\n");
        // Non-ASCII characters are encoded as their UTF-8 bytes, each written in percent form.
        QTest::newRow("non-ASCII serial")
            << QStringList {"show"} << QString("序列") << QByteArray("show remote=%E5%BA%8F%E5%88%97\n");
        // An equals sign inside a word is escaped, so the word cannot be taken for the remote=…
        // field.
        QTest::newRow("word that looks like a remote")
            << QStringList {"remote=S1"} << QString() << QByteArray("remote%3DS1\n");
    }
    void roundTrip()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, remote);
        QFETCH(QByteArray, line);
        const ControlCommand command(words, remote);
        QCOMPARE(command.toLine(), line);
        ControlCommand parsed;
        // fromLine must accept exactly what toLine produced and give back the same words and
        // remote.
        QVERIFY(ControlCommand::fromLine(line, &parsed));
        QCOMPARE(parsed.words, words);
        QCOMPARE(parsed.remote, remote);
    }

    // Each of these lines must be refused.
    void badRequestLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("only a line end") << QByteArray("\n");
        QTest::newRow("no line end") << QByteArray("quit");
        QTest::newRow("two spaces") << QByteArray("level  up\n");
        QTest::newRow("trailing space") << QByteArray("quit \n");
        QTest::newRow("carriage return") << QByteArray("quit\r\n");
        // Exactly one line end is allowed, and only at the very end.
        QTest::newRow("line end inside") << QByteArray("quit\nshow\n");
        QTest::newRow("tab") << QByteArray("level\tup\n");
        // Non-ASCII may appear only percent-encoded.
        QTest::newRow("raw non-ASCII") << QByteArray("show remote=\xE5\xBA\x8F\n");
        // The length is given explicitly because the literal contains a NUL byte. Built from the
        // pointer alone, the array would stop at that byte.
        QTest::newRow("NUL byte") << QByteArray("show\0x\n", 7);
        // The escape is cut: "%2" has only one hex digit.
        QTest::newRow("cut escape") << QByteArray("level up remote=S%2\n");
        QTest::newRow("not an escape") << QByteArray("level up remote=S%zz\n");
        // The escapes are well formed, but the bytes they decode to are not valid UTF-8.
        QTest::newRow("escaped invalid UTF-8") << QByteArray("level up remote=%FF%FE\n");
        QTest::newRow("empty remote") << QByteArray("level up remote=\n");
        QTest::newRow("two remotes") << QByteArray("level up remote=A remote=B\n");
        QTest::newRow("remote alone") << QByteArray("remote=A\n");
        // The remote alone is MaxLineBytes long, so the whole line is over the limit.
        QTest::newRow("too long") << QByteArray("show remote=") + QByteArray(ControlCommand::MaxLineBytes, 'x') + "\n";
    }
    void badRequestLines()
    {
        QFETCH(QByteArray, line);
        // Filled beforehand so the test can show that a refused line leaves the output object
        // unchanged.
        ControlCommand parsed({"untouched"});
        QVERIFY(!ControlCommand::fromLine(line, &parsed));
        QCOMPARE(parsed.words, QStringList {"untouched"});
    }

    void replies_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(ControlCommand::Done) << QString();
        QTest::newRow("error with spaces") << int(ControlCommand::NoRemote) << QString("no remote is connected");
        QTest::newRow("error in Chinese") << int(ControlCommand::NotCarriedOut) << QString("录音功能请先登录");
        QTest::newRow("error without text") << int(ControlCommand::BadCommand) << QString();
    }
    void replies()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        // Done is the only code that is sent as an ok reply. Every other code goes through
        // errorReply.
        const QByteArray line
            = code == ControlCommand::Done ? ControlCommand::okReply() : ControlCommand::errorReply(code, text);
        int parsedCode = -1;
        // Starts non-empty, so that an empty text really has to be written back by parseReply.
        QString parsedText = "untouched";
        QVERIFY(ControlCommand::parseReply(line, &parsedCode, &parsedText));
        QCOMPARE(parsedCode, code);
        QCOMPARE(parsedText, text);
    }

    // A text too long for one reply is cut between characters, so the
    // reply stays within the limit and still reads.
    void longErrorTextIsCut_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("ASCII") << QString("x");
        QTest::newRow("three-byte characters") << QString("录");
        QTest::newRow("surrogate pairs") << QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    void longErrorTextIsCut()
    {
        QFETCH(QString, unit);
        // 1000 units take 1000, 3000 or 4000 bytes in UTF-8. The two longer cases must be cut to
        // stay within the limit.
        const QString text = unit.repeated(1000);
        const QByteArray line = ControlCommand::errorReply(ControlCommand::NoRemote, text);
        QVERIFY(line.size() <= ControlCommand::MaxLineBytes);
        int code = 0;
        QString parsed;
        QVERIFY(ControlCommand::parseReply(line, &code, &parsed));
        QCOMPARE(code, int(ControlCommand::NoRemote));
        QVERIFY(!parsed.isEmpty());
        // The parsed text must be a prefix of the original. A character split in the middle would
        // decode to something else and fail here.
        QVERIFY(text.startsWith(parsed));
        // For the emoji, one unit is a surrogate pair of two QChars. The cut must therefore never
        // leave half of a pair.
        QCOMPARE(parsed.size() % unit.size(), 0);
    }

    void badReplies_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("ok without line end") << QByteArray("ok");
        QTest::newRow("OK in capitals") << QByteArray("OK\n");
        QTest::newRow("error without code") << QByteArray("error\n");
        // Codes 0, negative values and 300 are all refused.
        QTest::newRow("error code zero") << QByteArray("error 0 x\n");
        QTest::newRow("negative code") << QByteArray("error -3 x\n");
        QTest::newRow("code past exit codes") << QByteArray("error 300 x\n");
        QTest::newRow("code not a number") << QByteArray("error x y\n");
        // Spaces in the text must be percent-encoded, so a raw space makes the reply invalid.
        QTest::newRow("raw space in text") << QByteArray("error 3 two words\n");
        QTest::newRow("something else") << QByteArray("hello\n");
        // Longer than MaxLineBytes, so it is refused even though its form is otherwise valid.
        QTest::newRow("too long") << QByteArray("error 3 ") + QByteArray(ControlCommand::MaxLineBytes, 'x') + "\n";
    }
    void badReplies()
    {
        QFETCH(QByteArray, line);
        int code = -1;
        QString text;
        QVERIFY(!ControlCommand::parseReply(line, &code, &text));
    }
};

QTEST_GUILESS_MAIN(TestControlCommand)
#include "tst_controlcommand.moc"
