// Elevations on draw links: the terrain samples of a link's record (and of the slave records
// after a master) interpolated at positions on the link.

#include "DBReader/LinkData.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/MapDBReader_Link.h"

#include "Platform/STL/stl_function.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr float kUnknownElevation = -32640.f;

// The holders the walk reads each record into (about 75 KiB: off the stack).
struct TElevationScratch : public zpAlloc
{
    TLinkRoutingData route;
    TLinkAllData road;
};

// Reads the draw link's record, then (for a master) the slave records after it, and hands each
// one's points, length and samples to visit until it answers true. False when a read fails.
using TVisit = function<bool, const WgsPoint*, uint32, uint32, const float*, uint32>;

bool WalkRecords(CDBReader& reader, const TDrawLink& link,
                 const TReaderCustomization& customization, const TVisit& visit)
{
    const CMapBaseValues* values = reader.GetBaseValues();
    if (!values || values->LINK_MAX_SHAPE_POINTS == 0)
        return false;
    const uint32 capacity = values->LINK_MAX_SHAPE_POINTS;
    TReadBuffer points(reader), samples(reader);
    if (!points.Resize(static_cast<uint64>(capacity) * sizeof(WgsPoint)) ||
        !samples.Resize(static_cast<uint64>(capacity) * sizeof(float)))
        return false;
    TElevationScratch* scratch = new TElevationScratch();
    if (!scratch)
        return false;
    struct TFree
    {
        TElevationScratch* p;
        ~TFree() { delete p; }
    } freeScratch{scratch};
    scratch->route.pElevation = reinterpret_cast<float*>(samples.Get());
    scratch->route.dwElvCapacity = capacity;
    scratch->road.pPoints = reinterpret_cast<WgsPoint*>(points.Get());
    scratch->road.dwPointCapacity = capacity;
    uint32 offset = link.m_uiOffset;
    for (uint32 k = 0; k <= link.m_nbSlaves; ++k) {
        if (!reader.ReadLinkRoute(link.m_uiTileId, offset, scratch->route, 0, customization, 0) ||
            !reader.GetLastReadSucceeded())
            return false;
        const int32 length =
            reader.ReadLinkDraw(link.m_uiTileId, offset, scratch->road, 0, customization, 0);
        if (length <= 0)
            return false;
        if (visit(scratch->road.pPoints, static_cast<uint32>(scratch->road.nNumPoints),
                  scratch->route.dwLength, scratch->route.pElevation,
                  scratch->route.unElvSampleCount))
            return true;
        offset += static_cast<uint32>(length);
    }
    return true;
}

} // namespace

bool CDBReader::GetLinkPositionElevation(const TDrawLink& link, const WgsPoint& position,
                                         float& out, const TReaderCustomization& customization)
{
    out = kUnknownElevation;
    const uint32 step = m_pBaseValues ? m_pBaseValues->m_ProfileStep : 0;
    WalkRecords(*this, link, customization,
                TVisit([&](const WgsPoint* points, uint32 count, uint32 length,
                           const float* samples, uint32 sampleCount) {
                    out = CLinkRouteParser::ElevationAtPosition(position, points, count, length,
                                                                samples, sampleCount, step);
                    return out != kUnknownElevation;
                }));
    return out != kUnknownElevation;
}

bool CDBReader::GetLinkPointElevation(const TDrawLink& link, uint32 index, float& out,
                                      const TReaderCustomization& customization)
{
    out = kUnknownElevation;
    if (!link.m_pPoints || index >= link.m_uiNumPoints)
        return false;
    return GetLinkPositionElevation(link, link.m_pPoints[index], out, customization);
}

bool CDBReader::GetLinkElevations(const TDrawLink& link, float* out,
                                  const TReaderCustomization& customization)
{
    // a master's whole chain (held reversed when inverted), else the link's own points
    const bool master = (link.m_uiFlags & TDrawLink::KMaster) && link.m_uiChainPoints;
    const uint32 count = master ? link.m_uiChainPoints : link.m_uiNumPoints;
    const WgsPoint* chain = link.m_pPoints;
    if (master && (link.m_uiFlags & TDrawLink::KInverted))
        chain -= link.m_uiChainPoints - link.m_uiNumPoints;
    if (!out || !chain)
        return false;
    for (uint32 i = 0; i < count; ++i)
        out[i] = kUnknownElevation;
    const uint32 step = m_pBaseValues ? m_pBaseValues->m_ProfileStep : 0;
    return WalkRecords(*this, link, customization,
                       TVisit([&](const WgsPoint* points, uint32 n, uint32 length,
                                  const float* samples, uint32 sampleCount) {
                           bool left = false;
                           for (uint32 i = 0; i < count; ++i) {
                               if (out[i] == kUnknownElevation)
                                   out[i] = CLinkRouteParser::ElevationAtPosition(
                                       chain[i], points, n, length, samples, sampleCount, step);
                               left = left || out[i] == kUnknownElevation;
                           }
                           return !left;
                       }));
}

} // namespace DBReader
