// Feeds arbitrary text to the recognition session's message processing, in
// both scenes, and checks the invariants of its texts.
#include "config/LasserControlSetting.h"
#include "log/Logger.h"
#include "logic/businessLogic/DeviceContext.h"
#include "logic/common/asrmodule/AsrModule.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QCoreApplication* app()
{
    static int argc = 1;
    static char name[] = "fuzz_asrmessage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return instance;
}

// A module whose session parameters name the given scene.
AsrModule* module(bool english)
{
    static LasserControlSetting setting;
    static DeviceContext context;
    setting.record_identifyLanguage = english ? QStringLiteral("en") : QStringLiteral("zh");
    context.setting = &setting;
    context.lastActionFlags = 0;
    auto* asr = new AsrModule;
    asr->setContext(&context);
    asr->buildUrl();
    asr->setContext(nullptr);
    return asr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    app();
    Logging::Logger::instance().setLevel(Logging::OffLevel);

    // The first byte picks the scene and how many times the message repeats.
    const bool english = size > 0 && (data[0] & 1);
    const int repeats = size > 0 ? 1 + (data[0] >> 6) : 1;
    const QString msg = QString::fromUtf8(
        reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? static_cast<int>(size) - 1 : 0);

    static AsrModule* chinese = module(false);
    static AsrModule* englishModule = module(true);
    AsrModule* asr = english ? englishModule : chinese;
    asr->reset();

    int emitted = 0;
    QMetaObject::Connection c = QObject::connect(asr, &AsrModule::handleResult, [&](const AsrModule::AsrResult& r) {
        ++emitted;
        if (r.isFinish < -1 || r.isFinish > 1)
            std::abort();
        if (!r.isCorrectFinish && !r.finishText.isEmpty())
            std::abort();
    });
    for (int i = 0; i < repeats; ++i)
        asr->OnTextMessageReceived(msg);
    QObject::disconnect(c);

    // What was committed is always the start of everything recognised.
    if (!asr->fullText().startsWith(asr->committedText()))
        std::abort();
    if (emitted > repeats)
        std::abort();
    return 0;
}
