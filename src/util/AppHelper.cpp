/*
 * Static helpers whose only shared state is the main-widget pointer. They cover the choice of
 * application folder, which the file and table-configuration lookups build on, plus autostart
 * entries, screen lookup and capture, whole-text format checks by regular expression, and loading
 * table columns from an XML configuration. loadDataConfig relies on tableConfigPath, which relies
 * on appDir.
 */
#include "util/AppHelper.h"

#include "log/Logger.h"
#include "platform/Autostart.h"
#include "util/HardwareAddress.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

namespace {
// A QPointer, so mainWidget() returns null once the stored widget is destroyed rather than a
// dangling pointer.
QPointer<QWidget>& mainWidgetRef()
{
    static QPointer<QWidget> widget;
    return widget;
}

// Every pattern passed here is anchored with ^ and $, so any match covers the whole text.
bool matchesWhole(const QRegularExpression& re, const QString& text)
{
    return re.match(text).hasMatch();
}
} // namespace

QString AppHelper::appDir()
{
    const QString overridden = qEnvironmentVariable(AppDirEnv);
    // A set variable wins even when the folder does not exist; only its path is tidied.
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);

    return appDirFor(
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppHelper::appDirFor(const QString& exeDir, const QString& userDir)
{
    // An installed program never keeps its data beside itself, even when it
    // runs with the rights to write there (root in /usr/bin): each user has
    // a folder of their own. A build tree or a portable copy keeps it all in
    // its own folder.
    const QDir dir(exeDir);
    // Example: exeDir "/usr/bin" with "/usr/share/pelmardesk" present counts as installed and gets
    // userDir; a writable "/home/me/build" is returned as it is.
    const bool installed = dir.dirName() == QLatin1String("bin")
        && QFileInfo(dir.absoluteFilePath(QStringLiteral("../share/pelmardesk"))).isDir();
    if (!exeDir.isEmpty() && !installed && QFileInfo(exeDir).isWritable())
        return exeDir;
    // An empty userDir falls back to exeDir even when that folder cannot be written.
    return userDir.isEmpty() ? exeDir : userDir;
}

void AppHelper::makePath(const QString& absolutePath)
{
    QDir dir(absolutePath);
    // mkpath(".") creates every missing parent too; a failure is not reported.
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
}

void AppHelper::makeAppDir(const QString& relativePath)
{
    // No separator is added, so relativePath must begin with one.
    makePath(appDir() + relativePath);
}

void AppHelper::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool AppHelper::writeTextFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(data);
    // The data goes to a temporary file, and commit() renames it over the target only when every
    // write succeeded; otherwise the old file stays.
    return file.commit();
}

bool AppHelper::isAutoStart()
{
    return Autostart::isEnabled(QCoreApplication::applicationName());
}

void AppHelper::setAutoStart(bool enable)
{
    const QString name = QCoreApplication::applicationName();
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    if (!enable) {
        Autostart::disable(name);
        return;
    }
    // An entry that already starts this program hidden is left as it is; any
    // other (another path, a missing "-h", a disabled entry) is rewritten.
    const QStringList wanted {path, QStringLiteral("-h")};
    // Example: an enabled entry whose command line is the current path and "-h" is kept; one
    // pointing at a moved executable is written again.
    if (!Autostart::isEnabled(name) || Autostart::commandLine(name) != wanted)
        Autostart::enable(name, path, {QStringLiteral("-h")});
    LOG_TRACE() << "[setAutoStart] setting:" << Autostart::entryPath(name) << ", path :" << path
                << ",application_name:" << name;
}

QString AppHelper::macAddress()
{
    return HardwareAddress::current();
}

QString AppHelper::uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QScreen* AppHelper::screenAt(const QPoint* p)
{
    const QPoint point = p ? *p : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(point);
    // With p null the cursor position is used. A point off every screen gets the primary screen,
    // which itself is null when there is none.
    return screen ? screen : QGuiApplication::primaryScreen();
}

QImage AppHelper::grabScreen(WId window, int x, int y, int w, int h)
{
    // The screen is the one under the cursor, whatever window is passed.
    QScreen* screen = screenAt(nullptr);
    if (!screen)
        return QImage();
    return screen->grabWindow(window, x, y, w, h).toImage();
}

bool AppHelper::isEmail(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z0-9_.\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)*\\.[A-Za-z0-9]{2,6}$"));
    return matchesWhole(re, text);
}

bool AppHelper::isMobile(const QString& text)
{
    // Eleven digits: 1, a second and third digit from the listed pairs, then eight more;
    // "13812345678" matches, "12012345678" does not.
    static const QRegularExpression re(QStringLiteral("^1(3\\d|4[5-9]|5[0-35-9]|6[567]|7[0-8]|8\\d|9[0-35-9])\\d{8}$"));
    return matchesWhole(re, text);
}

