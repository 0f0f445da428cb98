#pragma once

// The engine's geographic areas: circle, rectangle, polygon and tile collection. Stored forms,
// little-endian, varints base-128 low group first:
//   circle           centre (CCoordinates' stored form), radius as a varint
//   rectangle        top-left corner, bottom-right corner (CCoordinates' stored form)
//   polygon          vertex count as a varint, then per vertex longitude and latitude, each a
//                    signed 32-bit count of 1e-7 degree rounded half away from zero
//   tile collection  identifier count as a varint, then each identifier as a varint
// Reading refuses a count that the stream's remaining bytes cannot hold, before anything is
// allocated.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/StreamSerializable.h"

#include "tev/IGeographicArea.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Envelope.h"
#include "Platform/Math/Vectors/Vector2.h"

#include <vector>

namespace tevImpl {

class CCircleGeographicArea : public tev::ICircleGeographicArea,
                              public zp::IStreamSerializable,
                              public zp::zpAlloc
{
public:
    CCircleGeographicArea() = default;
    CCircleGeographicArea(const tev::ICoordinates& center, uint32_t radius);

    int32_t GetType() const override { return tev::Circle; }
    bool Contains(const tev::ICoordinates& position) const override;
    void GetBoundingBox(tev::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(tev::ICoordinates& out) const override;
    bool IsEqual(const tev::IGeographicArea& other) const override;
    bool IsEmpty() const override { return m_radius == 0; }
    int32_t ConvertTo(tev::IGeographicArea& target) const override;
    void Assign(const tev::ICircleGeographicArea& other) override;
    void SetCenter(const tev::ICoordinates& center) override { m_center.Assign(center); }
    uint32_t GetRadius() const override { return m_radius; }
    void SetRadius(uint32_t metres) override { m_radius = metres; }

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    uint32_t m_radius = 0;
    CCoordinates m_center;
};

class CRectangleGeographicArea : public tev::IRectangleGeographicArea,
                                 public zp::IStreamSerializable,
                                 public zp::zpAlloc
{
public:
    CRectangleGeographicArea() = default;
    CRectangleGeographicArea(const tev::ICoordinates& topLeft,
                             const tev::ICoordinates& bottomRight);
    // Sorts rect in place (left <= right, bottom <= top), then takes its corners.
    explicit CRectangleGeographicArea(zp::Envelope<zp::int32>& rect);
    CRectangleGeographicArea(double minLatitude, double maxLatitude, double minLongitude,
                             double maxLongitude);

    int32_t GetType() const override { return tev::Rectangle; }
    bool Contains(const tev::ICoordinates& position) const override;
    void GetBoundingBox(tev::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(tev::ICoordinates& out) const override;
    bool IsEqual(const tev::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int32_t ConvertTo(tev::IGeographicArea& target) const override;
    void Assign(const tev::IRectangleGeographicArea& other) override;
    void GetTopLeft(tev::ICoordinates& out) const override { out.Assign(m_topLeft); }
    void SetTopLeft(const tev::ICoordinates& corner) override { m_topLeft.Assign(corner); }
    void GetBottomRight(tev::ICoordinates& out) const override { out.Assign(m_bottomRight); }
    void SetBottomRight(const tev::ICoordinates& corner) override { m_bottomRight.Assign(corner); }
    void SetAround(const tev::ICoordinates& center, double halfWidth, double halfHeight) override;
    void SetBounds(double minLatitude, double maxLatitude, double minLongitude,
                   double maxLongitude) override;
    bool Intersects(const tev::IRectangleGeographicArea& other) const override;
    bool ContainsRectangle(const tev::IRectangleGeographicArea& other) const override;
    void IntersectWith(const tev::IRectangleGeographicArea& other) override;
    void UniteWith(const tev::IRectangleGeographicArea& other) override;

    // The integer rectangle of the corners as they are (AreaToWgsRect); sorted when normalise.
    zp::Envelope<zp::int32> GetWgsRect(bool normalise) const;

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    CCoordinates m_topLeft;
    CCoordinates m_bottomRight;
};

class CPolygonGeographicArea : public tev::IPolygonGeographicArea,
                               public zp::IStreamSerializable,
                               public zp::zpAlloc
{
public:
    // x = longitude, y = latitude, degrees.
    using Vertex = zp::Vec2<double>;

    CPolygonGeographicArea() = default;
    explicit CPolygonGeographicArea(const tev::IList<tev::ICoordinates>& coordinates)
    {
        SetCoordinates(coordinates);
    }

    int32_t GetType() const override { return tev::Polygon; }
    bool Contains(const tev::ICoordinates& position) const override;
    void GetBoundingBox(tev::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(tev::ICoordinates& out) const override;
    bool IsEqual(const tev::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int32_t ConvertTo(tev::IGeographicArea& target) const override;
    void Assign(const tev::IPolygonGeographicArea& other) override;
    void GetCoordinates(tev::IList<tev::ICoordinates>& out) const override;
    void SetCoordinates(const tev::IList<tev::ICoordinates>& coordinates) override;

    const std::vector<Vertex>& GetVertices() const { return m_vertices; }
    void SetVertices(std::vector<Vertex> vertices) { m_vertices = std::move(vertices); }

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    zp::Envelope<double> Bounds() const;

    std::vector<Vertex> m_vertices;
};

// The tiles of the deepest 32-bit level (index 12) that cover an area, by identifier, kept in
// ascending order so that containment is a binary search.
class CTileCollectionGeographicArea : public tev::ITilesCollectionGeographicArea,
                                      public zp::IStreamSerializable,
                                      public zp::zpAlloc
{
public:
    CTileCollectionGeographicArea() = default;

    int32_t GetType() const override { return tev::TileCollection; }
    bool Contains(const tev::ICoordinates& position) const override;
    // The union of the tiles' rectangles; (0, 0) to (0, 0) for no tiles.
    void GetBoundingBox(tev::IRectangleGeographicArea& out) const override;
    void GetCenterPoint(tev::ICoordinates& out) const override;
    bool IsEqual(const tev::IGeographicArea& other) const override;
    bool IsEmpty() const override;
    int32_t ConvertTo(tev::IGeographicArea& target) const override;
    void Assign(const tev::ITilesCollectionGeographicArea& other) override;

    // Takes over tiles and sorts them.
    void SetTiles(std::vector<zp::uint32> tiles);
    const std::vector<zp::uint32>& GetTiles() const { return m_tiles; }
    // Replaces the content with the tiles that cover rectangle (clipped to the world; none
    // outside it). False when the vector cannot grow (the collection is then empty).
    bool FromRectangle(const tev::IRectangleGeographicArea& rectangle);

    bool Deserialize(zp::Stream& stream) override;
    bool Serialize(zp::Stream& stream) override;

private:
    std::vector<zp::uint32> m_tiles;
};

// The stored forms' varints and the stream's bytes left (-1 when the stream cannot tell).
bool WriteAreaVarUInt(zp::Stream& stream, zp::uint32 value);
bool ReadAreaVarUInt(zp::Stream& stream, zp::uint32& value);
int64_t AreaBytesLeft(zp::Stream& stream);

// A rectangle area's integer rectangle: left/right from the top-left/bottom-right longitudes,
// bottom/top from the bottom-right/top-left latitudes, as the corners are.
zp::Envelope<zp::int32> AreaToWgsRect(const tev::IRectangleGeographicArea& area);

} // namespace tevImpl
