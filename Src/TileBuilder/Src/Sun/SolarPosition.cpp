// Geocentric sun position and rise, transit and set, after the published algorithm.

#include "Sun/SolarPosition.h"

#include "Sun/SolarTerms.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace tb {

using namespace solar;
using zp::int32;

namespace {

constexpr double KPi = 3.1415926535897932384626433832795028841971;

double Rad(double d)
{
    return d * KPi / 180.0;
}

double Deg(double r)
{
    return r * 180.0 / KPi;
}

// 0 to 360.
double LimitDegrees(double d)
{
    d /= 360.0;
    double f = 360.0 * (d - std::floor(d));
    return f < 0 ? f + 360.0 : f;
}

// 0 to 180.
double LimitDegrees180(double d)
{
    d /= 180.0;
    double f = 180.0 * (d - std::floor(d));
    return f < 0 ? f + 180.0 : f;
}

// -180 to 180.
double LimitDegrees180pm(double d)
{
    d /= 360.0;
    double f = 360.0 * (d - std::floor(d));
    if (f < -180.0)
        f += 360.0;
    else if (f > 180.0)
        f -= 360.0;
    return f;
}

double LimitZeroToOne(double v)
{
    double f = v - std::floor(v);
    return f < 0 ? f + 1.0 : f;
}

// The equation of time stays within +-20 minutes: a difference of nearly a whole day is the
// wrap of the right ascension, not a real offset.
double LimitMinutes(double m)
{
    if (m < -20.0)
        return m + 1440.0;
    if (m > 20.0)
        return m - 1440.0;
    return m;
}

template <size_t N> double SeriesSum(const TTerm (&terms)[N], double tau)
{
    double sum = 0;
    for (const TTerm& t : terms)
        sum += t.a * std::cos(t.b + t.c * tau);
    return sum;
}

// Sigma L_i tau^i / 1e8 over the series.
double Combine(const double* sums, int count, double tau)
{
    double value = 0;
    double power = 1;
    for (int i = 0; i < count; ++i) {
        value += sums[i] * power;
        power *= tau;
    }
    return value / 1.0e8;
}

double InterpolatePrime(const double ad[3], double n)
{
    double a = ad[1] - ad[0];
    double b = ad[2] - ad[1];
    if (std::fabs(a) >= 2.0)
        a = LimitZeroToOne(a);
    if (std::fabs(b) >= 2.0)
        b = LimitZeroToOne(b);
    return ad[1] + n * (a + b + (b - a) * n) / 2.0;
}

double AltitudeOf(double latitude, double delta, double hourAngle)
{
    const double phi = Rad(latitude);
    const double d = Rad(delta);
    return Deg(std::asin(std::sin(phi) * std::sin(d) +
                         std::cos(phi) * std::cos(d) * std::cos(Rad(hourAngle))));
}

} // namespace

double CalculateJulianDay(const TSolarPositionData& d)
{
    int32 year = d.year;
    int32 month = d.month;
    const double tz = double(float(d.timezone));
    const double dayDecimal = d.day + (d.hour - tz + (d.minute + d.second / 60.0) / 60.0) / 24.0;
    if (month < 3) {
        month += 12;
        --year;
    }
    double jd = zp::DoubleToInt<int32>(365.25 * (year + 4716.0)) +
                zp::DoubleToInt<int32>(30.6001 * (month + 1)) + dayDecimal - 1524.5;
    if (jd > 2299160.0) {
        const int32 a = zp::DoubleToInt<int32>(year / 100.0);
        jd += 2 - a + zp::DoubleToInt<int32>(a / 4.0);
    }
    return jd;
}

