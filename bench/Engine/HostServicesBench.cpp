// Host services against their Qt peers, in one run:
//   PostToMain         100,000 procedures posted from a worker thread and run on the main thread
//                      at the host's tick, against QMetaObject::invokeMethod with a queued
//                      connection to an object of the main thread run by the event loop;
//   TranslationLookup  1,000,000 look-ups of translated strings by id against a
//                      QHash<quint32, QString> of the same texts.

#include "BenchMain.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/PostToMain.h"

#include "DBTools/ProtoStrings.h"

#include "Platform/Threads/EmulTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPosts = 100000;
constexpr int kLookups = 1000000;
constexpr int kStrings = 600;

// The host's timer: the bench ticks the engine by hand.
class ManualTimerService : public tev::ITimerService
{
public:
    int32_t SetListener(tev::ITimerListener* l) override
    {
        listener = l;
        return 0;
    }
    void RemoveListener() override { listener = nullptr; }
    int32_t Start(int32_t) override { return 0; }
    int32_t Stop() override { return 0; }
    tev::ITimerListener* listener = nullptr;
};

std::unique_ptr<QCoreApplication> g_app;
std::shared_ptr<ManualTimerService> g_service;
std::unique_ptr<QTemporaryDir> g_dir;

// A "Translations.proto" of one language with kStrings ids, written by hand (wire format).
class FileStrings : public CProtoStrings
{
public:
    bool GetResourcePath(zp::StringW& out) override
    {
        out = zp::StringW(reinterpret_cast<const zp::wchar16*>(path.utf16()));
        return true;
    }
    QString path;
};
std::unique_ptr<FileStrings> g_strings;
std::vector<uint32_t> g_ids;
QHash<quint32, QString> g_hash;

void Varint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}
void Field(std::string& out, uint32_t field, const std::string& payload)
{
    Varint(out, (uint64_t(field) << 3) | 2);
    Varint(out, payload.size());
    out += payload;
}

bool WriteTranslations()
{
    std::string ids, data, mask;
    uint32_t units = 0;
    for (int i = 0; i < kStrings; ++i) {
        uint32_t id = 0x01000193u * uint32_t(i + 1); // spread over the 32-bit range
        g_ids.push_back(id);
        std::string text = "Translated text number " + std::to_string(i);
        g_hash.insert(id, QString::fromStdString(text));
        data += text;
        data.push_back('\0');
        units += uint32_t(text.size()) + 1;
    }
    std::vector<uint32_t> sorted = g_ids;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t id : sorted)
        Varint(ids, id);
    Varint(mask, 0);
    Varint(mask, (kStrings + 31) / 32);
    Varint(mask, kStrings);
    for (int w = 0; w < (kStrings + 31) / 32; ++w)
        Varint(mask, 0xFFFFFFFFu);
    std::string buffer;
    Varint(buffer, 1 << 3);
    Varint(buffer, data.size());
    Varint(buffer, 2 << 3);
    Varint(buffer, units);
    Field(buffer, 3, data);
    Field(buffer, 4, mask);
    std::string record;
    Field(record, 1, "eng");
    Field(record, 2, "English");
    Field(record, 3, buffer);
    std::string file = "\x03";
    Field(file, 1, ids);
    Field(file, 2, record);
    file.push_back('\x04');
    g_strings->path = g_dir->path() + "/Translations.proto";
    QFile f(g_strings->path);
    return f.open(QIODevice::WriteOnly) && f.write(file.data(), qint64(file.size())) ==
                                               qint64(file.size());
}

bool SetUp()
{
    static int argc = 1;
    static char name[] = "HostServicesBench";
    static char* argv[] = {name, nullptr};
    g_app = std::make_unique<QCoreApplication>(argc, argv);
    g_service = std::make_shared<ManualTimerService>();
    auto* host =
        new tevImpl::CExternalFunctions(tev::Listener<tev::ITimerService>(g_service, false));
    zp::Platform::SetExternalFunctions(host);
    zp::MultiTimer* timer = zp::Platform::GetTimerService(true);
    if (!timer || !timer->IsHostDriven())
        return false;
    g_dir = std::make_unique<QTemporaryDir>();
    g_strings.reset(new FileStrings);
    return g_dir->isValid() && WriteTranslations() && g_strings->SetCurrentLanguage("eng");
}

void TearDown()
{
    g_strings.reset();
    g_dir.reset();
    g_app.reset();
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

void PostToMainOurs(benchmark::State& state)
{
    for (auto _ : state) {
        int ran = 0;
        std::thread worker([&ran] {
            for (int i = 0; i < kPosts; ++i)
                tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>([&ran] { ++ran; }));
        });
        worker.join();
        while (ran < kPosts)
            g_service->listener->OnTimer();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}

void PostToMainQt(benchmark::State& state)
{
    QObject target; // lives on the main thread
    for (auto _ : state) {
        int ran = 0;
        std::thread worker([&ran, &target] {
            for (int i = 0; i < kPosts; ++i)
                QMetaObject::invokeMethod(&target, [&ran] { ++ran; }, Qt::QueuedConnection);
        });
        worker.join();
        while (ran < kPosts)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}

void TranslationLookupOurs(benchmark::State& state)
{
    const size_t n = g_ids.size();
    for (auto _ : state) {
        size_t sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += size_t(g_strings->GetString(g_ids[size_t(i) % n], true)[0]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void TranslationLookupQHash(benchmark::State& state)
{
    const size_t n = g_ids.size();
    for (auto _ : state) {
        size_t sum = 0;
        for (int i = 0; i < kLookups; ++i)
            sum += size_t(g_hash.constFind(g_ids[size_t(i) % n])->constData()[0].unicode());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

} // namespace

BENCHMARK(PostToMainOurs)->Name("PostToMain:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PostToMainQt)->Name("PostToMain:qt")->Unit(benchmark::kMillisecond);
BENCHMARK(TranslationLookupOurs)->Name("TranslationLookup:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TranslationLookupQHash)->Name("TranslationLookup:qhash")->Unit(benchmark::kMillisecond);
