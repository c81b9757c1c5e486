/*
 * Lists the logged-in user's audio records in a paged table, mixing records loaded from the
 * service with recordings still queued in RecordUploader. loadRecord fetches the stored list into
 * records, and refreshWaiting copies the queued ones into waiting with waitingFiles beside them.
 * rebuild then gathers pointers to both into sorted, recreates the pager and shows page 1, and
 * pageChanged fills the display fields of that page only. Row actions (share, delete, play) pass
 * through contains() and isWaiting(), which compare against those pointers, so every change to
 * records or waiting must be followed by rebuild. The page also shows and copies the bound
 * remote's serial number and edits the default record folder.
 */
#include "form/tab/RecordTab.h"

#include "config/Configurations.h"
#include "form/ContainerDialog.h"
#include "form/tab/QRCodeTab.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/businessLogic/RecordPlayback.h"
#include "logic/businessLogic/RecordUploader.h"
#include "logic/common/HidDevice.h"
#include "orm/UserVO.h"
#include "orm/http/HttpHelper.h"
#include "ui_RecordTab.h"
#include "util/AppHelper.h"
#include "util/PageNavigator.h"
#include "util/QUIMessageBox.h"
#include "util/Toast.h"
#include "util/ZHeaderView.h"
#include "util/ZTableWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

using HttpRequest::Response;

namespace {

const QString ActionField = QStringLiteral("action");

// The label uses rich text with mouse-only link activation, so it emits linkActivated on a click.
QLabel* linkLabel(const QString& html, QWidget* parent)
{
    auto* label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// A record's display time when the service has not stamped it yet: the
// recording time, else the moment it was queued.
qint64 waitingCreateTime(const RecordUploader::PendingRecord& pending)
{
    if (pending.record.createTime > 0)
        return pending.record.createTime;
    // recordTime is parsed as "yyyy-MM-dd hh:mm:ss" in local time. An empty or unparsable value
    // falls through to queuedAt, and the result is 0 when that is invalid too.
    const QDateTime recorded = QDateTime::fromString(pending.record.recordTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (recorded.isValid())
        return recorded.toMSecsSinceEpoch();
    return pending.queuedAt.isValid() ? pending.queuedAt.toMSecsSinceEpoch() : 0;
}

} // namespace

RecordTab::RecordTab(QWidget* parent)
    : QWidget(parent)
    , chooseFolder([](QWidget* owner, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, caption, start);
    })
    , form(new Ui::RecordTab)
{
    form->setupUi(this);
    form->lbDeleteChecked->setText(
        QStringLiteral("<a href=\"delete\" style='color: red; text-decoration: none'>%1</a>").arg(tr("删除选中记录")));
    form->lbDeleteChecked->setVisible(false);
    connect(form->lbDeleteChecked, &QLabel::linkActivated, this, &RecordTab::deleteRecords);
    // The filter lets a left click on the serial number copy it (see eventFilter).
    form->lbSn->installEventFilter(this);

    recordTable = new ZTableWidget(form->wgRecords);
    recordTable->setObjectName(QStringLiteral("tableRecords"));
    // The column layout name is chosen by the configured language.
    const bool chinese = Configurations::instance().language == QLatin1String("zh");
    recordTable->bind(
        AudioRecordVO::staticMetaClass(), chinese ? QStringLiteral("Default-zh") : QStringLiteral("Default-en"));
    recordTable->setMinimumHeight(40 + 38 * PageSize);
    recordTable->verticalHeader()->hide();
    recordTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A light selection keeps the coloured links of the action cell readable.
    recordTable->setStyleSheet(
        QStringLiteral("QTableWidget { selection-background-color: #DCEBFF; selection-color: #303133; }"));
    // The text column takes what the fixed columns leave.
    const ColumnConfigs& columns = recordTable->columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName.compare(QLatin1String("content"), Qt::CaseInsensitive) == 0)
            recordTable->horizontalHeader()->setSectionResizeMode(i + 1, QHeaderView::Stretch);
    }
    form->vltTable->addWidget(recordTable);
    // The connection is direct because the slot fills the QWidget** it is handed, and the table
    // reads it as soon as the emit returns; a queued call would run too late.
    connect(recordTable, &ZTableWidget::Table_ItemWidgetRender, this, &RecordTab::table_ItemWidgetRender,
        Qt::DirectConnection);
    connect(recordTable, &QTableWidget::itemChanged, this, &RecordTab::table_checkbox_stateChanged);
    connect(
        recordTable, &ZTableWidget::Table_Checkbox_ChangeAll, this, [this] { table_checkbox_stateChanged(nullptr); });
    // Both slots run on each click, in connection order: the share pop-up closes first, then the
    // cell's tooltip shows.
    connect(recordTable, &QTableWidget::itemClicked, this, &RecordTab::table_closeQrCodeDialog);
    connect(recordTable, &QTableWidget::itemClicked, this, &RecordTab::table_cellClicked);

    form->lePath->setText(Configurations::instance().defaultRecordPath);

    qrDialog = new ContainerDialog(this, Qt::Tool | Qt::FramelessWindowHint);
    qrDialog->setObjectName(QStringLiteral("qrCodeDialog"));
    qrDialog->setStyleSheet(QStringLiteral("QDialog#qrCodeDialog { background-color: #FFFFFF; }"));
    qrTab = new QRCodeTab;
    qrDialog->setWidget(qrTab);
    // A renewed link is saved on the service, so the list is fetched again.
    connect(qrTab, &QRCodeTab::recordRenewed, this, [this] { loadRecord(); });

    // Shown instead of the pager while nobody is logged in: the list lives on
    // the user's account.
    loginHint = new QLabel(tr("登录后可查看和分享云端的录音记录"), form->wgRecords);
    loginHint->setObjectName(QStringLiteral("lbLoginHint"));
    loginHint->setStyleSheet(QStringLiteral("color: #909399;"));
    form->hltPager->addWidget(loginHint);
    updateLoginHint();

    connect(LoginBL::instance(), &LoginBL::userLogin, this, &RecordTab::userLogin);
    connect(LoginBL::instance(), &LoginBL::userLogout, this, &RecordTab::userLogout);
    RecordUploader* uploader = RecordUploader::instance();
    // A submitted upload becomes a stored record, so the list is fetched again. A change to the
    // queue alone needs no request, only fresh waiting rows and a rebuilt table.
    connect(uploader, &RecordUploader::recordSubmitted, this, [this] { loadRecord(); });
    connect(uploader, &RecordUploader::pendingChanged, this, [this] {
        refreshWaiting();
        rebuild();
    });
    loadRecord();
}

