// Camera geometry helpers (see the header for the frame and conventions).

#include "Ambrel/Scene/CameraUtils.h"

#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KHalfPi = 1.5707963267948966;
constexpr double KTwoPi = 6.283185307179586;
constexpr double KDegToRad = KPi / 180.0;
constexpr double KRadToDeg = 180.0 / KPi;

bool IsNaN(double v)
{
    return v != v;
}

Vec3<double> Normalized(Vec3<double> v)
{
    v.Normalize(); // a zero vector stays zero
    return v;
}
} // namespace

double Vector3::Normalize(Vec3<double>& v, double length)
{
    const double old = v.Length();
    if (old != 0.0)
        v.Set(v.x * length / old, v.y * length / old, v.z * length / old);
    return old;
}

Vec3<double> Vector3::Towards(const Vec3<double>& a, const Vec3<double>& b, double length)
{
    Vec3<double> v = b - a;
    Normalize(v, length);
    return v;
}

// ---- geographic to scene ----

Vec3<double> CameraUtils::GeoToUnitVector(double lon, double lat)
{
    const double l = lon - KPi;
    const double p = lat - KHalfPi;
    return V3(std::cos(l) * std::sin(p), std::sin(l) * std::sin(p), std::cos(p));
}

Vec3<double> CameraUtils::GeoToUnitVectorDegrees(double lon, double lat)
{
    return GeoToUnitVector(lon * KDegToRad, lat * KDegToRad);
}

Vec3<double> CameraUtils::GeoToCartesian(double lon, double lat, double radius)
{
    V3 v = GeoToUnitVector(lon, lat);
    Vector3::Normalize(v, radius);
    return v;
}

Vec3<double> CameraUtils::GeoToCartesianDegrees(double lon, double lat, double radius)
{
    return GeoToCartesian(lon * KDegToRad, lat * KDegToRad, radius);
}

Vec3<double> CameraUtils::GeoToCartesianAtAltitude(double lon, double lat, double altitudeM)
{
    return GeoToCartesian(lon, lat, 1.0 + MetersToGlobeUnits(altitudeM));
}

Vec3<double> CameraUtils::GeoToCartesianDegreesAtAltitude(double lon, double lat, double altitudeM)
{
    return GeoToCartesianDegrees(lon, lat, 1.0 + MetersToGlobeUnits(altitudeM));
}

Vec3<double> CameraUtils::GeoToCartesian(const V3& geo)
{
    return GeoToCartesianDegreesAtAltitude(geo.x, geo.y, geo.z);
}

Vec3<double> CameraUtils::GeoToCartesian(const V3& geo, double a, double b)
{
    return GeoToCartesianDegrees(geo.x, geo.y, geo.z / a * b);
}

// ---- scene to geographic ----

Vec2<double> CameraUtils::CartesianToGeoRadians(const V3& v)
{
    const V3 n = Normalized(v);
    double lon = std::atan2(n.y, n.x);
    if (lon < 0.0)
        lon += KTwoPi;
    // Rounding of the normalisation may leave |z| just above 1, where acos has no value.
    const double z = n.z > 1.0 ? 1.0 : (n.z < -1.0 ? -1.0 : n.z);
    return V2(lon, KHalfPi - std::acos(z));
}

Vec2<double> CameraUtils::CartesianToGeoDegrees(const V3& v, bool keepFullCircle)
{
    const V2 r = CartesianToGeoRadians(v);
    double lon = r.x * KRadToDeg;
    if (!keepFullCircle && lon > 180.0)
        lon -= 360.0;
    return V2(lon, r.y * KRadToDeg);
}

Vec3<double> CameraUtils::CartesianToGeoAltitude(const V3& v)
{
    const V2 g = CartesianToGeoDegrees(v, false);
    return V3(g.x, g.y, (v.Length() - 1.0) * KGlobeRadiusMeters);
}

Vec3<double> CameraUtils::RadiansToDegreesPoint(double lon, double lat, double value)
{
    return V3(lon * KRadToDeg, lat * KRadToDeg, value);
}

// ---- angles ----

double CameraUtils::NormalizeLongitude(double a)
{
    a = std::fmod(a, 360.0);
    if (a < -180.0)
        a += 360.0;
    else if (a > 180.0)
        a -= 360.0;
    return a;
}

double CameraUtils::NormalizeLatitude(double a)
{
    a = std::fmod(a, 180.0);
    if (a < -90.0)
        a = -180.0 - a;
    else if (a > 90.0)
        a = 180.0 - a;
    return a;
}

double CameraUtils::LongitudeDelta(double from, double to)
{
    const double d = NormalizeLongitude(to) - NormalizeLongitude(from);
    const double m = std::fabs(d);
    if (d >= 0.0)
        return m > 180.0 ? -(360.0 - m) : m;
    return m > 180.0 ? 360.0 - m : -m;
}

