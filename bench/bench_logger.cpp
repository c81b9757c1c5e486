// Log records per second through the process-wide logger into a file, with
// the flush after every record that the file destination does.

#include "log/DestinationFactory.h"
#include "log/Logger.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_LogRecordToFile(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Logging::Logger& logger = Logging::Logger::instance();
    logger.clearDestinations();
    logger.setLevel(Logging::InfoLevel);
    // The program's own settings: 10 MiB files, rotated.
    logger.addDestination(Logging::DestinationFactory::createFileDestination(
        dir.filePath(QStringLiteral("log.txt")), true, 10 * 1024 * 1024, 20));

    int counter = 0;
    for (auto _ : state) {
        LOG_INFO() << "record" << counter << "of the logger benchmark," << QStringLiteral("with a QString") << 3.5;
        ++counter;
    }
    state.SetItemsProcessed(state.iterations());
    logger.clearDestinations();
}

// A record below the threshold costs one comparison.
void BM_LogRecordBelowThreshold(benchmark::State& state)
{
    Logging::Logger& logger = Logging::Logger::instance();
    logger.clearDestinations();
    logger.setLevel(Logging::WarnLevel);
    int counter = 0;
    for (auto _ : state) {
        LOG_INFO() << "record" << counter;
        ++counter;
        benchmark::DoNotOptimize(counter);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_LogRecordToFile)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogRecordBelowThreshold)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