RecordTab::~RecordTab() = default;

PageNavigator* RecordTab::pageNavigator() const
{
    return navigator.data();
}

bool RecordTab::contains(const DataCore* record) const
{
    // Compares pointer identity against the current list, so a record captured by a row widget
    // that is no longer in sorted is refused.
    return record && sorted.contains(const_cast<DataCore*>(record));
}

bool RecordTab::isWaiting(const DataCore* record) const
{
    // Decided by address: true only when the record lies inside waiting's own storage. This holds
    // only as long as waiting is not changed without a rebuild.
    return record && !waiting.isEmpty() && record >= waiting.constData()
        && record < waiting.constData() + waiting.size();
}

QString RecordTab::waitingFile(const DataCore* record) const
{
    if (!isWaiting(record))
        return QString();
    // waitingFiles runs parallel to waiting, so the element offset is also the file's index.
    const int index = int(static_cast<const AudioRecordVO*>(record) - waiting.constData());
    return waitingFiles.value(index);
}

void RecordTab::contextChanged()
{
    // The old remote's listener is disconnected first, so its serial changes no longer reach this
    // page.
    if (listenerConnected)
        disconnect(listenerConnected, nullptr, this, nullptr);
    listenerConnected = nullptr;
    form->lbSn->setText(context && context->device ? context->device->serialNumber : QString());
    if (context && context->listener) {
        connect(context->listener, &HidDeviceListener::notifyChange, this, &RecordTab::notifyChange_serialNumber);
        listenerConnected = context->listener;
    }
}

void RecordTab::notifyChange_serialNumber(NotifyType type, HidDevice* device, QVariant, QVariant)
{
    if (type != SerialNumberChanged || !device)
        return;
    // With a device bound, changes from any other device are ignored; with none bound, any
    // device's change is shown.
    if (context && context->device && context->device != device)
        return;
    form->lbSn->setText(device->serialNumber);
}

