#pragma once

// The orthographic azimuthal projection: the half of the globe that faces a viewer infinitely far
// away, drawn as a disc of radius R pixels. Geographic positions are integer map units, s of them
// to one degree (x = longitude, y = latitude); screen positions are pixel offsets from the disc
// centre, y growing towards the north unless flip y is set.
//
// Two parameter sets of one layout: a 16.16 fixed-point set (an angle is radians x 65536, a sine
// or cosine its value x 65536, every product in 64 bits, every ">> 16" arithmetic) for the bulk
// of the inverse projections, and a single-precision set for the first inverse of each row of
// blocks (mode 1) and whenever the fixed-point longitude jumps by more than 9,000,000 units
// (mode 2). Mode 0 stays in fixed point.
//
// The projection is the offscreen globe's zp::GlobeProjection: the disc centre and radius are
// the base's m_centreX, m_centreY and m_radius, and the mode is its m_rowState (the renderer sets
// it to 1 at the start of every row of blocks).
//
// Limits the caller keeps: s > 0 with 180 s within int32. Offsets and the radius below 46341 keep
// the squares within 32 bits; products that would leave 32 (or 64) bits for radii of 32768 and up
// are formed wider here, which changes nothing below that.
//
// One object serves one thread at a time: ScreenToGeo changes the mode and the previous
// longitude.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::int64;

// T = int32 (16.16 fixed point; s an integer) or float (s a float).
template <typename T> struct OrthographicParams
{
    int32 m_centreX = 0, m_centreY = 0; // pixels; for the callers, not used by the formulas
    int32 m_radius = 0;                 // R, pixels
    bool m_flipX = false, m_flipY = false;
    T m_unitsPerDegree = T(1); // s
    T m_lon0 = T(0), m_lat0 = T(0);
    T m_sinLat0 = T(0), m_cosLat0 = T(0);
    int32 m_radiusSq = 0;
    bool m_northPole = false, m_southPole = false;

    // Float set only: the floating-point inverse of the offset (x, y). Neither clamps the
    // latitude (it can reach +-90 s) nor wraps the longitude. False off the disc.
    bool ScreenToGeo(int32 x, int32 y, float& lon, float& lat) const;
};

template <>
bool OrthographicParams<float>::ScreenToGeo(int32 x, int32 y, float& lon, float& lat) const;

class OrthographicProjection : public zp::GlobeProjection
{
public:
    enum Mode : int32 {
        KModeFixed = 0,    // fixed point only
        KModeRowStart = 1, // the next inverse runs in floating point, then mode 2
        KModeTracking = 2, // fixed point, checked against the previous longitude
    };
    static constexpr int32 KLongitudeJump = 9000000; // map units, whatever s is

    // Both sets take the flips and s; centres, radii and angles become 0; mode 0. SetCenter
    // must follow before any projection.
    void Init(bool flipX, bool flipY, int32 unitsPerDegree);
    // Disc centre (pixels), radius (pixels) and geographic centre (map units, clamped to
    // +-180 s and +-90 s). Mode and previous longitude stay.
    void SetCenter(int32 centreX, int32 centreY, int32 radius, int32 lon, int32 lat);

    // The pixel offset of a geographic point (not clamped); false, the outputs untouched, on the
    // far side of the globe (the horizon itself is visible).
    bool GeoToScreen(int32 lon, int32 lat, int32& x, int32& y) const;
    // The geographic point at a pixel offset; false off the disc. Latitudes of the fixed-point
    // path lie within 1 - 90 s .. 90 s - 1; longitudes are not wrapped.
    bool ScreenToGeo(int32 x, int32 y, int32& lon, int32& lat) override;

    int32 GetMode() const { return m_rowState; }
    void SetMode(int32 mode) { m_rowState = mode; }
    int32 GetPreviousLongitude() const { return m_prevLon; }
    // Resumes a row whose last longitude the caller kept.
    void SetPreviousLongitude(int32 lon) { m_prevLon = lon; }
    const OrthographicParams<int32>& GetFixed() const { return m_fixed; }
    const OrthographicParams<float>& GetFloat() const { return m_float; }

    // 16.16 angle of v map units and back (s units per degree).
    static int32 UnitsToAngle(int32 v, int32 s);
    static int32 AngleToUnits(int32 a, int32 s);

private:
    bool FloatInverse(int32 x, int32 y, int32& lon, int32& lat) const;

    OrthographicParams<int32> m_fixed;
    int32 m_minLat = 0, m_maxLat = 0;
    OrthographicParams<float> m_float;
    int32 m_prevLon = 0;
};

} // namespace DBReader
