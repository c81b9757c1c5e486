#include "form/RecordVolumeDialog.h"

#include "log/Logger.h"
#include "orm/AudioRecordVO.h"
#include "ui_RecordVolumeDialog.h"
#include "util/BarVolume.h"
#include "util/Clock.h"

#include <QDateTime>

RecordVolumeDialog::RecordVolumeDialog(QWidget* parent)
    : QDialog(parent)
    , form(new Ui::RecordVolumeDialog)
{
    form->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setContentsMargins(0, 0, 0, 0);
    setWindowOpacity(0.8);
    form->lbRecordTime->setStyleSheet(QStringLiteral("background:transparent;color:#000000;"));
    form->volume->setStyleSheet(QStringLiteral("background:transparent"));
    form->volume->setSpace(5);
    form->volume->setPadding(5);
    form->volume->setRadius(0);
    form->volume->setBarColorStart(QColor(QStringLiteral("#0000BD")));
    form->volume->setBarColorMid(QColor(QStringLiteral("#0000CD")));
    form->volume->setBarColorEnd(QColor(QStringLiteral("#0000FF")));
    form->volume->setStep(20);
}

RecordVolumeDialog::~RecordVolumeDialog() = default;

QLabel* RecordVolumeDialog::timeLabel() const
{
    return form->lbRecordTime;
}

BarVolume* RecordVolumeDialog::meter() const
{
    return form->volume;
}

void RecordVolumeDialog::recording(AudioRecordVO* record, int db)
{
    show();

    const QString startText = record ? record->recordTime : QString();
    const QDateTime start = QDateTime::fromString(startText, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (start.isValid()) {
        invalidNoted = false;
        // A clock set back during the run shows no negative time.
        const qint64 seconds = qMax<qint64>(0, start.secsTo(Clock::currentDateTime()));
        // Only numbers go into the rich text.
        form->lbRecordTime->setText(QStringLiteral("<font color=white>%1 : %2 : %3</font>")
                                        .arg(seconds / 3600)
                                        .arg((seconds / 60) % 60)
                                        .arg(seconds % 60));
    } else {
        // Every chunk comes here: a record without a usable start is noted
        // once per record text, and the time shown is left as it was.
        if (!invalidNoted || startText != invalidStart) {
            invalidNoted = true;
            invalidStart = startText;
            LOG_WARN() << "录音开始时间无效:" << qUtf8Printable(startText);
        }
    }
    form->volume->setValue(db / 5);
}