void RecordTab::copySn(QMouseEvent*)
{
    const QString serial = form->lbSn->text();
    if (serial.isEmpty())
        return;
    QApplication::clipboard()->setText(serial);
    Toast::instance()->show(Toast::Information, tr("复制成功"), 2000);
}

bool RecordTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form->lbSn && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            copySn(mouse);
    }
    // The event is passed on, so the label still handles it.
    return QWidget::eventFilter(watched, event);
}

void RecordTab::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the page outside the pop-up hides it.
    if (qrDialog->isVisible())
        qrDialog->hide();
    QWidget::mouseReleaseEvent(event);
}

void RecordTab::loadRecord(AudioRecordVO*)
{
    loadRecord();
}

void RecordTab::loadRecord()
{
    UserVO* user = LoginBL::instance()->currentUser();
    if (!user || user->id <= 0)
        return;
    // Each request takes a new generation, and a reply counts only if no later load or logout has
    // bumped it since. For example, a slow reply to load 3 that arrives after load 4 started is
    // dropped.
    const int generation = ++loadGeneration;
    QPointer<RecordTab> self(this);
    HttpHelper::getRecords(HttpHelper::serviceBaseUrl(), QString::number(user->id))
        ->success([self, generation](const Response&, QVector<AudioRecordVO>& loaded) {
            if (!self || generation != self->loadGeneration)
                return;
            self->showRecords(loaded);
            emit self->recordsLoaded(true);
        })
        ->fail([self, generation](const Response& response, int code) {
            if (!self || generation != self->loadGeneration)
                return;
            LOG_ERROR() << "Loading the records failed: status" << response.status << "rc"
                        << qUtf8Printable(response.rc) << qUtf8Printable(response.msg) << "code" << code;
            Toast::instance()->show(Toast::Error, tr("获取录音记录失败!"), 2000);
            emit self->recordsLoaded(false);
        });
}

void RecordTab::showRecords(const QVector<AudioRecordVO>& loaded)
{
    // The display fields are computed for the page shown (pageChanged): a
    // local time per record costs a time-zone lookup, too much for thousands
    // of records at once.
    records = loaded;
    // Both lists are refreshed before the rebuild, so sorted points into their current storage.
    refreshWaiting();
    rebuild();
}

void RecordTab::fillDisplayFields(const QVector<DataCore*>& shown)
{
    // AudioRecordVO::fillDisplayFields works on values, so the page is copied out and filled. Only
    // createTimeStr and durationStr are written back to the listed records.
    QVector<AudioRecordVO> page;
    page.reserve(shown.size());
    for (DataCore* record : shown)
        page.append(*static_cast<AudioRecordVO*>(record));
    AudioRecordVO::fillDisplayFields(page);
    for (int i = 0; i < shown.size(); ++i) {
        auto* record = static_cast<AudioRecordVO*>(shown.at(i));
        record->createTimeStr = page.at(i).createTimeStr;
        record->durationStr = page.at(i).durationStr;
    }
}

void RecordTab::refreshWaiting()
{
    waiting.clear();
    waitingFiles.clear();
    UserVO* user = LoginBL::instance()->currentUser();
    if (!user || user->id <= 0)
        return;
    const QVector<RecordUploader::PendingRecord> pending = RecordUploader::instance()->pendingRecords();
    for (const RecordUploader::PendingRecord& entry : pending) {
        // Only the current user's queued recordings are shown.
        if (entry.record.userid != user->id)
            continue;
        AudioRecordVO record = entry.record;
        // A waiting record has no service id. Setting id to 0 also keeps it out of deleteRecords,
        // which sends only ids above 0.
        record.id = 0;
        // createTime is the field sorted is ordered by.
        record.createTime = waitingCreateTime(entry);
        waiting.append(record);
        waitingFiles.append(entry.wavPath);
    }
}

void RecordTab::rebuild()
{
    // The table's rows are about to be replaced, so an open share pop-up is closed.
    if (qrDialog->isVisible())
        qrDialog->hide();
    // sorted holds addresses into records and waiting, so both vectors must stay untouched until
    // the next rebuild, since any change can move their elements.
    sorted.clear();
    sorted.reserve(records.size() + waiting.size());
    for (AudioRecordVO& record : records)
        sorted.append(&record);
    for (AudioRecordVO& record : waiting)
        sorted.append(&record);
    DataCore::sortByField(sorted, QStringLiteral("createTime"), false);

    // A new pager is made on every rebuild with the new total, starting at page 1, and the old one
    // is deleted first.
    delete navigator;
    navigator = new PageNavigator(form->wgRecords);
    navigator->setObjectName(QStringLiteral("pageNavigator"));
    navigator->setMinimumSize(500, 50);
    navigator->init(sorted.size(), PageSize, 1, PageButtons);
    form->hltPager->addWidget(navigator);
    connect(navigator, &PageNavigator::currentPageChanged, this, &RecordTab::pageChanged);
    pageChanged(1);
}

