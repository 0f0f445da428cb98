// Solar position: the published report's example (Golden, Colorado, 2003-10-17 12:30:30 local,
// UTC-7, delta T 67 s), polar day and night, a day length at the equinox and a transit that wraps.

#include "Sun/SolarPosition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tb::TSolarPositionData;

TSolarPositionData Golden()
{
    TSolarPositionData d;
    d.year = 2003;
    d.month = 10;
    d.day = 17;
    d.hour = 12;
    d.minute = 30;
    d.second = 30;
    d.timezone = -7.0;
    d.deltaT = 67;
    d.longitude = -105.1786;
    d.latitude = 39.742476;
    d.atmosRefract = 0.5667;
    d.jd = tb::CalculateJulianDay(d);
    return d;
}

// Whole seconds of a fractional hour, cut as a clock shows them (the report's hh:mm:ss).
long Seconds(double hours)
{
    return long(std::floor(hours * 3600.0));
}

TEST(SolarPosition, ReportExample)
{
    TSolarPositionData d = Golden();
    EXPECT_NEAR(d.jd, 2452930.312847, 5e-7);
    tb::CalculateGeocentricSun(d);
    EXPECT_NEAR(d.l, 24.0182616917, 5e-10);
    EXPECT_NEAR(d.b, -0.0001011219, 5e-11);
    EXPECT_NEAR(d.r, 0.9965422974, 5e-11);
    EXPECT_NEAR(d.delPsi, -0.00399840, 5e-9);
    EXPECT_NEAR(d.delEpsilon, 0.00166657, 5e-9);
    EXPECT_NEAR(d.epsilon, 23.440465, 5e-7);
    EXPECT_NEAR(d.lambda, 204.0085519281, 5e-10);
    EXPECT_NEAR(d.alpha, 202.22741, 5e-6);
    EXPECT_NEAR(d.delta, -9.31434, 5e-6);

    tb::CalculateRiseTransitSet(d);
    EXPECT_EQ(Seconds(d.sunrise), 6 * 3600 + 12 * 60 + 43);
    EXPECT_EQ(Seconds(d.suntransit), 11 * 3600 + 46 * 60 + 4);
    EXPECT_EQ(Seconds(d.sunset), 17 * 3600 + 20 * 60 + 19);
    EXPECT_GT(d.eot, 14.0); // mid-October: the sun runs about a quarter of an hour ahead
    EXPECT_LT(d.eot, 16.0);
}

TEST(SolarPosition, PolarDayAndNight)
{
    for (double latitude : {89.0, -89.0}) {
        TSolarPositionData d = Golden();
        d.month = 6;
        d.day = 21;
        d.latitude = latitude;
        d.jd = tb::CalculateJulianDay(d);
        tb::CalculateGeocentricSun(d);
        tb::CalculateRiseTransitSet(d);
        EXPECT_EQ(d.sunrise, tb::KSunNoEvent) << latitude;
        EXPECT_EQ(d.suntransit, tb::KSunNoEvent);
        EXPECT_EQ(d.sunset, tb::KSunNoEvent);
        EXPECT_EQ(d.srha, tb::KSunNoEvent);
        EXPECT_EQ(d.ssha, tb::KSunNoEvent);
        EXPECT_EQ(d.sta, tb::KSunNoEvent);
    }
}

TEST(SolarPosition, EquinoxDayAtTheEquatorAndWrappedTransit)
{
    TSolarPositionData d = Golden();
    d.month = 3;
    d.day = 20;
    d.latitude = 0;
    d.longitude = 0;
    d.timezone = 0;
    d.jd = tb::CalculateJulianDay(d);
    tb::CalculateGeocentricSun(d);
    tb::CalculateRiseTransitSet(d);
    const double length = d.sunset - d.sunrise;
    EXPECT_GT(length, 12.0); // the horizon lies below the true horizon
    EXPECT_LT(length, 12.25);

    // At 180 degrees east on UTC, local noon falls near midnight: the hours stay in 0 to 24.
    d.longitude = 180;
    tb::CalculateRiseTransitSet(d);
    EXPECT_GE(d.suntransit, 0.0);
    EXPECT_LT(d.suntransit, 24.0);
    EXPECT_TRUE(d.suntransit < 0.5 || d.suntransit > 23.5) << d.suntransit;
}

} // namespace
