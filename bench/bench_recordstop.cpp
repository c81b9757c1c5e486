// Responsiveness during the end of a recording: an 11-minute run (a 20 MB WAV
// file) is stopped while a 5 ms timer ticks on the GUI thread. The stop makes
// the WAV file, uploads it to the storage of the local cloud simulator (which
// holds each storage and service answer back for a while) and submits the
// record. Each iteration's time is the whole stop sequence's; the counters give
// the largest gap between two ticks seen in an iteration (median and worst over
// the iterations), which stays near the tick interval when nothing blocks the
// event loop.
#include "common/CloudSim.h"
#include "common/TestAppDir.h"
#include "config/Configurations.h"
#include "config/LasserControlSetting.h"
#include "config/ServiceConfig.h"
#include "logic/businessLogic/AudioRecordBL.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/LoginBL.h"
#include "logic/common/AudioFile.h"
#include "logic/common/asrmodule/AsrModule.h"
#include "logic/device/lassercontrol/LaserControlDevice.h"
#include "orm/AudioRecordVO.h"
#include "orm/UserVO.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int BytesPerSecond = 32000;
constexpr int Minutes = 11; // 21 MB of PCM
constexpr int AnswerDelayMs = 300;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QByteArray loudMinute()
{
    QByteArray block(60 * BytesPerSecond, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(block.data());
    for (int i = 0; i < block.size() / 2; ++i)
        samples[i] = (i / 20) % 2 ? 3000 : -3000;
    return block;
}

void recordStopEventLoopGap(benchmark::State& state)
{
    // No sound server: only the audio written here reaches the flow.
    QTemporaryDir pulseDir;
    qputenv("PULSE_SERVER", ("unix:" + pulseDir.filePath("nothing-listens-here")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", pulseDir.path().toUtf8());

    TestAppDir appDir;
    QDir().mkpath(appDir.filePath("/config"));
    QDir().mkpath(appDir.filePath("/record/temp"));
    CloudSim sim;
    if (!sim.start({QStringLiteral("--allow-path-style")})) {
        state.SkipWithError("the cloud simulator did not start");
        return;
    }
    Configurations::setValue(QLatin1String(ServiceConfig::ServiceBaseUrlKey), sim.serviceBase());
    Configurations::setValue(QLatin1String(ServiceConfig::OssEndpointKey), sim.baseUrl());
    Configurations::setValue(QLatin1String(ServiceConfig::OssPathStyleKey), true);
    Configurations::setValue(QLatin1String(ServiceConfig::AsrUrlKey), sim.asrUrl());
    Configurations::instance().load();
    if (sim.signIn(QStringLiteral("13912345678"), QStringLiteral("secret-1")) <= 0) {
        state.SkipWithError("cannot log in");
        return;
    }
    sim.control(QStringLiteral("/__sim/faults"),
        QJsonObject {{"target", "oss"}, {"kind", "delay"}, {"delayMs", AnswerDelayMs}});
    sim.control(QStringLiteral("/__sim/faults"),
        QJsonObject {{"target", "vendor"}, {"kind", "delay"}, {"delayMs", AnswerDelayMs}});

    LasserControlSetting setting;
    DeviceContext context;
    LaserControlDevice model(&context);
    context.model = &model;
    context.setting = &setting;
    const QByteArray minute = loudMinute();

    std::vector<double> gaps;
    for (auto _ : state) {
        AudioRecordBL flow;
        flow.init();
        flow.setContext(&context);
        flow.start(QStringLiteral("temp"), false, false, false);
        for (int i = 0; i < Minutes; ++i)
            flow.audioDevice()->write(minute);

        SteadyClock::time_point lastTick = SteadyClock::now();
        double largestGap = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const SteadyClock::time_point now = SteadyClock::now();
            largestGap = std::max(largestGap, msBetween(lastTick, now));
            lastTick = now;
        });
        bool done = false;
        int code = -1;
        QObject::connect(&flow, &AudioRecordBL::SaveRecord_Finish, [&](AudioRecordVO*, int c, const QString&) {
            code = c;
            done = true;
        });
        const SteadyClock::time_point start = SteadyClock::now();
        lastTick = start;
        ticker.start();
        flow.stop({});
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        const SteadyClock::time_point end = SteadyClock::now();
        largestGap = std::max(largestGap, msBetween(lastTick, end));
        if (code != 0) {
            state.SkipWithError("the record was not stored");
            break;
        }
        state.SetIterationTime(msBetween(start, end) / 1000.0);
        gaps.push_back(largestGap);
    }
    if (gaps.empty())
        return;
    std::sort(gaps.begin(), gaps.end());
    state.counters["gap_median_ms"] = gaps[gaps.size() / 2];
    state.counters["gap_max_ms"] = gaps.back();
    state.SetBytesProcessed(int64_t(state.iterations()) * Minutes * minute.size());
}
BENCHMARK(recordStopEventLoopGap)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
