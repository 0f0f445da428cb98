#pragma once

// What the route geometry matchers share (DBToolsMatch*.cpp): packed-unit geometry in doubles,
// the matching modes' access and one-way tests, and the link-level tile listing. Packed units
// are 1/3,200,000 degree; 32 of them make a metre along a meridian.

#include "DBToolsInternal.h"

namespace DBTools {

constexpr double kUnitsPerMetre = 32.0; // 1e-5 degree x 3,200,000

// Units per metre along each axis at the point (longitude units grow with 1 / cos latitude).
void UnitsPerMetre(const zp::WgsPoint& p, double& alongX, double& alongY);
// The larger axis conversion of metres at p, rounded half away from zero.
int32 MetresToUnits(const zp::WgsPoint& p, double metres);

inline uint64 SquaredUnits(const zp::WgsPoint& a, const zp::WgsPoint& b)
{
    const int64 dx = static_cast<int64>(a.x) - b.x, dy = static_cast<int64>(a.y) - b.y;
    return static_cast<uint64>(dx * dx + dy * dy);
}

// The foot of p on segment a-b as a fraction t (0..1, clamped) and its squared distance.
struct TFoot
{
    double t = 0.0;      // clamped to [0, 1]
    bool inside = false; // the unclamped fraction lies in [0, 1]
    uint64 squared = 0;  // squared units from p to the (clamped) foot, rounded
    zp::WgsPoint point;  // the foot rounded half away from zero
};
TFoot FootOnSegment(const zp::WgsPoint& a, const zp::WgsPoint& b, const zp::WgsPoint& p);

// The angle of a -> b in degrees (atan2 of the unit differences, -180..180].
double PlanarHeading(const zp::WgsPoint& a, const zp::WgsPoint& b);
// |a - b| folded to 0..180.
double HeadingDifference(double a, double b);

// The access bit a matching mode forbids (0 for no mode).
uint32 ModeAccessBit(int32 mode);
inline bool ForbiddenByMode(uint32 routeFlags, int32 mode)
{
    return (routeFlags & ModeAccessBit(mode)) != 0;
}
// Whether the one-way state of routeFlags lets modes 1 and 2 travel the link this way
// (digitised: entered at its first point).
inline bool OneWayAllows(uint32 routeFlags, int32 mode, bool digitised)
{
    if (mode != 1 && mode != 2)
        return true;
    return digitised ? (routeFlags & 2u) == 0 : (routeFlags & 1u) == 0;
}

// Link-level tiles of the rectangle (packed, inclusive).
bool LinkTilesInRect(CDBTools& tools, const int32 rect[4], zp::vector<uint32>& out);

// The offset without its direction bit.
inline uint32 RefOffset(const CDBTools::TLinkRef& r)
{
    return r.first & 0x7FFFFFFFu;
}
inline bool RefForward(const CDBTools::TLinkRef& r)
{
    return (r.first & 0x80000000u) != 0;
}
inline bool SameRef(const CDBTools::TLinkRef& a, const CDBTools::TLinkRef& b)
{
    return a.first == b.first && a.second == b.second;
}

// Connection i of a route record names the link (offset, tile)?
inline bool ConnectionIs(const TLinkRoutingData& r, uint32 i, uint32 offset, uint32 tile)
{
    return r.aConnections[i].dwRef == offset && r.aConnections[i].dwTileId == tile;
}
// Index of the link among connections [first, first + n), or -1.
int32 FindConnection(const TLinkRoutingData& r, uint32 first, uint32 n, uint32 offset, uint32 tile);
inline uint32 ConnectionCount(const TLinkRoutingData& r)
{
    const uint32 n = static_cast<uint32>(r.nbStartConnections) + r.nbEndConnections;
    return n < DBReader::kLinkMaxConnections ? n : DBReader::kLinkMaxConnections;
}

} // namespace DBTools
