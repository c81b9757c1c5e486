#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class AudioRecordVO;
class BarVolume;
class QLabel;

namespace Ui {
class RecordVolumeDialog;
}

// The small window in the corner of the screen that shows, while a recording
// runs, how long it has been running and the microphone's level.
class RecordVolumeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecordVolumeDialog(QWidget* parent = nullptr);
    ~RecordVolumeDialog() override;

    // For tests.
    QLabel* timeLabel() const;
    BarVolume* meter() const;

public slots:
    // One audio chunk of the running record, at level `db` (0 to 90): shows
    // the window, the time since the record started and db / 5 lit bars.
    void recording(AudioRecordVO* record, int db);

private:
    // The generated form; its header is private to the library.
    std::unique_ptr<Ui::RecordVolumeDialog> form;
    // The last start time that could not be read, so that it is logged once.
    QString invalidStart;
    bool invalidNoted = false;
};
