/*
 * Builds the field table that maps each member of AudioRecordVO to its external name and type, and
 * fills the two display members from the stored creation time and duration. The table is a
 * function-local static, built on the first call and shared by every record.
 */
#include "orm/AudioRecordVO.h"

#include "orm/Meta_Class.h"
#include "orm/Meta_Field_DateTimeString.h"
#include "orm/Meta_Field_QString.h"
#include "orm/Meta_Field_qint64.h"

#include <QDateTime>

Meta_Class& AudioRecordVO::staticMetaClass()
{
    static Meta_Class meta(QStringLiteral("AudioRecordVO"), [](Meta_Class& c) {
        using R = AudioRecordVO;
        // Every text member goes through this helper as a QString field that is not
        // percent-encoded.
        auto text = [&c](QString R::*member, const char* name) {
            c.create<Meta_Field_QString>(member, QString::fromLatin1(name), false);
        };
        // id is inherited from BaseVO. memberOf names it as an AudioRecordVO member so that the
        // field casts the complete AudioRecordVO object, which is what data() hands over.
        c.create<Meta_Field_qint64>(memberOf<R>(&R::id), QStringLiteral("id"), false);
        c.create<Meta_Field_qint64>(&R::userid, QStringLiteral("userid"), false);
        text(&R::filename, "filename");
        text(&R::filepath, "filepath");
        text(&R::location, "location");
        text(&R::channalname, "channalname");
        text(&R::content, "content");
        text(&R::productname, "productname");
        text(&R::status, "status");
        text(&R::translatedText, "translatedText");
        // recordTime is stored as text; only validate checks its format.
        c.create<Meta_Field_DateTimeString>(&R::recordTime, QStringLiteral("recordTime"), false);
        text(&R::duration, "duration");
        c.create<Meta_Field_qint64>(&R::createTime, QStringLiteral("createTime"), false);
        text(&R::attr1, "attr1");
        text(&R::attr2, "attr2");
        text(&R::ossPath, "ossPath");
        text(&R::recordTitle, "recordTitle");
        text(&R::createTimeStr, "createTimeStr");
        text(&R::durationStr, "durationStr");
    });
    return meta;
}

QString AudioRecordVO::durationText(qint64 seconds)
{
    QString text;
    // Zero and negative durations give an empty string.
    if (seconds <= 0)
        return text;
    // For 3725: 3725/3600 = 1 hour, 3725%3600 = 125, 125/60 = 2 minutes, and 3725%60 = 5 seconds.
    // Only non-zero parts are appended, so 3600 yields the hour part alone.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        text += tr("%1小时").arg(hours);
    if (minutes > 0)
        text += tr("%1分").arg(minutes);
    if (rest > 0)
        text += tr("%1秒").arg(rest);
    return text;
}

void AudioRecordVO::fillDisplayFields(QVector<AudioRecordVO>& records)
{
    for (AudioRecordVO& record : records) {
        // createTime is read as milliseconds and formatted in local time. A value of 0 gives the
        // start of the epoch, not an empty text.
        record.createTimeStr
            = QDateTime::fromMSecsSinceEpoch(record.createTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // duration is text. Text that does not parse as an int gives 0, and so an empty
        // durationStr.
        record.durationStr = durationText(record.duration.toInt());
    }
}
