#pragma once

// The observer-independent steps of the solar position algorithm of the U.S. National Renewable
// Energy Laboratory (technical report TP-560-34302): the sun's apparent geocentric position for
// a Julian day, and the equation of time with the local times of sunrise, transit and sunset for
// a date. The sun-information service fills the record, validates it, adds the topocentric
// terms itself and calls these.
//
// Units: angles in degrees unless noted, times of day in fractional local hours. Any thread;
// the functions keep no state.

#include "Platform/Types.h"

namespace tb {

// The value of the rise, transit and set outputs when the sun stays above or below the horizon
// all day.
constexpr double KSunNoEvent = -99999.0;

struct TSolarPositionData
{
    // --- Inputs ---
    zp::int32 year = 2000;
    zp::int32 month = 1;
    zp::int32 day = 1;
    zp::int32 hour = 0;
    zp::int32 minute = 0;
    zp::int32 second = 0;
    double deltaT = 0;    // terrestrial minus universal time, seconds
    double timezone = 0;  // hours, east positive
    double longitude = 0; // east positive
    double latitude = 0;  // north positive
    double elevation = 0; // metres
    double pressure = 1013;
    double temperature = 15;
    double slope = 0;
    double azmRotation = 0;
    double atmosRefract = 0.5667; // at sunrise and sunset
    zp::int32 function = 0;

    // --- Intermediate values ---
    double jd = 0;                                 // Julian day
    double jc = 0;                                 // Julian century
    double jde = 0;                                // Julian ephemeris day
    double jce = 0;                                // Julian ephemeris century
    double jme = 0;                                // Julian ephemeris millennium
    double l = 0;                                  // heliocentric longitude
    double b = 0;                                  // heliocentric latitude
    double r = 0;                                  // radius vector, astronomical units
    double theta = 0;                              // geocentric longitude
    double beta = 0;                               // geocentric latitude
    double x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0; // nutation arguments
    double delPsi = 0;                             // nutation in longitude
    double delEpsilon = 0;                         // nutation in obliquity
    double epsilon0 = 0;                           // mean obliquity, arc seconds
    double epsilon = 0;                            // true obliquity
    double delTau = 0;                             // aberration correction
    double lambda = 0;                             // apparent sun longitude
    double nu0 = 0;                                // Greenwich mean sidereal time
    double nu = 0;                                 // Greenwich apparent sidereal time
    double alpha = 0;                              // geocentric right ascension
    double delta = 0;                              // geocentric declination

    // --- Rise, transit and set ---
    double eot = 0;  // equation of time, minutes
    double srha = 0; // local hour angle at sunrise
    double ssha = 0; // local hour angle at sunset
    double sta = 0;  // altitude at transit
    double suntransit = 0;
    double sunrise = 0;
    double sunset = 0;
};

// The Julian day of the record's date and time (time-zone offset subtracted), with the
// Gregorian correction after 2299160.
double CalculateJulianDay(const TSolarPositionData& data);
// Fills jc to delta from jd and deltaT.
void CalculateGeocentricSun(TSolarPositionData& data);
// Fills eot to sunset; the record has been through CalculateGeocentricSun for its own instant.
void CalculateRiseTransitSet(TSolarPositionData& data);

} // namespace tb