void RecordTab::pageChanged(int currentPage)
{
    // Pages start at 1 and lower values are treated as 1. Page 3 takes PageSize items from index 2
    // * PageSize, and mid yields fewer or none past the end.
    const int page = qMax(currentPage, 1);
    const QVector<DataCore*> shown = sorted.mid((page - 1) * PageSize, PageSize);
    fillDisplayFields(shown);
    recordTable->setData(shown);
    for (int row = 0; row < recordTable->rowCount(); ++row) {
        if (!isWaiting(recordTable->itemAt(row)))
            continue;
        // A waiting record cannot be deleted: its box takes no part.
        if (QTableWidgetItem* box = recordTable->item(row, 0)) {
            // Changing the flags emits itemChanged. The blocker keeps that from reaching
            // table_checkbox_stateChanged once per row; the call below runs it once instead.
            const QSignalBlocker blocker(recordTable);
            box->setFlags(box->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
        }
    }
    table_checkbox_stateChanged(nullptr);
}

void RecordTab::table_ItemWidgetRender(DataCore* pData, QString fieldName, QWidget** widget)
{
    // Only the action column gets a cell widget; for any other field *widget is left as it was.
    if (!widget || fieldName.compare(ActionField, Qt::CaseInsensitive) != 0)
        return;
    auto* cell = new QWidget;
    cell->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0)"));
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(12);
    // A waiting record is only marked as not uploaded, because share and delete need a service id.
    if (isWaiting(pData)) {
        auto* mark = new QLabel(tr("未上传"), cell);
        mark->setObjectName(QStringLiteral("lbNotUploaded"));
        mark->setStyleSheet(QStringLiteral("color: #909399;"));
        layout->addWidget(mark);
    } else {
        QLabel* share = linkLabel(
            QStringLiteral("<a href=\"share\" style='color: green; text-decoration: none'>%1</a>").arg(tr("分享")),
            cell);
        share->setObjectName(QStringLiteral("lbShare"));
        // pData is captured as a raw pointer, and contains() rejects it when a reload has replaced
        // the list since the cell was made.
        connect(share, &QLabel::linkActivated, this, [this, pData] {
            if (contains(pData))
                shareRecord(pData, QCursor::pos());
        });
        layout->addWidget(share);
        QLabel* remove = linkLabel(
            QStringLiteral("<a href=\"delete\" style='color: red; text-decoration: none'>%1</a>").arg(tr("删除")),
            cell);
        remove->setObjectName(QStringLiteral("lbDelete"));
        connect(remove, &QLabel::linkActivated, this, [this, pData] {
            if (contains(pData))
                deleteRecord(pData);
        });
        layout->addWidget(remove);
    }
    // Play is offered for both kinds of row; playRecord chooses between the queued file and the
    // record.
    QLabel* play = linkLabel(
        QStringLiteral("<a href=\"play\" style='color: green; text-decoration: none'>%1</a>").arg(tr("播放")), cell);
    play->setObjectName(QStringLiteral("lbPlay"));
    connect(play, &QLabel::linkActivated, this, [this, pData] {
        if (contains(pData))
            playRecord(pData);
    });
    layout->addWidget(play);
    layout->addStretch(1);
    *widget = cell;
}

