#include "Engine/ApiImpl/GeographicAreasImpl.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Math/LocalScale.h"

#include <cmath>

namespace tevImpl {

using zp::int32;
using zp::uint32;
using zp::uint8;
using Point = zp::Vec2<int32>;
using Rect = zp::Envelope<int32>;

namespace {

constexpr double KStoredDegreeScale = 10000000.0;
// Vertices of a circle's polygon: every 3 degrees from north, the last equal to the first.
constexpr int32 KCircleStepDegrees = 3;
constexpr double KRadiansPerDegree = 0.017453292519943295;

// Fills a tile-collection target (an engine object) with the tiles of rectangle.
int32_t TilesOf(const tev::IRectangleGeographicArea& rectangle, tev::IGeographicArea& target)
{
    return static_cast<CTileCollectionGeographicArea&>(target).FromRectangle(rectangle)
               ? tev::KNoError
               : tev::KNoMemory;
}

// Degrees of an integer WGS unit.
double Degrees(int32 units)
{
    return units / KWgsUnitsPerDegree;
}

// Twice a length in metres as half-metre grid units, rounded, kept in 32 bits.
int32 HalfMetres(double metres)
{
    return zp::DoubleToIntRound<int32>(2.0 * metres);
}

// The integer rectangle around a centre at halfWidth/halfHeight half-metre units on its local
// grid.
Rect AroundOnLocalGrid(const tev::ICoordinates& center, int32 halfWidth, int32 halfHeight)
{
    const Point c = CoordinatesToWgsPoint(center);
    const zp::LocalScale scale(c.y);
    const Rect local(scale.ToLocal(c), halfWidth, halfHeight);
    Rect out;
    scale.EnvelopeFromLocal(local, out);
    return out;
}

bool CornersEqual(const tev::IRectangleGeographicArea& a, const tev::IRectangleGeographicArea& b)
{
    CCoordinates a1, a2, b1, b2;
    a.GetBottomRight(a1);
    b.GetBottomRight(b1);
    a.GetTopLeft(a2);
    b.GetTopLeft(b2);
    return a1.IsEqual(b1) && a2.IsEqual(b2);
}

} // namespace

bool WriteAreaVarUInt(zp::Stream& stream, uint32 value)
{
    uint8 bytes[5];
    uint32 n = 0;
    do {
        uint8 byte = uint8(value & 0x7F);
        value >>= 7;
        if (value)
            byte |= 0x80;
        bytes[n++] = byte;
    } while (value);
    return stream.Write(bytes, n) == n;
}

bool ReadAreaVarUInt(zp::Stream& stream, uint32& value)
{
    value = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        uint8 byte = 0;
        if (!stream.Read(byte))
            return false;
        value |= uint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false; // longer than a 32-bit value can be
}

// Bytes left between the stream's position and its end; -1 when the stream cannot tell.
int64_t AreaBytesLeft(zp::Stream& stream)
{
    const int64_t size = stream.GetSize();
    const int64_t at = stream.Tell();
    return size < 0 || at < 0 ? -1 : size - at;
}

Rect AreaToWgsRect(const tev::IRectangleGeographicArea& area)
{
    CCoordinates topLeft, bottomRight;
    area.GetTopLeft(topLeft);
    area.GetBottomRight(bottomRight);
    const Point tl = topLeft.ToWgsPoint();
    const Point br = bottomRight.ToWgsPoint();
    return Rect(tl.x, br.y, br.x, tl.y, false);
}

// ---- circle ----

CCircleGeographicArea::CCircleGeographicArea(const tev::ICoordinates& center, uint32_t radius)
    : m_radius(radius)
{
    m_center.Assign(center);
}

bool CCircleGeographicArea::Contains(const tev::ICoordinates& position) const
{
    const uint32 distance =
        uint32(zp::ApproxDistance(m_center.ToWgsPoint(), CoordinatesToWgsPoint(position)));
    return distance <= m_radius;
}

void CCircleGeographicArea::GetBoundingBox(tev::IRectangleGeographicArea& out) const
{
    const int32 r = HalfMetres(double(m_radius));
    Rect rect = AroundOnLocalGrid(m_center, r, r);
    out.Assign(CRectangleGeographicArea(rect));
}

void CCircleGeographicArea::GetCenterPoint(tev::ICoordinates& out) const
{
    out.Set(m_center.GetLatitude(), m_center.GetLongitude(), m_center.GetAltitude());
}

bool CCircleGeographicArea::IsEqual(const tev::IGeographicArea& other) const
{
    if (other.GetType() != GetType())
        return false;
    CRectangleGeographicArea mine, theirs;
    GetBoundingBox(mine);
    other.GetBoundingBox(theirs);
    return CornersEqual(mine, theirs);
}

int32_t CCircleGeographicArea::ConvertTo(tev::IGeographicArea& target) const
{
    switch (target.GetType()) {
    case tev::Circle:
        static_cast<tev::ICircleGeographicArea&>(target).Assign(*this);
        return tev::KNoError;
    case tev::Rectangle:
        GetBoundingBox(static_cast<tev::IRectangleGeographicArea&>(target));
        return tev::KNoError;
    case tev::Polygon: {
        const Point c = m_center.ToWgsPoint();
        const zp::LocalScale scale(c.y);
        const Point local = scale.ToLocal(c);
        const Point start(local.x, local.y + HalfMetres(double(m_radius)));
        std::vector<CPolygonGeographicArea::Vertex> ring;
        ring.reserve(360 / KCircleStepDegrees + 1);
        // Clockwise seen from above: north, east, south, west, north again.
        for (int32 a = 0; a <= 360; a += KCircleStepDegrees) {
            Point p = start;
            const double angle = a * KRadiansPerDegree;
            zp::Vec2Int::Rotate(p, std::sin(-angle), std::cos(angle), local);
            const Point wgs = scale.FromLocal(p);
            ring.emplace_back(Degrees(wgs.x), Degrees(wgs.y));
        }
        static_cast<CPolygonGeographicArea&>(target).SetVertices(std::move(ring));
        return tev::KNoError;
    }
    case tev::TileCollection: {
        CRectangleGeographicArea bounds;
        GetBoundingBox(bounds);
        return TilesOf(bounds, target);
    }
    default:
        return tev::KNotSupported;
    }
}

void CCircleGeographicArea::Assign(const tev::ICircleGeographicArea& other)
{
    if (&other == this)
        return;
    other.GetCenterPoint(m_center);
    m_radius = other.GetRadius();
}

bool CCircleGeographicArea::Deserialize(zp::Stream& stream)
{
    uint32 radius = 0;
    if (!m_center.Deserialize(stream) || !ReadAreaVarUInt(stream, radius))
        return false;
    m_radius = radius;
    return true;
}

bool CCircleGeographicArea::Serialize(zp::Stream& stream)
{
    return m_center.Serialize(stream) && WriteAreaVarUInt(stream, m_radius);
}

// ---- rectangle ----

CRectangleGeographicArea::CRectangleGeographicArea(const tev::ICoordinates& topLeft,
                                                   const tev::ICoordinates& bottomRight)
{
    m_topLeft.Assign(topLeft);
    m_bottomRight.Assign(bottomRight);
}

CRectangleGeographicArea::CRectangleGeographicArea(Rect& rect)
{
    rect.Normalize();
    m_topLeft.Set(Degrees(rect.maxY), Degrees(rect.minX), 0.0);
    m_bottomRight.Set(Degrees(rect.minY), Degrees(rect.maxX), 0.0);
}

CRectangleGeographicArea::CRectangleGeographicArea(double minLatitude, double maxLatitude,
                                                   double minLongitude, double maxLongitude)
{
    SetBounds(minLatitude, maxLatitude, minLongitude, maxLongitude);
}

bool CRectangleGeographicArea::Contains(const tev::ICoordinates& position) const
{
    const double latitude = position.GetLatitude();
    const double longitude = position.GetLongitude();
    return longitude >= m_topLeft.GetLongitude() && longitude <= m_bottomRight.GetLongitude() &&
           latitude <= m_topLeft.GetLatitude() && latitude >= m_bottomRight.GetLatitude();
}

void CRectangleGeographicArea::GetBoundingBox(tev::IRectangleGeographicArea& out) const
{
    out.SetTopLeft(m_topLeft);
    out.SetBottomRight(m_bottomRight);
}

void CRectangleGeographicArea::GetCenterPoint(tev::ICoordinates& out) const
{
    out.Set((m_topLeft.GetLatitude() + m_bottomRight.GetLatitude()) / 2.0,
            (m_topLeft.GetLongitude() + m_bottomRight.GetLongitude()) / 2.0,
            (m_topLeft.GetAltitude() + m_bottomRight.GetAltitude()) / 2.0);
}

bool CRectangleGeographicArea::IsEqual(const tev::IGeographicArea& other) const
{
    if (other.GetType() != GetType())
        return false;
    CRectangleGeographicArea theirs;
    other.GetBoundingBox(theirs);
    return CornersEqual(*this, theirs);
}

bool CRectangleGeographicArea::IsEmpty() const
{
    return m_topLeft.GetLongitude() == m_bottomRight.GetLongitude() &&
           m_topLeft.GetLatitude() == m_bottomRight.GetLatitude();
}

int32_t CRectangleGeographicArea::ConvertTo(tev::IGeographicArea& target) const
{
    switch (target.GetType()) {
    case tev::Circle: {
        auto& circle = static_cast<tev::ICircleGeographicArea&>(target);
        CCoordinates center;
        GetCenterPoint(center);
        circle.SetCenter(center);
        circle.SetRadius(zp::DoubleToIntRound<uint32>(m_topLeft.GetDistance(m_bottomRight) / 2.0));
        return tev::KNoError;
    }
    case tev::Rectangle:
        static_cast<tev::IRectangleGeographicArea&>(target).Assign(*this);
        return tev::KNoError;
    case tev::Polygon: {
        const Rect r = GetWgsRect(true);
        std::vector<CPolygonGeographicArea::Vertex> ring = {
            {Degrees(r.minX), Degrees(r.minY)}, {Degrees(r.maxX), Degrees(r.minY)},
            {Degrees(r.maxX), Degrees(r.maxY)}, {Degrees(r.minX), Degrees(r.maxY)},
            {Degrees(r.minX), Degrees(r.minY)},
        };
        static_cast<CPolygonGeographicArea&>(target).SetVertices(std::move(ring));
        return tev::KNoError;
    }
    case tev::TileCollection:
        return TilesOf(*this, target);
    default:
        return tev::KNotSupported;
    }
}

void CRectangleGeographicArea::Assign(const tev::IRectangleGeographicArea& other)
{
    if (&other == this)
        return;
    other.GetTopLeft(m_topLeft);
    other.GetBottomRight(m_bottomRight);
}

void CRectangleGeographicArea::SetAround(const tev::ICoordinates& center, double halfWidth,
                                         double halfHeight)
{
    Rect rect = AroundOnLocalGrid(center, zp::DoubleToInt<int32>(2.0 * halfWidth),
                                  zp::DoubleToInt<int32>(2.0 * halfHeight));
    Assign(CRectangleGeographicArea(rect));
}

void CRectangleGeographicArea::SetBounds(double minLatitude, double maxLatitude,
                                         double minLongitude, double maxLongitude)
{
    m_bottomRight.SetLatitude(minLatitude);
    m_topLeft.SetLatitude(maxLatitude);
    m_topLeft.SetLongitude(minLongitude);
    m_bottomRight.SetLongitude(maxLongitude);
}

bool CRectangleGeographicArea::Intersects(const tev::IRectangleGeographicArea& other) const
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    return m_bottomRight.GetLongitude() >= tl.GetLongitude() &&
           br.GetLongitude() >= m_topLeft.GetLongitude() &&
           m_topLeft.GetLatitude() >= br.GetLatitude() &&
           tl.GetLatitude() >= m_bottomRight.GetLatitude();
}