void CalculateGeocentricSun(TSolarPositionData& d)
{
    d.jc = (d.jd - 2451545.0) / 36525.0;
    d.jde = d.jd + double(float(d.deltaT)) / 86400.0;
    d.jce = (d.jde - 2451545.0) / 36525.0;
    d.jme = d.jce / 10.0;
    const double tau = d.jme;

    const double l[6] = {SeriesSum(KL0, tau), SeriesSum(KL1, tau), SeriesSum(KL2, tau),
                         SeriesSum(KL3, tau), SeriesSum(KL4, tau), SeriesSum(KL5, tau)};
    d.l = LimitDegrees(Deg(Combine(l, 6, tau)));
    const double b[2] = {SeriesSum(KB0, tau), SeriesSum(KB1, tau)};
    d.b = Deg(Combine(b, 2, tau));
    const double r[5] = {SeriesSum(KR0, tau), SeriesSum(KR1, tau), SeriesSum(KR2, tau),
                         SeriesSum(KR3, tau), SeriesSum(KR4, tau)};
    d.r = Combine(r, 5, tau);

    d.theta = d.l + 180.0;
    if (d.theta >= 360.0)
        d.theta -= 360.0;
    d.beta = -d.b;

    const double t = d.jce;
    d.x0 = 297.85036 + 445267.111480 * t - 0.0019142 * t * t + t * t * t / 189474.0;
    d.x1 = 357.52772 + 35999.050340 * t - 0.0001603 * t * t - t * t * t / 300000.0;
    d.x2 = 134.96298 + 477198.867398 * t + 0.0086972 * t * t + t * t * t / 56250.0;
    d.x3 = 93.27191 + 483202.017538 * t - 0.0036825 * t * t + t * t * t / 327270.0;
    d.x4 = 125.04452 - 1934.136261 * t + 0.0020708 * t * t + t * t * t / 450000.0;
    const double x[5] = {d.x0, d.x1, d.x2, d.x3, d.x4};
    double sumPsi = 0;
    double sumEpsilon = 0;
    for (const TNutationRow& row : KNutation) {
        double angle = 0;
        for (int j = 0; j < 5; ++j)
            angle += x[j] * row.y[j];
        angle = Rad(angle);
        sumPsi += (row.a + row.b * t) * std::sin(angle);
        sumEpsilon += (row.c + row.d * t) * std::cos(angle);
    }
    d.delPsi = sumPsi / 36000000.0;
    d.delEpsilon = sumEpsilon / 36000000.0;

    const double u = d.jme / 10.0;
    d.epsilon0 =
        84381.448 +
        u * (-4680.96 +
             u * (-1.55 +
                  u * (1999.25 +
                       u * (-51.38 +
                            u * (-249.67 +
                                 u * (-39.05 +
                                      u * (7.12 + u * (27.87 + u * (5.79 + u * 2.45)))))))));
    d.epsilon = d.epsilon0 / 3600.0 + d.delEpsilon;

    d.delTau = -20.4898 / (3600.0 * d.r);
    d.lambda = d.theta + d.delPsi + d.delTau;

    d.nu0 = LimitDegrees(280.46061837 + 360.98564736629 * (d.jd - 2451545.0) +
                         d.jc * d.jc * (0.000387933 - d.jc / 38710000.0));
    d.nu = d.nu0 + d.delPsi * std::cos(Rad(d.epsilon));

    const double lambda = Rad(d.lambda);
    const double epsilon = Rad(d.epsilon);
    const double beta = Rad(d.beta);
    d.alpha = LimitDegrees(
        Deg(std::atan2(std::sin(lambda) * std::cos(epsilon) - std::tan(beta) * std::sin(epsilon),
                       std::cos(lambda))));
    d.delta = Deg(std::asin(std::sin(beta) * std::cos(epsilon) +
                            std::cos(beta) * std::sin(epsilon) * std::sin(lambda)));
}

void CalculateRiseTransitSet(TSolarPositionData& d)
{
    const double tau = d.jme;
    const double m = LimitDegrees(280.4664567 + 360007.6982779 * tau + 0.03032028 * tau * tau +
                                  tau * tau * tau / 49931.0 - tau * tau * tau * tau / 15300.0 -
                                  tau * tau * tau * tau * tau / 2000000.0);
    d.eot = LimitMinutes(4.0 * (m - 0.0057183 - d.alpha + d.delPsi * std::cos(Rad(d.epsilon))));

    TSolarPositionData day = d;
    day.hour = day.minute = day.second = 0;
    day.timezone = 0;
    day.jd = CalculateJulianDay(day);
    CalculateGeocentricSun(day);
    const double nu = day.nu;

    day.deltaT = 0;
    day.jd -= 1;
    double alpha[3];
    double delta[3];
    for (int i = 0; i < 3; ++i) {
        CalculateGeocentricSun(day);
        alpha[i] = day.alpha;
        delta[i] = day.delta;
        day.jd += 1;
    }

    const double h0Prime = -(0.26667 + d.atmosRefract);
    const double latitude = double(float(d.latitude));
    const double phi = Rad(latitude);
    const double x = (std::sin(Rad(h0Prime)) - std::sin(phi) * std::sin(Rad(delta[1]))) /
                     (std::cos(phi) * std::cos(Rad(delta[1])));
    if (!(std::fabs(x) <= 1.0)) {
        d.srha = d.ssha = d.sta = KSunNoEvent;
        d.suntransit = d.sunrise = d.sunset = KSunNoEvent;
        return;
    }
    const double h0 = LimitDegrees180(Deg(std::acos(x)));

    double mr[3];
    mr[0] = LimitZeroToOne((alpha[1] - double(float(d.longitude)) - nu) / 360.0);
    mr[1] = LimitZeroToOne(mr[0] - h0 / 360.0);
    mr[2] = LimitZeroToOne(mr[0] + h0 / 360.0);

    double hPrime[3];
    double deltaPrime[3];
    double altitude[3];
    for (int i = 0; i < 3; ++i) {
        const double nuI = nu + 360.985647 * mr[i];
        const double n = mr[i] + d.deltaT / 86400.0;
        const double alphaPrime = InterpolatePrime(alpha, n);
        deltaPrime[i] = InterpolatePrime(delta, n);
        hPrime[i] = LimitDegrees180pm(nuI + d.longitude - alphaPrime);
        altitude[i] = AltitudeOf(latitude, deltaPrime[i], hPrime[i]);
    }

    d.srha = hPrime[1];
    d.ssha = hPrime[2];
    d.sta = altitude[0];

    auto toLocalHours = [&d](double fraction) {
        return 24.0 * LimitZeroToOne(fraction + double(float(d.timezone)) / 24.0);
    };
    auto riseOrSet = [&](int i) {
        return mr[i] + (altitude[i] - h0Prime) / (360.0 * std::cos(Rad(deltaPrime[i])) *
                                                  std::cos(phi) * std::sin(Rad(hPrime[i])));
    };
    d.suntransit = toLocalHours(mr[0] - hPrime[0] / 360.0);
    d.sunrise = toLocalHours(riseOrSet(1));
    d.sunset = toLocalHours(riseOrSet(2));
}

} // namespace tb
