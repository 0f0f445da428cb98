// The local half-metre grid and the approximate distances built on it.

#include "Platform/Math/LocalScale.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/GeoMath.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KUnitsPerDegree = 222458.0;
constexpr double KFixedOne = 268435456.0;     // 2^28
constexpr double KLatFactor = 18661129.58464; // 222458 * 2^28 / 3,200,000
constexpr double KRoundingHalf = 134217728.0; // 2^27
constexpr int64 KLatFactorInt = 18661130;     // round(KLatFactor)
constexpr double KCoordUnitsPerDegree = 3200000.0;
constexpr double KDegToRad = 0.017453292519943295;
constexpr double KMinCos = 0.34;
constexpr double KDefaultCos = 0.5735;
constexpr double KRadToDeg = 57.29577951308232;
constexpr double KSphereRadius = 6370693.485653059;

// (v * factor + 2^27) >> 28 in 64 bits, arithmetic shift, low 32 bits kept.
int32 ToGrid(int32 v, int64 factor)
{
    const int64 scaled = static_cast<int64>(v) * factor + (static_cast<int64>(1) << 27);
    return static_cast<int32>(static_cast<uint32>(static_cast<uint64>(scaled >> 28)));
}

int32 Wrap(int64 v)
{
    return static_cast<int32>(static_cast<uint32>(static_cast<uint64>(v)));
}

// dx, dy of two local points in signed 32 bits (wrapping), squared and summed in 64 bits.
int64 SquaredSum(const Vec2<int32>& p, const Vec2<int32>& q)
{
    const int64 dx = Wrap(int64(q.x) - int64(p.x));
    const int64 dy = Wrap(int64(q.y) - int64(p.y));
    return dx * dx + dy * dy;
}

} // namespace

namespace LocalScaleDetail {
int32 HalfMetres(double metres)
{
    return DoubleToInt32Round(2.0 * metres);
}
} // namespace LocalScaleDetail

bool LocalScale::Init(int32 latitude, double defaultCos)
{
    unitsPerDegree = KUnitsPerDegree;
    fixedOne = KFixedOne;
    latFactor = KLatFactor;
    roundingHalf = KRoundingHalf;
    if (latitude == KNoLatitude) {
        cosLat = defaultCos > 0.0 ? defaultCos : KDefaultCos;
    } else {
        cosLat = std::cos(latitude / KCoordUnitsPerDegree * KDegToRad);
        if (cosLat < KMinCos)
            cosLat = KMinCos; // east-west distances are over-estimated near the poles
    }
    lonFactor = DoubleToInt32Round(cosLat * latFactor);
    return true;
}

Vec2<int32> LocalScale::ToLocal(const Vec2<int32>& point) const
{
    return Vec2<int32>(ToGrid(point.x, lonFactor), ToGrid(point.y, KLatFactorInt));
}

Vec2<int32> LocalScale::FromLocal(const Vec2<int32>& local) const
{
    const double k = unitsPerDegree / KCoordUnitsPerDegree;
    return Vec2<int32>(DoubleToInt32Round(local.x / (k * cosLat)), DoubleToInt32Round(local.y / k));
}

Vec2<double> LocalScale::ToLocalExact(const Vec2<double>& p) const
{
    const double k = unitsPerDegree / KCoordUnitsPerDegree;
    return Vec2<double>(p.x * k * cosLat, p.y * k);
}

Vec2<double> LocalScale::FromLocalExact(const Vec2<double>& p) const
{
    const double k = unitsPerDegree / KCoordUnitsPerDegree;
    return Vec2<double>(p.x / (k * cosLat), p.y / k);
}

double LocalScale::Heading(const Vec2<int32>& from, const Vec2<int32>& to) const
{
    const Vec2<int32> a = ToLocal(from), b = ToLocal(to);
    const int32 dx = Wrap(int64(b.x) - int64(a.x));
    const int32 dy = Wrap(int64(b.y) - int64(a.y));
    double heading;
    if (dx == 0)
        heading = dy >= 0 ? 0.0 : 180.0;
    else if (dy == 0)
        heading = dx > 0 ? 90.0 : 270.0;
    else
        heading = std::atan2(double(dx), double(dy)) * KRadToDeg;
    if (heading < 0.0)
        heading += 360.0;
    return heading;
}

Vec2<int32> LocalScale::Translate(const Vec2<int32>& point, int32 eastMetres,
                                  int32 northMetres) const
{
    const Vec2<int32> local = ToLocal(point);
    return FromLocal(
        Vec2<int32>(Wrap(int64(local.x) + LocalScaleDetail::HalfMetres(double(eastMetres))),
                    Wrap(int64(local.y) + LocalScaleDetail::HalfMetres(double(northMetres)))));
}

int64 ApproxDistanceSquared(Vec2<int32> a, Vec2<int32> b)
{
    // The grid of the mean latitude: the sum wraps in 32 bits and is halved by a shift.
    const LocalScale scale(Wrap(int64(a.y) + int64(b.y)) >> 1);
    const double s = double(SquaredSum(scale.ToLocal(a), scale.ToLocal(b)));
    return DoubleToInt64Round(s * 0.25);
}