double CameraUtils::AngleBetween(const V3& a, const V3& b)
{
    double c = Normalized(a).Dot(Normalized(b));
    if (IsNaN(c) || c < -1.0)
        c = -1.0;
    else if (c > 1.0)
        c = 1.0;
    return std::acos(c);
}

double CameraUtils::AngleBetween2D(const V2& a, const V2& b)
{
    return AngleBetween(V3(a.x, a.y, 0.0), V3(b.x, b.y, 0.0));
}

Vec2<double> CameraUtils::Rotate2D(const V2& v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return V2(v.x * c - v.y * s, v.y * c + v.x * s);
}

double CameraUtils::ScreenRotationAngle(const Vec2<float>& p0, const Vec2<float>& p1,
                                        const Vec2<float>& p2, const Vec2<float>& p3,
                                        const Vec2<float>& viewport)
{
    if (viewport.x < 1.0f || viewport.y < 1.0f || (p0.x == p1.x && p0.y == p1.y) ||
        (p2.x == p3.x && p2.y == p3.y))
        return 0.0;
    const auto angleOf = [&viewport](const Vec2<float>& from, const Vec2<float>& to) {
        const double x = double(to.x - from.x) / viewport.x;
        const double y = double(to.y - from.y) / viewport.y;
        const double len = std::sqrt(x * x + y * y);
        double a = std::atan2(y / len, x / len);
        if (a < 0.0)
            a += KTwoPi;
        return a;
    };
    return angleOf(p2, p3) - angleOf(p0, p1);
}

bool CameraUtils::SlantFromGround(double distance, double angle, double& slant, double& angleOut)
{
    if (!(angle >= 0.0 && angle < 90.0))
        return false;
    slant = distance / std::sin((90.0 - angle) * KDegToRad);
    angleOut = angle;
    return true;
}

bool CameraUtils::GroundFromSlant(double distance, double angle, double& ground)
{
    if (angle == 0.0) {
        ground = distance;
        return true;
    }
    if (!(angle > 0.0 && angle <= 90.0))
        return false;
    ground = distance * std::sin((90.0 - angle) * KDegToRad);
    return true;
}

Vec2<double> CameraUtils::CartesianToPolar(double x, double y)
{
    return V2(std::sqrt(x * x + y * y), x > 0.0 ? 90.0 - std::atan(y / x) * KRadToDeg : 0.0);
}

bool CameraUtils::PolarToCartesian(double r, double angle, V2& out)
{
    const double a = NormalizeLatitude(angle);
    if (!(a >= 0.0 && a <= 90.0))
        return false;
    out = V2(r * std::cos((90.0 - a) * KDegToRad), r * std::sin((90.0 - a) * KDegToRad));
    return true;
}

double CameraUtils::Bearing(const V2& from, const V2& to)
{
    const double p1 = from.y * KDegToRad, p2 = to.y * KDegToRad;
    const double dl = (to.x - from.x) * KDegToRad;
    double b =
        std::atan2(std::sin(dl) * std::cos(p2),
                   std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) *
        KRadToDeg;
    if (b <= -180.0)
        b += 360.0;
    return b;
}

double CameraUtils::ArcLength(const V3& a, const V3& b, double circumference)
{
    return AngleBetween(a, b) * KRadToDeg * circumference / 360.0;
}

double CameraUtils::GeoArcLength(const V2& a, const V2& b, double circumference)
{
    return ArcLength(GeoToUnitVectorDegrees(a.x, a.y), GeoToUnitVectorDegrees(b.x, b.y),
                     circumference);
}

// ---- orientations ----

Quat<double> CameraUtils::Rx(double angle)
{
    Q q;
    q.FromAxisAngle(angle, V3(1.0, 0.0, 0.0));
    return q;
}

Quat<double> CameraUtils::Rz(double angle)
{
    Q q;
    q.FromAxisAngle(angle, V3(0.0, 0.0, 1.0));
    return q;
}

Quat<double> CameraUtils::OrientationFromAngles(const Q& base, V3& angles, double heading,
                                                double tilt, double roll)
{
    angles.z -= heading;
    Q q = base * Rz(angles.x) * Rx(angles.y) * Rz(angles.z);
    if (tilt != 0.0 && !IsNaN(tilt))
        q = q * Rx(tilt);
    if (roll != 0.0 && !IsNaN(roll))
        q = q * Rz(roll);
    return q;
}

Vec3<double> CameraUtils::GeoToViewAngles(double lon, double lat)
{
    return V3(lon + KHalfPi, KHalfPi - lat, 0.0);
}

Vec3<double> CameraUtils::GeoToViewAnglesDegrees(double lon, double lat)
{
    return GeoToViewAngles(lon * KDegToRad, lat * KDegToRad);
}

Vec3<double> CameraUtils::GeoToInverseViewAngles(double lon, double lat)
{
    return V3(lon - KHalfPi, lat + KHalfPi, 0.0);
}

