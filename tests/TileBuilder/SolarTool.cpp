// Command-line face of the solar position for the interoperation test: reads lines
// "year month day latitude longitude timezone deltaT" from stdin and prints, per line, the local
// hours of sunrise, transit and sunset ("%.9f", -99999 when the sun does not rise or set).

#include "Sun/SolarPosition.h"

#include <cstdio>

int main()
{
    int year = 0, month = 0, day = 0;
    double latitude = 0, longitude = 0, timezone = 0, deltaT = 0;
    while (std::scanf("%d %d %d %lf %lf %lf %lf", &year, &month, &day, &latitude, &longitude,
                      &timezone, &deltaT) == 7) {
        tb::TSolarPositionData d;
        d.year = year;
        d.month = month;
        d.day = day;
        d.hour = 12;
        d.latitude = latitude;
        d.longitude = longitude;
        d.timezone = timezone;
        d.deltaT = deltaT;
        d.jd = tb::CalculateJulianDay(d);
        tb::CalculateGeocentricSun(d);
        tb::CalculateRiseTransitSet(d);
        std::printf("%.9f %.9f %.9f\n", d.sunrise, d.suntransit, d.sunset);
    }
    return 0;
}
