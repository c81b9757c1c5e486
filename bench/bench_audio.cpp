#include "util/MediaHelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {
constexpr qint64 OneHourBytes = 3600LL * 32000; // 115.2 MB of 16 kHz mono 16-bit audio

QByteArray noise(int bytes)
{
    QByteArray data(bytes, '\0');
    std::mt19937 random(42);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    for (int i = 0; i + 1 < bytes; i += 2)
        qToLittleEndian(static_cast<qint16>(sample(random)), data.data() + i);
    return data;
}

long maxRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One hour of audio on disk, written block by block.
struct OneHourRecording
{
    QTemporaryDir dir;
    QString pcmPath;
    QString wavPath;
    OneHourRecording()
    {
        pcmPath = dir.filePath("hour.pcm");
        wavPath = dir.filePath("hour.wav");
        QFile file(pcmPath);
        file.open(QIODevice::WriteOnly);
        const QByteArray block = noise(1 << 20);
        for (qint64 written = 0; written < OneHourBytes; written += block.size())
            file.write(block.constData(), qMin<qint64>(block.size(), OneHourBytes - written));
    }
};

OneHourRecording& recording()
{
    static OneHourRecording hour;
    return hour;
}
} // namespace

static void BM_PcmLevel(benchmark::State& state)
{
    const QByteArray chunk = noise(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MediaHelper::instance().pcmLevel(chunk.constData(), chunk.size()));
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
// A 20 ms frame, a typical push buffer, and the input's whole buffer.
BENCHMARK(BM_PcmLevel)->Arg(640)->Arg(4096)->Arg(40960);

static void BM_PcmToWavOneHour(benchmark::State& state)
{
    OneHourRecording& hour = recording();
    const long rssBefore = maxRssKiB();
    for (auto _ : state) {
        WavHeader header = WavHeader::capture();
        if (!MediaHelper::instance().pcmToWav(header, hour.pcmPath, hour.wavPath))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(header.dataSize);
    }
    state.SetBytesProcessed(state.iterations() * OneHourBytes);
    // Growth of the peak resident size while converting: the copy streams, so
    // this stays near the block size whatever the length of the recording.
    state.counters["peakRssGrowthKiB"] = static_cast<double>(maxRssKiB() - rssBefore);
}
BENCHMARK(BM_PcmToWavOneHour)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// For comparison: the same copy through 1024-byte blocks.
static void BM_CopyInKiBBlocksOneHour(benchmark::State& state)
{
    OneHourRecording& hour = recording();
    for (auto _ : state) {
        QFile in(hour.pcmPath);
        QFile out(hour.wavPath + ".kib");
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        char block[1024];
        qint64 got = 0;
        while ((got = in.read(block, sizeof block)) > 0)
            out.write(block, got);
    }
    state.SetBytesProcessed(state.iterations() * OneHourBytes);
}
BENCHMARK(BM_CopyInKiBBlocksOneHour)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
