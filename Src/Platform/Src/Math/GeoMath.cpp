// Geodesy: Vincenty's inverse solution on WGS-84, the planar shortcut for nearby points, and
// the per-thread memos of the last request.

#include "Platform/Math/GeoMath.h"

#include "Platform/Math/FastInvSqrt.h"
#include "Platform/Math/FastTrig.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace zp {

namespace {

constexpr double KPi = 3.141592653589793;
constexpr double KDegToRad = 0.017453292519943295;
constexpr double KRadToDeg = 57.29577951308232;
// int coordinates are 1/100,000 degree; this rounded factor is what their callers agree on.
constexpr double KIntUnitToRad = 1.745329251994e-7;
constexpr double KPlanarRadius = 6371010.0;
constexpr double KNearLimit = 0.02;

// WGS-84.
constexpr double KB = 6356752.314245;
constexpr double KF = 0.0033528106647474805;
constexpr double KOneMinusF = 0.9966471893352525;
constexpr double KFOver16 = 0.00020955066654671753;
constexpr double KA2MinusB2 = 272331606109.84375;
constexpr double KB2 = 40408299984659.16;

struct CosMemo
{
    double latitude = 0.0;
    double cosine = 1.0;
};

// One memo per entry point and member type, per thread.
template <typename T, int Entry> struct RequestMemo
{
    T in[4] = {T(0), T(0), T(0), T(0)};
    double out[2] = {0.0, 0.0};

    bool Matches(T a, T b, T c, T d) const
    {
        return in[0] == a && in[1] == b && in[2] == c && in[3] == d;
    }
    void Store(T a, T b, T c, T d)
    {
        in[0] = a;
        in[1] = b;
        in[2] = c;
        in[3] = d;
    }
};

enum { KEntryDistance, KEntryBearing, KEntryBoth };

template <typename T> CosMemo& CosMemoOf()
{
    static thread_local CosMemo memo;
    return memo;
}

template <typename T, int Entry> RequestMemo<T, Entry>& MemoOf()
{
    static thread_local RequestMemo<T, Entry> memo;
    return memo;
}

// Planar difference vector (metres) and the bearing of the planar shortcut.
template <typename T>
void PlanarVector(T lat1, T lon1, T lat2, T lon2, double& dx, double& dy, double& c)
{
    const double la1 = GeoMath::DegToRad(lat1), lo1 = GeoMath::DegToRad(lon1);
    const double la2 = GeoMath::DegToRad(lat2), lo2 = GeoMath::DegToRad(lon2);
    c = GeoMath::CachedCosLatitude<T>(la1);
    dy = (la1 - la2) * KPlanarRadius;
    dx = (lo1 - lo2) * KPlanarRadius * c;
}

double PlanarDistanceOf(double dx, double dy)
{
    const float fy = static_cast<float>(dy), fx = static_cast<float>(dx);
    const float s = fy * fy + fx * fx;
    return static_cast<double>(s * FastInvSqrt(s));
}

template <typename T> double PlanarBearingOf(T lat1, T lon1, double dx, double dy, double c)
{
    // A reference vector from 0.00001 rad north of position 1 back to it; the angle between it
    // and the difference vector is atan2(east offset, north offset). Kept in this form so that
    // due south comes out as atan2(-0, negative) = -180.
    const double la = GeoMath::DegToRad(lat1), lo = GeoMath::DegToRad(lon1);
    const double ny = (la - (la + 0.00001)) * KPlanarRadius;
    const double nx = (lo - lo) * KPlanarRadius * c;
    return std::atan2(ny * dx - nx * dy, ny * dy + nx * dx) * KRadToDeg;
}

// Vincenty's series for the distance along a geodesic: sigma is the arc on the auxiliary
// sphere, cos2SigmaM the cosine of twice its midpoint's arc from the node, cos2Alpha the squared
// cosine of the azimuth at the equator.
double SeriesDistance(double sinSigma, double cosSigma, double sigma, double cos2SigmaM,
                      double cos2Alpha)
{
    const double u2 = cos2Alpha * KA2MinusB2 / KB2;
    const double A = 1.0 + u2 / 16384.0 * (4096.0 + u2 * (-768.0 + u2 * (320.0 - 175.0 * u2)));
    const double B = u2 / 1024.0 * (256.0 + u2 * (-128.0 + u2 * (74.0 - 47.0 * u2)));
    const double deltaSigma =
        B * sinSigma *
        (cos2SigmaM + B / 4.0 *
                          (cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0) -
                           B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0) *
                               (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
    return KB * A * (sigma - deltaSigma);
}

// The inverse problem solved for the azimuth at point 1, for the nearly antipodal pairs where
// the longitude iteration does not converge (it oscillates, or runs beyond pi) and for exactly
// antipodal ones, where it stops at sin(sigma) = 0 as if the points coincided; both would give
// distances tens of kilometres short and bearings tens of degrees off.
//
// The pair is first brought to a canonical form (longitude difference in [0, pi], |lat1| >=
// |lat2|, lat1 <= 0). Then the longitude difference reached at latitude 2 by the geodesic that
// leaves point 1 with azimuth alpha1 grows monotonically from 0 (alpha1 = 0, due north) to pi
// (alpha1 = pi, due south over the pole), so bisection finds the alpha1 that reaches point 2.
// The longitude correction of the ellipsoid and the distance are Vincenty's series.
void InverseByAzimuth(double phi1, double phi2, double L, double& bearing, double& distance)
{
    L = std::remainder(L, 2.0 * KPi); // (-pi, pi]
    double lonSign = L < 0.0 ? -1.0 : 1.0;
    L = std::fabs(L);
    const double swapSign = std::fabs(phi1) < std::fabs(phi2) ? -1.0 : 1.0;
    if (swapSign < 0.0) {
        lonSign = -lonSign;
        std::swap(phi1, phi2);
    }
    const double latSign = phi1 < 0.0 ? 1.0 : -1.0;
    phi1 *= latSign;
    phi2 *= latSign;

    // Reduced latitudes; cos(beta) kept away from 0 so that the poles need no special case.
    static constexpr double kTiny = 1e-150;
    auto reduced = [](double phi, double& sinBeta, double& cosBeta) {
        sinBeta = KOneMinusF * std::sin(phi);
        cosBeta = std::cos(phi);
        const double n = std::hypot(sinBeta, cosBeta);
        sinBeta /= n;
        cosBeta = std::max(cosBeta / n, kTiny);
    };
    double sbet1, cbet1, sbet2, cbet2;
    reduced(phi1, sbet1, cbet1);
    reduced(phi2, sbet2, cbet2);

    struct Geodesic
    {
        double lambda12, sigma1, sigma12, salp0, calp0, salp2, calp2;
    };
    auto shoot = [&](double alpha1) {
        Geodesic g;
        const double salp1 = std::sin(alpha1), calp1 = std::cos(alpha1);
        g.salp0 = salp1 * cbet1;
        g.calp0 = std::hypot(calp1, salp1 * sbet1);
        g.salp2 = g.salp0 / cbet2;
        // The first crossing of latitude 2 after point 1 (|beta2| <= |beta1| keeps this real).
        const double radicand = calp1 * cbet1 * calp1 * cbet1 + (cbet2 - cbet1) * (cbet2 + cbet1);
        g.calp2 = (cbet2 != cbet1 || std::fabs(sbet2) != -sbet1)
                      ? std::sqrt(std::max(radicand, 0.0)) / cbet2
                      : std::fabs(calp1);
        const double ssig1 = sbet1, csig1 = calp1 * cbet1;
        const double ssig2 = sbet2, csig2 = g.calp2 * cbet2;
        const double somg1 = g.salp0 * sbet1, comg1 = csig1;
        const double somg2 = g.salp0 * sbet2, comg2 = csig2;
        g.sigma1 = std::atan2(ssig1, csig1);
        g.sigma12 =
            std::atan2(std::max(0.0, csig1 * ssig2 - ssig1 * csig2), csig1 * csig2 + ssig1 * ssig2);
        const double omega12 =
            std::atan2(std::max(0.0, comg1 * somg2 - somg1 * comg2), comg1 * comg2 + somg1 * somg2);
        const double cos2Alpha = g.calp0 * g.calp0;
        const double C = KFOver16 * cos2Alpha * (4.0 + KF * (4.0 - 3.0 * cos2Alpha));
        const double cos2SigmaM = std::cos(2.0 * g.sigma1 + g.sigma12);
        const double sinSigma = std::sin(g.sigma12), cosSigma = std::cos(g.sigma12);
        g.lambda12 =
            omega12 - (1.0 - C) * KF * g.salp0 *
                          (g.sigma12 +
                           C * sinSigma *
                               (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
        return g;
    };

    double lo = 0.0, hi = KPi;
    for (int i = 0; i < 64; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (shoot(mid).lambda12 < L)
            lo = mid;
        else
            hi = mid;
    }
    const double alpha1 = 0.5 * (lo + hi);
    const Geodesic g = shoot(alpha1);
    distance = SeriesDistance(std::sin(g.sigma12), std::cos(g.sigma12), g.sigma12,
                              std::cos(2.0 * g.sigma1 + g.sigma12), g.calp0 * g.calp0);

    // Back from the canonical form: swapping the points reverses the direction (the forward
    // azimuth at point 2, turned by pi), mirrored latitudes and longitudes mirror the azimuth.
    double salp1 = std::sin(alpha1), calp1 = std::cos(alpha1);
    if (swapSign < 0.0) {
        salp1 = g.salp2;
        calp1 = g.calp2;
    }
    salp1 *= swapSign * lonSign;
    calp1 *= swapSign * latSign;
    bearing = std::atan2(salp1, calp1) * KRadToDeg;
}

} // namespace

template <typename T> double GeoMath::DegToRad(T value)
{
    if constexpr (std::is_integral<T>::value)
        return static_cast<double>(value) * KIntUnitToRad;
    else
        return static_cast<double>(value) * KDegToRad;
}

template <typename T> double GeoMath::CachedCosLatitude(double latitudeRad)
{
    // Only for the very latitude it was computed for: reusing it for a nearby one gave results
    // that depended on the previous call (near a pole, 1.8 m became 5.5 m).
    CosMemo& memo = CosMemoOf<T>();
    if (memo.latitude != latitudeRad) {
        memo.latitude = latitudeRad;
        memo.cosine = FastCos<double>(latitudeRad, 1);
    }
    return memo.cosine;
}

template <typename T> bool GeoMath::IsNear(T lat1, T lon1, T lat2, T lon2)
{
    return std::fabs(double(lon2) - double(lon1)) < KNearLimit &&
           std::fabs(double(lat2) - double(lat1)) < KNearLimit;
}

template <typename T> void GeoMath::PlanarDistance(T lat1, T lon1, T lat2, T lon2, double& distance)
{
    double dx, dy, c;
    PlanarVector(lat1, lon1, lat2, lon2, dx, dy, c);
    distance = PlanarDistanceOf(dx, dy);
}

template <typename T> void GeoMath::PlanarBearing(T lat1, T lon1, T lat2, T lon2, double& bearing)
{
    double dx, dy, c;
    PlanarVector(lat1, lon1, lat2, lon2, dx, dy, c);
    bearing = PlanarBearingOf(lat1, lon1, dx, dy, c);
    if (bearing <= -180.0)
        bearing += 360.0;
}

template <typename T>
void GeoMath::PlanarDistanceAndBearing(T lat1, T lon1, T lat2, T lon2, double& distance,
                                       double& bearing)
{
    double dx, dy, c;
    PlanarVector(lat1, lon1, lat2, lon2, dx, dy, c);
    distance = PlanarDistanceOf(dx, dy);
    bearing = PlanarBearingOf(lat1, lon1, dx, dy, c);
}

template <typename T>
void GeoMath::VincentyInverse(T lat1, T lon1, T lat2, T lon2, double& bearing, double& distance)
{
    bearing = 0.0;
    distance = 0.0;
    const double phi1 = DegToRad(lat1), phi2 = DegToRad(lat2);
    // In (-pi, pi]: the same geodesic, and |lambda| > pi then signals the antipodal region.
    const double L = std::remainder(DegToRad(lon2) - DegToRad(lon1), 2.0 * KPi);
    const double U1 = std::atan(KOneMinusF * std::tan(phi1));
    const double U2 = std::atan(KOneMinusF * std::tan(phi2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    double sinLambda = 0, cosLambda = 0;
    bool converged = false;
    for (int iteration = 0; iteration < 10; ++iteration) {
        sinLambda = std::sin(lambda);
        cosLambda = std::cos(lambda);
        const double a = cosU2 * sinLambda;
        const double b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(a * a + b * b);
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        if (sinSigma == 0.0) {
            if (cosSigma > 0.0)
                return;                                         // coincident points
            InverseByAzimuth(phi1, phi2, L, bearing, distance); // exactly antipodal
            return;
        }
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cos2Alpha = 1.0 - sinAlpha * sinAlpha;
        cos2SigmaM = cos2Alpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha : 0.0;
        const double C = KFOver16 * cos2Alpha * (4.0 + KF * (4.0 - 3.0 * cos2Alpha));
        const double next =
            L +
            (1.0 - C) * KF * sinAlpha *
                (sigma + C * sinSigma *
                             (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
        converged = std::fabs(next - lambda) <= 1e-9;
        if (converged || iteration == 9 || std::fabs(next) > KPi)
            break;
        lambda = next;
    }
    if (!converged) {
        // Nearly antipodal: the iteration oscillates or leaves [-pi, pi].
        InverseByAzimuth(phi1, phi2, L, bearing, distance);
        return;
    }

    distance = SeriesDistance(sinSigma, cosSigma, sigma, cos2SigmaM, cos2Alpha);
    bearing = std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda) * KRadToDeg;
}

template <typename T> void GeoMath::Distance(T lat1, T lon1, T lat2, T lon2, double& distance)
{
    if (lat1 == lat2 && lon1 == lon2) {
        distance = 0.0;
        return;
    }
    auto& memo = MemoOf<T, KEntryDistance>();
    if (memo.Matches(lat1, lon1, lat2, lon2)) {
        distance = memo.out[0];
        return;
    }
    memo.Store(lat1, lon1, lat2, lon2);
    if (IsNear(lat1, lon1, lat2, lon2)) {
        PlanarDistance(lat1, lon1, lat2, lon2, distance);
    } else {
        double bearing;
        VincentyInverse(lat1, lon1, lat2, lon2, bearing, distance);
    }
    memo.out[0] = distance;
}

template <typename T> void GeoMath::Bearing(T lat1, T lon1, T lat2, T lon2, double& bearing)
{
    if (lat1 == lat2 && lon1 == lon2) {
        bearing = 0.0;
        return;
    }
    auto& memo = MemoOf<T, KEntryBearing>();
    if (memo.Matches(lat1, lon1, lat2, lon2)) {
        bearing = memo.out[0];
        return;
    }
    memo.Store(lat1, lon1, lat2, lon2);
    if (IsNear(lat1, lon1, lat2, lon2)) {
        PlanarBearing(lat1, lon1, lat2, lon2, bearing);
    } else {
        double distance;
        VincentyInverse(lat1, lon1, lat2, lon2, bearing, distance);
        if (bearing <= -180.0)
            bearing += 360.0;
    }
    memo.out[0] = bearing;
}

template <typename T>
void GeoMath::DistanceAndBearing(T lat1, T lon1, T lat2, T lon2, double& distance, double& bearing)
{
    if (lat1 == lat2 && lon1 == lon2) {
        distance = 0.0;
        bearing = 0.0;
        return;
    }
    auto& memo = MemoOf<T, KEntryBoth>();
    if (memo.Matches(lat1, lon1, lat2, lon2)) {
        distance = memo.out[0];
        bearing = memo.out[1];
        return;
    }
    memo.Store(lat1, lon1, lat2, lon2);
    if (IsNear(lat1, lon1, lat2, lon2))
        PlanarDistanceAndBearing(lat1, lon1, lat2, lon2, distance, bearing);
    else
        VincentyInverse(lat1, lon1, lat2, lon2, bearing, distance);
    memo.out[0] = distance;
    memo.out[1] = bearing;
}

template <typename T>
void GeoMath::CartesianToSpherical(const Vec3<T>& p, double& longitude, double& latitude,
                                   double& radius)
{
    const double x = MathDetail::Traits<T>::ToDouble(p.x);
    const double y = MathDetail::Traits<T>::ToDouble(p.y);
    const double z = MathDetail::Traits<T>::ToDouble(p.z);
    radius = std::sqrt(x * x + y * y + z * z);
    longitude = std::atan2(-z, x);
    latitude = std::atan2(y, std::sqrt(x * x + z * z));
}

template <typename T>
void GeoMath::SphericalToCartesian(double longitude, double latitude, double radius, Vec3<T>& out,
                                   int32 precision)
{
    const double cosLat = FastCos<double>(latitude, precision);
    using Tr = MathDetail::Traits<T>;
    out.Set(Tr::FromDouble(FastCos<double>(longitude, precision) * cosLat * radius),
            Tr::FromDouble(FastSin<double>(latitude, precision) * radius),
            Tr::FromDouble(-FastSin<double>(longitude, precision) * cosLat * radius));
}

#define ZP_GEOMATH_INSTANTIATE(T)                                                                  \
    template void GeoMath::Distance<T>(T, T, T, T, double&);                                       \
    template void GeoMath::Bearing<T>(T, T, T, T, double&);                                        \
    template void GeoMath::DistanceAndBearing<T>(T, T, T, T, double&, double&);                    \
    template void GeoMath::VincentyInverse<T>(T, T, T, T, double&, double&);                       \
    template bool GeoMath::IsNear<T>(T, T, T, T);                                                  \
    template void GeoMath::PlanarBearing<T>(T, T, T, T, double&);                                  \
    template void GeoMath::PlanarDistance<T>(T, T, T, T, double&);                                 \
    template void GeoMath::PlanarDistanceAndBearing<T>(T, T, T, T, double&, double&);              \
    template double GeoMath::CachedCosLatitude<T>(double);                                         \
    template double GeoMath::DegToRad<T>(T);                                                       \
    template void GeoMath::CartesianToSpherical<T>(const Vec3<T>&, double&, double&, double&);     \
    template void GeoMath::SphericalToCartesian<T>(double, double, double, Vec3<T>&, int32);

ZP_GEOMATH_INSTANTIATE(int32)
ZP_GEOMATH_INSTANTIATE(float)
ZP_GEOMATH_INSTANTIATE(double)

} // namespace zp
