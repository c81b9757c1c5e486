#include "util/AppHelper.h"

#include "log/Logger.h"
#include "platform/Autostart.h"
#include "util/HardwareAddress.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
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
QPointer<QWidget>& mainWidgetRef()
{
    static QPointer<QWidget> widget;
    return widget;
}

bool matchesWhole(const QRegularExpression& re, const QString& text)
{
    return re.match(text).hasMatch();
}
} // namespace

QString AppHelper::appDir()
{
    const QString overridden = qEnvironmentVariable(AppDirEnv);
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);

    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable())
        return exeDir;

    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return userDir.isEmpty() ? exeDir : userDir;
}

void AppHelper::makePath(const QString& absolutePath)
{
    QDir dir(absolutePath);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
}

void AppHelper::makeAppDir(const QString& relativePath)
{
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
    return screen ? screen : QGuiApplication::primaryScreen();
}

QImage AppHelper::grabScreen(WId window, int x, int y, int w, int h)
{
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
    static const QRegularExpression re(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return matchesWhole(re, text);
}

QString AppHelper::valueOf(const QString& text, const QString& key)
{
    const QString needle = key + QLatin1Char('=');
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
    return punctuation.contains(text.at(0)) ? text.mid(1) : text;
}

bool AppHelper::isPagingField(const QString& name)
{
    return QStringLiteral("fromNe,pageIndex,pageSize,totalCount,pageCount,paged").contains(name);
}

QWidget* AppHelper::mainWidget()
{
    return mainWidgetRef().data();
}

void AppHelper::setMainWidget(QWidget* widget)
{
    mainWidgetRef() = widget;
}
