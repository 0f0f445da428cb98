// The tests' writer of the serialised route (see RouteTestEncoder.h).

#include "RouteTestEncoder.h"

#include "Platform/IO/MemStream.h"

#include <cmath>
#include <cstring>

namespace rstest {

namespace {

// Link flag-word bits (bit 0 first), as the format defines them.
constexpr uint32_t kFlagBits[12] = {13, 8, 14, 15, 16, 17, 3, 18, 10, 11, 12, 0};

void PutVarint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void PutZigZag(std::string& out, int32_t v)
{
    PutVarint(out, (uint32_t(v) << 1) ^ uint32_t(v >> 31));
}

void PutFloat(std::string& out, double v)
{
    const float f = static_cast<float>(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(bits >> (8 * i)));
}

void PutText32(std::string& out, const std::string& s)
{
    const uint32_t n = static_cast<uint32_t>(s.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(n >> (8 * i)));
    out += s;
}

void PutCompactTimeDistance(std::string& out, const IRDTimeDistance& t)
{
    PutVarint(out, t.GetTimeComponent(0));
    PutVarint(out, t.GetDistanceComponent(0));
    uint32_t mask = 0;
    for (uint32_t part = 1; part < 3; ++part)
        if (t.GetTimeComponent(part) || t.GetDistanceComponent(part))
            mask |= 1u << (part - 1);
    PutVarint(out, mask);
    for (uint32_t part = 1; part < 3; ++part)
        if (mask & (1u << (part - 1))) {
            PutVarint(out, t.GetTimeComponent(part));
            PutVarint(out, t.GetDistanceComponent(part));
        }
}

bool SameNames(const vector<DBReader::TLinkName>& a, const std::vector<DBReader::TLinkName>& b)
{
    if (a.size() != b.size())
        return false;
    for (uint64 i = 0; i < a.size(); ++i)
        if (Utf8(a[i].strName) != Utf8(b[i].strName) ||
            Utf8(a[i].strPhoneme) != Utf8(b[i].strPhoneme) ||
            (a[i].nKind & 0xFF) != (b[i].nKind & 0xFF) || a[i].nbPriority != b[i].nbPriority)
            return false;
    return true;
}

std::string TextOf(const StringA& s)
{
    return std::string(s.GetPtr() ? s.GetPtr() : "", s.GetLength());
}

Vec2<int32> IntPosition(const ICoordinate& c)
{
    Vec2<int32> p;
    c.GetIntPosition(p);
    return p;
}

// What a copy by id takes from the earlier link, equal in both.
bool CopyMatches(const CRDRouteLink& link, const CRDRouteLink& from)
{
    const CRDRouteLinkAttributes& a = link.m_attributes;
    const CRDRouteLinkAttributes& f = from.m_attributes;
    if (a.m_nClass != f.m_nClass || a.m_dSpeed != f.m_dSpeed ||
        !(TextOf(a.m_sText) == TextOf(f.m_sText)) || a.m_nRouteDataValue != f.m_nRouteDataValue ||
        a.GetSpeedLimit(Time::TSystemTime()) != f.GetSpeedLimit(Time::TSystemTime()) ||
        (a.GetSpeedLimitIntervals() == nullptr) != (f.GetSpeedLimitIntervals() == nullptr) ||
        link.m_nLinkKind != from.m_nLinkKind || link.m_shape.size() != from.m_shape.size() ||
        link.m_timeDistance.GetTimeS(0) != from.m_timeDistance.GetTimeS(0) ||
        link.m_timeDistance.GetDistanceM(0) != from.m_timeDistance.GetDistanceM(0))
        return false;
    std::vector<DBReader::TLinkName> names(f.m_names.begin(), f.m_names.end());
    if (!SameNames(a.m_names, names))
        return false;
    for (uint64 i = 0; i < link.m_shape.size(); ++i)
        if (link.m_shape[i]->GetLatitude() != from.m_shape[i]->GetLatitude() ||
            link.m_shape[i]->GetLongitude() != from.m_shape[i]->GetLongitude() ||
            link.m_shape[i]->GetAltitude() != from.m_shape[i]->GetAltitude())
            return false;
    return true;
}

uint32_t IndexOf(const IRouteWaypointData::TWaypoints& list, const shared_ptr<IRouteWaypoint>& w)
{
    for (uint64 i = 0; i < list.size(); ++i)
        if (list[i].get() == w.get())
            return static_cast<uint32_t>(i);
    return 0xFFFFFFFFu;
}

} // namespace

TWire& TWire::Varint(uint64_t v)
{
    PutVarint(bytes, v);
    return *this;
}

TWire& TWire::D(uint32_t field, double v)
{
    Tag(field, 1);
    char raw[8];
    std::memcpy(raw, &v, 8);
    bytes.append(raw, 8);
    return *this;
}

TWire& TWire::Bytes(uint32_t field, const void* data, size_t n)
{
    Tag(field, 2).Varint(n);
    bytes.append(static_cast<const char*>(data), n);
    return *this;
}

std::string Frame(const TWire& top)
{
    return std::string("\x03") + top.bytes + std::string("\x04");
}

std::string Utf8(const StringW& s)
{
    StringA a;
    a.Set(s.GetPtr());
    return TextOf(a);
}

int64_t SecondsOf(const Time& t)
{
    // The format has no "no time": an unset time goes as 1970.
    if (t.GetTicks() == 0)
        return 0;
    return (t.GetTicks() - Time::kUnixEpoch) / Time::kTicksPerSecond;
}

void CRouteTestEncoder::ResetContext()
{
    m_prevLon = m_prevLat = m_prevAltitude = 0;
    m_lastText.clear();
    m_haveLastNames = true; // the reader starts from an empty list
    m_lastNames.clear();
    m_lastValue = 0xFFFFFFFFu;
    m_links.clear();
}

std::string CRouteTestEncoder::EncodeState(TRouteStateVector& state)
{
    ResetContext();
    TWire top;
    top.U(1, state.m_uiRequestKind);
    top.Rec(2, Preferences(*state.m_pPreferences));
    top.Rec(3, WaypointData(*state.m_pWaypoints));
    top.Rec(4, Collection(*state.m_pRouteCollection, state.m_pWaypoints->GetWaypoints()));
    return Frame(top);
}

TWire CRouteTestEncoder::Preferences(const CRoutePreferencesData& p)
{
    TWire w;
    w.U(2, static_cast<uint8_t>(p.GetCalculationType()))
        .U(5, static_cast<uint32_t>(p.GetAuxiliaryIndex()))
        .U(4, static_cast<uint8_t>(p.GetTransportMode()))
        .U(3, static_cast<uint8_t>(p.GetRouteType()))
        .U(6, p.GetAvoidMotorways())
        .U(7, p.GetAvoidFerries())
        .U(8, p.GetAvoidTollRoads())
        .U(9, p.GetTrackSearchFlag())
        .U(10, static_cast<uint8_t>(p.GetTrafficMode()))
        .U(11, p.GetAvoidUnpavedRoads())
        .U(12, p.GetAvoidCarpoolLanes())
        .U(13, p.GetAvoidTurnAround())
        .U(14, static_cast<uint64_t>(p.GetContextValue()))
        .U(15, p.GetContextFlag())
        .U(16, p.GetContextNumber());
    return w;
}

TWire CRouteTestEncoder::WaypointData(CRouteWaypointData& d)
{
    TWire w;
    w.S(1, d.GetMatchTime());
    for (uint64 i = 0; i < d.GetWaypoints().size(); ++i)
        w.Rec(2, Waypoint(static_cast<const CRouteWaypoint&>(*d.GetWaypoints()[i])));
    return w;
}

TWire CRouteTestEncoder::Coordinate(const CCoordinate& c)
{
    TWire w;
    w.D(1, c.GetLatitude()).D(2, c.GetLongitude()).D(3, c.GetAltitude()).U(4, c.GetFlags());
    return w;
}

TWire CRouteTestEncoder::Waypoint(const CRouteWaypoint& p)
{
    TWire w;
    w.Rec(1, Coordinate(static_cast<const CCoordinate&>(p.GetPosition())))
        .Rec(5, Coordinate(static_cast<const CCoordinate&>(p.GetMatchedPosition())))
        .Text(9, Utf8(p.GetName()))
        .U(10, static_cast<uint64_t>(p.GetPresetLinkId()))
        .U(11, p.GetCustomFlags())
        .U(12, static_cast<uint8_t>(p.GetKind()))
        .U(13, static_cast<uint64_t>(p.GetLinkId()))
        .D(14, p.GetLinkPosition())
        .D(15, p.GetHeading())
        .U(16, static_cast<uint8_t>(p.m_nMatchValue))
        .U(17, static_cast<uint32_t>(p.m_nListIndex))
        .U(18, p.GetFlagA())
        .U(19, p.GetFlagB());
    return w;
}

TWire CRouteTestEncoder::Collection(CRouteCollectionData& c,
                                    const IRouteWaypointData::TWaypoints& waypoints)
{
    TWire w;
    w.S(1, c.GetCompletionTime()).U(2, static_cast<uint8_t>(c.GetResultCode()));
    for (uint64 i = 0; i < c.GetRoutes().size(); ++i)
        w.Rec(3, Route(static_cast<CBaseRoute&>(*c.GetRoutes()[i]), waypoints));
    return w;
}

TWire CRouteTestEncoder::Route(CBaseRoute& r, const IRouteWaypointData::TWaypoints& waypoints)
{
    CPTRoute& pt = static_cast<CPTRoute&>(r.GetPTRoute());
    TWire w;
    w.U(1, pt.m_bPresent)
        .U(2, pt.m_usValue)
        .Text(3, Utf8(pt.m_sText))
        .U(4, pt.m_ucByte)
        .U(5, static_cast<uint64_t>(r.m_nUniqueLinkId))
        .U(6, r.m_ucUniqueLinkDirection)
        .U(11, r.GetAllowedCostDifference())
        .U(8, r.GetCreationFlag())
        .U(7, r.GetCreationValue())
        .Rec(9, Description(r.GetDescription(), waypoints));
    for (uint64 i = 0; i < pt.m_arrParts.size(); ++i)
        w.Rec(10, Ticket(*static_cast<const IPTBuyTicketData*>(pt.m_arrParts[i].get())));
    return w;
}

TWire CRouteTestEncoder::Ticket(const IPTBuyTicketData& t)
{
    TWire w;
    w.Text(1, TextOf(t.GetText())).Bytes(2, t.GetData().data(), t.GetData().size());
    return w;
}

TWire CRouteTestEncoder::Description(CRouteDescription& d,
                                     const IRouteWaypointData::TWaypoints& waypoints)
{
    ResetContext();
    TWire w;
    w.Text(1, TextOf(d.m_sText))
        .U(2, d.m_nMapDataCode & 0xFF)
        .U(3, static_cast<uint64_t>(d.m_nIdentifier))
        .U(4, d.m_bHasTollLink)
        .Rec(5, EnvelopeOf(d.m_envelope))
        .Rec(10, TimeDistance(d.m_timeDistance))
        .U(12, d.m_nMaxLinkPoints);
    for (uint64 i = 0; i < d.m_segments.size(); ++i)
        w.Rec(13, Segment(*d.m_segments[i], waypoints));
    if (d.GetTerrainProfileImpl()) {
        // Centimetres, rounded: the first absolute, then differences.
        std::string samples;
        int32_t previous = 0;
        const ITerrainProfile::Samples& values = d.GetTerrainProfileImpl()->GetSamples();
        for (uint64 i = 0; i < values.size(); ++i) {
            const int32_t cm = static_cast<int32_t>(std::lround(values[i] * 100.0));
            PutZigZag(samples, static_cast<int32_t>(uint32_t(cm) - uint32_t(previous)));
            previous = cm;
        }
        TWire terrain;
        terrain.Bytes(1, samples.data(), samples.size());
        w.Rec(14, terrain);
    }
    if (m_options.junkField15) {
        TWire junk;
        junk.U(1, 7).Text(2, "anything").D(3, 1.5);
        w.Rec(15, junk);
    }
    return w;
}

TWire CRouteTestEncoder::Segment(IRDSegment& s, const IRouteWaypointData::TWaypoints& waypoints)
{
    CRDSegment& seg = static_cast<CRDSegment&>(s);
    TWire w;
    w.Rec(1, TimeDistance(seg.m_timeDistance))
        .U(3, seg.m_bHasTollLink)
        .U(4, seg.m_bSegmentFlag)
        .Rec(5, PTInformation(seg.m_ptInformation))
        .Rec(6, EnvelopeOf(seg.m_envelope))
        .U(10, seg.m_nKind & 0xFF)
        .U(11, IndexOf(waypoints, seg.m_departure))
        .U(12, IndexOf(waypoints, seg.m_destination));
    for (uint64 i = 0; i < seg.m_elements.size(); ++i)
        w.Rec(13, Element(*seg.m_elements[i]));
    return w;
}

TWire CRouteTestEncoder::Element(IRDRouteElement& e)
{
    CRDRouteElement& el = static_cast<CRDRouteElement&>(e);
    TWire w;
    w.Rec(1, EnvelopeOf(el.m_envelope))
        .Rec(5, TimeDistance(el.m_timeDistance))
        .Rec(7, TimeDistance(el.m_toSegmentEnd))
        .Rec(9, TimeDistance(el.m_toRouteEnd))
        .U(11, el.m_nElementType & 0xFF)
        .Rec(12, Guidance(el.m_guidance));
    for (uint64 i = 0; i < el.m_links.size(); ++i) {
        const std::string compact =
            CompactLink(static_cast<const CRDRouteLink&>(*el.m_links[i]));
        TWire link;
        link.Bytes(25, compact.data(), compact.size());
        w.Rec(13, link);
    }
    return w;
}

TWire CRouteTestEncoder::TimeDistance(const IRDTimeDistance& t)
{
    TWire w;
    for (uint32_t part = 0; part < 3; ++part)
        w.U(2 * part + 1, t.GetTimeComponent(part)).U(2 * part + 2, t.GetDistanceComponent(part));
    return w;
}

TWire CRouteTestEncoder::EnvelopeOf(const Envelope<int32>& e)
{
    TWire w;
    w.S(1, e.minY).S(2, e.minX).S(3, e.maxY).S(4, e.maxX);
    return w;
}

TWire CRouteTestEncoder::Guidance(const CRDGuidance& g)
{
    TWire w;
    w.Rec(1, Coordinate(g.m_position))
        .D(9, g.m_dHeading)
        .U(11, g.m_direction.m_nDirection & 0xFF)
        .U(12, g.m_direction.m_nSecondaryCode & 0xFF)
        .S(13, static_cast<int32_t>(g.m_direction.m_nExitNumber))
        .U(14, g.m_nValue & 0xFF)
        .Rec(15, Attributes(g.m_attributesAfter))
        .Rec(16, Signs(g.m_signs))
        .Rec(17, Geometry(g.m_abstractGeometry))
        .Rec(18, PTBase(g.m_ptInformation));
    return w;
}

TWire CRouteTestEncoder::Attributes(const CRDRouteLinkAttributes& a)
{
    TWire w;
    w.U(1, a.m_nClass & 0xFF).Text(2, TextOf(a.m_sText)).U(3, a.m_nState & 0xFF);
    for (uint32_t i = 0; i < 8; ++i)
        w.U(4 + i, (a.m_ucFlags1 >> i) & 1);
    for (uint32_t i = 0; i < 4; ++i)
        w.U(12 + i, (a.m_ucFlags2 >> i) & 1);
    w.D(16, a.m_dSpeed);
    if (!a.GetSpeedLimitIntervals())
        w.D(17, a.GetSpeedLimit(Time::TSystemTime()));
    for (uint64 i = 0; i < a.m_names.size(); ++i)
        w.Rec(18, Name(a.m_names[i]));
    w.U(19, a.m_usRestriction);
    return w;
}

TWire CRouteTestEncoder::Name(const DBReader::TLinkName& n)
{
    TWire w;
    w.Text(1, Utf8(n.strName)).Text(2, Utf8(n.strPhoneme)).U(3, n.nKind & 0xFF).U(4, n.nbPriority);
    return w;
}

TWire CRouteTestEncoder::Signs(const CRDSigns& s)
{
    TWire w;
    w.S(1, static_cast<int32_t>(s.m_nValue))
        .Text(2, TextOf(s.m_sExitText))
        .Text(3, TextOf(s.m_sSummaryText))
        .U(4, s.m_uiBackground)
        .U(5, s.m_uiText)
        .U(6, s.m_uiBorder);
    for (uint64 i = 0; i < s.GetSignList().size(); ++i)
        w.Rec(7, Sign(*s.GetSignList()[i]));
    return w;
}

TWire CRouteTestEncoder::Sign(const CRDSign& s)
{
    TWire w;
    w.Text(1, TextOf(s.m_sText))
        .Text(2, TextOf(s.m_sPhoneme))
        .U(3, s.m_nType & 0xFF)
        .U(4, s.m_nLevel & 0xFF)
        .U(5, s.m_nPictogram & 0xFF)
        .U(6, s.m_nShieldType & 0xFF)
        .U(7, s.m_ucRow)
        .U(8, s.m_ucColumn)
        .U(9, s.m_bHeaderFlag)
        .U(10, s.m_ucSequence);
    return w;
}

TWire CRouteTestEncoder::Geometry(const CRDAbstractGeometry& g)
{
    TWire w;
    w.U(1, g.m_eType & 0xFF)
        .U(2, g.m_bFlagA)
        .U(3, g.m_bFlagB)
        .U(4, g.m_bRightHandTraffic & 0xFF)
        .U(5, g.m_bMerged);
    for (const CRDAbstractGeometryItem* item : g.m_items) {
        TWire i;
        i.U(1, item->m_eShapeForm & 0xFF)
            .U(2, item->m_eKind & 0xFF)
            .U(3, item->m_nPart & 0xFF)
            .U(4, item->m_nNoEntry & 0xFF)
            .S(5, static_cast<int8_t>(item->m_nStartClock[0]))
            .S(10, static_cast<int8_t>(item->m_nStartClock[1]))
            .U(6, item->m_nEntryAngleClass & 0xFF)
            .S(7, static_cast<int8_t>(item->m_nEndClock[0]))
            .S(11, static_cast<int8_t>(item->m_nEndClock[1]))
            .U(8, item->m_nExitAngleClass & 0xFF)
            .U(9, item->m_nCount);
        w.Rec(6, i);
    }
    return w;
}

TWire CRouteTestEncoder::PTBase(const CRDPTInformationBase& p)
{
    TWire w;
    w.Text(1, TextOf(p.m_sName))
        .Text(2, TextOf(p.m_sPlatformCode))
        .S(3, SecondsOf(p.m_arrivalTime))
        .S(4, SecondsOf(p.m_departureTime))
        .U(5, p.m_bWheelchair);
    return w;
}

TWire CRouteTestEncoder::PTInformation(const CRDPTInformation& p)
{
    TWire w;
    w.Text(1, TextOf(p.m_sName))
        .Text(2, TextOf(p.m_sShortName))
        .Text(3, TextOf(p.m_sRouteUrl))
        .Text(4, TextOf(p.m_sAgencyName))
        .Text(5, TextOf(p.m_sAgencyPhone))
        .Text(6, TextOf(p.m_sAgencyUrl))
        .Text(7, TextOf(p.m_sAgencyFareUrl))
        .Text(8, TextOf(p.m_sLineFrom))
        .Text(9, TextOf(p.m_sLineTowards))
        .S(10, SecondsOf(p.m_arrivalTime))
        .S(11, static_cast<int16_t>(p.m_usArrivalDelay))
        .S(12, SecondsOf(p.m_departureTime))
        .S(13, static_cast<int16_t>(p.m_usDepartureDelay))
        .U(14, p.m_bWheelchair)
        .U(15, p.m_bBicycle)
        .U(16, p.m_bStayOnSameTransit)
        .U(17, p.m_nTransitType)
        .U(18, p.m_nRealtimeStatus & 0xFF)
        .S(19, static_cast<int32_t>(p.m_nLineId))
        .S(20, static_cast<int32_t>(p.m_uiLineColor))
        .S(21, static_cast<int32_t>(p.m_uiLineTextColor));
    for (uint64 i = 0; i < p.m_alerts.size(); ++i) {
        const CRDPTAlert& alert = static_cast<const CRDPTAlert&>(*p.m_alerts[i]);
        TWire a;
        for (uint32_t list = 0; list < 3; ++list)
            for (uint64 k = 0; k < alert.m_texts[list].size(); ++k) {
                const CRDPTTranslation& t =
                    static_cast<const CRDPTTranslation&>(*alert.m_texts[list][k]);
                TWire tw;
                tw.Text(1, TextOf(t.m_sFirst)).Text(2, TextOf(t.m_sSecond));
                a.Rec(list + 1, tw);
            }
        w.Rec(22, a);
    }
    return w;
}

std::string CRouteTestEncoder::CompactLink(const CRDRouteLink& link)
{
    const CRDRouteLinkAttributes& a = link.m_attributes;
    std::string out;
    PutCompactTimeDistance(out, link.m_timeDistanceToElementEnd);
    PutVarint(out, static_cast<uint64_t>(link.m_nLinkId));
    PutVarint(out, link.m_nExtraTimeS);
    PutVarint(out, link.m_nPassedSideRoads);

    const uint64_t id = static_cast<uint64_t>(link.m_nLinkId);
    auto earlier = m_links.find(id);
    const bool copy =
        m_options.copyLinks && earlier != m_links.end() && CopyMatches(link, *earlier->second);
    bool altitudes = !link.m_shape.empty();
    for (const CCoordinate* p : link.m_shape)
        altitudes = altitudes && p->HasAltitude();
    const std::string text = TextOf(a.m_sText);
    const bool sameText = text == m_lastText;
    const bool sameNames = m_haveLastNames && SameNames(a.m_names, m_lastNames);
    const bool sendValue = a.m_nRouteDataValue != m_lastValue;
    const vector<TSpeedLimitInterval>* intervals = a.GetSpeedLimitIntervals();
    bool sendFirst = false;
    if (!link.m_shape.empty()) {
        const Vec2<int32> first = IntPosition(*link.m_shape[0]);
        sendFirst = first.x != m_prevLon || first.y != m_prevLat;
        if (altitudes && !sendFirst)
            sendFirst = std::lround(link.m_shape[0]->GetAltitude() * m_options.altitudeScale) !=
                        m_prevAltitude;
    }

    uint64_t word = 0;
    for (uint32_t i = 0; i < 12; ++i) {
        const bool set = i < 8 ? (a.m_ucFlags1 >> i) & 1 : (a.m_ucFlags2 >> (i - 8)) & 1;
        if (set)
            word |= uint64_t(1) << kFlagBits[i];
    }
    if (a.m_nState == 0)
        word |= 1u << 1;
    if (altitudes)
        word |= 1u << 2;
    if (link.m_bReversed)
        word |= 1u << 4;
    if (link.m_bPlain)
        word |= 1u << 5;
    if (sameNames)
        word |= 1u << 6;
    if (sameText)
        word |= 1u << 7;
    if (copy)
        word |= 1u << 9;
    if (a.m_usRestriction)
        word |= 1u << 19;
    if (sendFirst)
        word |= 1u << 20;
    if (sendValue)
        word |= 1u << 21;
    if (intervals)
        word |= 1u << 22;
    PutVarint(out, word);
    if (a.m_usRestriction)
        PutVarint(out, a.m_usRestriction);
    if (copy)
        return out;

    PutVarint(out, a.m_nClass & 0xFF);
    PutFloat(out, a.m_dSpeed);
    if (intervals) {
        PutVarint(out, intervals->size());
        for (uint64 i = 0; i < intervals->size(); ++i) {
            const TSpeedLimitInterval& e = (*intervals)[i];
            PutVarint(out, i == 0 ? 0 : e.GetDayMask());
            PutVarint(out, i == 0 ? 0 : e.GetStart());
            PutVarint(out, i == 0 ? 1440 : e.GetEnd());
            PutVarint(out, static_cast<uint64_t>(std::lround(e.usSpeedCmps * 0.036)));
        }
    } else {
        PutFloat(out, a.GetSpeedLimit(Time::TSystemTime()));
    }
    if (!sameText) {
        std::string code = text;
        code.resize(3, '\0');
        out += code;
        m_lastText = text;
    }
    if (!sameNames) {
        PutVarint(out, a.m_names.size());
        for (uint64 i = 0; i < a.m_names.size(); ++i) {
            PutText32(out, Utf8(a.m_names[i].strName));
            PutText32(out, Utf8(a.m_names[i].strPhoneme));
            PutVarint(out, a.m_names[i].nKind & 0xFF);
            PutVarint(out, a.m_names[i].nbPriority);
        }
        m_lastNames.assign(a.m_names.begin(), a.m_names.end());
        m_haveLastNames = true;
    }
    if (sendValue) {
        PutVarint(out, a.m_nRouteDataValue);
        m_lastValue = a.m_nRouteDataValue;
    }
    PutCompactTimeDistance(out, link.m_timeDistance);
    PutVarint(out, link.m_nLinkKind & 0xFF);
    if (link.m_nLinkKind == 1 || link.m_nLinkKind == 2) {
        PutZigZag(out, static_cast<int32_t>(link.m_nAuxValue1));
        PutZigZag(out, static_cast<int32_t>(link.m_nAuxValue2));
    } else {
        m_links.emplace(id, &link);
    }
    const Envelope<int32>& r = link.m_envelope;
    PutZigZag(out, r.minY);
    PutZigZag(out, r.minX);
    PutVarint(out, static_cast<uint32_t>(r.maxX - r.minX));
    PutVarint(out, static_cast<uint32_t>(r.maxY - r.minY));
    PutVarint(out, link.m_shape.size());
    for (uint64 i = 0; i < link.m_shape.size(); ++i) {
        const CCoordinate& p = *link.m_shape[i];
        const Vec2<int32> pos = IntPosition(p);
        const int32_t altitude =
            altitudes ? static_cast<int32_t>(std::lround(p.GetAltitude() * m_options.altitudeScale))
                      : 0;
        if (i != 0 || sendFirst) {
            PutZigZag(out, static_cast<int32_t>(uint32_t(pos.x) - uint32_t(m_prevLon)));
            PutZigZag(out, static_cast<int32_t>(uint32_t(pos.y) - uint32_t(m_prevLat)));
            if (altitudes)
                PutZigZag(out, static_cast<int32_t>(uint32_t(altitude) - uint32_t(m_prevAltitude)));
        }
        m_prevLon = pos.x;
        m_prevLat = pos.y;
        m_prevAltitude = altitudes ? altitude : -32640;
    }
    return out;
}

} // namespace rstest
