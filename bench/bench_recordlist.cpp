// Showing a long record list: the service's answer with 10,000 records parsed
// into record objects (the interceptor getRecords uses), the display fields
// computed, the list sorted newest first and the first page put into the
// record tab's table.
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "form/tab/RecordTab.h"
#include "orm/AudioRecordVO.h"
#include "orm/http/ArrayInterceptor.h"
#include "util/ZTableWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

// The envelope of getRecords.json with `count` records as the service sends
// them; creation times spread over a year, some of them equal.
QString serviceAnswer(int count)
{
    QRandomGenerator random(20261213);
    const qint64 base = Q_INT64_C(1735689600000);
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        const qint64 created = base + qint64(random.bounded(count * 3 / 4 + 1)) * 3153 * 1000;
        const QString name = QStringLiteral("AABBCCDDEEFF %1.wav").arg(20250101000000 + i);
        records.append(QJsonObject {{"id", i + 1}, {"userid", 7}, {"filename", name},
            {"filepath", QStringLiteral("/2025-01/") + name}, {"location", ""}, {"channalname", "1"},
            {"content", QStringLiteral("第%1段录音的识别文字，会议纪要与待办事项。").arg(i)}, {"productname", "Volto"},
            {"status", ""}, {"translatedText", QStringLiteral("Recognised text of recording %1.").arg(i)},
            {"recordTime", "2025-01-01 00:00:00"}, {"duration", QString::number(random.bounded(7200))},
            {"createTime", created},
            {"attr1", QStringLiteral("https://pelmardesk-win.oss-cn-hangzhou.aliyuncs.com/") + name}, {"attr2", "9"},
            {"ossPath", ""}, {"recordTitle", QStringLiteral("录音 %1").arg(i)}});
    }
    const QJsonObject envelope {{"status", 200}, {"msg", "成功"}, {"rc", "0"}, {"data", records}};
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

// The table layouts are read beside the executable; a benchmark's folder has
// none, so the shipped file is put there.
bool installTableLayouts()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/config/uiConfig/table");
    const QString target = folder + QStringLiteral("/AudioRecordVO.xml");
    if (QFile::exists(target))
        return true;
    return QDir().mkpath(folder)
        && QFile::copy(QStringLiteral(PELMAR_SOURCE_DIR "/resources/config/uiConfig/table/AudioRecordVO.xml"), target);
}

void recordList(benchmark::State& state)
{
    const QString body = serviceAnswer(int(state.range(0)));
    RecordTab tab;
    for (auto _ : state) {
        HttpRequest::ArrayInterceptor<AudioRecordVO> interceptor;
        interceptor.success(
            [&tab](const HttpRequest::Response&, QVector<AudioRecordVO>& records) { tab.showRecords(records); });
        interceptor.onSuccess(body);
        if (tab.table()->rowCount() != RecordTab::PageSize || tab.sortedRecords().size() != state.range(0)) {
            state.SkipWithError("the first page was not shown");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(recordList)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestAppDir appDir;
    Configurations::instance().language = QStringLiteral("zh");
    if (!installTableLayouts())
        qWarning("The table layouts could not be installed beside the benchmark");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
