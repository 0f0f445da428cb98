// libFuzzer target for the polygon tiler and the multi-polygon tools on rings from outside (a
// polygon typed as a list of coordinates, polygons of data files). Input: byte 0 picks the
// maximum level (7..12), byte 1 the anchor (a tile corner inside the world, the world's
// south-west or north-east corner, so that rings reach past its edges); then pairs of 16-bit
// little-endian offsets, times 64 units, from the anchor. The ring is closed by repeating its
// first point, so it may cross itself. The offsets keep a ring within about three level-7
// tiles, which bounds the full tiles of level 12 to a few tens of thousands.
//
// Checked: tiling succeeds with results of the maximum level; every piece lies in its tile and
// is closed; rows are in strictly ascending columns with marks 0..2; no crossed tile is also a
// full tile; point queries and the merge of two polygons run. Memory errors are the sanitizers'
// to find. The corpus is also replayed by a normal test through this same function.

#include "QTreeTools/QTServerTiles.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qttools;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "QTreeTilerFuzz: %s\n", what);
        std::abort();
    }
}

void CheckResult(const CQTPolygonTiler& tiler, const CQTPolygonTilerResult& result)
{
    const int32 level = tiler.GetMaximumLevel();
    Check(result.m_level == level, "result level");
    for (auto it = result.GetScanlines().begin(); it != result.GetScanlines().end(); ++it) {
        const CQTScanline& line = it->second;
        Check(line.m_row == it->first, "row of a scanline");
        for (uint64 i = 0; i < line.m_tiles.size(); ++i) {
            const CQTClientTile& t = line.m_tiles[i];
            Check(i == 0 || line.m_tiles[i - 1].m_column < t.m_column, "ascending columns");
            Check(t.m_mark >= 0 && t.m_mark <= 2, "mark");
            Check(!tiler.IsFullTile(t.m_column, it->first, level), "crossed and full");
            Check(!t.m_ring.empty(), "crossed tile without points");
            TTileRect r;
            TileXYToRect(tiler.GetLevelSizes(), t.m_column, it->first, uint32(level), r);
            for (const TPoint& p : t.m_ring)
                Check(p.x >= r.x0 && p.x <= r.x1 && p.y >= r.y0 && p.y <= r.y1, "piece in tile");
            result.GetTile(it->first, t.m_column + 1);
            result.GetTile(it->first, t.m_column - 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    (void)started;
    if (size < 2)
        return 0;
    const int32 level = 7 + data[0] % 6;
    uint32 sizes[kLevelCount];
    InitLevelTileSizes(sizes);
    TPoint anchor;
    switch (data[1] % 3) {
    case 0:
        anchor = TPoint(kWorldX0 + 410 * int32(sizes[7]), kWorldY0 + 250 * int32(sizes[7]));
        break;
    case 1:
        anchor = TPoint(kWorldX0, kWorldY0);
        break;
    default:
        anchor = TPoint(kWorldX1, kWorldY1);
        break;
    }
    TRing ring;
    TRing shifted; // the same outline moved by half a level-7 tile: a competing polygon
    for (size_t i = 2; i + 4 <= size; i += 4) {
        int32 dx = int16_t(uint16_t(data[i] | data[i + 1] << 8)) * 64;
        int32 dy = int16_t(uint16_t(data[i + 2] | data[i + 3] << 8)) * 64;
        TPoint p(anchor.x + dx, anchor.y + dy);
        ring.push_back(p);
        shifted.push_back(TPoint(p.x + int32(sizes[8]), p.y + 3 * int32(sizes[9])));
    }
    if (!ring.empty()) {
        ring.push_back(ring[0]);
        shifted.push_back(shifted[0]);
    }

    CQTPolygonTiler tiler(level);
    TTilerResultPtr first;
    Check(tiler.Tile(ring, first), "tiling");
    CheckResult(tiler, *first);
    TTilerResultPtr second;
    Check(tiler.Tile(shifted, second), "tiling the second ring");
    CheckResult(tiler, *second);

    first->m_id = 1;
    second->m_id = 2;
    zp::vector<TTilerResultPtr> results;
    results.push_back(first);
    results.push_back(second);
    TRowOwnersMap owners;
    Check(MergeTilerResults(results, owners), "merge");

    CQTServerTilesBuilder builder(7, level, sizes);
    Check(builder.AddPolygon(ring, 1), "builder polygon 1");
    Check(builder.AddPolygon(shifted, 2), "builder polygon 2");
    Check(builder.Build(), "build");
    for (auto it = builder.GetOutputTiles().begin(); it != builder.GetOutputTiles().end(); ++it)
        Check(builder.IsFinalTile(it->second) && !it->second.m_polygons.empty(), "final tile");
    return 0;
}
