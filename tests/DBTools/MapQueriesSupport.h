#pragma once

// The map queries' tests: a writer fixture opened through the reader with the real storage
// (world map and region files in a temporary root), and an oracle that holds every link and
// named node of the fixture in memory, decoded by the reader's own per-record reads, with
// brute-force geometry in doubles on the same local grid.

#include "../DBReader/DBReaderTestSupport.h"

#include "DBReader/LinkData.h"
#include "DBReader/NodeData.h"
#include "DBTools/DBTools.h"

#include "Platform/Math/LocalScale.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <set>

namespace mqtest {

using namespace dbtest;
using DBTools::CDBTools;

struct OracleLink
{
    uint32 tile = 0;
    uint32 offset = 0;
    uint8 drawType = 0;
    uint32 drawFlags = 0;
    uint32 routeFlags = 0;
    uint32 adminRef = 0xFFFFFFFFu;
    uint32 nameOffset = 0xFFFFFFFFu;
    std::vector<zp::WgsPoint> points;
};

struct OracleNode
{
    uint32 tile = 0;
    uint16 kind = 0;
    uint16 A = 0;
    uint32 group = 0;
    uint32 flags = 0;
    uint32 value = 0;
    int32 name = 0;
    zp::WgsPoint pos;
};

struct Fixture
{
    const char* dir;
    const char* world;
    bool own = false; // made for these tests (roads in finest-level tiles)
    std::string Path() const
    {
        return own ? std::string(TARVUNE_QUERY_FIXTURES) + "/" + dir : FixtureDir(dir);
    }
};

inline std::vector<Fixture> RoadFixtures()
{
    std::vector<Fixture> out = {{"roadgrid-byte", "WM_7_271.map"},
                                {"roadgrid-bit", "WM_7_409.map"}};
#if TARVUNE_HAVE_OSM
    out.push_back({"oakland12-byte", "WM_7_271.map", true});
    out.push_back({"oakland12-bit", "WM_7_409.map", true});
    out.push_back({"munich12-byte", "WM_7_271.map", true});
    out.push_back({"munich12-bit", "WM_7_409.map", true});
#endif
    return out;
}

// The exact distance in local units from p to segment a-b (doubles).
inline double SegmentDistance(const zp::Vec2<int32>& a, const zp::Vec2<int32>& b,
                              const zp::Vec2<int32>& p)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0.0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return std::sqrt(qx * qx + qy * qy);
}

class MapQueriesTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-queries-XXXXXX";
        m_root = mkdtemp(pattern);
        scale.Init(zp::LocalScale::KNoLatitude, 0.0);
    }
    void TearDown() override
    {
        tools.reset();
        reader.reset();
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    // Opens a fixture (world map and its regions) and makes the tools; loads the oracle.
    bool Open(const Fixture& f)
    {
        tools.reset();
        reader.reset();
        links.clear();
        nodes.clear();
        bounds = zp::WgsRect();
        std::filesystem::remove_all(m_root);
        std::string dir = f.Path();
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::create_directories(m_root + "/cache");
        std::filesystem::copy_file(dir + "/" + f.world, m_root + "/" + f.world);
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string());
        if (!zp::System::SetPaths(Wide(m_root + "/").c_str(), true, Wide(m_root + "/").c_str(),
                                  true))
            return false;
        utils.reset(new FakeLanguageUtils(dir));
        reader = zp::make_shared<CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        if (!reader->Create(Wide(m_root + "/" + f.world).c_str(), nullptr) ||
            !reader->OpenMaps(Wide(m_root + "/cache/").c_str()))
            return false;
        tools = CDBTools::Create(4, reader);
        return tools && LoadOracle(dir);
    }

    // Every tile of the finest level over the fixture's road box (from the writer's link list)
    // widened by two tiles; links and named nodes of each tile through the reader.
    bool LoadOracle(const std::string& dir)
    {
        std::set<uint32> roadTiles, listed;
        for (const auto& row : ReadTsv(dir + "/links.tsv")) {
            if (row.size() >= 5 && row[0] != "tile")
                roadTiles.insert(static_cast<uint32>(std::stoul(row[4])));
            if (row.size() >= 2 && row[0] == "tile")
                listed.insert(static_cast<uint32>(std::stoul(row[1])));
        }
        const CMapBaseValues& v = *reader->GetBaseValues();
        zp::WgsRect box;
        for (uint32 t : roadTiles) {
            qttools::TTileRect r;
            qttools::TileIdToRect(v.m_LevelTileSizes, t, r);
            box.left = box.IsEmpty() ? r.x0 : std::min(box.left, r.x0);
            box.top = box.IsEmpty() ? r.y0 : std::min(box.top, r.y0);
            box.right = box.right == zp::WgsRect::kEmpty ? r.x1 : std::max(box.right, r.x1);
            box.bottom = box.bottom == zp::WgsRect::kEmpty ? r.y1 : std::max(box.bottom, r.y1);
        }
        if (box.IsEmpty())
            return false;
        const int32 tileSize = static_cast<int32>(v.m_LevelTileSizes[v.m_MaxLevel]);
        qttools::TTileRect wide{box.left - 2 * tileSize, box.top - 2 * tileSize,
                                box.right + 2 * tileSize, box.bottom + 2 * tileSize};
        zp::vector<uint32> tiles;
        bool finest = true;
        for (uint32 t : roadTiles)
            finest = finest && qttools::GetTileLevel(t) == v.m_MaxLevel;
        if (!finest) {
            // roads and named points in one coarser tile (the reader tests' layout)
            for (uint32 t : roadTiles)
                tiles.push_back(t);
        } else if (!reader->GetTilesInRect(wide, tiles, TReaderCustomization(), false,
                                           v.m_MaxLevel)) {
            return false;
        } else {
            for (uint32 t : listed) // the named points' coarser tile
                if (qttools::GetTileLevel(t) != v.m_MaxLevel)
                    tiles.push_back(t);
        }
        TLinkAllDataEx road(reader);
        for (uint32 t : tiles) {
            TTileHeader h;
            bool found = false;
            TReaderCustomization c;
            c.m_Context = 4;
            if (!reader->GetTileHeader(t, &h, &found, c) || !found)
                continue;
            if (h.HasSection(6)) {
                uint32 offset = 0;
                while (offset < h.m_Sizes[6] - h.m_Extra) {
                    int32 n = reader->ReadLinkDraw(t, offset, road, 0xC02, c, 0);
                    if (n <= 0) {
                        ADD_FAILURE() << "link " << offset << " of tile " << t;
                        return false;
                    }
                    OracleLink l;
                    l.tile = t;
                    l.offset = offset;
                    l.drawType = road.nbLinkDrawType;
                    l.drawFlags = road.dwDrawFlags;
                    l.routeFlags = road.dwRouteFlags;
                    l.adminRef = road.dwAdminRef;
                    l.nameOffset = road.dwNameOffset;
                    l.points.assign(road.pPoints, road.pPoints + road.nNumPoints);
                    links.push_back(l);
                    offset += static_cast<uint32>(n);
                }
            }
            if (h.HasSection(3) && h.m_Sizes[3] > 0) {
                std::vector<uint8_t> data(h.m_Sizes[3]);
                if (reader->ReadMapData(t, 0, data.data(), h.m_Sizes[3], KMapDataNodes, c) !=
                    static_cast<int32>(h.m_Sizes[3]))
                    return false;
                struct TArena : IAllocator
                {
                    std::vector<std::vector<uint8_t>> blocks;
                    void* Allocate(zp::uint64 bytes) override
                    {
                        blocks.emplace_back(bytes ? bytes : 1);
                        return blocks.back().data();
                    }
                } arena;
                TReaderCustomization withArena = c;
                withArena.m_pAllocator = &arena;
                CNodeSectionReader nr(v);
                if (!nr.EnumerateTileNodes(
                        h, data.data(), h.m_Sizes[3], withArena,
                        CNodeSectionReader::TNodeCallback([&](TDrawNode& n, uint32 group) {
                            OracleNode o;
                            o.tile = t;
                            o.kind = n.kind;
                            o.A = n.A;
                            o.group = group;
                            o.flags = n.flags;
                            o.value = static_cast<uint32>(n.GetValueField());
                            if (n.flags & 1)
                                o.value &= 0xFFFF;
                            o.name = n.GetNameCount() ? n.GetNameId(0) : 0;
                            o.pos = n.pos;
                            nodes.push_back(o);
                            return true;
                        }),
                        0xF)) {
                    ADD_FAILURE() << "nodes of tile " << t;
                    return false;
                }
            }
        }
        for (const OracleLink& l : links)
            for (const zp::WgsPoint& p : l.points) {
                bounds.left = std::min(bounds.left == zp::WgsRect::kEmpty ? p.x : bounds.left, p.x);
                bounds.right =
                    std::max(bounds.right == zp::WgsRect::kEmpty ? p.x : bounds.right, p.x);
                bounds.top = std::min(bounds.top == zp::WgsRect::kEmpty ? p.y : bounds.top, p.y);
                bounds.bottom =
                    std::max(bounds.bottom == zp::WgsRect::kEmpty ? p.y : bounds.bottom, p.y);
            }
        return !links.empty();
    }

    // Exact local distance of p to a link.
    double LinkDistance(const OracleLink& l, const zp::WgsPoint& p) const
    {
        const zp::Vec2<int32> q = scale.ToLocal(zp::Vec2<int32>(p.x, p.y));
        double best = std::numeric_limits<double>::infinity();
        for (size_t i = 1; i < l.points.size(); ++i) {
            const zp::Vec2<int32> a =
                scale.ToLocal(zp::Vec2<int32>(l.points[i - 1].x, l.points[i - 1].y));
            const zp::Vec2<int32> b = scale.ToLocal(zp::Vec2<int32>(l.points[i].x, l.points[i].y));
            best = std::min(best, SegmentDistance(a, b, q));
        }
        return best;
    }
    const OracleLink* FindLink(uint32 tile, uint32 offset) const
    {
        for (const OracleLink& l : links)
            if (l.tile == tile && l.offset == offset)
                return &l;
        return nullptr;
    }
    // Random positions over the road box widened by margin packed units.
    std::vector<zp::WgsPoint> RandomPositions(uint32 count, int32 margin, uint32 seed) const
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32> x(bounds.left - margin, bounds.right + margin);
        std::uniform_int_distribution<int32> y(bounds.top - margin, bounds.bottom + margin);
        std::vector<zp::WgsPoint> out(count);
        for (auto& p : out) {
            p.x = x(rng);
            p.y = y(rng);
        }
        return out;
    }

    std::string m_root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    zp::shared_ptr<CDBTools> tools;
    zp::LocalScale scale;
    std::vector<OracleLink> links;
    std::vector<OracleNode> nodes;
    zp::WgsRect bounds;
};

} // namespace mqtest
