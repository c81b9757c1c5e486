#pragma once

#include "orm/BaseVO.h"

#include <QCoreApplication>

// One voice record as the service stores it.
class AudioRecordVO : public BaseVO
{
    Q_DECLARE_TR_FUNCTIONS(AudioRecordVO)
public:
    DataCore* clone() const override { return new AudioRecordVO(*this); }
    Meta_Class& metaClass() const override { return staticMetaClass(); }

    static Meta_Class& staticMetaClass();

    // Computes createTimeStr (local time) and durationStr of every record.
    static void fillDisplayFields(QVector<AudioRecordVO>& records);
    // "1小时2分5秒" for 3725 seconds; empty for 0 or less.
    static QString durationText(qint64 seconds);

    qint64 userid = 0;
    QString filename;
    QString filepath;
    QString location;
    QString channalname;
    QString content;
    QString productname;
    QString status;
    QString translatedText;
    QString recordTime;
    QString duration; // whole seconds, as text
    qint64 createTime = 0; // milliseconds since the epoch
    QString attr1; // link of the uploaded audio
    QString attr2;
    QString ossPath;
    QString recordTitle;
    QString createTimeStr;
    QString durationStr;
};
