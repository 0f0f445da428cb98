#pragma once

// Area records: the polygons (filled land use, water) and polylines of a tile's area section,
// handed to a consumer one by one (CDBReader::LoadTileAreas). Every array of a record comes from
// the record allocator of the caller's TReaderCustomization, zero-filled: the consumer owns all
// that is decoded.
//
// Coordinates are integer WGS units (1/3,200,000 degree), x the longitude. A stored raw point
// (rx, ry) lies at ((rx << (s + 2)) + x0, (ry << (s + 2)) + y0) from the tile's lower-left
// corner, clamped onto the tile: s is 0 at the area data's top level, else the map's maximum
// level minus the tile's level.

#include "Platform/Math/WgsTypes.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint8;

struct TDrawArea
{
    enum : uint16 {
        KFlagName = 0x3,        // the area carries a name id (both bits)
        KFlagNoTriangles = 0x4, // the record's triangle-list bit is clear
    };
    uint16 m_usFlags = 0;
    uint16 m_usPointCount = 0; // points in use
    uint32 m_uiNameID = 0xFFFFFFFF;
    zp::WgsPoint* m_pPoints = nullptr;  // a polygon's last point repeats its first
    uint16* m_pTriangles = nullptr;     // three point indices per triangle, or null
    uint32 m_uiTriangleIndexCount = 0;  // 3 x triangles
    int32 m_Envelope[4] = {0, 0, 0, 0}; // x0, y0, x1, y1; all zero = empty
    uint32 m_uiTileID = 0xFFFFFFFF;     // the tile whose strings hold m_uiNameID
    uint16 m_usType = 0;
};

// The consumer of a load. No virtual destructor: the reader never deletes it.
class IAreasProvider
{
public:
    enum : uint8 { KPolygon = 0, KPolyline = 1 };
    // Room for count areas; false stops the load.
    virtual bool Reserve(uint32 count) = 0;
    // Lookups of the consumer; the reader does not call them.
    virtual TDrawArea* GetArea(uint32 index) = 0;
    virtual TDrawArea* GetStartArea(uint8 kind) = 0;
    // A fresh record (flags 0, no arrays, empty envelope, ids 0xFFFFFFFF) of kind KPolygon or
    // KPolyline; after Reserve (n) the next n calls return one.
    virtual TDrawArea* NewArea(uint8 kind) = 0;
    // The record is complete.
    virtual void AddArea(TDrawArea* area) { (void)area; }

protected:
    ~IAreasProvider() = default;
};

} // namespace DBReader