bool CRectangleGeographicArea::ContainsRectangle(const tev::IRectangleGeographicArea& other) const
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    return m_bottomRight.GetLongitude() >= br.GetLongitude() &&
           m_topLeft.GetLongitude() <= tl.GetLongitude() &&
           m_topLeft.GetLatitude() >= tl.GetLatitude() &&
           m_bottomRight.GetLatitude() <= br.GetLatitude();
}

void CRectangleGeographicArea::IntersectWith(const tev::IRectangleGeographicArea& other)
{
    if (!Intersects(other)) {
        m_topLeft.MakeInvalid();
        m_bottomRight.MakeInvalid();
        return;
    }
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    m_topLeft.SetLongitude(std::max(m_topLeft.GetLongitude(), tl.GetLongitude()));
    m_topLeft.SetLatitude(std::min(m_topLeft.GetLatitude(), tl.GetLatitude()));
    m_bottomRight.SetLongitude(std::min(m_bottomRight.GetLongitude(), br.GetLongitude()));
    m_bottomRight.SetLatitude(std::max(m_bottomRight.GetLatitude(), br.GetLatitude()));
}

void CRectangleGeographicArea::UniteWith(const tev::IRectangleGeographicArea& other)
{
    CCoordinates tl, br;
    other.GetTopLeft(tl);
    other.GetBottomRight(br);
    m_topLeft.SetLongitude(std::min(m_topLeft.GetLongitude(), tl.GetLongitude()));
    m_topLeft.SetLatitude(std::max(m_topLeft.GetLatitude(), tl.GetLatitude()));
    m_bottomRight.SetLongitude(std::max(m_bottomRight.GetLongitude(), br.GetLongitude()));
    m_bottomRight.SetLatitude(std::min(m_bottomRight.GetLatitude(), br.GetLatitude()));
}

