// The map tools' small shared pieces: the in-memory link section, local-grid geometry, the
// bounded nearest-N list and the result orders, chain keys, corridor boxes and the polyline
// position ratio.

#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/LocalScale.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

// --- the link section ---

bool TLinkSection::Read(uint32 tileId, const TTileHeader& header,
                        const TReaderCustomization& customization)
{
    m_Header = header;
    m_Size = header.m_Sizes[6];
    m_Start = header.m_Extra;
    m_Count = 0;
    if (m_Size == 0 || m_Start > m_Size || !m_Buffer.Resize(m_Size))
        return false;
    int32 got =
        m_Reader.ReadMapData(tileId, 0, m_Buffer.Get(), m_Size, KMapDataLinks, customization);
    if (got <= 0 || static_cast<uint32>(got) != m_Size)
        return false;
    // The count: a chain of varints, each adding value >> 2; bit 0 set means another follows.
    // The chain is the header's extra byte count long; the records follow it.
    uint32 at = 0;
    for (;;) {
        uint32 value = 0;
        if (!ReadVarint(m_Buffer.Get(), m_Start, at, value))
            return false;
        m_Count += value >> 2;
        if (!(value & 1))
            break;
    }
    return at == m_Start;
}

int32 TLinkSection::ReadDraw(uint32 offset, TLinkAllData& road, uint16 request,
                             const TReaderCustomization& customization, uint32 speedProfile)
{
    const uint32 area = m_Size - m_Start;
    // Texts, countries and house numbers come from the string tile: the reader's own read.
    if (request & (kRoadRequestStrings | kRoadRequestCountry))
        return m_Reader.ReadLinkDraw(m_Header.m_uiID, offset, road, request, customization,
                                     speedProfile);
    // The rest is parsed from the section in memory, the fields reset as the reader does.
    road.dwSquare = m_Header.m_uiID;
    road.dwUniqueLinkID = offset;
    road.nbLinkDrawType = 0;
    road.vNames.clear();
    road.dwNameOffset = 0xFFFFFFFFu;
    road.dwAdminRef = 0xFFFFFFFFu;
    road.wszCountryISO3[0] = 0;
    road.wCountry = 255;
    road.nbNamedRefs = road.nbRelatedLinks = 0;
    road.dwRouteFlags = road.dwDrawFlags = 0;
    road.wLaneFwd = road.wLaneBwd = road.wLaneFwd2 = road.wLaneBwd2 = 0;
    road.bLeftHandTraffic = 0;
    road.nbLanesFwd = road.nbLanesBwd = DBReader::kNoLanes;
    road.nbSpeedLimitFwd = road.nbSpeedLimitBwd = 0xFF;
    road.bRoadBit12 = road.bRoadBit13 = 0;
    const CMapBaseValues* values = m_Reader.GetBaseValues();
    if (!values || offset >= area)
        return -1;
    if (!m_pParser)
        m_pParser = new TParser(*values, m_Reader.GetLinksDecoder());
    if (!m_pParser)
        return -1;
    CLinkRouteParser& parser = m_pParser->parser;
    // The span starts at the first record, so that a slave reaches its master before it.
    TBitSpan span(m_Buffer.Get() + m_Start, area);
    const uint64 at = static_cast<uint64>(offset) * 8;
    TLinkCursor c(span, at, m_Reader.GetLinksDecoder());
    TLinkParseState st;
    st.dwOffset = offset;
    st.dwSpanBase = 0;
    st.wRequest = request;
    if (!parser.Parse(c, m_pScratch, st, m_Header, speedProfile) ||
        !parser.ParseRoad(c, road, st, m_Header, speedProfile))
        return -1;
    road.nbLinkDrawType = st.nbDrawType;
    // a slave's route flags are its own record's (its master gives only points and names)
    if (request & kRoadRequestFlags)
        road.dwRouteFlags =
            CLinkRouteParser::BuildRouteFlags(st.wRouteFlags, st.wExtFlags, st.nbDrawType);
    return static_cast<int32>(c.BytesSince(at));
}

bool LinkTouchesRect(const TLinkAllData& link, int32 margin, const int32 rect[4])
{
    if (link.nNumPoints <= 0 || !link.pPoints)
        return false;
    int32 x0 = link.pPoints[0].x, y0 = link.pPoints[0].y, x1 = x0, y1 = y0;
    for (int32 i = 1; i < link.nNumPoints; ++i) {
        const WgsPoint& p = link.pPoints[i];
        x0 = p.x < x0 ? p.x : x0;
        x1 = p.x > x1 ? p.x : x1;
        y0 = p.y < y0 ? p.y : y0;
        y1 = p.y > y1 ? p.y : y1;
    }
    const int64 m = margin;
    return x0 - m <= rect[2] && x1 + m >= rect[0] && y0 - m <= rect[3] && y1 + m >= rect[1];
}

// --- local-grid geometry ---

uint32 LocalDistance(const Vec2<int32>& a, const Vec2<int32>& b)
{
    const int64 dx = static_cast<int64>(a.x) - b.x, dy = static_cast<int64>(a.y) - b.y;
    return DoubleToInt<uint32>(std::sqrt(static_cast<double>(dx * dx + dy * dy)) + 0.5);
}

Vec2<int32> ProjectOnSegment(const Vec2<int32>& a, const Vec2<int32>& b, const Vec2<int32>& p)
{
    return Geometry2D<int32>::ProjectOnSegment(a, b, p);
}

WgsPoint InterpolatePacked(const WgsPoint& a, const WgsPoint& b, float t)
{
    return W(Geometry2D<int32>::Interpolate(V(a), V(b), t));
}

