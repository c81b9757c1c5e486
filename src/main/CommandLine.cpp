/*
 * Turns the arguments of a command start into one of four outcomes (send a command, show help,
 * show the version, or invalid input), and `run` carries that out: it prints help, the version or
 * the error, or sends the command over the instance channel and turns the answer into the exit
 * code. `Options` is built anew by both `parse` and `helpText`, so the help lists exactly the
 * options the parser accepts. `parse` checks in a fixed order: parser errors first, then help,
 * then version, then exactly one command option, then `--remote`, then the words of that command.
 */
#include "main/CommandLine.h"

#include "platform/InstanceChannel.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace {
// The function names are split by the action words they take: `parse` picks the action list by
// which of these two lists holds the name.
const QStringList PointerFunctions
    = {QStringLiteral("spotlight"), QStringLiteral("magnifier"), QStringLiteral("cursor")};
const QStringList RecordFunctions = {QStringLiteral("record"), QStringLiteral("subtitle")};
const QStringList PointerActions = {QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("toggle")};
const QStringList RecordActions = {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("toggle")};
const QStringList LevelSteps = {QStringLiteral("up"), QStringLiteral("down")};

struct Options
{
    QCommandLineOption function {QStringLiteral("function"),
        CommandLine::tr("打开、关闭或切换一个功能: spotlight、magnifier、cursor 后跟 on、off 或 toggle; "
                        "record、subtitle 后跟 start、stop 或 toggle"),
        QStringLiteral("name")};
    QCommandLineOption level {
        QStringLiteral("level"), CommandLine::tr("调高或调低打开的指针效果的档位: up 或 down"), QStringLiteral("step")};
    QCommandLineOption show {QStringLiteral("show"), CommandLine::tr("显示主窗体")};
    QCommandLineOption quit {QStringLiteral("quit"), CommandLine::tr("保存设置并退出程序")};
    QCommandLineOption remote {QStringLiteral("remote"),
        CommandLine::tr("对指定序列号的翻页笔执行 (默认: 最先连接的一个)"), QStringLiteral("serial")};
    QCommandLineOption help {QStringLiteral("help"), CommandLine::tr("显示此帮助")};
    QCommandLineOption version {QStringLiteral("version"), CommandLine::tr("显示版本")};

    // Only `--function` uses the positional "action"; every other command rejects positional
    // arguments.
    void addTo(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(
            CommandLine::tr("PelmarDesk: 控制正在运行的程序, 如同按下翻页笔的按键。不带选项启动时打开程序。"));
        parser.addPositionalArgument(QStringLiteral("action"), CommandLine::tr("--function 的动作"),
            QStringLiteral("[on|off|toggle|start|stop]"));
        parser.addOptions({function, level, show, quit, remote, help, version});
    }
};

// `run` prints the message of an Invalid result together with the `--help` hint, and returns
// BadCommand.
CommandLine::Parsed invalid(const QString& message)
{
    CommandLine::Parsed parsed;
    parsed.outcome = CommandLine::Invalid;
    parsed.message = message;
    return parsed;
}

// Builds the list of allowed words shown in error messages, e.g. {"up", "down"} gives "up|down".
QString oneOf(const QStringList& words)
{
    return words.join(QLatin1Char('|'));
}
} // namespace

// Starts at 1 so that the program path is skipped. Only a "--" prefix counts: {"app", "-h"} gives
// false and opens the program, while {"app", "--show"} gives true.
bool CommandLine::isCommand(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i).startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