Rect CRectangleGeographicArea::GetWgsRect(bool normalise) const
{
    Rect rect = AreaToWgsRect(*this);
    if (normalise)
        rect.Normalize();
    return rect;
}

bool CRectangleGeographicArea::Deserialize(zp::Stream& stream)
{
    return m_topLeft.Deserialize(stream) && m_bottomRight.Deserialize(stream);
}

bool CRectangleGeographicArea::Serialize(zp::Stream& stream)
{
    return m_topLeft.Serialize(stream) && m_bottomRight.Serialize(stream);
}

// ---- polygon ----

zp::Envelope<double> CPolygonGeographicArea::Bounds() const
{
    zp::Envelope<double> bounds;
    bounds.SetPoints(m_vertices.data(), uint32(m_vertices.size()));
    return bounds;
}

bool CPolygonGeographicArea::Contains(const tev::ICoordinates& position) const
{
    return zp::Geometry2D<double>::PointInPolygon(
        m_vertices.data(), uint32(m_vertices.size()),
        Vertex(position.GetLongitude(), position.GetLatitude()));
}

void CPolygonGeographicArea::GetBoundingBox(tev::IRectangleGeographicArea& out) const
{
    const zp::Envelope<double> bounds = Bounds();
    out.SetBounds(bounds.minY, bounds.maxY, bounds.minX, bounds.maxX);
}