int32 SideOf(const WgsPoint& a, const WgsPoint& b, const WgsPoint& p)
{
    return Geometry2D<int32>::Orientation(V(a), V(b), V(p));
}

double SegmentBearing(const WgsPoint& a, const WgsPoint& b)
{
    return GeoBearingPacked(V(a), V(b));
}

// --- nearest-N and result orders ---

namespace {
struct TFartherFirst
{
    bool operator()(const CDBTools::TMapObject& a, const CDBTools::TMapObject& b) const
    {
        return a.distance < b.distance;
    }
};
} // namespace

void PushNearestResult(vector<CDBTools::TMapObject>& list, uint32 n,
                       const CDBTools::TMapObject& record)
{
    if (list.size() < n) {
        if (!list.push_back(record))
            return;
        if (list.size() == n && n > 1)
            std::make_heap(list.begin(), list.end(), TFartherFirst());
        return;
    }
    if (list.empty() || record.distance >= list[0].distance)
        return;
    std::pop_heap(list.begin(), list.end(), TFartherFirst());
    list.back() = record;
    std::push_heap(list.begin(), list.end(), TFartherFirst());
}

void SortByDistance(vector<CDBTools::TMapObject>& list)
{
    std::make_heap(list.begin(), list.end(), TFartherFirst());
    std::sort_heap(list.begin(), list.end(), TFartherFirst());
}

bool MapObjectBefore(const CDBTools::TMapObject& a, const CDBTools::TMapObject& b)
{
    if (a.lowPriority == b.lowPriority)
        return a.distance < b.distance;
    if (a.lowPriority == 0)
        return a.distance < b.distance || a.distance < 20 || a.distance - b.distance < 10;
    return b.distance >= a.distance && b.distance >= 20 && b.distance - a.distance >= 10;
}

bool AppendChainLink(deque<uint64>& chain, uint32& total, const TLinkRoutingData& link,
                     bool forward, bool flag)
{
    const uint32 direction = forward ? (flag ? 0u : 1u) : (flag ? 1u : 0u);
    const uint64 key = static_cast<uint64>(link.dwLinkTileId) << 32 |
                       static_cast<uint32>(link.dwLinkOffset * 2u + direction);
    if (forward)
        chain.push_back(key);
    else
        chain.push_front(key);
    total += link.dwLength;
    const bool failed = chain.alloc_failed();
    chain.clear_alloc_failed();
    return !failed;
}

bool SectionCandidateBefore(const TSectionCandidate& a, const TSectionCandidate& b)
{
    if (a.tileId != b.tileId)
        return a.tileId < b.tileId;
    if (a.linkId != b.linkId)
        return a.linkId < b.linkId;
    return a.squaredDistance < b.squaredDistance;
}

bool PathFillBefore(const shared_ptr<TPathFillList>& a, const shared_ptr<TPathFillList>& b)
{
    return a && b && a->targetDistance < b->targetDistance;
}

// --- corridor boxes ---

namespace {
void Extend(int32 bounds[4], const WgsPoint& p)
{
    if (bounds[0] == 0 && bounds[1] == 0 && bounds[2] == 0 && bounds[3] == 0) {
        bounds[0] = bounds[2] = p.x;
        bounds[1] = bounds[3] = p.y;
        return;
    }
    bounds[0] = p.x < bounds[0] ? p.x : bounds[0];
    bounds[1] = p.y < bounds[1] ? p.y : bounds[1];
    bounds[2] = p.x > bounds[2] ? p.x : bounds[2];
    bounds[3] = p.y > bounds[3] ? p.y : bounds[3];
}
} // namespace

bool AddPathPoint(vector<TCorridorBox>& boxes, const WgsPoint* points, uint32 index, bool last,
                  int32 maxSide, int32 margin)
{
    if (boxes.empty()) {
        TCorridorBox box;
        box.first = index;
        if (!boxes.push_back(box))
            return false;
    }
    TCorridorBox& box = boxes.back();
    Extend(box.bounds, points[index]);
    const int64 w = static_cast<int64>(box.bounds[2]) - box.bounds[0];
    const int64 h = static_cast<int64>(box.bounds[3]) - box.bounds[1];
    if (!last && (w > h ? w : h) < maxSide)
        return true;
    box.bounds[0] -= margin;
    box.bounds[1] -= margin;
    box.bounds[2] += margin;
    box.bounds[3] += margin;
    box.end = index + 1;
    if (last)
        return true;
    TCorridorBox next;
    next.first = index;
    Extend(next.bounds, points[index]);
    return boxes.push_back(next);
}

// --- the polyline position ratio ---

float PositionRatioOnPolyline(const WgsPoint* points, uint32 count, const WgsPoint& point, uint32 s,
                              float& segmentRatio)
{
    segmentRatio = 0.f;
    if (!points || count < 2 || s + 1 >= count)
        return 0.f;
    uint64 before = 0, total = 0;
    for (uint32 i = 1; i < count; ++i) {
        const uint32 l = LocalDistance(V(points[i - 1]), V(points[i]));
        if (i - 1 < s)
            before += l;
        total += l;
    }
    const uint32 along = LocalDistance(V(points[s]), V(point));
    const uint32 segment = LocalDistance(V(points[s]), V(points[s + 1]));
    segmentRatio = segment ? static_cast<float>(along) / static_cast<float>(segment) : 0.f;
    return total ? static_cast<float>(static_cast<double>(before + along) /
                                      static_cast<double>(total))
                 : 0.f;
}

} // namespace DBTools
