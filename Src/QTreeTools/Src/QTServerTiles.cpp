// Multi-polygon tiling: the server-tile builder, the merge of tiler results and the ordering
// helpers.

#include "QTreeTools/QTServerTiles.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cfloat>

namespace qttools {

// ---- CQTServerTilesBuilder ----

CQTServerTilesBuilder::CQTServerTilesBuilder(int32 startLevel, int32 maximumLevel,
                                             const uint32* levelSizes)
    : m_startLevel(startLevel), m_maximumLevel(maximumLevel), m_levelSizes(levelSizes)
{
}

bool CQTServerTilesBuilder::CheckLevels(const char* function) const
{
    if (m_startLevel >= 0 && m_startLevel <= m_maximumLevel &&
        m_maximumLevel <= int32(kMaxLevel32) && m_levelSizes)
        return true;
    ZP_LOG(zp::Log::Error, "<%s><%s> Levels %d..%d outside 0..12", "QTreeTools", function,
           m_startLevel, m_maximumLevel);
    return false;
}

bool CQTServerTilesBuilder::AddPolygon(TRing ring, int32 id)
{
    if (!CheckLevels("qttools::CQTServerTilesBuilder::AddPolygon"))
        return false;
    return _AddPolygonAtLevel(ring.data(), int32(ring.size()), id, m_startLevel);
}

bool CQTServerTilesBuilder::_AddPolygonAtLevel(const TPoint* ring, int32 n, int32 id, int32 level)
{
    TEnvelope env = GetPolygonEnvelope(ring, uint64(n < 0 ? 0 : n));
    TTileRect range;
    if (n <= 0 || !RectToTileRange(m_levelSizes, ToTileRect(env), uint32(level), range))
        return true;
    if (!m_clipper.Prepare(n))
        return false;
    for (int32 r = range.y0; r < range.y1; ++r) {
        for (int32 c = range.x0; c < range.x1; ++c) {
            TTileRect tile;
            TileXYToRect(m_levelSizes, c, r, uint32(level), tile);
            TEnvelope rect = ToEnvelope(tile);
            const TPoint* clipped = nullptr;
            int32 k = m_clipper.ClipPrepared(ring, n, env, rect, clipped);
            if (k == 0)
                continue;
            uint32 t = MakeTileId(uint32(c), uint32(r), uint32(level));
            CQTServerTile empty;
            empty.m_id = t;
            uint32 key = t;
            auto ins = m_work.emplace(std::move(key), std::move(empty));
            if (ins.first.is_null())
                return false;
            CQTServerTile& work = ins.first->second;
            work.m_id = t;
            PolygonWrapper piece;
            piece.m_id = id;
            bool full = k == 5 && IsTileRectangle(clipped, k, rect);
            if (!full && !piece.m_ring.insert_range(piece.m_ring.end(), clipped, clipped + k))
                return false;
            if (!work.m_polygons.push_back(std::move(piece)))
                return false;
        }
    }
    return true;
}

bool CQTServerTilesBuilder::IsFinalTile(const CQTServerTile& tile) const
{
    if (tile.m_polygons.size() == 1)
        return true;
    for (const PolygonWrapper& p : tile.m_polygons) {
        if (p.m_ring.empty())
            return true;
    }
    return GetTileLevel(tile.m_id) == m_maximumLevel;
}

bool CQTServerTilesBuilder::AddOutputTile(const CQTServerTile& tile)
{
    auto it = m_output.find(tile.m_id);
    if (it != m_output.end()) {
        it->second = tile;
        return !it->second.m_polygons.alloc_failed();
    }
    auto ins = m_output.insert(tile.m_id, tile);
    return !ins.first.is_null() && !ins.first->second.m_polygons.alloc_failed();
}

bool CQTServerTilesBuilder::Build()
{
    if (!CheckLevels("qttools::CQTServerTilesBuilder::Build"))
        return false;
    while (!m_work.empty()) {
        TTiles level(std::move(m_work));
        m_work = TTiles();
        for (auto it = level.begin(); it != level.end(); ++it) {
            const CQTServerTile& tile = it->second;
            if (IsFinalTile(tile)) {
                if (!AddOutputTile(tile))
                    return false;
                continue;
            }
            int32 next = GetTileLevel(tile.m_id) + 1;
            for (const PolygonWrapper& p : tile.m_polygons) {
                if (!_AddPolygonAtLevel(p.m_ring.data(), int32(p.m_ring.size()), p.m_id, next))
                    return false;
            }
        }
    }
    return true;
}

// ---- merging tiler results ----

const TOwnerCandidate& PickTileOwner(const zp::vector<TOwnerCandidate>& candidates, double tileArea)
{
    if (candidates.size() == 1)
        return candidates[0];
    const TOwnerCandidate* best = nullptr;
    double bestArea = DBL_MIN;
    const TOwnerCandidate* inside = nullptr; // the covering candidate of the largest id so far
    for (const TOwnerCandidate& c : candidates) {
        if (c.m_tile.m_ring.empty()) {
            if (!inside || static_cast<uint32>(c.m_id) > static_cast<uint32>(inside->m_id))
                inside = &c;
            continue;
        }
        double area = GetPolygonArea(c.m_tile.m_ring);
        if (area > bestArea) {
            best = &c;
            bestArea = area;
        }
    }
    if (inside && bestArea / tileArea < 0.5)
        return *inside;
    return best ? *best : candidates[0];
}

namespace {

bool AppendOwner(TRowOwners& row, int32 id, int32 column)
{
    return row.m_owners.push_back(zp::pair<int32, int32>(id, column));
}

} // namespace

bool MergeTilerResults(const zp::vector<TTilerResultPtr>& results, TRowOwnersMap& out)
{
    out.clear();
    if (results.size() < 2)
        return true;
    const int32 level = results[0]->m_level;
    for (const TTilerResultPtr& r : results) {
        if (!r || r->m_level != level || level < 0 || level > int32(kMaxLevel32)) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Results of different or invalid levels", "QTreeTools",
                   "qttools::MergeTilerResults");
            return false;
        }
    }
    uint32 sizes[kLevelCount];
    InitLevelTileSizes(sizes);
    TTileRect tile;
    TileXYToRect(sizes, 0, 0, uint32(level), tile);
    const double tileArea = double(zp::int64(tile.x1 - tile.x0) * zp::int64(tile.y1 - tile.y0));

    auto fail = [&out]() {
        out.clear();
        return false;
    };
    for (const TTilerResultPtr& r : results) {
        const CQTPolygonTilerResult& result = *r;
        for (auto it = result.GetScanlines().begin(); it != result.GetScanlines().end(); ++it) {
            const CQTScanline& line = it->second;
            if (line.m_tiles.empty())
                continue;
            int32 row = it->first;
            auto ins = out.emplace(std::move(row), TRowOwners());
            if (ins.first.is_null())
                return fail();
            TRowOwners& owners = ins.first->second;
            if (!owners.m_results.push_back(r))
                return fail();
            owners.m_firstColumn = std::min(owners.m_firstColumn, line.m_tiles.front().m_column);
            owners.m_lastColumn = std::max(owners.m_lastColumn, line.m_tiles.back().m_column);
        }
    }
    zp::vector<TOwnerCandidate> candidates;
    for (auto it = out.begin(); it != out.end(); ++it) {
        const int32 row = it->first;
        TRowOwners& owners = it->second;
        if (owners.m_results.size() == 1) {
            const CQTPolygonTilerResult& only = *owners.m_results[0];
            const CQTScanline& line = only.GetScanlines().find(row)->second;
            for (const CQTClientTile& t : line.m_tiles) {
                if (!AppendOwner(owners, only.m_id, t.m_column))
                    return fail();
            }
            continue;
        }
        for (int32 c = owners.m_firstColumn; c <= owners.m_lastColumn; ++c) {
            candidates.clear();
            for (const TTilerResultPtr& q : owners.m_results) {
                TTileQuery answer = q->GetTile(row, c);
                if (!answer.m_present)
                    continue;
                TOwnerCandidate cand;
                cand.m_id = q->m_id;
                cand.m_tile = std::move(answer.m_tile);
                if (!candidates.push_back(std::move(cand)))
                    return fail();
            }
            if (candidates.empty())
                continue;
            if (!AppendOwner(owners, PickTileOwner(candidates, tileArea).m_id, c))
                return fail();
        }
    }
    return true;
}