bool AppHelper::isInt(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^-?\\d+$"));
    return matchesWhole(re, text);
}

bool AppHelper::isDouble(const QString& text)
{
    // A leading minus is allowed, a plus sign or exponent is not; "-0.5" matches, ".5" and "1." do
    // not.
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return matchesWhole(re, text);
}

QString AppHelper::valueOf(const QString& text, const QString& key)
{
    const QString needle = key + QLatin1Char('=');
    // Example: text "a=1&Key=2", key "key": the needle "key=" is found at 4 ignoring case, the
    // value starts at 8 and runs to the end as no '&' follows, giving "2".
    const int keyPos = text.indexOf(needle, 0, Qt::CaseInsensitive);
    if (keyPos < 0)
        return QString();
    const int start = keyPos + needle.size();
    const int end = text.indexOf(QLatin1Char('&'), keyPos);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString AppHelper::trimLeadingPunctuation(const QString& text)
{
    static const QString punctuation = QStringLiteral("，？！。,.?!");
    if (text.isEmpty())
        return text;
    // Only one character goes: ",,a" gives ",a"; both full-width and ASCII marks count.
    return punctuation.contains(text.at(0)) ? text.mid(1) : text;
}

bool AppHelper::isPagingField(const QString& name)
{
    return QStringLiteral("fromNe,pageIndex,pageSize,totalCount,pageCount,paged").contains(name);
}

QString AppHelper::tableConfigPath(const QString& className)
{
    const QString relative = QStringLiteral("config/uiConfig/table/%1.xml").arg(className);
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString inExeDir = QDir(exeDir).filePath(relative);
    const QStringList candidates {
        QDir(appDir()).filePath(relative),
        inExeDir,
        QDir(exeDir).filePath(QStringLiteral("../share/pelmardesk/") + relative),
    };
    // The first existing candidate wins; cleanPath folds the ".." of the install candidate.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    const QString shared
        = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("pelmardesk/") + relative);
    // When nothing is found the returned path may not exist; loadDataConfig then logs it and adds
    // nothing.
    return shared.isEmpty() ? inExeDir : shared;
}

void AppHelper::loadDataConfig(const QString& fileName, const QString& layoutName, ColumnConfigs& columns)
{
    const QString path = tableConfigPath(fileName);
    QFile file(path);
    if (!file.exists()) {
        LOG_WARN() << "UI配置文件不存在:" << qUtf8Printable(path);
        return;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LOG_WARN() << "UI配置读取失败:" << qUtf8Printable(path) << qUtf8Printable(file.errorString());
        return;
    }

    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&file, &message, &line, &column)) {
        const QString text
            = QStringLiteral("Error: Parse error occur when parse xml file %1 at line %2 column %3, error str %4")
                  .arg(path)
                  .arg(line)
                  .arg(column)
                  .arg(message);
        LOG_WARN() << qUtf8Printable(text);
        return;
    }

    bool matched = false;
    const QDomElement root = document.documentElement();
    // Layouts are the root's direct child elements; an empty layoutName takes every one.
    for (QDomElement layout = root.firstChildElement(); !layout.isNull(); layout = layout.nextSiblingElement()) {
        if (!layoutName.isEmpty()
            && layout.attribute(QStringLiteral("Name")).compare(layoutName, Qt::CaseInsensitive) != 0)
            continue;
        matched = true;
        for (QDomElement item = layout.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            // Each child of a chosen layout becomes one column. Missing attributes give empty
            // text, a missing or non-numeric Width gives 0, and only "true" in any case makes it
            // editable.
            ColumnConfig config;
            config.fieldName = item.attribute(QStringLiteral("FieldName"));
            config.displayName = item.attribute(QStringLiteral("FieldDisplayName"));
            config.validation = item.attribute(QStringLiteral("Validation"));
            config.editable = item.attribute(QStringLiteral("Edited")).toUpper() == QLatin1String("TRUE");
            config.width = item.attribute(QStringLiteral("Width")).toInt();
            // Columns are appended, so entries already in the list stay.
            columns.append(config);
        }
    }
    // Also reached when the root has no child elements.
    if (!matched) {
        LOG_WARN() << "AppHelper::loadDataConfig"
                   << "() -"
                   << qUtf8Printable(QStringLiteral("No finding the specified columns from XML %1").arg(path));
    }
}

QWidget* AppHelper::mainWidget()
{
    return mainWidgetRef().data();
}

void AppHelper::setMainWidget(QWidget* widget)
{
    mainWidgetRef() = widget;
}