Vec3<double> CameraUtils::GeoToInverseViewAnglesDegrees(double lon, double lat)
{
    return GeoToInverseViewAngles(lon * KDegToRad, lat * KDegToRad);
}

Quat<double> CameraUtils::NadirOrientation(double lon, double lat)
{
    return Rz(lon + KHalfPi) * Rx(KHalfPi - lat);
}

Quat<double> CameraUtils::NadirOrientation(double lon, double lat, double heading)
{
    Q turn;
    turn.FromAxisAngle(heading, V3(0.0, 0.0, -1.0));
    return NadirOrientation(lon, lat) * turn;
}

Quat<double> CameraUtils::NadirOrientationDegrees(double lon, double lat)
{
    return NadirOrientation(lon * KDegToRad, lat * KDegToRad);
}

Quat<double> CameraUtils::NadirOrientationDegrees(double lon, double lat, double heading)
{
    return NadirOrientation(lon * KDegToRad, lat * KDegToRad, heading * KDegToRad);
}

Quat<double> CameraUtils::NadirOrientationDegrees(double lon, double lat, double heading,
                                                  double tilt)
{
    return NadirOrientationDegrees(lon, lat) * Rz(-heading * KDegToRad) * Rx(tilt * KDegToRad);
}

Quat<double> CameraUtils::OrientationAt(const V3& position, double heading, double tilt)
{
    const V2 g = CartesianToGeoRadians(position);
    return OrientationAt(g.x, g.y, heading, tilt);
}

Quat<double> CameraUtils::OrientationAt(double lon, double lat, double heading, double tilt)
{
    return OrientationAt(lon, lat, heading, tilt, 0.0);
}

Quat<double> CameraUtils::OrientationAt(double lon, double lat, double heading, double tilt,
                                        double roll)
{
    V3 angles = GeoToViewAngles(lon, lat);
    return OrientationFromAngles(Q(), angles, heading, tilt, roll);
}

Quat<double> CameraUtils::OrientationAtDegrees(double lon, double lat, double heading, double tilt,
                                               double roll)
{
    return OrientationAt(lon * KDegToRad, lat * KDegToRad, heading * KDegToRad, tilt * KDegToRad,
                         roll * KDegToRad);
}

// The columns of the rotation matrix of q (the same terms as Quat::ToMatrix): column 0 is where
// q sends (1, 0, 0), column 1 (0, 1, 0), column 2 (0, 0, 1). Forward is minus column 2.
Vec3<double> CameraUtils::ForwardOf(const Q& q)
{
    return Normalized(V3(-(2 * q.x * q.z + 2 * q.w * q.y), -(2 * q.y * q.z - 2 * q.w * q.x),
                         -(1 - 2 * q.x * q.x - 2 * q.y * q.y)));
}

Vec3<double> CameraUtils::UpOf(const Q& q)
{
    return Normalized(V3(2 * q.x * q.y - 2 * q.w * q.z, 1 - 2 * q.x * q.x - 2 * q.z * q.z,
                         2 * q.y * q.z + 2 * q.w * q.x));
}

Vec3<double> CameraUtils::RightOf(const Q& q)
{
    return Normalized(V3(1 - 2 * q.y * q.y - 2 * q.z * q.z, 2 * q.x * q.y + 2 * q.w * q.z,
                         2 * q.x * q.z - 2 * q.w * q.y));
}

// ---- great circles ----

Vec3<double> CameraUtils::GreatCircleMidpoint(const V3& a, const V3& b)
{
    Q turn;
    turn.FromAxisAngle(AngleBetween(a, b) * 0.5, Normalized(a.Cross(b)));
    V3 out;
    turn.RotateVector(Normalized(a), out, false);
    return Normalized(out);
}

Vec3<double> CameraUtils::GreatCircleMidpoint(const V2& a, const V2& b, V2& midpoint)
{
    const V3 mid =
        GreatCircleMidpoint(GeoToUnitVectorDegrees(a.x, a.y), GeoToUnitVectorDegrees(b.x, b.y));
    midpoint = CartesianToGeoDegrees(mid, false);
    return mid;
}

// ---- view matrix ----

void CameraUtils::LookAtMatrix(const V3& eye, const V3& target, const V3& up, Mat4<double>& out)
{
    const V3 f = Normalized(target - eye);
    const V3 s = Normalized(f.Cross(up));
    const V3 u = s.Cross(f);
    out.SetIdentity();
    double* m = out.GetData();
    m[0] = s.x;
    m[1] = u.x;
    m[2] = -f.x;
    m[4] = s.y;
    m[5] = u.y;
    m[6] = -f.y;
    m[8] = s.z;
    m[9] = u.z;
    m[10] = -f.z;
    m[12] = -s.Dot(eye);
    m[13] = -u.Dot(eye);
    m[14] = f.Dot(eye);
}

} // namespace zp