int32 ApproxDistance(Vec2<int32> a, Vec2<int32> b)
{
    const LocalScale scale(Wrap(int64(a.y) + int64(b.y)) >> 1);
    const double s = double(SquaredSum(scale.ToLocal(a), scale.ToLocal(b)));
    return DoubleToInt32Round(std::sqrt(s) * 0.5);
}

int32 LocalDistance(const Vec2<int32>* p, const Vec2<int32>* q)
{
    return DoubleToInt32Round(std::sqrt(double(SquaredSum(*p, *q))) * 0.5);
}

int64 LocalDistanceSquared(const Vec2<int32>* p, const Vec2<int32>* q)
{
    return DoubleToInt64Round(double(SquaredSum(*p, *q)) * 0.25);
}

uint32 MetresForUnits(Vec2<int32> point, uint32 units, bool horizontal)
{
    const int32 u = static_cast<int32>(units);
    const int32 d = horizontal ? ApproxDistance(Vec2<int32>(Wrap(int64(point.x) - u), point.y),
                                                Vec2<int32>(Wrap(int64(point.x) + u), point.y))
                               : ApproxDistance(Vec2<int32>(point.x, Wrap(int64(point.y) - u)),
                                                Vec2<int32>(point.x, Wrap(int64(point.y) + u)));
    return static_cast<uint32>(d) >> 1;
}

uint32 UnitsForMetres(Vec2<int32> point, uint32 metres, bool horizontal)
{
    // The probe is formed in single precision with the single-precision constant.
    const float base = static_cast<float>(metres < 100 ? 100 : metres);
    const uint32 probe = DoubleToUInt32(base / 1.11229f);
    const uint32 h = MetresForUnits(point, probe, horizontal);
    if (h == 0)
        return 0;
    return (probe * metres) / h;
}

double GreatCircleDistance(const Vec2<int32>* p, const Vec2<int32>* q)
{
    const double phi1 = p->y / KCoordUnitsPerDegree * KDegToRad;
    const double phi2 = q->y / KCoordUnitsPerDegree * KDegToRad;
    const double dLambda = (p->x / KCoordUnitsPerDegree - q->x / KCoordUnitsPerDegree) * KDegToRad;
    // The central angle acos(cos dLambda cos phi1 cos phi2 + sin phi1 sin phi2), written in its
    // haversine form: the same angle, but the cosine form loses everything below about 10 cm
    // to rounding (a point is 9 cm from itself) and turns NaN when rounding passes 1.
    const double sinHalfLat = std::sin((phi1 - phi2) * 0.5);
    const double sinHalfLon = std::sin(dLambda * 0.5);
    double h = sinHalfLat * sinHalfLat + std::cos(phi1) * std::cos(phi2) * sinHalfLon * sinHalfLon;
    h = h > 1.0 ? 1.0 : h;
    return 2.0 * std::asin(std::sqrt(h)) * KSphereRadius;
}

double GeoBearingPacked(Vec2<int32> a, Vec2<int32> b)
{
    double bearing = 0.0;
    GeoMath::Bearing(a.y / KCoordUnitsPerDegree, a.x / KCoordUnitsPerDegree,
                     b.y / KCoordUnitsPerDegree, b.x / KCoordUnitsPerDegree, bearing);
    return bearing;
}

int32 GeoDistancePackedInt(const Vec2<int32>* p, const Vec2<int32>* q)
{
    double distance = 0.0;
    GeoMath::Distance(p->y / KCoordUnitsPerDegree, p->x / KCoordUnitsPerDegree,
                      q->y / KCoordUnitsPerDegree, q->x / KCoordUnitsPerDegree, distance);
    return DoubleToInt32(distance);
}

int64 ApproxPolygonArea(const Vec2<int32>* points, uint32 count)
{
    if (count < 3 || !(points[0] == points[count - 1]))
        return 0;
    double sum = 0.0;
    for (uint32 i = 0; i < count; ++i) {
        const uint32 j = i + 1 < count ? i + 1 : 0;
        const double lonI = points[i].x / KCoordUnitsPerDegree,
                     latI = points[i].y / KCoordUnitsPerDegree;
        const double lonJ = points[j].x / KCoordUnitsPerDegree,
                     latJ = points[j].y / KCoordUnitsPerDegree;
        const double cosI = std::cos(latI * KDegToRad), cosJ = std::cos(latJ * KDegToRad);
        const float cI = static_cast<float>(cosI < KMinCos ? KMinCos : cosI);
        const float cJ = static_cast<float>(cosJ < KMinCos ? KMinCos : cosJ);
        sum += ((cI * lonI * 100000.0) * (latJ * 100000.0) -
                (cJ * lonJ * 100000.0) * (latI * 100000.0)) *
               0.5;
    }
    return DoubleToInt64(std::fabs(sum));
}

} // namespace zp
