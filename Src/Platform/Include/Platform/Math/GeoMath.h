#pragma once

// Geodesy between latitude/longitude positions on the WGS-84 ellipsoid, with a planar shortcut
// for nearby points (below 0.02 unit apart in both coordinates) and a one-entry memo of the last
// request per entry point and member type. Members for int, float and double: float and double
// coordinates are degrees, int coordinates 1/100,000 degree. Distances are metres, bearings
// degrees clockwise from north. Separate numbers come in the order latitude 1, longitude 1,
// latitude 2, longitude 2; points are Vec2<T> with x = longitude and y = latitude.
//
// Threads: the memos are per thread, so concurrent callers never pair one thread's inputs with
// another thread's result; any thread may call everything here.

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

class GeoMath
{
public:
    // Memoised distance: identical positions give 0 without touching the memo, a request equal
    // to the previous one of this entry point returns the memorised result.
    template <typename T> static void Distance(T lat1, T lon1, T lat2, T lon2, double& distance);
    template <typename T>
    static void Distance(const Vec2<T>& p1, const Vec2<T>& p2, double& distance)
    {
        Distance(p1.y, p1.x, p2.y, p2.x, distance);
    }
    // The value forms return T (int truncates toward zero through DoubleToInt).
    template <typename T> static T Distance(const Vec2<T>& p1, const Vec2<T>& p2)
    {
        double d = 0.0;
        Distance(p1.y, p1.x, p2.y, p2.x, d);
        return MathDetail::Traits<T>::FromDouble(d);
    }
    template <typename T> static T Distance(T lat1, T lon1, T lat2, T lon2)
    {
        double d = 0.0;
        Distance(lat1, lon1, lat2, lon2, d);
        return MathDetail::Traits<T>::FromDouble(d);
    }

    // Memoised initial bearing; a bearing <= -180 is returned + 360 (due south reads 180).
    template <typename T> static void Bearing(T lat1, T lon1, T lat2, T lon2, double& bearing);
    template <typename T> static void Bearing(const Vec2<T>& p1, const Vec2<T>& p2, double& bearing)
    {
        Bearing(p1.y, p1.x, p2.y, p2.x, bearing);
    }

    // Memoised distance and bearing; the bearing range is left as computed (due south on the
    // planar path reads -180). Note the output order of the point form: bearing, distance.
    template <typename T>
    static void DistanceAndBearing(T lat1, T lon1, T lat2, T lon2, double& distance,
                                   double& bearing);
    template <typename T>
    static void DistanceAndBearing(const Vec2<T>& p1, const Vec2<T>& p2, double& bearing,
                                   double& distance)
    {
        DistanceAndBearing(p1.y, p1.x, p2.y, p2.x, distance, bearing);
    }

    // The ellipsoidal inverse solution, no memo (at most ten iterations; see GeoMath.cpp for
    // the antipodal region).
    template <typename T>
    static void VincentyInverse(T lat1, T lon1, T lat2, T lon2, double& bearing, double& distance);

    // |lon2 - lon1| < 0.02 and |lat2 - lat1| < 0.02 in coordinate units.
    template <typename T> static bool IsNear(T lat1, T lon1, T lat2, T lon2);

    // The planar shortcut alone (spherical earth of radius 6371010 m), without the request memo.
    template <typename T>
    static void PlanarBearing(T lat1, T lon1, T lat2, T lon2, double& bearing);
    template <typename T>
    static void PlanarDistance(T lat1, T lon1, T lat2, T lon2, double& distance);
    template <typename T>
    static void PlanarDistanceAndBearing(T lat1, T lon1, T lat2, T lon2, double& distance,
                                         double& bearing);

    // Cosine of a latitude in radians through the calling thread's memo of member type T: the
    // memorised cosine when the latitude is the memorised one, else computed and memorised.
    template <typename T = double> static double CachedCosLatitude(double latitudeRad);

    // Coordinate units to radians (int: x 1.745329251994e-7; float, double: x pi/180).
    template <typename T> static double DegToRad(T value);

    // y toward the north pole, x toward longitude 0, z = -sin(longitude) on the equator.
    // Angles in radians.
    template <typename T>
    static void CartesianToSpherical(const Vec3<T>& p, double& longitude, double& latitude,
                                     double& radius);
    // precision 1 or 2 selects the polynomial cosine and sine, other values the runtime's.
    template <typename T>
    static void SphericalToCartesian(double longitude, double latitude, double radius, Vec3<T>& out,
                                     int32 precision);
};

} // namespace zp
