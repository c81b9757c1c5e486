#pragma once

#include "util/AppHelper.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

// Gives a test its own application directory (a fresh temporary folder) and
// switches QStandardPaths to its test locations, so no test touches the
// user's real folders.
class TestAppDir
{
public:
    TestAppDir()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv(AppHelper::AppDirEnv, dir.path().toUtf8());
    }
    ~TestAppDir() { qunsetenv(AppHelper::AppDirEnv); }

    QString path() const { return dir.path(); }
    QString filePath(const QString& relative) const { return dir.path() + relative; }

private:
    QTemporaryDir dir;
};
