#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HttpClient;

// Asks the update service for a newer build, announces it, downloads the
// installer into the download folder with progress, and stops a download on
// request. One instance serves the whole program.
class UpgradeHelper : public QObject
{
    Q_OBJECT
public:
    static UpgradeHelper* instance();
    explicit UpgradeHelper(QObject* parent = nullptr);
    ~UpgradeHelper() override;

    // silent: no toast for "no update" and "already downloading";
    // honourIgnoreList: versions the user chose to skip are not announced.
    void checkUpdate(bool silent, bool honourIgnoreList);
    void startDownload();
    void stopDownload();

    bool isDownloading() const { return downloading; }
    QString downloadUrl() const { return url; }
    QString offeredVersion() const { return version; }
    QString offeredTitle() const { return title; }
    QString downloadPath() const { return filePath; }

    // "PelmarDesk-win-<version>.<suffix>", the suffix taken from the URL's
    // file name; characters that do not belong in a file name are replaced.
    static QString installerFileName(const QString& url, const QString& version);
    // An installer is fetched over https only, or over plain http when the
    // configured update service is reached over http too; the link must name
    // a host.
    static bool isAcceptedDownloadUrl(const QString& url);

signals:
    void newVersion(QString version, bool isMandatory, QString title, QString content);
    void downloadComplete(QString path);
    // Fraction from 0.0 to 1.0; only sent when the size is announced.
    void downloadProgress(double percent);
    // The download ended without an installer: stopped, or its link refused.
    void downloadStop(QString message);

private:
    void handleAnswer(const QString& body, bool silent, bool honourIgnoreList);

    std::unique_ptr<HttpClient> request;
    bool downloading = false;
    QString url;
    QString title;
    QString version;
    QString filePath;
    qint64 received = 0;
    bool stopping = false;
};
