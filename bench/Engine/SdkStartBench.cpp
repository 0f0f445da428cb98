// The SDK's production to ready and its release, on the embedded default resource set, against
// the peer a QML host pays for anyway: creating a bare QQmlEngine and completing a component of
// one Item, in the same process.
//   SdkStartToReady:ours        SDK::Produce (platform start, checks, services) then Release
//   SdkStartToReady:QQmlEngine  new QQmlEngine, a one-Item component created, both deleted

#include "BenchMain.h"

#include "Engine/Sdk/Sdk.h"

#include "Platform/Utils/Platform.h"

#include "tev/StdString.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class ManualTimerService : public tev::ITimerService
{
public:
    int32_t SetListener(tev::ITimerListener*) override { return 0; }
    void RemoveListener() override {}
    int32_t Start(int32_t) override { return 0; }
    int32_t Stop() override { return 0; }
};

class QuietSink : public tev::IApiCallLogger
{
public:
    void onLog(int32_t, const char*, uint32_t) override {}
    int32_t GetLogLevel() override { return 3; }
    bool IsSystemLogEnabled() override { return false; }
};

QGuiApplication* s_app = nullptr;
QTemporaryDir* s_data = nullptr;

bool SetUp()
{
    // The SDK starts and stops the platform itself.
    zp::Platform::Shutdown(false);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "minimal", 1);
    static int argc = 1;
    static char name[] = "SdkStartBench";
    static char* argv[] = {name, nullptr};
    s_app = new QGuiApplication(argc, argv);
    s_data = new QTemporaryDir();
    return s_data->isValid();
}

void TearDown()
{
    delete s_data;
    delete s_app;
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

void SdkStartToReadyOurs(benchmark::State& state)
{
    auto timer = std::make_shared<ManualTimerService>();
    auto sink = std::make_shared<QuietSink>();
    tev::StdString resources(":/__TARVUNE_DATA__", -1);
    const QByteArray dataPath = s_data->path().toUtf8();
    tev::StdString data(dataPath.constData(), int32_t(dataPath.size()));
    tevImpl::TSdkArguments a;
    a.resourcesRoot = &resources;
    a.dataRoot = &data;
    a.timerService = tev::Listener<tev::ITimerService>(timer, false);
    a.savePolicy = 1;
    a.logSink = tev::Listener<tev::IApiCallLogger>(sink, false);
    for (auto _ : state) {
        tevImpl::TSdkResult r = tevImpl::SDK::Produce(a);
        if (r.code != 0) {
            state.SkipWithError("production failed");
            break;
        }
        r.sdk->Release();
    }
}

void SdkStartToReadyQml(benchmark::State& state)
{
    for (auto _ : state) {
        auto* engine = new QQmlEngine();
        QQmlComponent component(engine);
        component.setData("import QtQuick 2.0\nItem {}\n", QUrl());
        QObject* item = component.create();
        if (!item) {
            state.SkipWithError("component failed");
            delete engine;
            break;
        }
        delete item;
        delete engine;
    }
}

} // namespace

BENCHMARK(SdkStartToReadyOurs)->Name("SdkStartToReady:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SdkStartToReadyQml)->Name("SdkStartToReady:QQmlEngine")->Unit(benchmark::kMillisecond);
