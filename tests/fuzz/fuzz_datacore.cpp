// Decoding JSON into settings and value objects: must never crash, and a
// settings object must serialise to text that loads back to the same values
// (members left out as null come back with their defaults).
#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "orm/AudioRecordVO.h"
#include "orm/Meta_Class.h"
#include "orm/Meta_Field.h"
#include "orm/UserVO.h"
#include "util/JsonHelper.h"

#include <QJsonObject>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Only the object part of what Parse returns is used, so every caller gets a QJsonObject, possibly
// empty.
QJsonObject objectOf(const QByteArray& bytes)
{
    return JsonHelper::Parse(bytes).object();
}

// Runs every reader and writer of DataCore against the same object and discards the results; only
// a crash counts as failure. Non-string JSON values become empty text through toString.
void exercise(DataCore& data, const QJsonObject& object)
{
    data.fromJson(object);
    data.toVariantMap();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        data.value(it.key());
        data.setValueText(it.key(), it.value().toString());
        data.setValue(it.key(), it.value().toVariant());
    }
    data.toJson(true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Logging is turned off once before any input, so decoder warnings do not flood the fuzzer
    // output.
    Logging::Logger::instance().setLevel(Logging::OffLevel);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(bytes), int(size));
    const QJsonObject object = objectOf(input);

    // A settings file as loadAll reads it, saved and read again.
    LasserControlSetting setting;
    setting.fromJson(object);
    const QByteArray saved = setting.toJson(true);
    LasserControlSetting reloaded;
    const QJsonObject savedObject = objectOf(saved);
    reloaded.fromJson(savedObject);
    const QByteArray again = reloaded.toJson(true);
    const QJsonObject againObject = objectOf(again);
    // An empty saved object counts as failure, so toJson must always produce at least one member;
    // only keys of the first save are compared.
    bool same = !savedObject.isEmpty();
    for (auto it = savedObject.constBegin(); it != savedObject.constEnd(); ++it)
        same = same && againObject.value(it.key()) == it.value();
    if (!same) {
        fprintf(stderr, "settings do not survive a save and load:\n%s\n%s\n", saved.constData(), again.constData());
        abort();
    }
    LasserControlSetting::sizeFromText(setting.mKey_magnifierSize);
    exercise(setting, object);

    UserVO user(object);
    exercise(user, object);

    QVector<AudioRecordVO> records(3);
    for (AudioRecordVO& record : records)
        exercise(record, object);
    // Flipping the lowest bit makes the second record's time differ from the first, so
    // fillDisplayFields and the sorts see records that are not all equal.
    records[1].createTime ^= 1;
    records[2].recordTitle = QStringLiteral("default");
    AudioRecordVO::fillDisplayFields(records);
    // Mixed types in one list: user and setting may lack createTime or recordTitle, and the parity
    // of the input size picks the sort direction.
    QVector<DataCore*> items {&records[0], &records[1], &records[2], &user, &setting};
    for (const QString& name : {QStringLiteral("createTime"), QStringLiteral("recordTitle"), QStringLiteral("name")})
        DataCore::sortByField(items, name, size % 2 == 0);
    for (const Meta_Field* field : AudioRecordVO::staticMetaClass().fields) {
        // Each field's validator receives the text of that field in the first record.
        field->validate(records[0].value(field->name).toString());
    }
    return 0;
}
