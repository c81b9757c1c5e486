/*
 * Builds and reads the instance channel's request and reply lines. A request is a list of
 * percent-encoded words joined by single spaces, with an optional remote= word. Decoding is
 * strict, so each accepted line maps to exactly one command. Error replies are cut down so they
 * never exceed the line limit.
 */
#include "platform/ControlCommand.h"

#include <QUrl>

#include <cctype>

namespace {
const QByteArray RemotePrefix = "remote=";

QByteArray encode(const QString& word)
{
    // Qt's default percent-encoding leaves only letters, digits and -._~ raw, so spaces, '%' and
    // '=' never appear unescaped in a word.
    return QUrl::toPercentEncoding(word);
}

// Strict: only "%XX" escapes, no raw bytes outside printable ASCII.
bool decode(const QByteArray& word, QString* out)
{
    for (int i = 0; i < word.size(); ++i) {
        const char c = word.at(i);
        // Rejects spaces, control bytes and non-ASCII bytes, so any such character can only arrive
        // in escaped form.
        if (c <= ' ' || c > '~')
            return false;
        if (c == '%') {
            // A '%' must be followed by two hex digits, so "%4" at the end of a word or "%zz"
            // anywhere fails.
            if (i + 2 >= word.size() || !isxdigit(uchar(word.at(i + 1))) || !isxdigit(uchar(word.at(i + 2))))
                return false;
            i += 2;
        }
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(word);
    const QString text = QString::fromUtf8(bytes);
    // Text that is not UTF-8 does not come back to the same bytes.
    if (text.toUtf8() != bytes)
        return false;
    *out = text;
    return true;
}
} // namespace

ControlCommand::ControlCommand(const QStringList& words, const QString& remote)
    : words(words)
    , remote(remote)
{
}

QByteArray ControlCommand::toLine() const
{
    QByteArrayList parts;
    for (const QString& word : words)
        parts << encode(word);
    if (!remote.isEmpty())
        parts << RemotePrefix + encode(remote);
    // For example, the words {"a b"} with remote "S1" give "a%20b remote=S1\n".
    return parts.join(' ') + '\n';
}

bool ControlCommand::fromLine(const QByteArray& line, ControlCommand* command)
{
    // The limit counts the '\n' as well.
    if (line.size() > MaxLineBytes || !line.endsWith('\n'))
        return false;
    ControlCommand parsed;
    bool remoteSeen = false;
    // Splitting on single spaces turns a double or trailing space into an empty part, which is
    // then rejected.
    for (const QByteArray& part : line.left(line.size() - 1).split(' ')) {
        QString word;
        // A word whose text begins "remote=" still arrives as a plain word, because the encoder
        // escapes '=' and so never produces the raw prefix.
        if (part.startsWith(RemotePrefix)) {
            if (remoteSeen || !decode(part.mid(RemotePrefix.size()), &parsed.remote) || parsed.remote.isEmpty())
                return false;
            remoteSeen = true;
            continue;
        }
        if (part.isEmpty() || !decode(part, &word))
            return false;
        parsed.words << word;
    }
    // A line that holds only a remote is not a command.
    if (parsed.words.isEmpty())
        return false;
    *command = parsed;
    return true;
}

QByteArray ControlCommand::okReply()
{
    return QByteArrayLiteral("ok\n");
}

QByteArray ControlCommand::errorReply(int code, const QString& text)
{
    const QByteArray head = "error " + QByteArray::number(code) + ' ';
    // A long text is cut (between characters), never a reply past the limit.
    QString shown = text;
    QByteArray encoded = encode(shown);
    // Drops one character at a time until head, text and '\n' fit in 512 bytes; a trailing low
    // surrogate goes together with its high surrogate, so no half pair is encoded.
    while (head.size() + encoded.size() + 1 > MaxLineBytes) {
        shown.chop(shown.size() > 1 && shown.at(shown.size() - 1).isLowSurrogate() ? 2 : 1);
        encoded = encode(shown);
    }
    return head + encoded + '\n';
}

bool ControlCommand::parseReply(const QByteArray& line, int* code, QString* text)
{
    if (line.size() > MaxLineBytes || !line.endsWith('\n'))
        return false;
    if (line == okReply()) {
        *code = Done;
        text->clear();
        return true;
    }
    const QByteArrayList parts = line.left(line.size() - 1).split(' ');
    // The encoded text holds no raw spaces, so any split other than three parts is malformed;
    // empty text gives an empty third part, which decodes to "".
    if (parts.size() != 3 || parts.at(0) != "error")
        return false;
    bool ok = false;
    const int value = parts.at(1).toInt(&ok);
    QString decoded;
    // Error codes are accepted only from 1 to 125, since code 0 is written only as "ok".
    if (!ok || value <= Done || value > 125 || !decode(parts.at(2), &decoded))
        return false;
    *code = value;
    *text = decoded;
    return true;
}