CommandLine::Parsed CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // Reads a single-dash word such as "-show" as the long option "--show", not as the letters -s
    // -h -o -w.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments))
        return invalid(parser.errorText());

    Parsed parsed;
    // Help and version are checked before commands are counted, so "--help --show" prints the help
    // and sends nothing.
    if (parser.isSet(options.help)) {
        parsed.outcome = ShowHelp;
        return parsed;
    }
    if (parser.isSet(options.version)) {
        parsed.outcome = ShowVersion;
        return parsed;
    }

    // Each occurrence counts: "--show --show" is as wrong as "--show --quit".
    const QStringList names = parser.optionNames();
    // `--remote` is left out of the count because it only qualifies a `--function` or `--level`
    // command.
    const int given = names.count(QStringLiteral("function")) + names.count(QStringLiteral("level"))
        + names.count(QStringLiteral("show")) + names.count(QStringLiteral("quit"));
    if (given == 0)
        return invalid(tr("缺少命令: --function、--level、--show 或 --quit"));
    if (given > 1)
        return invalid(tr("一次只能执行一个命令"));
    if (names.count(QStringLiteral("remote")) > 1)
        return invalid(tr("--remote 只能给一次"));
    const QString remote = parser.value(options.remote);
    // An unset option has an empty value, so an empty value counts as an error only when the
    // option was actually given, e.g. "--remote=".
    if (parser.isSet(options.remote) && remote.isEmpty())
        return invalid(tr("--remote 需要一个序列号"));

    const QStringList positional = parser.positionalArguments();
    parsed.outcome = SendCommand;
    // "--function record on" fails here, because "on" is a pointer action and record takes only
    // start, stop or toggle.
    if (parser.isSet(options.function)) {
        const QString name = parser.value(options.function);
        const bool pointer = PointerFunctions.contains(name);
        if (!pointer && !RecordFunctions.contains(name)) {
            return invalid(tr("未知的功能: %1 (可用: %2)").arg(name, oneOf(PointerFunctions + RecordFunctions)));
        }
        const QStringList& actions = pointer ? PointerActions : RecordActions;
        if (positional.size() != 1)
            return invalid(tr("--function %1 需要一个动作: %2").arg(name, oneOf(actions)));
        if (!actions.contains(positional.first()))
            return invalid(tr("%1 的动作只能是 %2").arg(name, oneOf(actions)));
        // The words are {"function", name, action}, plus the remote's serial, which is empty when
        // none was given; the running program reads the same word layout back.
        parsed.command = ControlCommand({QStringLiteral("function"), name, positional.first()}, remote);
        return parsed;
    }
    // For `--level`, `--show` and `--quit`, any positional argument is extra.
    if (!positional.isEmpty())
        return invalid(tr("多余的参数: %1").arg(positional.join(QLatin1Char(' '))));
    if (parser.isSet(options.level)) {
        const QString step = parser.value(options.level);
        if (!LevelSteps.contains(step))
            return invalid(tr("--level 只能是 %1").arg(oneOf(LevelSteps)));
        parsed.command = ControlCommand({QStringLiteral("level"), step}, remote);
        return parsed;
    }
    // `--remote` with `--show` or `--quit` ends here; the running program refuses that pairing as
    // well.
    if (!remote.isEmpty())
        return invalid(tr("--remote 只能与 --function 或 --level 一起使用"));
    // The one remaining command is either show or quit, since exactly one command option was given
    // and it was neither function nor level.
    parsed.command = ControlCommand({parser.isSet(options.show) ? QStringLiteral("show") : QStringLiteral("quit")});
    return parsed;
}

QString CommandLine::helpText()
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    return parser.helpText() + QLatin1Char('\n')
        + tr("退出码: 0 已执行; 1 程序没有在运行; 2 命令或参数有误; 3 没有连接的翻页笔或找不到指定的翻页笔; "
             "4 翻页笔无法执行该命令")
        + QLatin1Char('\n');
}

int CommandLine::run(const QStringList& arguments, const InstanceChannel& channel, QTextStream& out, QTextStream& err)
{
    const Parsed parsed = parse(arguments);
    switch (parsed.outcome) {
    case ShowHelp:
        out << helpText();
        out.flush();
        return ControlCommand::Done;
    case ShowVersion:
        out << QStringLiteral("PelmarDesk ") << QCoreApplication::applicationVersion() << '\n';
        out.flush();
        return ControlCommand::Done;
    case Invalid:
        err << parsed.message << '\n' << tr("用 --help 查看用法") << '\n';
        err.flush();
        return ControlCommand::BadCommand;
    case SendCommand:
        break;
    }

    // `connected` and `answered` separate "nobody listening" from "a listener that gave no reply
    // line".
    const InstanceChannel::Answer answer = channel.send(parsed.command);
    // No connection, no answer and an unreadable reply all leave the code at NotRunning (exit code
    // 1).
    int code = ControlCommand::NotRunning;
    QString text;
    if (!answer.connected)
        text = tr("PelmarDesk 没有在运行");
    else if (!answer.answered)
        text = tr("PelmarDesk 没有应答");
    else if (!ControlCommand::parseReply(answer.line, &code, &text)) {
        code = ControlCommand::NotRunning;
        text = tr("PelmarDesk 的应答无法识别");
    }
    // A success prints nothing. Any other code prints the text from the reply or the local reason
    // to `err`.
    if (code != ControlCommand::Done) {
        err << text << '\n';
        err.flush();
    }
    return code;
}
