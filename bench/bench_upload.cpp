// Responsiveness during an upload: a 20 MB recording goes to the storage of
// the local cloud simulator with OssCloudHelper::uploadFile while a 5 ms timer
// ticks on the calling thread. Each iteration's time is the upload's; the
// counters give the largest gap between two ticks seen in an iteration
// (median and worst over the iterations), which stays near the tick interval
// when nothing blocks the event loop.
#include "common/CloudSim.h"
#include "config/Configurations.h"
#include "config/ServiceConfig.h"
#include "logic/common/OssCloudHelper.h"
#include "util/AppHelper.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Written in whole 1 MiB blocks by writeRecording, so 20 blocks; also the per-iteration byte count
// behind SetBytesProcessed.
constexpr qint64 UploadBytes = 20 * 1024 * 1024;

// Gives fractional milliseconds: two points 7.25 ms apart give 7.25, not a truncated 7.
double msBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool writeRecording(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One 1 MiB block is filled once with a pattern computed from each byte's index, then written
    // again and again.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + (i >> 9));
    // Stops once 20 MiB are written; a short write returns false and leaves a partial file behind.
    for (qint64 written = 0; written < UploadBytes; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

void uploadEventLoopGap(benchmark::State& state)
{
    QTemporaryDir appDir;
    // The application directory variable points at the temporary directory for the run and is
    // unset after the loop; the directory itself goes when appDir leaves scope.
    qputenv(AppHelper::AppDirEnv, appDir.path().toUtf8());
    CloudSim sim;
    if (!sim.start()) {
        state.SkipWithError("the cloud simulator did not start");
        return;
    }
    // Traffic goes through the simulator's proxy, and the storage endpoint is written to
    // volto.ini, so the upload reaches the simulator; the proxy is reset after the loop.
    QNetworkProxy::setApplicationProxy(sim.proxy());
    Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.ossEndpoint());
    const QString path = appDir.filePath(QStringLiteral("big.wav"));
    if (!writeRecording(path)) {
        state.SkipWithError("cannot write the recording");
        return;
    }

    std::vector<double> gaps;
    for (auto _ : state) {
        SteadyClock::time_point lastTick = SteadyClock::now();
        double largestGap = 0;
        // A fresh timer each iteration; PreciseTimer holds the 5 ms interval closely, so a large
        // gap points to a busy event loop rather than timer slack.
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const SteadyClock::time_point now = SteadyClock::now();
            largestGap = std::max(largestGap, msBetween(lastTick, now));
            lastTick = now;
        });
        QObject context;
        // Set only by the upload callback; an empty link afterwards is taken as a failed upload
        // and stops the run.
        bool done = false;
        QString link;
        const SteadyClock::time_point start = SteadyClock::now();
        ticker.start();
        OssCloudHelper::uploadFile(QStringLiteral("big.wav"), path, &context, [&](const QString& l, const QString&) {
            link = l;
            done = true;
        });
        // Pumps the calling thread's events, timer ticks included, until the callback has run;
        // WaitForMoreEvents sleeps instead of spinning when nothing is pending.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        const SteadyClock::time_point end = SteadyClock::now();
        // Also counts the stretch from the last tick to the end, so a stall just before completion
        // is not missed.
        largestGap = std::max(largestGap, msBetween(lastTick, end));
        if (link.isEmpty()) {
            state.SkipWithError("the upload failed");
            break;
        }
        // The manual time in seconds covers the upload only, not writing the file or starting the
        // simulator.
        state.SetIterationTime(msBetween(start, end) / 1000.0);
        gaps.push_back(largestGap);
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    qunsetenv(AppHelper::AppDirEnv);
    if (gaps.empty())
        return;
    // Sorted, so index size/2 is the median and back() the worst. For an even count it is the
    // upper median: with 10 iterations, the sixth smallest.
    std::sort(gaps.begin(), gaps.end());
    state.counters["gap_median_ms"] = gaps[gaps.size() / 2];
    state.counters["gap_max_ms"] = gaps.back();
    state.SetBytesProcessed(int64_t(state.iterations()) * UploadBytes);
}
BENCHMARK(uploadEventLoopGap)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