void CPolygonGeographicArea::GetCenterPoint(tev::ICoordinates& out) const
{
    Vertex centroid(0.0, 0.0);
    if (!zp::Geometry2D<double>::PolygonCentroid(m_vertices.data(), uint32(m_vertices.size()),
                                                 centroid))
        centroid = Vertex(0.0, 0.0);
    out.SetLongitude(centroid.x);
    out.SetLatitude(centroid.y);
}

bool CPolygonGeographicArea::IsEqual(const tev::IGeographicArea& other) const
{
    if (other.GetType() != GetType())
        return false;
    // Every polygon of this engine is a CPolygonGeographicArea.
    const auto& theirs = static_cast<const CPolygonGeographicArea&>(other).m_vertices;
    if (theirs.size() != m_vertices.size())
        return false;
    for (size_t i = 0; i < m_vertices.size(); ++i)
        if (!(m_vertices[i].x == theirs[i].x && m_vertices[i].y == theirs[i].y))
            return false;
    return true;
}

bool CPolygonGeographicArea::IsEmpty() const
{
    const zp::Envelope<double> bounds = Bounds();
    return bounds.minX == bounds.maxX && bounds.minY == bounds.maxY;
}

int32_t CPolygonGeographicArea::ConvertTo(tev::IGeographicArea& target) const
{
    switch (target.GetType()) {
    case tev::Rectangle:
        GetBoundingBox(static_cast<tev::IRectangleGeographicArea&>(target));
        return tev::KNoError;
    case tev::Polygon:
        static_cast<tev::IPolygonGeographicArea&>(target).Assign(*this);
        return tev::KNoError;
    case tev::TileCollection: {
        CRectangleGeographicArea bounds;
        GetBoundingBox(bounds);
        return TilesOf(bounds, target);
    }
    default:
        return tev::KNotSupported;
    }
}

