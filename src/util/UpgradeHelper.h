#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HttpClient;

// Asks the update service for a newer build of this platform's package,
// announces it, downloads the package into the download folder with progress,
// hands the finished package to the desktop's installer, and stops a download
// on request. One instance serves the whole program.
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
    // The size the offer announced, 0 when it gave none.
    qint64 offeredSize() const { return expectedSize; }
    QString downloadPath() const { return filePath; }

    // Versions are numbers separated by dots, at most four of them.
    static bool isAcceptedVersion(const QString& version);
    // "PelmarDesk-<version>-<arch>.<package>": our own name, never the
    // server's. Empty for a version that is not accepted.
    static QString packageFileName(const QString& version, const QString& package, const QString& arch);
    // The machine in the package system's words (amd64, arm64, ...), or
    // "linux" when it has no known name there.
    static QString packageArch();
    // An installer is fetched over https only, or over plain http when the
    // configured update service is reached over http too; the link must name
    // a host.
    static bool isAcceptedDownloadUrl(const QString& url);

    // From the end of a download to handing the package to the desktop.
    static constexpr int InstallerDelayMs = 1000;
    // Largest package taken when neither the offer nor the server says how
    // big it is.
    static constexpr qint64 MaxPackageBytes = qint64(1) << 30;

signals:
    void newVersion(QString version, bool isMandatory, QString title, QString content);
    void downloadComplete(QString path);
    // Fraction from 0.0 to 1.0; only sent when the size is announced.
    void downloadProgress(double percent);
    // The download ended without a package: stopped, refused or broken.
    void downloadStop(QString message);

private:
    void handleAnswer(const QString& body, bool silent, bool honourIgnoreList);
    // Ends a download that brought no usable package: the partial file goes,
    // the user is told.
    void abandon(const QString& message);
    void finishDownload();
    // Opens the package with the desktop's installer; shows its folder when
    // nothing opens it.
    static void openPackage(const QString& path);

    std::unique_ptr<HttpClient> request;
    bool downloading = false;
    QString url;
    QString title;
    QString version;
    qint64 expectedSize = 0;
    QString filePath;
    qint64 received = 0;
    bool stopping = false;
    // Why the running download is being cut off (too big, size mismatch).
    QString refusal;
};
