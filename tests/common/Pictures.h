#pragma once

#include "config/Configurations.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QTranslator>

// Pictures that tests keep for a person to look at, and the language they
// are taken in.

// Installs the English catalogue for `language` "en" while it lives; any other
// language leaves the interface in Chinese. ok() is false when the catalogue
// could not be loaded.
class PictureLanguage
{
public:
    explicit PictureLanguage(const QString& language)
        : previousLanguage(Configurations::instance().language)
    {
        // Pages that choose by the configured language (table layouts) follow
        // the pictures' language too.
        Configurations::instance().language = language;
        if (language != QLatin1String("en"))
            return;
        loaded = translator.load(QStringLiteral(":/resource/translations/en.qm"))
            && QCoreApplication::installTranslator(&translator);
        installed = loaded;
        failed = !loaded;
    }
    ~PictureLanguage()
    {
        remove();
        Configurations::instance().language = previousLanguage;
    }
    bool ok() const { return !failed; }
    // Texts set from here on are Chinese again.
    void remove()
    {
        if (installed)
            QCoreApplication::removeTranslator(&translator);
        installed = false;
    }

private:
    QString previousLanguage;
    QTranslator translator;
    bool loaded = false;
    bool installed = false;
    bool failed = false;
};

// Saves `image` as `name`.png into the folder named by PELMAR_SCREENSHOT_DIR
// (the build tree's screenshots folder of this test). True when there is no
// such folder or the picture was saved.
inline bool savePicture(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("PELMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    return QDir().mkpath(dir) && image.save(QStringLiteral("%1/%2.png").arg(dir, name));
}