void RecordTab::shareRecord(DataCore* record, const QPoint& at)
{
    auto* vo = static_cast<AudioRecordVO*>(record);
    if (!contains(record) || isWaiting(record))
        return;
    // A copy is captured so the reply does not depend on the row's pointer, which a rebuild can
    // invalidate in the meantime.
    const AudioRecordVO copy = *vo;
    QPointer<RecordTab> self(this);
    HttpHelper::generateRecordShareKey(HttpHelper::serviceBaseUrl(), copy.id)
        ->success([self, copy, at](const Response& response) {
            if (!self)
                return;
            // An empty share code counts as a failure.
            if (response.data.isEmpty()) {
                LOG_ERROR() << "The service sent no share code for record" << copy.id;
                Toast::instance()->show(Toast::Error, tr("获取二维码失败!"), 2000);
                return;
            }
            self->qrTab->setRecord(copy, response.data);
            self->placeShareDialog(at);
            self->qrDialog->show();
            self->qrDialog->raise();
        })
        ->fail([self, copy](const Response& response, int code) {
            if (!self)
                return;
            LOG_ERROR() << "No share code for record" << copy.id << ": rc" << qUtf8Printable(response.rc)
                        << qUtf8Printable(response.msg) << "code" << code;
            Toast::instance()->show(Toast::Error, tr("获取二维码失败!"), 2000);
        });
}

void RecordTab::placeShareDialog(const QPoint& at)
{
    // The size is settled here because the clamp below uses it.
    qrDialog->adjustSize();
    QPoint pos = at;
    // Uses the screen under the cursor, else the page's own screen. With neither, the dialog goes
    // to at unchanged.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QSize size = qrDialog->size();
        // The clamp keeps the whole dialog inside the available area. On a 1920-wide area starting
        // at 0, a 400-wide dialog asked for x 1800 moves to 1520, and qMax pins an oversized
        // dialog to the left or top edge.
        pos.setX(qBound(area.left(), pos.x(), qMax(area.left(), area.right() - size.width() + 1)));
        pos.setY(qBound(area.top(), pos.y(), qMax(area.top(), area.bottom() - size.height() + 1)));
    }
    qrDialog->move(pos);
}

void RecordTab::deleteRecord(DataCore* record)
{
    if (!contains(record) || isWaiting(record))
        return;
    const qint64 id = static_cast<AudioRecordVO*>(record)->id;
    // The service keeps no copy: a click on the red link next to "play" must
    // not remove a recording by accident.
    QPointer<RecordTab> self(this);
    // self is checked again after the question, because the page can be destroyed while it waits.
    if (QUIMessageBox::askQuestion(tr("是否删除这条录音记录?")) != QMessageBox::Yes || !self)
        return;
    HttpHelper::deleteRecord(HttpHelper::serviceBaseUrl(), id)
        ->success([self](const Response&) {
            if (!self)
                return;
            Toast::instance()->show(Toast::Information, tr("删除成功! "), 2000);
            // The deleted record disappears once the list is fetched again.
            self->loadRecord();
        })
        ->fail([self, id](const Response& response, int code) {
            if (!self)
                return;
            LOG_ERROR() << "Deleting record" << id << "failed: rc" << qUtf8Printable(response.rc)
                        << qUtf8Printable(response.msg) << "code" << code;
            Toast::instance()->show(Toast::Error, tr("删除失败: %1").arg(response.msg), 2000);
        });
}

void RecordTab::playRecord(DataCore* record)
{
    if (!contains(record))
        return;
    // A waiting record plays from its queued file, while RecordPlayback resolves a stored one from
    // the record and the default folder.
    const RecordPlayback::Decision decision = isWaiting(record)
        ? RecordPlayback::forPendingFile(waitingFile(record))
        : RecordPlayback::forRecord(*static_cast<AudioRecordVO*>(record), Configurations::instance().defaultRecordPath);
    if (!decision.accepted()) {
        LOG_WARN() << "Not playing record" << static_cast<AudioRecordVO*>(record)->id << ":"
                   << qUtf8Printable(decision.refusal);
        Toast::instance()->show(Toast::Error, tr("本地文件和云端都没有没有找到音频!"), 2000);
        return;
    }
    if (!QDesktopServices::openUrl(decision.url)) {
        LOG_WARN() << "The desktop could not open" << qUtf8Printable(decision.url.toString());
        // The audio is there; what is missing is a program to play it.
        Toast::instance()->show(Toast::Error, tr("没有找到可以播放此音频的程序"), 2000);
    }
}

QVector<DataCore*> RecordTab::checkedStoredRecords() const
{
    QVector<DataCore*> checked;
    const QVector<DataCore*> rows = recordTable->checkedItems();
    for (DataCore* row : rows) {
        // Waiting rows are dropped, because they cannot be deleted.
        if (!isWaiting(row))
            checked.append(row);
    }
    return checked;
}

