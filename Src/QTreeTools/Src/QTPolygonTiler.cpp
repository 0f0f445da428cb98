// The quad-tree polygon tiler, its result and the clipping helpers.
//
// Tiling descends level by level from 7: at each level only the crossed tiles are cut again,
// with the clipped piece of the ring that lies in them, so the work follows the ring's border.
// A wholly covered tile stops where it is found and goes into the full-tile set as its
// maximum-level descendants; a tile outside is dropped.

#include "QTreeTools/QTPolygonTiler.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/Log.h"

namespace qttools {

namespace {

constexpr const char* kTile = "qttools::CQTPolygonTiler::Tile";
constexpr uint64 kMaxRingPoints = 300000000; // 6 n + 16 must stay an int32

} // namespace

TEnvelope GetPolygonEnvelope(const TPoint* points, uint64 count)
{
    TEnvelope e(INT_MAX, INT_MAX, INT_MIN, INT_MIN, false);
    for (uint64 i = 0; i < count; ++i) {
        const TPoint& p = points[i];
        if (p.x < e.minX)
            e.minX = p.x;
        if (p.x > e.maxX)
            e.maxX = p.x;
        if (p.y < e.minY)
            e.minY = p.y;
        if (p.y > e.maxY)
            e.maxY = p.y;
    }
    return e;
}

bool IsTileRectangle(const TPoint* points, int32 count, const TEnvelope& rect)
{
    for (int32 i = 0; i < count; ++i) {
        const TPoint& p = points[i];
        if ((p.x != rect.minX && p.x != rect.maxX) || (p.y != rect.minY && p.y != rect.maxY))
            return false;
    }
    return true;
}

double GetPolygonArea(const TPoint* points, uint64 count)
{
    if (count < 3)
        return 0.0;
    // Each product fits an int64 (|x|, |y| <= 2^31). The sum is kept modulo 2^64: a partial
    // sum may leave the int64 range on a long ring even when the final one, twice the area,
    // fits; unsigned wrap-around makes the final value exact in that case.
    zp::uint64 acc = 0;
    for (uint64 i = 0; i < count; ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[i + 1 == count ? 0 : i + 1];
        acc += zp::uint64(zp::int64(a.x) * b.y);
        acc -= zp::uint64(zp::int64(b.x) * a.y);
    }
    zp::uint64 magnitude = zp::int64(acc) < 0 ? 0 - acc : acc;
    return double(magnitude / 2);
}

int32 ClipBufferCapacity(uint64 count)
{
    if (count > kMaxRingPoints)
        return 0;
    return int32(6 * count + 16);
}

// ---- CQTClientTile, CQTScanline ----

bool CQTClientTile::SetRing(const TPoint* points, int32 count)
{
    if (count <= 0)
        return true;
    if (!m_ring.reserve(m_ring.size() + uint64(count)))
        return false;
    return m_ring.insert_range(m_ring.end(), points, points + count) != nullptr;
}

TTileQuery CQTScanline::GetTile(int32 column) const
{
    TTileQuery q;
    q.m_tile.m_column = column;
    if (m_tiles.empty() || column < m_tiles.front().m_column || column > m_tiles.back().m_column)
        return q;
    // The first tile whose column is not less than column.
    uint64 lo = 0;
    uint64 hi = m_tiles.size();
    while (lo < hi) {
        uint64 mid = lo + (hi - lo) / 2;
        if (m_tiles[mid].m_column < column)
            lo = mid + 1;
        else
            hi = mid;
    }
    const CQTClientTile& t = m_tiles[lo];
    if (t.m_column == column) {
        q.m_present = true;
        q.m_tile.m_mark = t.m_mark;
        q.m_tile.m_ring = t.m_ring;
        if (q.m_tile.m_ring.alloc_failed())
            q.m_present = false; // no half answers: a crossed tile always carries its ring
        return q;
    }
    if (lo > 0 && m_tiles[lo - 1].m_mark == 0)
        q.m_present = true;
    return q;
}

bool CQTScanline::AddTile(int32 column, const TPoint* points, int32 count)
{
    CQTClientTile tile;
    tile.m_column = column;
    if (!tile.SetRing(points, count))
        return false;
    return m_tiles.push_back(std::move(tile));
}

bool CQTScanline::Merge(const CQTScanline& other)
{
    if (other.m_tiles.empty())
        return true;
    zp::vector<CQTClientTile> merged;
    if (!merged.reserve(m_tiles.size() + other.m_tiles.size()))
        return false;
    uint64 i = 0;
    uint64 j = 0;
    while (i < m_tiles.size() || j < other.m_tiles.size()) {
        int32 ci = i < m_tiles.size() ? m_tiles[i].m_column : INT_MAX;
        int32 cj = j < other.m_tiles.size() ? other.m_tiles[j].m_column : INT_MAX;
        bool mine = i < m_tiles.size() && (j == other.m_tiles.size() || ci <= cj);
        const CQTClientTile& src = mine ? m_tiles[i++] : other.m_tiles[j++];
        merged.push_back(src); // room reserved: no growth
        if (merged.back().m_ring.alloc_failed())
            return false;
    }
    m_tiles.swap(merged);
    return true;
}

// ---- CQTPolygonTilerResult ----

TTileQuery CQTPolygonTilerResult::GetTile(int32 row, int32 column) const
{
    auto it = m_scanlines.find(row);
    if (it == m_scanlines.end()) {
        TTileQuery q;
        q.m_tile.m_column = column;
        return q;
    }
    return it->second.GetTile(column);
}

CQTScanline* CQTPolygonTilerResult::GetScanline(int32 row)
{
    if (m_current && m_current->m_row == row)
        return m_current;
    CQTScanline empty;
    empty.m_row = row;
    int32 key = row;
    auto ins = m_scanlines.emplace(std::move(key), std::move(empty));
    if (ins.first.is_null())
        return nullptr;
    m_current = &ins.first->second;
    return m_current;
}

bool CQTPolygonTilerResult::AddTile(int32 row, int32 column, const TPoint* points, int32 count)
{
    CQTScanline* s = GetScanline(row);
    return s && s->AddTile(column, points, count);
}

CQTScanline CQTPolygonTilerResult::CopyScanline(int32 row, bool& ok)
{
    CQTScanline* s = GetScanline(row);
    ok = s != nullptr;
    if (!ok)
        return CQTScanline();
    CQTScanline copy(*s);
    ok = !copy.m_tiles.alloc_failed();
    for (const CQTClientTile& t : copy.m_tiles)
        ok = ok && !t.m_ring.alloc_failed();
    return copy;
}

bool CQTPolygonTilerResult::Merge(const CQTPolygonTilerResult& other)
{
    if (other.m_level != m_level)
        return false;
    for (auto it = other.m_scanlines.begin(); it != other.m_scanlines.end(); ++it) {
        auto mine = m_scanlines.find(it->first);
        if (mine != m_scanlines.end()) {
            if (!mine->second.Merge(it->second))
                return false;
            continue;
        }
        auto ins = m_scanlines.insert(*it);
        if (ins.first.is_null() || ins.first->second.m_tiles.alloc_failed())
            return false;
        for (const CQTClientTile& t : ins.first->second.m_tiles) {
            if (t.m_ring.alloc_failed())
                return false;
        }
    }
    return true;
}

// ---- CQTPolygonClipper ----

bool CQTPolygonClipper::Prepare(int32 n)
{
    int32 capacity = ClipBufferCapacity(uint64(n < 0 ? 0 : n));
    if (capacity == 0)
        return false;
    if (capacity <= m_capacity)
        return true;
    if (!m_buffer1.resize(uint64(capacity)) || !m_buffer2.resize(uint64(capacity)))
        return false;
    m_capacity = capacity;
    return true;
}

int32 CQTPolygonClipper::ClipPrepared(const TPoint* ring, int32 n, const TEnvelope& env,
                                      const TEnvelope& rect, const TPoint*& out)
{
    m_out = nullptr;
    int32 k = zp::Geometry2D<int32>::ClipPolygon(ring, n, env, m_buffer1.data(), m_buffer2.data(),
                                                 rect, m_out, true, true, m_capacity);
    out = m_out;
    return k;
}

int32 CQTPolygonClipper::Clip(const TPoint* ring, int32 n, const TEnvelope& env,
                              const TEnvelope& rect, const TPoint*& out)
{
    out = nullptr;
    if (!Prepare(n))
        return -1;
    return ClipPrepared(ring, n, env, rect, out);
}

// ---- CQTPolygonTiler ----

CQTPolygonTiler::CQTPolygonTiler(int32 maximumLevel) : m_maximumLevel(maximumLevel)
{
    InitLevelTileSizes(m_levelSizes);
}

bool CQTPolygonTiler::IsFullTile(int32 column, int32 row, int32 level) const
{
    if (column < 0 || row < 0 || level < 0 || level > int32(kMaxLevel32))
        return false;
    return m_fullTiles.count(MakeTileId(uint32(column), uint32(row), uint32(level))) != 0;
}

bool CQTPolygonTiler::AddFullTiles(const TEnvelope& rect)
{
    TTileRect range;
    if (!RectToTileRange(m_levelSizes, ToTileRect(rect), uint32(m_maximumLevel), range))
        return true;
    for (int32 r = range.y0; r < range.y1; ++r) {
        for (int32 c = range.x0; c < range.x1; ++c) {
            uint32 id = MakeTileId(uint32(c), uint32(r), uint32(m_maximumLevel));
            // Ids grow with the column inside a row: the end is the right hint.
            if (m_fullTiles.insert(m_fullTiles.end(), id).is_null())
                return false;
        }
    }
    return true;
}

bool CQTPolygonTiler::_TileLevel(const TPoint* ring, int32 n, int32 level, TTilerResultPtr& result)
{
    result = zp::make_shared<CQTPolygonTilerResult>();
    if (!result)
        return false;
    result->m_level = level;
    TEnvelope env = GetPolygonEnvelope(ring, uint64(n));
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
                continue; // outside
            if (k == 5 && IsTileRectangle(clipped, k, rect)) {
                if (!AddFullTiles(rect))
                    return false;
                continue;
            }
            if (!result->AddTile(r, c, clipped, k))
                return false;
        }
    }
    return true;
}

