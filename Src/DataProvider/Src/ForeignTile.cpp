// Foreign database tiles: the three sub-tiles and the objects they make from the records.

#include "DataProvider/ForeignDatabaseProvider.h"

#include "Platform/Math/Geometry2D.h"

#include <cstdlib>

namespace dp {

namespace {

using TPoint = zp::Vec2<zp::int32>;

// Within 256 units, compared as 32-bit integers.
bool Near(zp::int32 a, zp::int32 b)
{
    const zp::int64 d = zp::int64(a) - zp::int64(b);
    return d > -256 && d < 256;
}

bool IsListed(const zp::vector<zp::uint32>& list, zp::uint64 i)
{
    for (zp::uint32 v : list) {
        if (v == i)
            return true;
    }
    return false;
}

} // namespace

CForeignTile::CForeignTile(zp::uint64 tileId, CForeignDatabaseProvider* provider)
    : IComboTile(tileId), CFdwDataTile(tileId, provider), m_rectTileId(tileId),
      m_symbolTile(zp::make_shared<CFdwSymbolTile>(tileId, this)),
      m_polylineTile(zp::make_shared<CFdwPolylineTile>(tileId, this)),
      m_polygonTile(zp::make_shared<CFdwPolygonTile>(tileId, this)), m_provider(provider)
{
}

CForeignTile::~CForeignTile()
{
    m_polygonTile.reset();
    m_polylineTile.reset();
    m_symbolTile.reset();
    records.clear();
}

bool CForeignTile::IsCurrent(const CDataProvider::TTilePtr& subTile)
{
    return m_provider && !m_provider->IsTileOutdated(subTile);
}

template <class F> void CForeignTile::ForEachRecord(F f)
{
    for (const zp::shared_ptr<CFdwData>& record : records) {
        if (record && record->owner && record->owner->source)
            f(record);
    }
}

// --- symbols ---

TPoint CForeignTile::CFdwSymbolTile::CFdwSymbol::GetPosition()
{
    const CFdwData& r = *m_record;
    if (r.points.empty())
        return TPoint();
    if (r.type == 2)
        return zp::Geometry2D<zp::int32>::PolylineMidpoint(r.points.data(),
                                                           zp::uint32(r.points.size()));
    return r.points[0];
}

zp::int32 CForeignTile::CFdwSymbolTile::CollectObjects(const void*, IObjectFilter*)
{
    if (!m_objects.empty() || !m_tile->IsCurrent(m_tile->m_symbolTile))
        return 0;
    m_tile->ForEachRecord([this](const zp::shared_ptr<CFdwData>& record) {
        zp::shared_ptr<CFdwSymbol> symbol = zp::make_shared<CFdwSymbol>(record);
        if (symbol)
            m_objects.push_back(symbol);
    });
    return 0;
}

zp::shared_ptr<CSymbolDataProvider::CSymbol>
CForeignTile::CFdwSymbolTile::GetObject(zp::uint32 index)
{
    if (index >= m_objects.size())
        return zp::shared_ptr<CSymbolDataProvider::CSymbol>();
    return zp::shared_ptr<CSymbolDataProvider::CSymbol>(m_objects[index]);
}

// --- polygons ---

zp::int32 CForeignTile::CFdwPolygonTile::CollectObjects(const void*, IObjectFilter*)
{
    if (!m_objects.empty() || !m_tile->IsCurrent(m_tile->m_polygonTile))
        return 0;
    m_tile->ForEachRecord([this](const zp::shared_ptr<CFdwData>& record) {
        if (record->type != 4)
            return;
        zp::shared_ptr<CFdwPolygon> polygon = zp::make_shared<CFdwPolygon>(record);
        if (polygon)
            m_objects.push_back(polygon);
    });
    return 0;
}

CPolylineDataProvider::CPolyline* CForeignTile::CFdwPolygonTile::GetObject(zp::uint32 index)
{
    return index < m_objects.size() ? m_objects[index].get() : nullptr;
}

// --- polylines and outlines ---

zp::int32 CForeignTile::CFdwPolylineTile::CollectObjects(const void*, IObjectFilter*)
{
    if (!m_objects.empty() || !m_tile->IsCurrent(m_tile->m_polylineTile))
        return 0;
    m_tile->ForEachRecord([this](const zp::shared_ptr<CFdwData>& record) {
        if (record->type == 2) {
            zp::shared_ptr<CFdwPolyline> line = zp::make_shared<CFdwPolyline>(record);
            if (line)
                m_objects.push_back(line);
        } else if (record->type == 4) {
            AddOutline(record);
        }
    });
    return 0;
}

CPolylineDataProvider::CPolyline* CForeignTile::CFdwPolylineTile::GetObject(zp::uint32 index)
{
    return index < m_objects.size() ? m_objects[index].get() : nullptr;
}

void CForeignTile::CFdwPolylineTile::AddPiece(const zp::shared_ptr<CFdwData>& record,
                                              const TPoint* run, zp::uint64 count)
{
    if (count < 2)
        return;
    zp::shared_ptr<CFdwData> data = record;
    if (count != record->points.size()) {
        data = zp::make_shared<CFdwData>(*record);
        if (!data || data->points.size() != record->points.size() || !data->points.resize(count))
            return; // left out; the rest goes on
        for (zp::uint64 i = 0; i < count; ++i)
            data->points[i] = run[i];
    }
    zp::shared_ptr<CFdwPolyline> line = zp::make_shared<CFdwPolyline>(data);
    if (line)
        m_objects.push_back(line);
}

// Runs of the outline that leave out corner points, edges along the tile border and edges
// between two cut vertices. The closing edge is never drawn.
void CForeignTile::CFdwPolylineTile::AddOutline(const zp::shared_ptr<CFdwData>& record)
{
    const TRect rect = TileRect(m_tile->m_rectTileId & 0xFFFFFFFFull);
    const zp::vector<TPoint>& points = record->points;
    const zp::vector<zp::uint32>& cuts = record->cutVertices;
    const zp::uint64 n = points.size();
    zp::vector<TPoint> run;
    if (n == 0 || !run.reserve(n))
        return; // no run buffer: the outline is left out
    for (zp::uint64 i = 0; i < n; ++i) {
        const TPoint& p = points[i];
        const bool corner = (Near(p.x, rect.x0) || Near(p.x, rect.x1)) &&
                            (Near(p.y, rect.y0) || Near(p.y, rect.y1));
        if (corner) {
            AddPiece(record, run.data(), run.size());
            run.clear();
            continue;
        }
        run.push_back(p);
        bool ends = i + 1 == n;
        if (!ends) {
            const TPoint& q = points[i + 1];
            const bool onBorder = (p.x == q.x && (Near(p.x, rect.x0) || Near(p.x, rect.x1))) ||
                                  (p.y == q.y && (Near(p.y, rect.y1) || Near(p.y, rect.y0)));
            ends = onBorder || (IsListed(cuts, i) && IsListed(cuts, i + 1));
        }
        if (ends) {
            AddPiece(record, run.data(), run.size());
            run.clear();
        }
    }
}

} // namespace dp
