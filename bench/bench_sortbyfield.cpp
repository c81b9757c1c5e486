// Sorting record lists by a member: DataCore::sortByField against the plain
// repeated-selection order it must reproduce.
#include "common/SelectionSortByField.h"
#include "orm/AudioRecordVO.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Records with creation times in milliseconds; about one in four shares its
// time with another, and a few have the time the service returns for "none".
struct Records
{
    explicit Records(int count)
    {
        QRandomGenerator random(20240601);
        const qint64 base = Q_INT64_C(1700000000000);
        for (int i = 0; i < count; ++i) {
            auto record = std::make_unique<AudioRecordVO>();
            record->createTime = random.bounded(50) == 0 ? 0 : base + random.bounded(count * 3 / 4 + 1) * 1000;
            items.append(record.get());
            owned.push_back(std::move(record));
        }
    }
    QVector<DataCore*> items;
    std::vector<std::unique_ptr<AudioRecordVO>> owned;
};

template <void (*Sort)(QVector<DataCore*>&, const QString&, bool)>
void sortRecords(benchmark::State& state)
{
    const Records records(int(state.range(0)));
    const QString field = QStringLiteral("createTime");
    for (auto _ : state) {
        state.PauseTiming();
        QVector<DataCore*> items = records.items;
        items.detach();
        state.ResumeTiming();
        Sort(items, field, false);
        benchmark::DoNotOptimize(items.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sortByField(benchmark::State& state)
{
    sortRecords<&DataCore::sortByField>(state);
}

void selectionSort(benchmark::State& state)
{
    sortRecords<&selectionSortByField>(state);
}

} // namespace

BENCHMARK(sortByField)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(selectionSort)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