bool CQTPolygonTiler::_TileFurther(TTilerResultPtr& previous, int32 level, TTilerResultPtr& result)
{
    if (!previous)
        return false;
    zp::vector<TTilerResultPtr> subs;
    const CQTPolygonTilerResult::TScanlines& rows =
        static_cast<const CQTPolygonTilerResult&>(*previous).GetScanlines();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        for (const CQTClientTile& tile : it->second.m_tiles) {
            if (tile.m_ring.empty()) {
                ZP_LOG(zp::Log::Error, "<%s> Scanline tile has no poly points!",
                       "qttools::CQTPolygonTiler::_TileFurther");
                ++m_droppedTiles;
                continue;
            }
            TTilerResultPtr sub;
            if (!_TileLevel(tile.m_ring.data(), int32(tile.m_ring.size()), level, sub))
                return false;
            if (!subs.push_back(std::move(sub)))
                return false;
        }
    }
    result = zp::make_shared<CQTPolygonTilerResult>();
    if (!result)
        return false;
    result->m_level = level;
    for (const TTilerResultPtr& sub : subs) {
        if (!result->Merge(*sub))
            return false;
    }
    previous = TTilerResultPtr();
    return true;
}

void CQTPolygonTiler::_MarkScanlines(CQTPolygonTilerResult& result) const
{
    const int32 level = result.m_level;
    CQTPolygonTilerResult::TScanlines& rows = result.GetScanlines();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        zp::vector<CQTClientTile>& tiles = it->second.m_tiles;
        const int32 row = it->first;
        for (uint64 i = 0; i < tiles.size(); ++i) {
            const int32 c = tiles[i].m_column;
            if (i + 1 < tiles.size() && tiles[i + 1].m_column - c == 1)
                continue; // the east neighbour is crossed
            if (IsFullTile(c + 1, row, level) && tiles[i].m_mark != 1)
                continue; // the east neighbour is inside
            tiles[i].m_mark = 1;
            if (i == 0)
                tiles[i].m_mark = 2;
            else if (c - tiles[i - 1].m_column != 1 && !IsFullTile(c - 1, row, level))
                tiles[i].m_mark = 2;
        }
    }
}

bool CQTPolygonTiler::Tile(const TRing& ring, TTilerResultPtr& result)
{
    m_fullTiles.clear();
    m_fullTiles.clear_alloc_failed();
    auto fail = [&result]() {
        result = zp::make_shared<CQTPolygonTilerResult>();
        return false;
    };
    if (m_maximumLevel < kFirstTilerLevel || m_maximumLevel > int32(kMaxLevel32)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Maximum level %d outside 7..12", "QTreeTools", kTile,
               m_maximumLevel);
        return fail();
    }
    if (ring.size() > kMaxRingPoints) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Ring of %llu points too long", "QTreeTools", kTile,
               static_cast<unsigned long long>(ring.size()));
        return fail();
    }
    bool ok = _TileLevel(ring.data(), int32(ring.size()), kFirstTilerLevel, result);
    for (int32 level = kFirstTilerLevel; ok && level != m_maximumLevel;) {
        ++level;
        TTilerResultPtr next;
        ok = _TileFurther(result, level, next);
        result = next;
    }
    if (!ok || m_fullTiles.alloc_failed()) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Out of memory", "QTreeTools", kTile);
        m_fullTiles.clear();
        return fail();
    }
    _MarkScanlines(*result);
    return true;
}

} // namespace qttools
