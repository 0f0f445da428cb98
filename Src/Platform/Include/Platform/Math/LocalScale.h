#pragma once

// LocalScale: a flat grid of half-metres at one latitude, for fast distances between integer
// WGS coordinates (Vec2<int>: x = longitude, y = latitude, in 1/3,200,000 degree). One integer
// multiplication and 28-bit shift per axis turns a coordinate into grid units:
//   x' = (x lonFactor + 2^27) >> 28,  y' = (y 18661130 + 2^27) >> 28
// (64-bit products, arithmetic shift, low 32 bits kept). x grows east, y north; the origin is
// longitude 0, latitude 0. Rounding is half away from zero unless a formula says otherwise.
// A LocalScale is a caller-owned value; the free functions build a temporary one per call.
// Everything here may run on any thread.

#include "Platform/Math/Envelope.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Types.h"

namespace zp {

class LocalScale
{
public:
    // The latitude that means "no latitude given".
    static constexpr int32 KNoLatitude = 2147483647;

    double unitsPerDegree = 0.0; // 222458: half-metres per degree of latitude
    double fixedOne = 0.0;       // 2^28
    double latFactor = 0.0;      // 222458 * 2^28 / 3,200,000
    double roundingHalf = 0.0;   // 2^27
    double cosLat = 1.0;         // never below 0.34 when computed from a latitude
    int32 lonFactor = 0;         // round(cosLat * latFactor)

    // Must be set up with Init before use.
    LocalScale() = default;
    explicit LocalScale(int32 latitude) { Init(latitude, 0.0); }
    // As the constructor; without a latitude cosLat is defaultCos when positive, else 0.5735.
    // Always true.
    bool Init(int32 latitude, double defaultCos);
    static double DefaultCosine() { return 0.5735; }

    Vec2<int32> ToLocal(const Vec2<int32>& point) const;
    Vec2<int32> FromLocal(const Vec2<int32>& local) const;
    Vec2<double> ToLocalExact(const Vec2<double>& p) const;
    Vec2<double> FromLocalExact(const Vec2<double>& p) const;

    // Envelope<int> (or any type with minX, minY, maxX, maxY): converts both corners and stores
    // the bounding envelope of the converted corners.
    template <class TEnvelope> void EnvelopeToLocal(const TEnvelope& in, TEnvelope& out) const
    {
        SpanCorners(ToLocal(Vec2<int32>(in.minX, in.minY)), ToLocal(Vec2<int32>(in.maxX, in.maxY)),
                    out);
    }
    template <class TEnvelope> void EnvelopeFromLocal(const TEnvelope& in, TEnvelope& out) const
    {
        SpanCorners(FromLocal(Vec2<int32>(in.minX, in.minY)),
                    FromLocal(Vec2<int32>(in.maxX, in.maxY)), out);
    }

    // Degrees in [0, 360), 0 = north, 90 = east; identical points give 0, due south exactly
    // 180 and due west exactly 270.
    double Heading(const Vec2<int32>& from, const Vec2<int32>& to) const;
    // The point moved by whole metres east and north.
    Vec2<int32> Translate(const Vec2<int32>& point, int32 eastMetres, int32 northMetres) const;

    template <class TEnvelope>
    static void SpanCorners(const Vec2<int32>& a, const Vec2<int32>& b, TEnvelope& out)
    {
        out.minX = a.x < b.x ? a.x : b.x;
        out.maxX = a.x < b.x ? b.x : a.x;
        out.minY = a.y < b.y ? a.y : b.y;
        out.maxY = a.y < b.y ? b.y : a.y;
    }
};

// Metres between two coordinates on the grid of their mean latitude.
int32 ApproxDistance(Vec2<int32> a, Vec2<int32> b);
int64 ApproxDistanceSquared(Vec2<int32> a, Vec2<int32> b);
// Metres between two points already on the local grid.
int32 LocalDistance(const Vec2<int32>* p, const Vec2<int32>* q);
int64 LocalDistanceSquared(const Vec2<int32>* p, const Vec2<int32>* q);

// The envelope of +-halfWidth and +-halfHeight metres about the point (Envelope<int>, or another
// type with minX, minY, maxX, maxY).
template <class TEnvelope = Envelope<int32>>
TEnvelope EnvelopeAround(Vec2<int32> point, uint32 halfWidthMetres, uint32 halfHeightMetres);

// Metres covered by units coordinate units at point (along x when horizontal, else y), and the
// units that cover metres.
uint32 MetresForUnits(Vec2<int32> point, uint32 units, bool horizontal);
uint32 UnitsForMetres(Vec2<int32> point, uint32 metres, bool horizontal);

// Spherical earth (radius 6370693.485653059 m).
double GreatCircleDistance(const Vec2<int32>* p, const Vec2<int32>* q);
// Through GeoMath (degrees): initial bearing, and whole metres on the ellipsoid.
double GeoBearingPacked(Vec2<int32> a, Vec2<int32> b);
int32 GeoDistancePackedInt(const Vec2<int32>* p, const Vec2<int32>* q);
// Area of a closed ring (first point = last) in squares of 1/100,000 degree of latitude;
// 0 for open rings and fewer than three points; the orientation's sign is dropped.
int64 ApproxPolygonArea(const Vec2<int32>* points, uint32 count);

namespace LocalScaleDetail {
// round(2 * metres) half-metres.
int32 HalfMetres(double metres);
} // namespace LocalScaleDetail

template <class TEnvelope>
TEnvelope EnvelopeAround(Vec2<int32> point, uint32 halfWidthMetres, uint32 halfHeightMetres)
{
    const LocalScale scale(point.y);
    const int32 w = LocalScaleDetail::HalfMetres(double(halfWidthMetres));
    const int32 h = LocalScaleDetail::HalfMetres(double(halfHeightMetres));
    const Vec2<int32> local = scale.ToLocal(point);
    TEnvelope out{};
    LocalScale::SpanCorners(scale.FromLocal(Vec2<int32>(int32(uint32(local.x) + uint32(w)),
                                                        int32(uint32(local.y) + uint32(h)))),
                            scale.FromLocal(Vec2<int32>(int32(uint32(local.x) - uint32(w)),
                                                        int32(uint32(local.y) - uint32(h)))),
                            out);
    return out;
}

} // namespace zp
