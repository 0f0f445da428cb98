// StashFrame: the per-frame component look-ups of the per-frame tile loading over 300 visible
// level-13 tiles (a 20 x 15 block) and 12 layers: for every layer and tile the component fetch
// (current: no load), the currency test and the walk up three ancestors (existing entries only),
// as a frame does once every component is loaded. Ours: the layers' graphic stashes (ordered map
// of tile ids). Peer "unordered_map": the same key pattern on one
// std::unordered_map<uint64_t, std::shared_ptr<T>> per layer written here, with the same tile
// state test and the same shared-pointer copies out.

#include "Ambrel/GraphicStash.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr int KLayers = 12, KColumns = 20, KRows = 15, KLevel = 13, KAncestors = 3;

class BenchTile : public dp::ITile
{
public:
    using dp::ITile::ITile;
};

class BenchProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(zp::uint64 tileId) override { return zp::make_shared<BenchTile>(tileId); }
    void Process(const TTilePtr&, zp::BinMem&) override {}
};

class BenchComponent : public zp::IGraphicComponent
{
public:
    using IGraphicComponent::IGraphicComponent;
    bool Upload() override { return true; }
    bool CreateBuffers() override { return true; }
    void Render(zp::int32) override {}
};

bool Started()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

const std::vector<zp::uint64>& Visible()
{
    static const std::vector<zp::uint64> ids = [] {
        std::vector<zp::uint64> v;
        for (int r = 0; r < KRows; ++r)
            for (int c = 0; c < KColumns; ++c)
                v.push_back(
                    qttools::BuildTileId64(zp::uint32(4000 + c), zp::uint32(2000 + r), KLevel));
        return v;
    }();
    return ids;
}

zp::uint64 Ancestor(zp::uint64 id, int up)
{
    return qttools::TTileIdOps64::BuildParentId64(id, zp::uint32(KLevel - up));
}

void StashFrame_ours(benchmark::State& state)
{
    if (!Started()) {
        state.SkipWithError("platform");
        return;
    }
    zp::shared_ptr<BenchProvider> provider = dp::MakeProvider<BenchProvider>();
    std::vector<zp::shared_ptr<zp::CGraphicStash<BenchComponent>>> stashes;
    for (int l = 0; l < KLayers; ++l) {
        stashes.push_back(
            zp::make_shared<zp::CGraphicStash<BenchComponent>>(nullptr, nullptr, nullptr));
        stashes.back()->SetDataProvider(provider);
        for (zp::uint64 id : Visible()) {
            zp::IGraphicStash::TComponentPtr c;
            stashes.back()->FetchComponent(c, id, false);
            c->WaitBuild();
        }
    }
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& stash : stashes) {
            for (zp::uint64 id : Visible()) {
                zp::IGraphicStash::TComponentPtr c;
                found += stash->FetchComponent(c, id, false) ? 0 : 1;
                found += stash->IsComponentCurrent(id, false) ? 1 : 0;
                for (int up = 1; up <= KAncestors; ++up) {
                    zp::IGraphicStash::TComponentPtr p;
                    stash->FetchComponent(p, Ancestor(id, up), true);
                    found += p ? 1 : 0;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// The peer's component: the tile it shows, with the same state word the stash tests.
struct PeerComponent
{
    std::shared_ptr<BenchTile> tile;
};

void StashFrame_peer(benchmark::State& state)
{
    if (!Started()) {
        state.SkipWithError("platform");
        return;
    }
    using TMap = std::unordered_map<uint64_t, std::shared_ptr<PeerComponent>>;
    std::vector<TMap> maps(KLayers);
    for (TMap& m : maps)
        for (zp::uint64 id : Visible()) {
            auto c = std::make_shared<PeerComponent>();
            c->tile = std::make_shared<BenchTile>(id);
            m[id] = c;
        }
    auto current = [](const std::shared_ptr<PeerComponent>& c) {
        return c && c->tile && c->tile->GetState() != dp::ITile::KInvalidated;
    };
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (TMap& m : maps) {
            for (zp::uint64 id : Visible()) {
                std::shared_ptr<PeerComponent> c = m[id];
                found += current(c) ? 1 : 0;
                auto it = m.find(id);
                found += it != m.end() && current(it->second) ? 1 : 0;
                for (int up = 1; up <= KAncestors; ++up) {
                    std::shared_ptr<PeerComponent> p = m[Ancestor(id, up)];
                    found += p ? 1 : 0;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

} // namespace

BENCHMARK(StashFrame_ours)->Name("StashFrame:ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(StashFrame_peer)->Name("StashFrame:unordered_map")->Unit(benchmark::kMicrosecond);