void RecordTab::table_checkbox_stateChanged(QTableWidgetItem* item)
{
    // Only the check-box column matters. A null item, as sent after a header toggle or a page
    // change, always recomputes the link's visibility.
    if (item && item->column() != 0)
        return;
    form->lbDeleteChecked->setVisible(!checkedStoredRecords().isEmpty());
}

void RecordTab::deleteRecords()
{
    const QVector<DataCore*> checked = checkedStoredRecords();
    if (checked.isEmpty())
        return;
    if (QUIMessageBox::askQuestion(tr("是否删除记录!")) != QMessageBox::Yes)
        return;
    QVector<qint64> numbers;
    for (DataCore* row : checked) {
        const qint64 id = static_cast<AudioRecordVO*>(row)->id;
        // Only ids above 0 are sent, and if none remain nothing is requested.
        if (id > 0)
            numbers << id;
    }
    if (numbers.isEmpty())
        return;
    // The ids go out sorted and joined by "|", so checked ids 12 and 5 are sent as "5|12".
    std::sort(numbers.begin(), numbers.end());
    QStringList ids;
    for (qint64 id : qAsConst(numbers))
        ids << QString::number(id);
    QPointer<RecordTab> self(this);
    HttpHelper::deleteRecord(HttpHelper::serviceBaseUrl(), ids.join(QLatin1Char('|')))
        ->success([self](const Response&) {
            if (!self)
                return;
            Toast::instance()->show(Toast::Information, tr("删除成功!"), 2000);
            // The header box is cleared before the reload refills the table.
            self->recordTable->checkHeader()->setChecked(false);
            self->loadRecord();
        })
        ->fail([self](const Response& response, int code) {
            if (!self)
                return;
            LOG_ERROR() << "删除记录失败:"
                        << qUtf8Printable(QStringLiteral("status : %1; msg : %2; rc : %3; data: %4")
                                              .arg(response.status)
                                              .arg(response.msg, response.rc, response.data))
                        << "code" << code;
            Toast::instance()->show(Toast::Error, tr("删除失败: %1").arg(response.msg), 2000);
        });
}

void RecordTab::table_closeQrCodeDialog(QTableWidgetItem*)
{
    if (qrDialog->isVisible())
        qrDialog->hide();
}

void RecordTab::table_cellClicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    // A row with no record behind it is only logged.
    if (!recordTable->itemAt(item->row())) {
        LOG_WARN() << "记录表没有数据:第" << item->row();
        return;
    }
    // A non-empty cell text is shown as a tooltip at the cursor.
    if (!item->text().isEmpty())
        QToolTip::showText(QCursor::pos(), item->text(), recordTable);
}

void RecordTab::on_btnChangePath_clicked(bool)
{
    const QString folder = chooseFolder(this, tr("默认路径"), Configurations::instance().defaultRecordPath);
    // An empty result, as from a cancelled dialog, leaves the folder unchanged.
    if (folder.isEmpty())
        return;
    Configurations::instance().setDefaultRecordPath(folder);
    // The field shows the value as read back from Configurations.
    form->lePath->setText(Configurations::instance().defaultRecordPath);
}

void RecordTab::on_btnOpenFolder_clicked(bool)
{
    AppHelper::openFolder(Configurations::instance().defaultRecordPath);
}

void RecordTab::updateLoginHint()
{
    UserVO* user = LoginBL::instance()->currentUser();
    // The hint shows only while no user with an id above 0 is logged in.
    loginHint->setVisible(!user || user->id <= 0);
}

void RecordTab::userLogin(UserVO*)
{
    updateLoginHint();
    loadRecord();
    // Logout deletes the pager and only a rebuild makes a new one, so this show() has an effect
    // only if one still exists.
    if (navigator)
        navigator->show();
}

void RecordTab::userLogout()
{
    // Bumping the generation discards any load still in flight.
    ++loadGeneration;
    if (qrDialog->isVisible())
        qrDialog->hide();
    recordTable->clear();
    // sorted is emptied together with the vectors it points into, after the table was cleared so
    // no row still refers to them.
    sorted.clear();
    records.clear();
    waiting.clear();
    waitingFiles.clear();
    // navigator then reads null until the next rebuild.
    delete navigator;
    form->lbDeleteChecked->setVisible(false);
    updateLoginHint();
}
