// The settings store against QSettings in INI format, in one run:
//   SettingsSaveLoad  1,000 text values set under distinct keys, saved to a file in a temporary
//                     folder, then a new store opened on that file and every key read back.

#include "BenchMain.h"

#include "Engine/ApiImpl/SettingsServiceImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Threads/EmulTimer.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeys = 1000;

std::unique_ptr<QTemporaryDir> g_dir;

struct Text : tevImpl::CString
{
    explicit Text(const std::string& text) { SetUtf8(text.c_str(), int32_t(text.size())); }
};

void SettingsSaveLoadOurs(benchmark::State& state)
{
    std::vector<std::unique_ptr<Text>> keys, values;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back(std::make_unique<Text>("key" + std::to_string(i)));
        values.push_back(std::make_unique<Text>("value number " + std::to_string(i)));
    }
    const Text path(g_dir->filePath(QStringLiteral("ours.ini")).toStdString());
    const Text empty("");
    zp::MultiTimer timers;
    for (auto _ : state) {
        {
            tevImpl::CSettingsService store(path, &timers);
            for (int i = 0; i < kKeys; ++i)
                store.SetString(*keys[size_t(i)], *values[size_t(i)]);
            store.Sync();
        }
        tevImpl::CSettingsService store(path, &timers);
        tevImpl::CString out;
        int64_t length = 0;
        for (int i = 0; i < kKeys; ++i)
            length += store.GetString(*keys[size_t(i)], empty, out).Length();
        if (length == 0)
            state.SkipWithError("nothing read back");
        benchmark::DoNotOptimize(length);
    }
}

void SettingsSaveLoadQSettings(benchmark::State& state)
{
    std::vector<QString> keys, values;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back(QStringLiteral("key%1").arg(i));
        values.push_back(QStringLiteral("value number %1").arg(i));
    }
    const QString path = g_dir->filePath(QStringLiteral("qt.ini"));
    for (auto _ : state) {
        {
            QSettings settings(path, QSettings::IniFormat);
            for (int i = 0; i < kKeys; ++i)
                settings.setValue(keys[size_t(i)], values[size_t(i)]);
            settings.sync();
        }
        QSettings settings(path, QSettings::IniFormat);
        int64_t length = 0;
        for (int i = 0; i < kKeys; ++i)
            length += settings.value(keys[size_t(i)]).toString().size();
        if (length == 0)
            state.SkipWithError("nothing read back");
        benchmark::DoNotOptimize(length);
    }
}

bool SetUp()
{
    g_dir = std::make_unique<QTemporaryDir>();
    return g_dir->isValid();
}

void TearDown()
{
    g_dir.reset();
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace

BENCHMARK(SettingsSaveLoadOurs)->Name("SettingsSaveLoad:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SettingsSaveLoadQSettings)
    ->Name("SettingsSaveLoad:QSettings")
    ->Unit(benchmark::kMillisecond);
