// "ElevationRepack": repacking 2,000 downloaded elevation records (128 x 128 samples, level 12)
// into the stored form, against zlib's inflate of the same samples compressed per tile
// ("zlib"). "SlippyMosaic": building 500 mosaics (2 x 2 slippy tiles of 256 pixels, 16 bits)
// from cached PNG tiles, every tile decoded again for each mosaic (the shared components are
// dropped after each), against QImage decoding and QPainter::drawImage of the same tiles into the
// same rectangles ("QPainter").

#include "../../tests/DataProvider/ElevationTestEncoder.h"
#include "../Platform/BenchMain.h"

#include "DataProvider/Cache.h"
#include "DataProvider/DataProviderController.h"
#include "DataProvider/ElevationTileFormat.h"
#include "DataProvider/ForeignOffscreenDataProvider.h"

#include "Platform/IO/MemStream.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <map>
#include <mutex>
#include <random>
#include <vector>

namespace {

using zp::int32;
using zp::uint32;
using zp::uint64;
using Bytes = std::vector<uint8_t>;

constexpr int kTiles = 2000;
constexpr int kSide = 128;
constexpr int kMosaics = 500;

struct ElevationSet
{
    std::vector<Bytes> records;
    std::vector<Bytes> deflated;
};

const ElevationSet& Elevation()
{
    static const ElevationSet set = [] {
        ElevationSet s;
        std::mt19937 random(3);
        for (int t = 0; t < kTiles; ++t) {
            std::vector<uint16_t> samples(kSide * kSide);
            const int slope = int(random() % 7) - 3;
            for (int r = 0; r < kSide; ++r)
                for (int c = 0; c < kSide; ++c)
                    samples[size_t(r * kSide + c)] =
                        uint16_t((432 + 200 + slope * r + c / 3 + int(random() % 5)) << 2);
            const Bytes payload = elevtest::PayloadFromResiduals(
                kSide, 100, 900, elevtest::Residuals(samples, kSide, 2), 1);
            s.records.push_back(elevtest::Record(qttools::MakeTileId(uint32(t), 5, 12), payload));
            uLongf size = compressBound(uLong(samples.size() * 2));
            Bytes packed(size);
            compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(samples.data()),
                      uLong(samples.size() * 2), Z_DEFAULT_COMPRESSION);
            packed.resize(size);
            s.deflated.push_back(packed);
        }
        return s;
    }();
    return set;
}

void BM_RepackOurs(benchmark::State& state)
{
    const ElevationSet& set = Elevation();
    for (auto _ : state) {
        for (const Bytes& record : set.records) {
            zp::BinMem out;
            if (dp::elevation::RepackRecord(record.data(), record.size(), out) != 0)
                state.SkipWithError("repack failed");
            benchmark::DoNotOptimize(out.GetData());
        }
    }
}

void BM_RepackZlib(benchmark::State& state)
{
    const ElevationSet& set = Elevation();
    std::vector<uint8_t> samples(kSide * kSide * 2);
    for (auto _ : state) {
        for (const Bytes& packed : set.deflated) {
            uLongf size = uLongf(samples.size());
            if (uncompress(samples.data(), &size, packed.data(), uLong(packed.size())) != Z_OK)
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(samples.data());
        }
    }
}

// Slippy tiles in memory, by key.
class TileStore : public dp::cache::ICache
{
public:
    void AddListener(const zp::weak_ptr<IListener>&, uint32) override {}
    void RemoveListeners(uint32) override {}
    uint64 GetAvailableTile(uint64, uint32, int32&, uint32) override { return 0; }
    bool IsTileAvailable(uint64 id, bool, bool, int32& size) override
    {
        auto it = m_tiles.find(id);
        size = it != m_tiles.end() ? int32(it->second.size()) : 0;
        return it != m_tiles.end();
    }
    bool CanDownloadTile(uint64) override { return false; }
    bool GetTileInfo(uint64, uint32&, int32*) override { return false; }
    bool GetZoneTile(uint64, uint64&, uint32&) override { return false; }
    bool IsTileUpToDate(uint64) override { return true; }
    bool GetTile(uint64 id, uint32, zp::BinMem& stream, bool) override
    {
        auto it = m_tiles.find(id);
        if (it == m_tiles.end())
            return false;
        stream.Write(it->second.data(), it->second.size());
        return true;
    }
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, uint32) override
    {
        return {};
    }
    zp::StringW GetStoreName() override { return zp::StringW(u""); }
    zp::int64 GetStoreUsage(const zp::StringW&) override { return -1; }
    bool GrabTiles(const zp::vector<uint64>&, const zp::function<void, dp::TAsyncOpStatus, int32>&,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>&) override
    {
        return false;
    }
    void CancelDownloads() override {}
    bool HasPendingDownloads() override { return false; }

    std::map<uint64, Bytes> m_tiles;
};

