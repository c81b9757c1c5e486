#pragma once

#include "logic/device/VoltoDefines.h"
#include "orm/AudioRecordVO.h"
#include "util/IContextBinder.h"

#include <QPoint>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class RecordTab;
} // namespace Ui

class ContainerDialog;
class DataCore;
class HidDevice;
class PageNavigator;
class QLabel;
class QMouseEvent;
class QRCodeTab;
class QTableWidgetItem;
class UserVO;
class ZTableWidget;

// The record list of the logged-in user: the records the service keeps, six
// a page, newest first, with share (a QR code in a small pop-up), delete and
// play per row and a bulk delete of checked rows; recordings that still wait
// to be uploaded are listed too, playable only. Above it the connected
// remote's serial number (copied on click), below it the folder new
// recordings are saved in.
class RecordTab : public QWidget, public IContextBinder
{
    Q_OBJECT
public:
    static constexpr int PageSize = 6;
    static constexpr int PageButtons = 7;

    explicit RecordTab(QWidget* parent = nullptr);
    ~RecordTab() override;

    void contextChanged() override;

    // The directory picker of "change folder" (parent, caption, start
    // folder); the chosen folder or an empty text. A file dialog unless
    // replaced.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;

    // Shows records as the service listed them: the waiting recordings
    // added, newest first, a new pager on page 1.
    void showRecords(const QVector<AudioRecordVO>& loaded);

    // The rows in display order (service records and waiting ones).
    const QVector<DataCore*>& sortedRecords() const { return sorted; }
    // Whether the row's record waits in the upload queue.
    bool isWaiting(const DataCore* record) const;
    // The WAV file of a waiting record; empty for others.
    QString waitingFile(const DataCore* record) const;

    ZTableWidget* table() const { return recordTable; }
    PageNavigator* pageNavigator() const;
    ContainerDialog* shareDialog() const { return qrDialog; }
    QRCodeTab* qrCodeTab() const { return qrTab; }

    // The actions of a row, as its links do them.
    void shareRecord(DataCore* record, const QPoint& at);
    void deleteRecord(DataCore* record);
    void playRecord(DataCore* record);

signals:
    // A load from the service finished (successfully or not).
    void recordsLoaded(bool ok);

public slots:
    void on_btnOpenFolder_clicked(bool checked);
    void pageChanged(int currentPage);
    void on_btnChangePath_clicked(bool checked);
    void userLogin(UserVO* user);
    void userLogout();
    void table_ItemWidgetRender(DataCore* pData, QString fieldName, QWidget** widget);
    void loadRecord(AudioRecordVO* newRecord);
    void loadRecord();
    void copySn(QMouseEvent* e);
    void table_closeQrCodeDialog(QTableWidgetItem* item);
    void table_checkbox_stateChanged(QTableWidgetItem* item);
    void deleteRecords();
    void notifyChange_serialNumber(NotifyType type, HidDevice* device, QVariant oldStatus, QVariant newStatus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void table_cellClicked(QTableWidgetItem* item);
    void rebuild();
    // Computes the display fields of the records about to be shown.
    static void fillDisplayFields(const QVector<DataCore*>& shown);
    void refreshWaiting();
    // The hint to log in shows while nobody is logged in.
    void updateLoginHint();
    void placeShareDialog(const QPoint& at);
    // The checked rows' records that the service holds.
    QVector<DataCore*> checkedStoredRecords() const;
    bool contains(const DataCore* record) const;

    std::unique_ptr<Ui::RecordTab> form;
    ZTableWidget* recordTable = nullptr;
    QPointer<PageNavigator> navigator;
    QLabel* loginHint = nullptr;
    ContainerDialog* qrDialog = nullptr;
    QRCodeTab* qrTab = nullptr;

    QVector<AudioRecordVO> records; // the last successful load
    QVector<AudioRecordVO> waiting; // the current user's queued recordings
    QStringList waitingFiles; // their WAV files, by index
    QVector<DataCore*> sorted;
    // Answers of loads older than the newest request are ignored.
    int loadGeneration = 0;
    QPointer<QObject> listenerConnected;
};
