#include "DataProvider/MapTileProvider.h"

#include "DataProvider/AreaDataProvider.h"
#include "DataProvider/BuildingDataProvider.h"
#include "DataProvider/LinkDataProvider.h"
#include "DataProvider/NodeDataProvider.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"

#include <cmath>
#include <cstring>

namespace dp {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::wchar16;

namespace {

// Each read takes the current reader and drops it again: the reader may be replaced between
// two reads of a tile's names.
class CReaderStrings : public IMapStrings, public zp::zpAlloc
{
public:
    const wchar16* ReadString(uint32 offset, uint32 stringTile, int32 selector) override
    {
        zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
        if (!reader)
            return nullptr;
        DBReader::TReaderCustomization context;
        context.m_Context = 3;
        return reader->ReadString(offset, stringTile, context, selector, DBReader::KMapDataStrings);
    }
    const wchar16* ReadString2Langs(uint32 offset, uint32 stringTile,
                                    const zp::TLanguageCode languages[2],
                                    const wchar16* format) override
    {
        zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
        if (!reader)
            return nullptr;
        DBReader::TReaderCustomization context;
        context.m_Context = 3;
        return reader->ReadString_2Langs(offset, stringTile, languages, format, context);
    }
    zp::TLanguageCode GetMapLanguage() override
    {
        zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
        DBReader::ILanguageUtils* utils = reader ? reader->GetLanguageUtils() : nullptr;
        return utils ? utils->GetMapLanguage() : zp::TLanguageCode();
    }
};

} // namespace

zp::shared_ptr<IMapStrings> MakeReaderStrings()
{
    return zp::shared_ptr<IMapStrings>(zp::make_shared<CReaderStrings>());
}

// --- the tile arena ---

void* CTileArena::Alloc(uint64 bytes)
{
    void* p = m_alloc.get_ptr(bytes);
    if (p)
        std::memset(p, 0, size_t(bytes));
    return p;
}

const wchar16* CTileArena::CopyText(const wchar16* text, uint32 length)
{
    wchar16* out = static_cast<wchar16*>(Alloc((uint64(length) + 1) * sizeof(wchar16)));
    if (out && length)
        std::memcpy(out, text, length * sizeof(wchar16));
    return out;
}

// --- the provider base ---

void CMapTileProvider::SetMapStrings(const zp::shared_ptr<IMapStrings>& strings)
{
    m_strings = strings;
}

const zp::shared_ptr<IMapStrings>& CMapTileProvider::GetMapStrings()
{
    if (!m_strings)
        m_strings = MakeReaderStrings();
    return m_strings;
}

bool CMapTileProvider::GetTileHeader(uint64 tileId, DBReader::TTileHeader& out)
{
    cache::CMapCache* mapCache = m_mapCache.get();
    // The controller's cache of type 1 is the map tile cache; anything else has no headers.
    if (!mapCache && GetType() == 1)
        mapCache = dynamic_cast<cache::CMapCache*>(GetCache().get());
    if (!mapCache)
        return false;
    // Selector 3: the shared header cache (the providers' loads run on pool workers).
    const cache::CMapCache::TTileHeader* header = mapCache->GetTileHeader(uint32(tileId), 3);
    if (!header || !header->m_Valid)
        return false;
    out = *header;
    return true;
}

zp::shared_ptr<CDataProvider> CreateMapDataProvider(uint32 param)
{
    switch (param) {
    case 1:
    case 5:
    case 6:
    case 9:
        return MakeProvider<CLinkDataProvider>();
    case 2:
    case 7:
        return MakeProvider<CAreaDataProvider>();
    case 3:
        return MakeProvider<CNodeDataProvider>();
    case 4:
        return MakeProvider<CBuildingDataProvider>();
    default:
        return zp::shared_ptr<CDataProvider>();
    }
}

// --- geometry ---

namespace maptile {

TRect PointsBox(const zp::WgsPoint* points, uint32 n)
{
    TRect box;
    if (!points || n == 0)
        return box;
    box.x0 = box.x1 = points[0].x;
    box.y0 = box.y1 = points[0].y;
    for (uint32 i = 1; i < n; ++i) {
        box.x0 = points[i].x < box.x0 ? points[i].x : box.x0;
        box.y0 = points[i].y < box.y0 ? points[i].y : box.y0;
        box.x1 = points[i].x > box.x1 ? points[i].x : box.x1;
        box.y1 = points[i].y > box.y1 ? points[i].y : box.y1;
    }
    return box;
}

bool PolylineNearCentre(const zp::WgsPoint* points, uint32 n, const TRect& area)
{
    if (!points || n == 0 || !RectsIntersect(PointsBox(points, n), area))
        return false;
    using G = zp::Geometry2D<double>;
    using P = zp::Vec2<double>;
    zp::vector<P> line;
    if (!line.reserve(n))
        return false;
    for (uint32 i = 0; i < n; ++i)
        line.push_back(P(points[i].x, points[i].y));
    const zp::WgsPoint c = Centre(area);
    // A single point has no segment: it is its own nearest point.
    const P nearest = n == 1 ? line[0] : G::DistanceToPolyline(line.data(), n, P(c.x, c.y));
    // Squares in 64 bits: a 32-bit square wraps for points a few degrees apart.
    const int64 dx = int64(zp::DoubleToInt<int32>(nearest.x)) - c.x;
    const int64 dy = int64(zp::DoubleToInt<int32>(nearest.y)) - c.y;
    const double distance = std::sqrt(double(dx * dx + dy * dy));
    const int64 width = std::llabs(int64(area.x1) - area.x0);
    return double(width) > distance;
}

bool PointInOutline(const zp::WgsPoint* points, uint32 n, const zp::WgsPoint& offset,
                    const zp::WgsPoint& p)
{
    if (!points || n < 3)
        return false;
    using P = zp::Vec2<double>;
    zp::vector<P> ring;
    if (!ring.reserve(n))
        return false;
    for (uint32 i = 0; i < n; ++i)
        ring.push_back(P(double(points[i].x) + offset.x, double(points[i].y) + offset.y));
    return zp::Geometry2D<double>::IsPointInPolygon(ring.data(), n, P(p.x, p.y));
}

uint32 TextLength(const wchar16* text)
{
    uint32 n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

} // namespace maptile

} // namespace dp