struct MosaicSet
{
    zp::shared_ptr<TileStore> store;
    zp::shared_ptr<dp::CDataProviderController> controller;
    zp::shared_ptr<dp::CForeignOffscreenDataProvider> provider;
    std::vector<uint64> tiles; // quadtree tiles
    // Per mosaic: the slippy keys in row-major order and the mosaic's columns.
    std::vector<std::vector<uint64>> keys;
    std::vector<int32> columns;
};

Bytes PatternPng(std::mt19937& random)
{
    QImage image(256, 256, QImage::Format_RGB32);
    const int hue = int(random() % 200);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb((x + hue) & 255, (y * 2) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

MosaicSet& Mosaics()
{
    static MosaicSet set = [] {
        MosaicSet s;
        s.store = zp::make_shared<TileStore>();
        zp::shared_ptr<TileStore> store = s.store;
        s.controller = dp::CDataProviderController::Create(
            dp::CDataProviderController::TMapCacheFactory(
                [store]() { return zp::shared_ptr<dp::cache::ICache>(store); }),
            dp::CDataProviderController::TProviderFactory(
                [](dp::CDataProviderController&, zp::uint8, uint32) {
                    return zp::shared_ptr<dp::CDataProvider>();
                }),
            dp::CDataProviderController::TOnlineCacheFactory(
                [store](zp::uint8, uint32, uint32, uint32, uint32) {
                    return zp::shared_ptr<dp::cache::ICache>(store);
                }));
        s.provider = dp::MakeProvider<dp::CForeignOffscreenDataProvider>(1, 256, true);
        s.provider->Init(11, 1);
        std::mt19937 random(9);
        // Level-6 tiles near the equator: 2 x 2 slippy tiles of level 9 each.
        for (uint32 i = 0; s.tiles.size() < kMosaics && i < 4000; ++i) {
            const uint64 id = qttools::MakeTileId(100 + i % 150, 90 + i / 150, 6);
            const auto range = s.provider->GetSlippyRange(dp::TileRect(id), nullptr, nullptr);
            if (range.x1 - range.x0 != 2 || range.y1 - range.y0 != 2)
                continue;
            std::vector<uint64> keys;
            for (int32 y = range.y0; y < range.y1; ++y)
                for (int32 x = range.x0; x < range.x1; ++x) {
                    const uint64 key = dp::CForeignOffscreenDataProvider::SlippyKey(
                        uint32(x), uint32(y), range.level);
                    if (!s.store->m_tiles.count(key))
                        s.store->m_tiles[key] = PatternPng(random);
                    keys.push_back(key);
                }
            s.tiles.push_back(id);
            s.keys.push_back(keys);
            s.columns.push_back(range.x1 - range.x0);
        }
        return s;
    }();
    return set;
}

void BM_MosaicOurs(benchmark::State& state)
{
    MosaicSet& set = Mosaics();
    if (set.tiles.size() != kMosaics)
        state.SkipWithError("set-up failed");
    for (auto _ : state) {
        for (uint64 id : set.tiles) {
            dp::CDataProvider::TTilePtr tile = set.provider->CreateTile(id);
            set.provider->SyncLoadTile(tile, nullptr);
            benchmark::DoNotOptimize(static_cast<dp::COffscreenDataProvider::COffscreenTile&>(*tile)
                                         .GetImage()
                                         .GetImage());
            set.provider->PurgeUnusedTiles();
        }
    }
}

void BM_MosaicQPainter(benchmark::State& state)
{
    MosaicSet& set = Mosaics();
    for (auto _ : state) {
        for (size_t m = 0; m < set.tiles.size(); ++m) {
            const int32 w = set.columns[m];
            const int32 h = int32(set.keys[m].size()) / w;
            QImage mosaic(w * 256, h * 256, QImage::Format_RGB16);
            mosaic.fill(0);
            QPainter painter(&mosaic);
            for (size_t k = 0; k < set.keys[m].size(); ++k) {
                const Bytes& png = set.store->m_tiles[set.keys[m][k]];
                QImage tile;
                tile.loadFromData(png.data(), int(png.size()), "PNG");
                painter.drawImage(
                    QRect(int(k % size_t(w)) * 256, int(k / size_t(w)) * 256, 256, 256), tile);
            }
            painter.end();
            benchmark::DoNotOptimize(mosaic.constBits());
        }
    }
}

void TearDown()
{
    MosaicSet& set = Mosaics();
    set.provider.reset();
    set.controller.reset();
    set.store.reset();
}

zp::bench::BenchHooks hooks(
    [] {
        Elevation();
        return Mosaics().tiles.size() == kMosaics;
    },
    &TearDown);

} // namespace

BENCHMARK(BM_RepackOurs)->Name("ElevationRepack:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepackZlib)->Name("ElevationRepack:zlib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosaicOurs)->Name("SlippyMosaic:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosaicQPainter)->Name("SlippyMosaic:QPainter")->Unit(benchmark::kMillisecond);
