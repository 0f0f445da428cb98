#pragma once

// Camera geometry helpers: conversions between geographic and scene coordinates, angle
// normalisation, view orientations from (longitude, latitude, heading, tilt, roll), direction
// vectors of an orientation, great-circle bearings, midpoints and arc lengths, and the look-at
// matrix.
//
// Scene frame: globe centre at the origin, radius 1 globe unit = 6,371,000 m; z points to the
// north pole, longitude 0 lies on +x, longitude 90° east on +y. Quaternion products read left to
// right: q * r applies r in the local frame of q. The camera looks along (0, 0, -1) with up
// (0, 1, 0) and right (1, 0, 0).
//
// 2-D results are Vec2<double> with x = longitude and y = latitude (or the pair the function
// names). Failures are bool results with the outputs untouched.
//
// All members are pure functions of their arguments: any thread.

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

constexpr double KGlobeRadiusMeters = 6371000.0;

// Vector helpers of the camera family; the rest of the family (exact equality, where a NaN is
// never equal, length, distance, dot and cross products, sums, scaling) are Vec3's own.
struct Vector3
{
    // Sets v to the given length keeping its direction; returns the old length. A zero vector
    // stays as it is.
    static double Normalize(Vec3<double>& v, double length);
    // The vector from a to b set to the given length; zero when a = b.
    static Vec3<double> Towards(const Vec3<double>& a, const Vec3<double>& b, double length);
    // a * b * c and a / b * c.
    static double Product(double a, double b, double c) { return a * b * c; }
    static double Quotient(double a, double b, double c) { return a / b * c; }
};

class CameraUtils
{
public:
    using V3 = Vec3<double>;
    using V2 = Vec2<double>;
    using Q = Quat<double>;

    // ---- units ----
    static double MetersToGlobeUnits(double meters) { return meters * (1.0 / KGlobeRadiusMeters); }
    static double GlobeUnitsToMeters(double units) { return units * KGlobeRadiusMeters; }
    static double TwentyFiveMetres() { return 25.0 / KGlobeRadiusMeters; }

    // ---- geographic to scene ----
    static V3 GeoToUnitVector(double lon, double lat);               // radians
    static V3 GeoToUnitVectorDegrees(double lon, double lat);        // degrees
    static V3 GeoToCartesian(double lon, double lat, double radius); // radians
    static V3 GeoToCartesianDegrees(double lon, double lat, double radius);
    // Radius 1 + the altitude in metres.
    static V3 GeoToCartesianAtAltitude(double lon, double lat, double altitudeM);
    static V3 GeoToCartesianDegreesAtAltitude(double lon, double lat, double altitudeM);
    // (lon°, lat°, altitude m).
    static V3 GeoToCartesian(const V3& geo);
    // (lon°, lat°, value) at radius value / a * b.
    static V3 GeoToCartesian(const V3& geo, double a, double b);

    // ---- scene to geographic ----
    // Longitude in [0, 2π), latitude π/2 - acos(z) of the normalised direction.
    static V2 CartesianToGeoRadians(const V3& v);
    // Degrees; longitude in (-180, 180] unless keepFullCircle ([0, 360)).
    static V2 CartesianToGeoDegrees(const V3& v, bool keepFullCircle = false);
    // (lon° in (-180, 180], lat°, (|v| - 1) * 6,371,000 m).
    static V3 CartesianToGeoAltitude(const V3& v);
    static V3 RadiansToDegreesPoint(double lon, double lat, double value);

    // ---- angles (degrees unless named) ----
    static double NormalizeLongitude(double a);
    static double NormalizeLatitude(double a);
    // The signed shortest turn from one longitude to another.
    static double LongitudeDelta(double from, double to);
    // Radians; the cosine is clamped to [-1, 1] and a NaN cosine counts as -1 (π).
    static double AngleBetween(const V3& a, const V3& b);
    static double AngleBetween2D(const V2& a, const V2& b);
    static V2 Rotate2D(const V2& v, double angle);
    // Two-finger rotation in radians between the finger vectors p1 - p0 and p3 - p2.
    static double ScreenRotationAngle(const Vec2<float>& p0, const Vec2<float>& p1,
                                      const Vec2<float>& p2, const Vec2<float>& p3,
                                      const Vec2<float>& viewport);
    // angle in [0, 90): slant = distance / sin(90° - angle), angleOut = angle.
    static bool SlantFromGround(double distance, double angle, double& slant, double& angleOut);
    // angle in (0, 90]: distance * sin(90° - angle); exactly 0: the distance.
    static bool GroundFromSlant(double distance, double angle, double& ground);
    // (r, 90 - atan(y / x) in degrees when x > 0, else 0).
    static V2 CartesianToPolar(double x, double y);
    static bool PolarToCartesian(double r, double angle, V2& out);
    // Initial great-circle course in degrees, (-180, 180]; points are (lon°, lat°).
    static double Bearing(const V2& from, const V2& to);
    static double ArcLength(const V3& a, const V3& b, double circumference);
    static double GeoArcLength(const V2& a, const V2& b, double circumference);

    // ---- orientations (radians unless named) ----
    // base * Rz(e0) * Rx(e1) * Rz(e2 - heading) * Rx(tilt) * Rz(roll); tilt and roll factors are
    // skipped when 0 or NaN. Writes e2 - heading back into angles.z.
    static Q OrientationFromAngles(const Q& base, V3& angles, double heading, double tilt,
                                   double roll);
    static V3 GeoToViewAngles(double lon, double lat);
    static V3 GeoToViewAnglesDegrees(double lon, double lat);
    static V3 GeoToInverseViewAngles(double lon, double lat);
    static V3 GeoToInverseViewAnglesDegrees(double lon, double lat);
    // Looking straight down at (lon, lat) with north up: Rz(lon + π/2) * Rx(π/2 - lat).
    static Q NadirOrientation(double lon, double lat);
    static Q NadirOrientation(double lon, double lat, double heading);
    static Q NadirOrientationDegrees(double lon, double lat);
    static Q NadirOrientationDegrees(double lon, double lat, double heading);
    static Q NadirOrientationDegrees(double lon, double lat, double heading, double tilt);
    static Q OrientationAt(const V3& position, double heading, double tilt);
    static Q OrientationAt(double lon, double lat, double heading, double tilt);
    static Q OrientationAt(double lon, double lat, double heading, double tilt, double roll);
    static Q OrientationAtDegrees(double lon, double lat, double heading, double tilt, double roll);
    static V3 ForwardOf(const Q& q);
    static V3 UpOf(const Q& q);
    static V3 RightOf(const Q& q);

    // ---- great circles ----
    static V3 GreatCircleMidpoint(const V3& a, const V3& b);
    // Points (lon°, lat°); writes the midpoint's (lon° in (-180, 180], lat°).
    static V3 GreatCircleMidpoint(const V2& a, const V2& b, V2& midpoint);

    // ---- view matrix: rows s, u, -f read by columns (storage order of the camera view) ----
    static void LookAtMatrix(const V3& eye, const V3& target, const V3& up, Mat4<double>& out);

    // Rotations about the x and z axes.
    static Q Rx(double angle);
    static Q Rz(double angle);
};

} // namespace zp
