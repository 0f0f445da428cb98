// The tile-collection area: identifiers of level-12 tiles of the world grid, ascending.

#include "Engine/ApiImpl/GeographicAreasImpl.h"

#include "QTreeTools/QTreeIdOps.h"

#include <algorithm>
#include <new>

namespace tevImpl {

using zp::int32;
using zp::uint32;
using Rect = zp::Envelope<int32>;

namespace {

constexpr uint32 KTileLevel = qttools::kMaxLevel32;
constexpr uint32 KTileIdMarker = 0x80000000u;

// The tile size of every level, made once (thread-safe static initialisation).
const uint32* TileSizes()
{
    static const struct Table
    {
        uint32 sizes[qttools::kLevelCount];
        Table() { qttools::InitLevelTileSizes(sizes); }
    } table;
    return table.sizes;
}

Rect WorldRect()
{
    qttools::TTileRect world;
    qttools::GetWorldRect(TileSizes(), world);
    return Rect(world.x0, world.y0, world.x1, world.y1, false);
}

} // namespace

bool CTileCollectionGeographicArea::Contains(const tev::ICoordinates& position) const
{
    const zp::Vec2<int32> p = CoordinatesToWgsPoint(position);
    // The world's upper edges belong to no tile; an invalid position lies outside the world.
    const Rect world = WorldRect();
    if (p.x < world.minX || p.x >= world.maxX || p.y < world.minY || p.y >= world.maxY)
        return false;
    zp::WgsPoint point;
    point.x = p.x;
    point.y = p.y;
    const uint32 id = qttools::PointToTileId(TileSizes(), point, int32(KTileLevel));
    return std::binary_search(m_tiles.begin(), m_tiles.end(), id);
}

void CTileCollectionGeographicArea::GetBoundingBox(tev::IRectangleGeographicArea& out) const
{
    Rect bounds; // all zero: empty, the first tile replaces it
    for (uint32 id : m_tiles) {
        qttools::TTileRect tile;
        if (qttools::TileIdToRect(TileSizes(), id, tile))
            bounds.Union(Rect(tile.x0, tile.y0, tile.x1, tile.y1, false));
    }
    out.Assign(CRectangleGeographicArea(bounds));
}

void CTileCollectionGeographicArea::GetCenterPoint(tev::ICoordinates& out) const
{
    CRectangleGeographicArea bounds;
    GetBoundingBox(bounds);
    bounds.GetCenterPoint(out);
}

bool CTileCollectionGeographicArea::IsEqual(const tev::IGeographicArea& other) const
{
    return other.GetType() == GetType() &&
           static_cast<const CTileCollectionGeographicArea&>(other).m_tiles == m_tiles;
}

bool CTileCollectionGeographicArea::IsEmpty() const
{
    CRectangleGeographicArea bounds;
    GetBoundingBox(bounds);
    return bounds.IsEmpty();
}

int32_t CTileCollectionGeographicArea::ConvertTo(tev::IGeographicArea& target) const
{
    switch (target.GetType()) {
    case tev::Rectangle:
        GetBoundingBox(static_cast<tev::IRectangleGeographicArea&>(target));
        return tev::KNoError;
    case tev::TileCollection:
        static_cast<tev::ITilesCollectionGeographicArea&>(target).Assign(*this);
        return tev::KNoError;
    default:
        return tev::KNotSupported;
    }
}

void CTileCollectionGeographicArea::Assign(const tev::ITilesCollectionGeographicArea& other)
{
    if (&other != this)
        m_tiles = static_cast<const CTileCollectionGeographicArea&>(other).m_tiles;
}

void CTileCollectionGeographicArea::SetTiles(std::vector<uint32> tiles)
{
    m_tiles = std::move(tiles);
    std::sort(m_tiles.begin(), m_tiles.end());
}

bool CTileCollectionGeographicArea::FromRectangle(const tev::IRectangleGeographicArea& rectangle)
{
    m_tiles.clear();
    Rect rect = AreaToWgsRect(rectangle);
    rect.Normalize();
    const Rect world = WorldRect();
    // A rectangle outside the world covers no tile (not the tile at the origin that the cleared
    // rectangle would give).
    if (!rect.Intersect(world))
        return true;
    const int32 size = int32(TileSizes()[KTileLevel]);
    // Inside the world every difference below fits in 32 bits.
    const int32 c0 = (rect.minX - world.minX) / size;
    const int32 c1 = (rect.maxX - world.minX - 1) / size + 1;
    const int32 r0 = (rect.minY - world.minY) / size;
    const int32 r1 = (rect.maxY - world.minY - 1) / size + 1;
    try {
        m_tiles.reserve(size_t(std::max(c1 - c0, 0)) * size_t(std::max(r1 - r0, 0)));
        for (int32 r = r0; r < r1; ++r)
            for (int32 c = c0; c < c1; ++c)
                m_tiles.push_back(KTileIdMarker | uint32(r) << 16 | uint32(c));
    } catch (const std::bad_alloc&) {
        m_tiles.clear();
        m_tiles.shrink_to_fit();
        return false;
    }
    return true;
}

bool CTileCollectionGeographicArea::Deserialize(zp::Stream& stream)
{
    uint32 count = 0;
    if (!ReadAreaVarUInt(stream, count))
        return false;
    // Each identifier takes at least one byte.
    const int64_t remaining = AreaBytesLeft(stream);
    if (remaining >= 0 && int64_t(count) > remaining)
        return false;
    std::vector<uint32> tiles;
    try {
        tiles.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32& id : tiles)
        if (!ReadAreaVarUInt(stream, id))
            return false;
    // Containment searches a sorted vector, whatever order the stored form had.
    SetTiles(std::move(tiles));
    return true;
}

bool CTileCollectionGeographicArea::Serialize(zp::Stream& stream)
{
    if (!WriteAreaVarUInt(stream, uint32(m_tiles.size())))
        return false;
    for (uint32 id : m_tiles)
        if (!WriteAreaVarUInt(stream, id))
            return false;
    return true;
}

} // namespace tevImpl