void CPolygonGeographicArea::Assign(const tev::IPolygonGeographicArea& other)
{
    if (&other == this)
        return;
    m_vertices = static_cast<const CPolygonGeographicArea&>(other).m_vertices;
}

void CPolygonGeographicArea::GetCoordinates(tev::IList<tev::ICoordinates>& out) const
{
    for (const Vertex& vertex : m_vertices) {
        tev::ICoordinates* element = out.AppendNew();
        if (!element)
            return;
        element->SetLatitude(vertex.y);
        element->SetLongitude(vertex.x);
    }
}

void CPolygonGeographicArea::SetCoordinates(const tev::IList<tev::ICoordinates>& coordinates)
{
    std::vector<Vertex> vertices;
    const int32 count = coordinates.Size();
    vertices.reserve(size_t(count > 0 ? count : 0) + 1);
    for (int32 i = 0; i < count; ++i)
        if (const tev::ICoordinates* item = coordinates.At(i))
            vertices.emplace_back(item->GetLongitude(), item->GetLatitude());
    // The ring is closed: the first vertex again unless the last already equals it.
    const tev::ICoordinates* first = count > 0 ? coordinates.At(0) : nullptr;
    const tev::ICoordinates* last = count > 0 ? coordinates.At(count - 1) : nullptr;
    if (first && last && !first->IsEqual(*last))
        vertices.push_back(vertices.front());
    m_vertices = std::move(vertices);
}

bool CPolygonGeographicArea::Deserialize(zp::Stream& stream)
{
    uint32 count = 0;
    if (!ReadAreaVarUInt(stream, count))
        return false;
    // Each vertex takes 8 bytes: a count the stream cannot hold is refused before allocating.
    const int64_t remaining = AreaBytesLeft(stream);
    if (remaining >= 0 && int64_t(count) * 8 > remaining)
        return false;
    std::vector<Vertex> vertices(count);
    for (Vertex& vertex : vertices) {
        int32 longitude = 0, latitude = 0;
        if (!stream.Read(longitude) || !stream.Read(latitude))
            return false;
        vertex = Vertex(longitude / KStoredDegreeScale, latitude / KStoredDegreeScale);
    }
    m_vertices = std::move(vertices);
    return true;
}

bool CPolygonGeographicArea::Serialize(zp::Stream& stream)
{
    if (!WriteAreaVarUInt(stream, uint32(m_vertices.size())))
        return false;
    for (const Vertex& vertex : m_vertices)
        if (!stream.Write(RoundToInt32OrMin(vertex.x * KStoredDegreeScale)) ||
            !stream.Write(RoundToInt32OrMin(vertex.y * KStoredDegreeScale)))
            return false;
    return true;
}

} // namespace tevImpl
