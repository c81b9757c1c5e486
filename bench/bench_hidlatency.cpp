// Latency of a key press through the device layer: from a report arriving at
// the HID backend to the model's invokeFunction reaching a receiver on the GUI
// thread, and the cost of decoding one report.
#include "config/DeviceConfigHelper.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/businessLogic/HidDeviceListener.h"
#include "logic/businessLogic/HidMonitor.h"
#include "logic/common/HidDevice.h"
#include "logic/common/HidHelper.h"
#include "logic/common/hid/HidBackend.h"
#include "logic/common/hid/HidReport.h"
#include "logic/common/hid/ScriptedHidBackend.h"
#include "logic/device/IDevice.h"
#include "logic/device/lassercontrol/LaserControlFactory.h"

#include <QCoreApplication>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray keyReport(int key)
{
    QByteArray bytes(32, '\0');
    bytes[0] = char(0x0A);
    bytes[3] = char(90);
    bytes[5] = char(key);
    return bytes;
}

// Each iteration waits (untimed) until the listener is back in its read, so
// the 50 ms pause after the previous report is not part of the figure.
void reportToInvokeFunction(benchmark::State& state)
{
    ScriptedHidBackend backend;
    HidBackend::setInstance(&backend);
    ScriptedHidBackend::Interface iface;
    iface.path = "/bench/a";
    iface.vendorId = 0xABC8;
    iface.productId = 0xCA08;
    iface.usagePage = 0xFF01;
    iface.product = QStringLiteral("Laser Pointer");
    backend.plug(iface);

    auto* device = new HidDevice;
    device->path = QStringLiteral("/bench/a");
    device->product = iface.product;
    device->key = QStringLiteral("bench-key");
    if (!HidHelper::open(device)) {
        state.SkipWithError("cannot open the simulated receiver");
        return;
    }
    DeviceContext* context = LaserControlFactory::instance()->createContext(device);

    QObject receiver;
    Clock::time_point delivered;
    bool arrived = false;
    QObject::connect(context->model, &IDevice::invokeFunction, &receiver,
        [&](Volto_Action_Type, Volto_Function_Flags, const QString&) {
            delivered = Clock::now();
            arrived = true;
        });
    context->listener->start();

    std::vector<double> samples;
    for (auto _ : state) {
        backend.waitForReaders(iface.path, 1, 5000);
        arrived = false;
        const Clock::time_point sent = Clock::now();
        backend.report(iface.path, keyReport(0x78)); // volume up: an action for every report
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(delivered - sent).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    HidMonitor::destroyContext(context);
    HidBackend::setInstance(nullptr);

    if (!samples.empty()) {
        std::sort(samples.begin(), samples.end());
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p90_us"] = samples[samples.size() * 9 / 10];
        state.counters["max_us"] = samples.back();
    }
}
BENCHMARK(reportToInvokeFunction)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

void decodeReport(benchmark::State& state)
{
    QByteArray bytes = keyReport(0x72);
    bytes[10] = char(0x1A);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (auto _ : state) {
        HidReport report = HidReport::decode(data, size_t(bytes.size()));
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(decodeReport);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
