// NearestLink: the nearest link of random positions (any class, growing search) through the map
// tools over a map of about 400,000 links, against (a) a brute-force scan of every decoded
// segment in memory and (b) a Boost.Geometry R-tree of the same segments built beforehand.
//
// The map: the writer's road grid (two neighbouring finest-level tiles) repeated over a block
// of tile pairs, each copy decoded against its own tile, served from memory by a storage of its
// own. The peers hold the segments in the map tools' local grid (half metres), so all three
// answer in the same units. Before the cases run, 100,000 positions are answered by ours and
// the R-tree and the share of equal answers (same link, or equal distance) is printed.

#include "BenchMain.h"

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/QTreeZones.h"
#include "DBTools/DBTools.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/System.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using namespace DBReader;
using DBTools::CDBTools;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BSegment = bg::model::segment<BPoint>;
using BValue = std::pair<BSegment, zp::uint32>; // segment, link index

constexpr zp::uint32 kLinks = 400000;
constexpr zp::uint32 kPositions = 100000;

std::u16string Wide(const std::string& utf8)
{
    std::u16string out(utf8.size() + 1, u'\0');
    int32_t n = zp::Utf8ToUtf16(utf8.c_str(), static_cast<int32_t>(utf8.size()), &out[0],
                                static_cast<int32_t>(out.size()), false);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// The copies' tile bytes by tile id (header in the region form, then the link section).
std::unordered_map<zp::uint32, std::vector<zp::uint8>>& Tiles()
{
    static std::unordered_map<zp::uint32, std::vector<zp::uint8>> tiles;
    return tiles;
}

class TMemoryStorage : public IDBStorage, public zp::zpAlloc
{
public:
    static IDBStorage* Make(IDBStorageListener*) { return new TMemoryStorage; }
    TMemoryStorage() { m_Zones.Init(12, 3); }
    void Release() override { delete this; }
    void Lock() override {}
    void Unlock() override {}
    bool RegisterHeaderSections(CQTMapHeader&) override { return true; }
    bool Open(const wchar16*, const CMapBaseValues&) override { return true; }
    bool ResizeFileCaches(zp::uint32, zp::uint32) override { return true; }
    zp::uint32 ReadData(zp::uint32 zone, zp::uint32 index, zp::uint32 offset, void* buffer,
                        zp::uint32 size, bool) override
    {
        auto it = Tiles().find(m_Zones.GetTileIdInZone(zone, index));
        if (it == Tiles().end() || offset >= it->second.size())
            return 0;
        const zp::uint32 n =
            std::min<zp::uint32>(size, static_cast<zp::uint32>(it->second.size() - offset));
        std::memcpy(buffer, it->second.data() + offset, n);
        return n;
    }
    bool IsTileAvailable(zp::uint32 tile) override { return Tiles().count(tile) != 0; }
    zp::int32 GetLastTileSource() override { return 1; }
    zp::int32 GetTileSource(zp::uint32 tile) override { return IsTileAvailable(tile) ? 1 : 3; }
    const CQTreeZones& GetZones() override { return m_Zones; }
    bool RemoveOnlineTile(zp::uint32) override { return true; }

private:
    CQTreeZones m_Zones;
};

struct TSegment
{
    zp::Vec2<zp::int32> a, b;
    zp::uint32 link;
};

struct TData
{
    zp::shared_ptr<CDBReader> reader;
    zp::shared_ptr<CDBTools> tools;
    std::vector<zp::uint64> linkIds;
    std::vector<TSegment> segments;
    bgi::rtree<BValue, bgi::rstar<16>>* rtree = nullptr;
    std::vector<zp::WgsPoint> positions;
    std::vector<zp::Vec2<zp::int32>> local;
};

TData* g_Data = nullptr;

void Varint(std::vector<zp::uint8>& out, zp::uint32 v)
{
    do {
        zp::uint8 g = v & 0x7F;
        v >>= 7;
        out.push_back(v ? g | 0x80 : g);
    } while (v);
}

std::vector<zp::uint8> TileBytes(zp::uint32 id, const std::vector<zp::uint8>& section,
                                 zp::uint8 start)
{
    std::vector<zp::uint8> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<zp::uint8>(id >> (8 * i)));
    Varint(out, 1u << 6);
    out.push_back(start);
    Varint(out, static_cast<zp::uint32>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
    return out;
}

double SegmentDistance(const TSegment& s, const zp::Vec2<zp::int32>& p)
{
    const double dx = double(s.b.x) - s.a.x, dy = double(s.b.y) - s.a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((double(p.x) - s.a.x) * dx + (double(p.y) - s.a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double qx = s.a.x + t * dx - p.x, qy = s.a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}

void NearestLink_ours(benchmark::State& state)
{
    TData& d = *g_Data;
    TLinkAllDataEx out(d.reader);
    size_t i = 0;
    for (auto _ : state) {
        zp::int32 distance = 0, segment = 0;
        d.tools->FindNearestMapObjects(d.positions[i], &out, distance, segment, 2, -1, 0,
                                       CDBTools::TLinkFilter());
        benchmark::DoNotOptimize(distance);
        i = (i + 1) % d.positions.size();
    }
}

void NearestLink_bruteforce(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t i = 0;
    for (auto _ : state) {
        double best = 1e300;
        zp::uint32 link = 0;
        for (const TSegment& s : d.segments) {
            const double v = SegmentDistance(s, d.local[i]);
            if (v <= best) {
                best = v;
                link = s.link;
            }
        }
        benchmark::DoNotOptimize(link);
        i = (i + 1) % d.positions.size();
    }
}

void NearestLink_rtree(benchmark::State& state)
{
    TData& d = *g_Data;
    size_t i = 0;
    std::vector<BValue> found;
    for (auto _ : state) {
        found.clear();
        d.rtree->query(bgi::nearest(BPoint(d.local[i].x, d.local[i].y), 1),
                       std::back_inserter(found));
        benchmark::DoNotOptimize(found.data());
        i = (i + 1) % d.positions.size();
    }
}

bool SetUp()
{
    g_Data = new TData;
    TData& d = *g_Data;
    const std::string root = TARVUNE_BENCH_QUERIES;
    char pattern[] = "/tmp/tarvune-bench-nearest-XXXXXX";
    if (!mkdtemp(pattern) ||
        !zp::System::SetPaths(Wide(root + "/").c_str(), false, Wide(root + "/").c_str(), false))
        return false;
    // The road grid's two tiles as the writer stored them.
    std::vector<zp::uint32> gridTiles;
    {
        FILE* f = std::fopen((root + "/links.tsv").c_str(), "r");
        char line[512];
        while (f && std::fgets(line, sizeof(line), f)) {
            unsigned long id = 0;
            if (std::sscanf(line, "tile\t%lu", &id) == 1)
                gridTiles.push_back(static_cast<zp::uint32>(id));
        }
        if (f)
            std::fclose(f);
    }
    if (gridTiles.size() != 2)
        return false;
    std::vector<zp::uint8> sections[2];
    zp::uint8 starts[2] = {0, 0};
    zp::uint32 counts[2] = {0, 0};
    {
        auto source = zp::make_shared<CDBReader>(nullptr);
        source->SetWeakSelf(source);
        if (!source->Create(Wide(root + "/WM_7_409.map").c_str(), nullptr) ||
            !source->OpenMaps(Wide(std::string(pattern) + "/").c_str()))
            return false;
        for (int k = 0; k < 2; ++k) {
            TTileHeader h;
            bool found = false;
            TReaderCustomization c;
            if (!source->GetTileHeader(gridTiles[k], &h, &found, c) || !found)
                return false;
            sections[k].resize(h.m_Sizes[6]);
            if (source->ReadMapData(gridTiles[k], 0, sections[k].data(), h.m_Sizes[6],
                                    KMapDataLinks, c) != static_cast<zp::int32>(h.m_Sizes[6]))
                return false;
            starts[k] = h.m_Extra;
            // the count: varints adding value >> 2 each, bit 0 set while another follows
            for (zp::uint32 at = 0; at < h.m_Extra;) {
                zp::uint32 value = 0;
                if (!ReadVarint(sections[k].data(), h.m_Extra, at, value))
                    return false;
                counts[k] += value >> 2;
                if (!(value & 1))
                    break;
            }
        }
        source->Close();
    }
    // Copies: tile pairs side by side, rows of pairs above each other.
    qttools::TTileXY left, right;
    if (!qttools::DecodeTileId(gridTiles[0], left) || !qttools::DecodeTileId(gridTiles[1], right))
        return false;
    if (right.column < left.column)
        std::swap(sections[0], sections[1]), std::swap(starts[0], starts[1]),
            std::swap(counts[0], counts[1]), std::swap(left, right);
    const zp::uint32 perPair = counts[0] + counts[1];
    const zp::uint32 pairs = (kLinks + perPair - 1) / perPair;
    const zp::uint32 side = static_cast<zp::uint32>(std::ceil(std::sqrt(pairs / 2.0)));
    zp::uint32 made = 0;
    for (zp::uint32 row = 0; row < side && made < pairs; ++row)
        for (zp::uint32 p = 0; p < 2 * side && made < pairs; ++p, ++made)
            for (int k = 0; k < 2; ++k) {
                const zp::uint32 id =
                    qttools::MakeTileId(left.column + 2 * p + k, left.row + row, 12);
                Tiles()[id] = TileBytes(id, sections[k], starts[k]);
            }
    // The reader over the copies.
    TStorageFactory previous = SetStorageFactory(&TMemoryStorage::Make);
    d.reader = zp::make_shared<CDBReader>(nullptr);
    d.reader->SetWeakSelf(d.reader);
    const bool opened = d.reader->Create(Wide(root + "/WM_7_409.map").c_str(), nullptr) &&
                        d.reader->OpenMaps(Wide(std::string(pattern) + "/").c_str());
    SetStorageFactory(previous);
    rmdir(pattern);
    if (!opened)
        return false;
    d.tools = CDBTools::Create(4, d.reader);
    if (!d.tools)
        return false;
    // Every segment decoded once, in the tools' local grid.
    const zp::LocalScale& scale = d.tools->GetLocalScale();
    TLinkAllDataEx road(d.reader);
    TReaderCustomization custom;
    custom.m_Context = 4;
    zp::int32 x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const auto& t : Tiles()) {
        TTileHeader h;
        bool found = false;
        if (!d.reader->GetTileHeader(t.first, &h, &found, custom) || !found)
            return false;
        x0 = std::min(x0, h.m_Rect.x0);
        y0 = std::min(y0, h.m_Rect.y0);
        x1 = std::max(x1, h.m_Rect.x1);
        y1 = std::max(y1, h.m_Rect.y1);
        zp::uint32 offset = 0;
        while (offset < h.m_Sizes[6] - h.m_Extra) {
            const zp::int32 n = d.reader->ReadLinkDraw(t.first, offset, road, 2, custom, 0);
            if (n <= 0)
                return false;
            const zp::uint32 index = static_cast<zp::uint32>(d.linkIds.size());
            d.linkIds.push_back(static_cast<zp::uint64>(t.first) << 32 | offset);
            for (zp::int32 i = 1; i < road.nNumPoints; ++i)
                d.segments.push_back(
                    {scale.ToLocal(
                         zp::Vec2<zp::int32>(road.pPoints[i - 1].x, road.pPoints[i - 1].y)),
                     scale.ToLocal(zp::Vec2<zp::int32>(road.pPoints[i].x, road.pPoints[i].y)),
                     index});
            offset += static_cast<zp::uint32>(n);
        }
    }
    std::vector<BValue> values;
    values.reserve(d.segments.size());
    for (const TSegment& s : d.segments)
        values.emplace_back(BSegment(BPoint(s.a.x, s.a.y), BPoint(s.b.x, s.b.y)), s.link);
    d.rtree = new bgi::rtree<BValue, bgi::rstar<16>>(values.begin(), values.end());
    std::mt19937 rng(7);
    std::uniform_int_distribution<zp::int32> rx(x0, x1 - 1), ry(y0, y1 - 1);
    for (zp::uint32 i = 0; i < kPositions; ++i) {
        zp::WgsPoint p;
        p.x = rx(rng);
        p.y = ry(rng);
        d.positions.push_back(p);
        d.local.push_back(scale.ToLocal(zp::Vec2<zp::int32>(p.x, p.y)));
    }
    // Agreement of ours with the R-tree over every position.
    zp::uint32 same = 0, equalDistance = 0, other = 0;
    TLinkAllDataEx out(d.reader);
    std::vector<BValue> found;
    for (zp::uint32 i = 0; i < kPositions; ++i) {
        zp::int32 distance = 0, segment = 0;
        d.tools->FindNearestMapObjects(d.positions[i], &out, distance, segment, 2, -1, 0,
                                       CDBTools::TLinkFilter());
        found.clear();
        d.rtree->query(bgi::nearest(BPoint(d.local[i].x, d.local[i].y), 1),
                       std::back_inserter(found));
        if (found.empty() || distance == 2147483647) {
            other += !(found.empty() && distance == 2147483647);
            continue;
        }
        const double exact = bg::distance(BPoint(d.local[i].x, d.local[i].y), found[0].first);
        const zp::uint64 id = static_cast<zp::uint64>(out.dwSquare) << 32 | out.dwUniqueLinkID;
        if (id == d.linkIds[found[0].second])
            ++same;
        else if (std::fabs(distance - exact / 2.0) <= 1.0)
            ++equalDistance;
        else
            ++other;
    }
    std::fprintf(stderr,
                 "NearestLink: %zu links, %zu segments; of %u positions %u same link, %u equal "
                 "distance, %u different (%.3f%% agree)\n",
                 d.linkIds.size(), d.segments.size(), kPositions, same, equalDistance, other,
                 100.0 * (same + equalDistance) / kPositions);
    benchmark::RegisterBenchmark("NearestLink:ours", NearestLink_ours)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NearestLink:bruteforce", NearestLink_bruteforce)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("NearestLink:bgi_rtree", NearestLink_rtree)
        ->Unit(benchmark::kMicrosecond);
    return true;
}

void TearDown()
{
    if (!g_Data)
        return;
    delete g_Data->rtree;
    g_Data->tools.reset();
    g_Data->reader.reset();
    delete g_Data;
    g_Data = nullptr;
    Tiles().clear();
}

zp::bench::BenchHooks g_Hooks(SetUp, TearDown);

} // namespace