// ---- ordering ----

CQTPolygonOrder::CQTPolygonOrder(zp::vector<const TRing*> rings)
{
    struct TKey
    {
        zp::int64 diagonal;
        uint32 index;
    };
    zp::vector<TKey> keys;
    if (!keys.reserve(rings.size()) || !m_ranks.resize(rings.size())) {
        m_failed = true;
        m_ranks.release();
        return;
    }
    for (uint64 i = 0; i < rings.size(); ++i) {
        zp::int64 diagonal = 0;
        if (!rings[i]->empty()) {
            TEnvelope e = GetPolygonEnvelope(*rings[i]);
            diagonal = zp::Vec2Int::DistanceRounded(TPoint(e.minX, e.maxY), TPoint(e.maxX, e.minY));
        }
        keys.push_back(TKey{diagonal, uint32(i)});
    }
    std::sort(keys.begin(), keys.end(),
              [](const TKey& a, const TKey& b) { return a.diagonal > b.diagonal; });
    for (uint64 pos = 0; pos < keys.size(); ++pos)
        m_ranks[keys[pos].index] = uint32(pos);
    rings.release();
}

void SortByDescendingId(zp::vector<PolygonWrapper>& polygons)
{
    std::sort(polygons.begin(), polygons.end(),
              [](const PolygonWrapper& a, const PolygonWrapper& b) { return a.m_id > b.m_id; });
}

} // namespace qttools
