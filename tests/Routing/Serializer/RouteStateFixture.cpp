// The hand-made route state and the field-by-field comparison (see RouteStateFixture.h).

#include "RouteStateFixture.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <string>

namespace rstest {

namespace {

std::string A(const StringA& s)
{
    return std::string(s.GetPtr() ? s.GetPtr() : "", s.GetLength());
}

std::string W(const StringW& s)
{
    StringA a;
    a.Set(s.GetPtr());
    return A(a);
}

StringW Wide(const char* utf8)
{
    StringW w;
    w.Set(utf8);
    return w;
}

DBReader::TLinkName Name(const char* text, const char* phoneme, int32 kind, uint8 priority)
{
    DBReader::TLinkName n;
    n.strName = Wide(text);
    n.strPhoneme = Wide(phoneme);
    n.nKind = kind;
    n.nbPriority = priority;
    return n;
}

void SetTD(CRDTimeDistance& t, uint32 t0, uint32 d0, uint32 t1 = 0, uint32 d1 = 0, uint32 t2 = 0,
           uint32 d2 = 0)
{
    t.SetTimeS(t0, 0);
    t.SetDistanceM(d0, 0);
    t.SetTimeS(t1, 1);
    t.SetDistanceM(d1, 1);
    t.SetTimeS(t2, 2);
    t.SetDistanceM(d2, 2);
}

Envelope<int32> Env(int32 minX, int32 minY, int32 maxX, int32 maxY)
{
    Envelope<int32> e;
    e.minX = minX;
    e.minY = minY;
    e.maxX = maxX;
    e.maxY = maxY;
    return e;
}

Time FromSeconds(int64 s)
{
    return Time(Time::kUnixEpoch + s * Time::kTicksPerSecond);
}

// A link with points from integer units; the other values are varied by n.
shared_ptr<CRDRouteLink> Link(int64 id, uint32 n, const std::vector<CCoordinate>& points)
{
    shared_ptr<CRDRouteLink> link = make_shared<CRDRouteLink>();
    link->m_nLinkId = id;
    link->m_nLinkKind = 0;
    SetTD(link->m_timeDistance, 10 * n, 100 * n, n, 2 * n);
    SetTD(link->m_timeDistanceToElementEnd, 30 * n, 300 * n);
    link->m_nExtraTimeS = n;
    link->m_nPassedSideRoads = static_cast<uint8>(n % 3);
    link->m_bPlain = (n % 2) == 0;
    link->m_bReversed = (n % 3) == 0;
    link->m_envelope = Env(1000 * n, -500, 1000 * n + 900, 700 * n);
    CRDRouteLinkAttributes& a = link->m_attributes;
    a.m_nClass = n % 28;
    a.m_dSpeed = 27.5;
    a.SetSpeedLimit(13.75, nullptr, 0);
    a.m_sText.Set("DEU");
    a.m_usRestriction = 0;
    a.m_nState = n % 2;
    a.m_nRouteDataValue = 17;
    a.m_ucFlags1 = static_cast<uint8>(0xA5 ^ n);
    a.m_ucFlags2 = static_cast<uint8>((n * 5) & 0x0F);
    for (const CCoordinate& p : points)
        link->AppendShapePoint(p);
    return link;
}

shared_ptr<CRDRouteElement> Element(uint32 direction, int32 lon, int32 lat)
{
    shared_ptr<CRDRouteElement> e = make_shared<CRDRouteElement>();
    e->m_nElementType = IRDRouteElement::EETRoute;
    e->m_envelope = Env(lon - 10, lat - 10, lon + 10, lat + 10);
    SetTD(e->m_timeDistance, 100, 1000, 5, 50);
    SetTD(e->m_toSegmentEnd, 200, 2000);
    SetTD(e->m_toRouteEnd, 400, 4000, 0, 0, 7, 70);
    CRDGuidance& g = e->m_guidance;
    g.m_position = Point(lon, lat, 12.5);
    g.m_dHeading = 91.25;
    g.m_direction.m_nDirection = direction;
    g.m_direction.m_nSecondaryCode = 3;
    g.m_direction.m_nExitNumber = 2;
    g.m_nValue = 1;
    return e;
}

void RichGuidance(CRDGuidance& g)
{
    CRDRouteLinkAttributes& a = g.m_attributesAfter;
    a.m_nClass = 4;
    a.m_sText.Set("AUT");
    a.m_nState = 1;
    a.m_ucFlags1 = 0x81;
    a.m_ucFlags2 = 0x09;
    a.m_dSpeed = 22.25;
    a.SetSpeedLimit(8.5, nullptr, 0);
    a.m_names.push_back(Name("Hauptstraße", "", 0, 255));
    a.m_names.push_back(Name("B17", "be siebzehn", 2, 4));
    a.m_usRestriction = 0x21;
    CRDSigns& s = g.m_signs;
    s.m_nValue = 5;
    s.m_sExitText.Set("Exit 12");
    s.m_sSummaryText.Set("Wien, Graz");
    s.m_uiBackground = 0xFF0000FFu;
    s.m_uiText = 0xFFFFFFFFu;
    s.m_uiBorder = 0xFF00FF00u;
    for (uint32 i = 0; i < 2; ++i) {
        CRDSign* sign = new CRDSign();
        sign->m_sText.Set(i == 0 ? "Wien" : "A2");
        sign->m_sPhoneme.Set(i == 0 ? "vi:n" : "");
        sign->m_nType = i == 0 ? 1 : 2;
        sign->m_nLevel = 3 + i;
        sign->m_nPictogram = 200 + i;
        sign->m_nShieldType = 9;
        sign->m_ucRow = static_cast<uint8>(i);
        sign->m_ucColumn = static_cast<uint8>(1 - i);
        sign->m_bHeaderFlag = i == 1;
        sign->m_ucSequence = static_cast<uint8>(i);
        s.GetSignList().push_back(sign);
    }
    CRDAbstractGeometry& ag = g.m_abstractGeometry;
    ag.m_eType = IRDAbstractGeometry::AGT_Roundabout;
    ag.m_bFlagA = true;
    ag.m_bRightHandTraffic = 0;
    ag.m_bMerged = true;
    for (uint32 i = 0; i < 3; ++i) {
        CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem();
        item->m_eShapeForm = i == 0 ? IRDAbstractGeometryItem::SF_CircleSegment
                                    : IRDAbstractGeometryItem::SF_Line;
        item->m_eKind = i == 0 ? IRDAbstractGeometryItem::AIK_Route
                               : IRDAbstractGeometryItem::AIK_Arm;
        item->m_nPart = i == 0 ? 2 : 0;
        item->m_nNoEntry = i;
        item->m_nStartClock[0] = static_cast<uint8>(6 + i);
        if (i == 0)
            item->m_nStartClock[1] = 5;
        item->m_nEntryAngleClass = 1 + i;
        item->m_nEndClock[0] = static_cast<uint8>(12 - i);
        item->m_nExitAngleClass = 3;
        item->m_nCount = static_cast<uint8>(i);
        ag.m_items.push_back(item);
    }
    CRDPTInformationBase& pt = g.m_ptInformation;
    pt.m_sName.Set("Karlsplatz");
    pt.m_sPlatformCode.Set("3");
    pt.m_arrivalTime = FromSeconds(-1); // 31 December 1969 23:59:59
    pt.m_departureTime = FromSeconds(1700000000);
    pt.m_bWheelchair = true;
}

void RichPTInformation(CRDPTInformation& p)
{
    p.m_sName.Set("U4");
    p.m_sShortName.Set("U");
    p.m_sAgencyName.Set("Wiener Linien");
    p.m_sAgencyPhone.Set("+43 1 7909 100");
    p.m_sAgencyUrl.Set("https://example.org/agency");
    p.m_sAgencyFareUrl.Set("https://example.org/fares");
    p.m_sRouteUrl.Set("https://example.org/u4");
    p.m_sLineFrom.Set("Hütteldorf");
    p.m_sLineTowards.Set("Heiligenstadt");
    p.m_arrivalTime = FromSeconds(1700000600);
    p.m_usArrivalDelay = static_cast<uint16>(-2);
    p.m_departureTime = FromSeconds(-86400 * 400);
    p.m_usDepartureDelay = 120;
    p.m_bWheelchair = true;
    p.m_bBicycle = false;
    p.m_bStayOnSameTransit = true;
    p.m_nTransitType = IRDPTInformation::ETTUnderground;
    p.m_nRealtimeStatus = IRDPTInformation::ERSOnTime;
    p.m_nLineId = 0xFFFFFFF0u;
    p.m_uiLineColor = 0xFF8800AAu;
    p.m_uiLineTextColor = 0xFF000000u;
    for (uint32 k = 0; k < 2; ++k) {
        shared_ptr<CRDPTAlert> alert = make_shared<CRDPTAlert>();
        for (uint32 list = 0; list < 3; ++list)
            for (uint32 t = 0; t < list + k; ++t) {
                shared_ptr<CRDPTTranslation> tr = make_shared<CRDPTTranslation>();
                tr->m_sFirst.Set(t == 0 ? "de" : "en");
                tr->m_sSecond.Set(list == 0 ? "Störung" : "Umleitung");
                alert->m_texts[list].push_back(tr);
            }
        p.m_alerts.push_back(alert);
    }
}

void FillMainDescription(CRouteDescription& d, const IRouteWaypointData::TWaypoints& wps,
                         uint16 profileStep)
{
    d.m_sText.Set("main");
    d.m_nMapDataCode = 7;
    d.m_nIdentifier = 0x123456789ALL;
    d.m_bHasTollLink = true;
    d.m_envelope = Env(-64000, -32000, 160000, 96000);
    SetTD(d.m_timeDistance, 3600, 52000, 60, 400, 30, 200);
    d.m_nMaxLinkPoints = 4;

    // Leg 1: on the road.
    shared_ptr<CRDSegment> s1 = make_shared<CRDSegment>();
    s1->m_nKind = IRDSegment::ESKMap;
    s1->m_bHasTollLink = true;
    s1->m_bSegmentFlag = false;
    s1->m_envelope = Env(-64000, -32000, 64000, 32000);
    SetTD(s1->m_timeDistance, 1800, 26000);
    s1->m_departure = wps[0];
    s1->m_destination = wps[1];
    shared_ptr<CRDRouteElement> e0 = Element(22, -64000, -32000);
    shared_ptr<CRDRouteElement> e1 = Element(3, 0, 0);
    RichGuidance(e1->m_guidance);
    // Points west and south of 0/0, altitudes in tenths of metres.
    shared_ptr<CRDRouteLink> l1 =
        Link(1001, 1, {Point(-64000, -32000, 310.5), Point(-32000, -16000, 312.0),
                       Point(-1, -1, 300.0)});
    l1->m_attributes.m_names.push_back(Name("Ringstraße", "", 0, 255));
    TSpeedLimitInput intervals[2];
    intervals[0].ucSpeedKmh = 30;
    intervals[0].ucDayMask = 0x1F;
    intervals[0].usStart = 7 * 60;
    intervals[0].usEnd = 19 * 60;
    intervals[1].ucSpeedKmh = 80;
    intervals[1].ucDayMask = 0;
    intervals[1].usStart = 22 * 60;
    intervals[1].usEnd = 6 * 60;
    l1->m_attributes.SetSpeedLimit(50 / 3.6, intervals, 2);
    l1->m_attributes.m_usRestriction = 0x10;
    // Continues at l1's last point: its first point is not sent.
    shared_ptr<CRDRouteLink> l2 = Link(1002, 2, {Point(-1, -1, 300.0), Point(0, 0, 301.5)});
    l2->m_attributes.m_names = l1->m_attributes.m_names;
    // A link made by the builder, no altitudes, another text, the same names again.
    shared_ptr<CRDRouteLink> l3 = Link(1003, 3, {Point(10, 20), Point(5000, 7000)});
    l3->m_attributes.m_sText.Set("AUT");
    l3->m_attributes.m_names = l1->m_attributes.m_names;
    l3->m_attributes.m_nRouteDataValue = 99;
    e1->m_links.push_back(l1);
    e1->m_links.push_back(l2);
    e1->m_links.push_back(l3);
    shared_ptr<CRDRouteElement> e2 = Element(25, 64000, 32000);
    // A restored link with its two values, then l1 again by id.
    shared_ptr<CRDRouteLink> l4 = Link(2001, 4, {Point(5000, 7000), Point(64000, 32000)});
    l4->m_nLinkKind = 1;
    l4->m_nAuxValue1 = 0xFFFFFFFEu;
    l4->m_nAuxValue2 = 77;
    shared_ptr<CRDRouteLink> l5 =
        Link(1001, 1, {Point(-64000, -32000, 310.5), Point(-32000, -16000, 312.0),
                       Point(-1, -1, 300.0)});
    l5->m_attributes.m_names = l1->m_attributes.m_names;
    l5->m_attributes.SetSpeedLimit(50 / 3.6, intervals, 2);
    l5->m_attributes.m_usRestriction = 0x10;
    // Only the values a copy takes from the earlier link are shared; these are its own.
    l5->m_nExtraTimeS = 42;
    SetTD(l5->m_timeDistanceToElementEnd, 1, 2, 3, 4, 5, 6);
    e2->m_links.push_back(l4);
    e2->m_links.push_back(l5);
    s1->m_elements.push_back(e0);
    s1->m_elements.push_back(e1);
    s1->m_elements.push_back(e2);
    d.m_segments.push_back(s1);

    // Leg 2: public transport.
    shared_ptr<CRDSegment> s2 = make_shared<CRDSegment>();
    s2->m_nKind = IRDSegment::ESKPublicTransport;
    s2->m_envelope = Env(64000, 32000, 160000, 96000);
    SetTD(s2->m_timeDistance, 1800, 26000, 0, 0, 9, 90);
    s2->m_departure = wps[1];
    s2->m_destination = wps[2];
    RichPTInformation(s2->m_ptInformation);
    shared_ptr<CRDRouteElement> f0 = Element(23, 64000, 32000);
    f0->m_nElementType = 1;
    shared_ptr<CRDRouteElement> f1 = Element(24, 160000, 96000);
    f1->m_guidance.m_ptInformation.m_sName.Set("Heiligenstadt");
    f1->m_guidance.m_ptInformation.m_arrivalTime = FromSeconds(0);
    shared_ptr<CRDRouteLink> l6 = Link(3001, 6, {Point(64000, 32000), Point(160000, 96000)});
    l6->m_attributes.m_sText.Set("AUT");
    f1->m_links.push_back(l6);
    s2->m_elements.push_back(f0);
    s2->m_elements.push_back(f1);
    d.m_segments.push_back(s2);

    // The terrain profile: 10000 cm, then differences.
    if (profileStep != 0) {
        BinMem samples;
        const int32 values[] = {10000, 50, -20, 0, 130, -260, 7};
        for (int32 v : values) {
            uint32 z = (static_cast<uint32>(v) << 1) ^ static_cast<uint32>(v >> 31);
            while (z >= 0x80) {
                samples.Write(static_cast<uint8>(z | 0x80));
                z >>= 7;
            }
            samples.Write(static_cast<uint8>(z));
        }
        samples.SeekStart();
        CTerrainProfile* profile = new CTerrainProfile(profileStep, 0.0f);
        profile->Deserialize(samples, d.m_timeDistance.GetDistanceM(0));
        d.SetTerrainProfile(profile);
    }
}

void FillAlternative(CRouteDescription& d, const IRouteWaypointData::TWaypoints& wps)
{
    d.m_sText.Set("alternative");
    SetTD(d.m_timeDistance, 4000, 60000);
    shared_ptr<CRDSegment> s = make_shared<CRDSegment>();
    s->m_nKind = IRDSegment::ESKMap;
    s->m_departure = wps[0];
    s->m_destination = wps[2];
    shared_ptr<CRDRouteElement> e0 = Element(22, -64000, -32000);
    shared_ptr<CRDRouteElement> e1 = Element(25, 160000, 96000);
    // Same id as a link of the main route: a new description copies nothing from it.
    e1->m_links.push_back(Link(1001, 8, {Point(-64000, -32000), Point(160000, 96000)}));
    s->m_elements.push_back(e0);
    s->m_elements.push_back(e1);
    d.m_segments.push_back(s);
}

void ExpectSameCoordinate(const ICoordinate& e, const ICoordinate& a, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(e.GetLatitude(), a.GetLatitude());
    EXPECT_EQ(e.GetLongitude(), a.GetLongitude());
    EXPECT_EQ(e.GetAltitude(), a.GetAltitude());
    EXPECT_EQ(static_cast<const CCoordinate&>(e).GetFlags(),
              static_cast<const CCoordinate&>(a).GetFlags());
}

void ExpectSameTD(const IRDTimeDistance& e, const IRDTimeDistance& a, const char* what)
{
    SCOPED_TRACE(what);
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(e.GetTimeComponent(i), a.GetTimeComponent(i));
        EXPECT_EQ(e.GetDistanceComponent(i), a.GetDistanceComponent(i));
    }
    EXPECT_TRUE(a.IsValid());
}

void ExpectSameEnvelope(const Envelope<int32>& e, const Envelope<int32>& a)
{
    EXPECT_EQ(e.minX, a.minX);
    EXPECT_EQ(e.minY, a.minY);
    EXPECT_EQ(e.maxX, a.maxX);
    EXPECT_EQ(e.maxY, a.maxY);
}

void ExpectSameNames(const vector<DBReader::TLinkName>& e, const vector<DBReader::TLinkName>& a)
{
    ASSERT_EQ(e.size(), a.size());
    for (uint64 i = 0; i < e.size(); ++i) {
        EXPECT_EQ(W(e[i].strName), W(a[i].strName));
        EXPECT_EQ(W(e[i].strPhoneme), W(a[i].strPhoneme));
        EXPECT_EQ(e[i].nKind & 0xFF, a[i].nKind);
        EXPECT_EQ(e[i].nbPriority, a[i].nbPriority);
    }
}

void ExpectSameAttributes(const CRDRouteLinkAttributes& e, const CRDRouteLinkAttributes& a)
{
    EXPECT_EQ(e.m_nClass, a.m_nClass);
    EXPECT_EQ(e.m_dSpeed, a.m_dSpeed);
    EXPECT_EQ(e.GetSpeedLimit(Time::TSystemTime()), a.GetSpeedLimit(Time::TSystemTime()));
    const vector<TSpeedLimitInterval>* ei = e.GetSpeedLimitIntervals();
    const vector<TSpeedLimitInterval>* ai = a.GetSpeedLimitIntervals();
    ASSERT_EQ(ei == nullptr, ai == nullptr);
    if (ei) {
        ASSERT_EQ(ei->size(), ai->size());
        for (uint64 i = 0; i < ei->size(); ++i) {
            EXPECT_EQ((*ei)[i].uiWord, (*ai)[i].uiWord);
            EXPECT_EQ((*ei)[i].usSpeedCmps, (*ai)[i].usSpeedCmps);
        }
    }
    ExpectSameNames(e.m_names, a.m_names);
    EXPECT_EQ(A(e.m_sText), A(a.m_sText));
    EXPECT_EQ(e.m_usRestriction, a.m_usRestriction);
    EXPECT_EQ(e.m_nState, a.m_nState);
    EXPECT_EQ(e.m_ucFlags1, a.m_ucFlags1);
    EXPECT_EQ(e.m_ucFlags2, a.m_ucFlags2);
}

void ExpectSameLink(const CRDRouteLink& e, const CRDRouteLink& a)
{
    ExpectSameTD(e.m_timeDistance, a.m_timeDistance, "link");
    ExpectSameTD(e.m_timeDistanceToElementEnd, a.m_timeDistanceToElementEnd, "occurrence");
    ASSERT_EQ(e.m_shape.size(), a.m_shape.size());
    for (uint64 i = 0; i < e.m_shape.size(); ++i)
        ExpectSameCoordinate(*e.m_shape[i], *a.m_shape[i], "shape point");
    ExpectSameAttributes(e.m_attributes, a.m_attributes);
    EXPECT_EQ(A(e.m_attributes.m_sText), A(a.m_attributes.m_sText));
    EXPECT_EQ(e.m_attributes.m_nRouteDataValue, a.m_attributes.m_nRouteDataValue);
    EXPECT_EQ(e.m_nLinkId, a.m_nLinkId);
    EXPECT_EQ(e.m_nExtraTimeS, a.m_nExtraTimeS);
    EXPECT_EQ(e.m_nPassedSideRoads, a.m_nPassedSideRoads);
    EXPECT_EQ(e.m_bPlain, a.m_bPlain);
    EXPECT_EQ(e.m_bReversed, a.m_bReversed);
    ExpectSameEnvelope(e.m_envelope, a.m_envelope);
    EXPECT_EQ(e.m_nLinkKind, a.m_nLinkKind);
    if (e.m_nLinkKind == 1 || e.m_nLinkKind == 2) {
        EXPECT_EQ(e.m_nAuxValue1, a.m_nAuxValue1);
        EXPECT_EQ(e.m_nAuxValue2, a.m_nAuxValue2);
    }
}

void ExpectSamePTBase(const CRDPTInformationBase& e, const CRDPTInformationBase& a)
{
    EXPECT_EQ(A(e.m_sName), A(a.m_sName));
    EXPECT_EQ(A(e.m_sPlatformCode), A(a.m_sPlatformCode));
    // A base record that was never filled reads as 1970 (the count starts at 0).
    const int64 ea = e.m_arrivalTime.GetTicks() ? e.m_arrivalTime.GetTicks() : Time::kUnixEpoch;
    const int64 ed =
        e.m_departureTime.GetTicks() ? e.m_departureTime.GetTicks() : Time::kUnixEpoch;
    EXPECT_EQ(ea, a.m_arrivalTime.GetTicks());
    EXPECT_EQ(ed, a.m_departureTime.GetTicks());
    EXPECT_EQ(e.m_bWheelchair, a.m_bWheelchair);
}

void ExpectSameGuidance(const CRDGuidance& e, const CRDGuidance& a)
{
    ExpectSameCoordinate(e.m_position, a.m_position, "manoeuvre point");
    EXPECT_EQ(e.m_dHeading, a.m_dHeading);
    EXPECT_EQ(e.m_direction.m_nDirection, a.m_direction.m_nDirection);
    EXPECT_EQ(e.m_direction.m_nSecondaryCode, a.m_direction.m_nSecondaryCode);
    EXPECT_EQ(e.m_direction.m_nExitNumber, a.m_direction.m_nExitNumber);
    EXPECT_EQ(e.m_nValue, a.m_nValue);
    ExpectSameAttributes(e.m_attributesAfter, a.m_attributesAfter);
    const CRDSigns& es = e.m_signs;
    const CRDSigns& as = a.m_signs;
    EXPECT_EQ(es.m_nValue, as.m_nValue);
    EXPECT_EQ(A(es.m_sExitText), A(as.m_sExitText));
    EXPECT_EQ(A(es.m_sSummaryText), A(as.m_sSummaryText));
    EXPECT_EQ(es.m_uiBackground, as.m_uiBackground);
    EXPECT_EQ(es.m_uiText, as.m_uiText);
    EXPECT_EQ(es.m_uiBorder, as.m_uiBorder);
    ASSERT_EQ(es.GetSignList().size(), as.GetSignList().size());
    for (uint64 i = 0; i < es.GetSignList().size(); ++i) {
        const CRDSign& x = *es.GetSignList()[i];
        const CRDSign& y = *as.GetSignList()[i];
        EXPECT_EQ(A(x.m_sText), A(y.m_sText));
        EXPECT_EQ(A(x.m_sPhoneme), A(y.m_sPhoneme));
        EXPECT_EQ(x.m_nType, y.m_nType);
        EXPECT_EQ(x.m_nLevel, y.m_nLevel);
        EXPECT_EQ(x.m_nPictogram, y.m_nPictogram);
        EXPECT_EQ(x.m_nShieldType, y.m_nShieldType);
        EXPECT_EQ(x.m_ucRow, y.m_ucRow);
        EXPECT_EQ(x.m_ucColumn, y.m_ucColumn);
        EXPECT_EQ(x.m_bHeaderFlag, y.m_bHeaderFlag);
        EXPECT_EQ(x.m_ucSequence, y.m_ucSequence);
    }
    const CRDAbstractGeometry& eg = e.m_abstractGeometry;
    const CRDAbstractGeometry& ag = a.m_abstractGeometry;
    EXPECT_EQ(eg.m_eType, ag.m_eType);
    EXPECT_EQ(eg.m_bFlagA, ag.m_bFlagA);
    EXPECT_EQ(eg.m_bFlagB, ag.m_bFlagB);
    EXPECT_EQ(eg.m_bRightHandTraffic, ag.m_bRightHandTraffic);
    EXPECT_EQ(eg.m_bMerged, ag.m_bMerged);
    ASSERT_EQ(eg.m_items.size(), ag.m_items.size());
    for (uint64 i = 0; i < eg.m_items.size(); ++i) {
        const CRDAbstractGeometryItem& x = *eg.m_items[i];
        const CRDAbstractGeometryItem& y = *ag.m_items[i];
        EXPECT_EQ(x.m_eShapeForm, y.m_eShapeForm);
        EXPECT_EQ(x.m_eKind, y.m_eKind);
        EXPECT_EQ(x.m_nPart, y.m_nPart);
        EXPECT_EQ(x.m_nNoEntry, y.m_nNoEntry);
        EXPECT_EQ(x.m_nStartClock[0], y.m_nStartClock[0]);
        EXPECT_EQ(x.m_nStartClock[1], y.m_nStartClock[1]);
        EXPECT_EQ(x.m_nEntryAngleClass, y.m_nEntryAngleClass);
        EXPECT_EQ(x.m_nEndClock[0], y.m_nEndClock[0]);
        EXPECT_EQ(x.m_nEndClock[1], y.m_nEndClock[1]);
        EXPECT_EQ(x.m_nExitAngleClass, y.m_nExitAngleClass);
        EXPECT_EQ(x.m_nCount, y.m_nCount);
    }
    ExpectSamePTBase(e.m_ptInformation, a.m_ptInformation);
}

void ExpectSamePTInformation(const CRDPTInformation& e, const CRDPTInformation& a)
{
    EXPECT_EQ(A(e.m_sName), A(a.m_sName));
    EXPECT_EQ(A(e.m_sShortName), A(a.m_sShortName));
    EXPECT_EQ(A(e.m_sAgencyName), A(a.m_sAgencyName));
    EXPECT_EQ(A(e.m_sAgencyPhone), A(a.m_sAgencyPhone));
    EXPECT_EQ(A(e.m_sAgencyUrl), A(a.m_sAgencyUrl));
    EXPECT_EQ(A(e.m_sAgencyFareUrl), A(a.m_sAgencyFareUrl));
    EXPECT_EQ(A(e.m_sRouteUrl), A(a.m_sRouteUrl));
    EXPECT_EQ(A(e.m_sLineFrom), A(a.m_sLineFrom));
    EXPECT_EQ(A(e.m_sLineTowards), A(a.m_sLineTowards));
    const int64 ea = e.m_arrivalTime.GetTicks() ? e.m_arrivalTime.GetTicks() : Time::kUnixEpoch;
    const int64 ed =
        e.m_departureTime.GetTicks() ? e.m_departureTime.GetTicks() : Time::kUnixEpoch;
    EXPECT_EQ(ea, a.m_arrivalTime.GetTicks());
    EXPECT_EQ(ed, a.m_departureTime.GetTicks());
    EXPECT_EQ(e.m_usArrivalDelay, a.m_usArrivalDelay);
    EXPECT_EQ(e.m_usDepartureDelay, a.m_usDepartureDelay);
    EXPECT_EQ(e.m_bWheelchair, a.m_bWheelchair);
    EXPECT_EQ(e.m_bBicycle, a.m_bBicycle);
    EXPECT_EQ(e.m_bStayOnSameTransit, a.m_bStayOnSameTransit);
    EXPECT_EQ(e.m_nTransitType, a.m_nTransitType);
    EXPECT_EQ(e.m_nRealtimeStatus, a.m_nRealtimeStatus);
    EXPECT_EQ(e.m_nLineId, a.m_nLineId);
    EXPECT_EQ(e.m_uiLineColor, a.m_uiLineColor);
    EXPECT_EQ(e.m_uiLineTextColor, a.m_uiLineTextColor);
    ASSERT_EQ(e.m_alerts.size(), a.m_alerts.size());
    for (uint64 i = 0; i < e.m_alerts.size(); ++i) {
        const CRDPTAlert& x = static_cast<const CRDPTAlert&>(*e.m_alerts[i]);
        const CRDPTAlert& y = static_cast<const CRDPTAlert&>(*a.m_alerts[i]);
        for (uint32 list = 0; list < 3; ++list) {
            ASSERT_EQ(x.m_texts[list].size(), y.m_texts[list].size());
            for (uint64 k = 0; k < x.m_texts[list].size(); ++k) {
                EXPECT_EQ(A(x.m_texts[list][k]->GetFirstText()),
                          A(y.m_texts[list][k]->GetFirstText()));
                EXPECT_EQ(A(x.m_texts[list][k]->GetSecondText()),
                          A(y.m_texts[list][k]->GetSecondText()));
            }
        }
    }
}

uint64 IndexIn(const IRouteWaypointData::TWaypoints& list, const IRouteWaypoint* w)
{
    for (uint64 i = 0; i < list.size(); ++i)
        if (list[i].get() == w)
            return i;
    return ~uint64(0);
}

} // namespace

CCoordinate Point(int32 lon, int32 lat, double altitude)
{
    CCoordinate c;
    c.SetFromIntPosition(Vec2<int32>(lon, lat));
    if (altitude != CCoordinate::KNoAltitude)
        c.SetAltitude(altitude);
    return c;
}

shared_ptr<TRouteStateVector> MakeEmptyState()
{
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    state->m_pPreferences = make_shared<CRoutePreferencesData>();
    state->m_pWaypoints = make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = make_shared<CRouteCollectionData>();
    return state;
}

shared_ptr<TRouteStateVector> MakeRichState(uint16 profileStep)
{
    shared_ptr<TRouteStateVector> state = MakeEmptyState();
    state->m_uiRequestKind = 1;
    CRoutePreferencesModule prefs(nullptr);
    prefs.SetCalculationType(ERouteCalculationType::OverTrack);
    prefs.SetAuxiliaryIndex(5);
    prefs.SetTransportMode(2);
    prefs.SetRouteType(1);
    prefs.SetAvoidMotorways(true);
    prefs.SetAvoidFerries(false);
    prefs.SetAvoidTollRoads(true);
    prefs.SetTrackSearchFlag(true);
    prefs.SetTrafficMode(3);
    prefs.SetAvoidUnpavedRoads(true);
    prefs.SetAvoidCarpoolLanes(false);
    prefs.SetAvoidTurnAround(true);
    prefs.SetContext(0x1122334455667788LL, 1, 4000000000u);
    *state->m_pPreferences = prefs.GetData();

    IRouteWaypointData::TWaypoints& wps = state->m_pWaypoints->GetWaypoints();
    state->m_pWaypoints->GetMatchTime() = 133000000000000000LL;
    const int32 lons[3] = {-64000, 64000, 160000};
    const int32 lats[3] = {-32000, 32000, 96000};
    for (uint32 i = 0; i < 3; ++i) {
        shared_ptr<CRouteWaypoint> w = make_shared<CRouteWaypoint>(0);
        CCoordinate position = Point(lons[i], lats[i], i == 1 ? 450.0 : CCoordinate::KNoAltitude);
        w->SetPosition(position);
        w->SetMatchedPosition(Point(lons[i] + 3, lats[i] - 3));
        w->SetName(Wide(i == 0 ? "Start" : (i == 1 ? "Über den Berg" : "")));
        w->SetPresetLinkId(i == 0 ? -1 : 5000 + i);
        w->SetCustomFlags(8u << i);
        w->SetKind(static_cast<int32>(i + 1));
        w->SetLinkId(900 + i);
        w->SetLinkPosition(0.25 * i);
        w->SetHeading(i == 2 ? -1.0 : 45.5);
        w->m_nMatchValue = 1 + (i % 2);
        w->m_nListIndex = static_cast<int32>(i);
        w->SetFlagA(i == 1);
        w->SetFlagB(i != 1);
        wps.push_back(w);
    }

    CRouteCollectionData& c = *state->m_pRouteCollection;
    c.GetCompletionTime() = 133000000123456789LL;
    c.SetResultCode(0);
    shared_ptr<CBaseRoute> main = make_shared<CBaseRoute>(4, 1234);
    main->m_nUniqueLinkId = 0;
    main->SetAllowedCostDifference(15);
    CPTRoute& pt = static_cast<CPTRoute&>(main->GetPTRoute());
    pt.m_bPresent = 1;
    pt.m_usValue = 512;
    pt.m_sText = Wide("Fahrt über Wien");
    pt.m_ucByte = 1;
    for (uint32 i = 0; i < 2; ++i) {
        shared_ptr<CPTBuyTicketData> ticket = make_shared<CPTBuyTicketData>();
        ticket->m_sText.Set(i == 0 ? "Single" : "Day");
        for (uint32 b = 0; b < (i == 0 ? 5u : 0u); ++b)
            ticket->m_data.push_back(static_cast<uint8>(0xF0 + b));
        pt.m_arrParts.push_back(ticket);
    }
    FillMainDescription(main->GetDescription(), wps, profileStep);
    c.GetRoutes().push_back(main);
    shared_ptr<CBaseRoute> alternative = make_shared<CBaseRoute>(0, 0);
    alternative->m_nUniqueLinkId = 1003;
    alternative->m_ucUniqueLinkDirection = 1;
    FillAlternative(alternative->GetDescription(), wps);
    c.GetRoutes().push_back(alternative);
    return state;
}

void ExpectSameDescription(CRouteDescription& e, CRouteDescription& a,
                           const IRouteWaypointData::TWaypoints& ew,
                           const IRouteWaypointData::TWaypoints& aw)
{
    EXPECT_EQ(A(e.m_sText), A(a.m_sText));
    EXPECT_EQ(e.m_nMapDataCode & 0xFF, a.m_nMapDataCode);
    EXPECT_EQ(e.m_nIdentifier, a.m_nIdentifier);
    EXPECT_EQ(e.m_bHasTollLink, a.m_bHasTollLink);
    ExpectSameEnvelope(e.m_envelope, a.m_envelope);
    ExpectSameTD(e.m_timeDistance, a.m_timeDistance, "description");
    EXPECT_EQ(e.m_nMaxLinkPoints, a.m_nMaxLinkPoints);
    ASSERT_EQ(e.m_segments.size(), a.m_segments.size());
    for (uint64 s = 0; s < e.m_segments.size(); ++s) {
        SCOPED_TRACE("segment " + std::to_string(s));
        CRDSegment& x = static_cast<CRDSegment&>(*e.m_segments[s]);
        CRDSegment& y = static_cast<CRDSegment&>(*a.m_segments[s]);
        ExpectSameTD(x.m_timeDistance, y.m_timeDistance, "segment");
        EXPECT_EQ(x.m_bHasTollLink, y.m_bHasTollLink);
        EXPECT_EQ(x.m_bSegmentFlag, y.m_bSegmentFlag);
        ExpectSamePTInformation(x.m_ptInformation, y.m_ptInformation);
        ExpectSameEnvelope(x.m_envelope, y.m_envelope);
        EXPECT_EQ(x.m_nKind, y.m_nKind);
        // The waypoints are the list's own objects, at the same places.
        EXPECT_EQ(IndexIn(ew, x.m_departure.get()), IndexIn(aw, y.m_departure.get()));
        EXPECT_EQ(IndexIn(ew, x.m_destination.get()), IndexIn(aw, y.m_destination.get()));
        ASSERT_EQ(x.m_elements.size(), y.m_elements.size());
        for (uint64 i = 0; i < x.m_elements.size(); ++i) {
            SCOPED_TRACE("element " + std::to_string(i));
            CRDRouteElement& p = static_cast<CRDRouteElement&>(*x.m_elements[i]);
            CRDRouteElement& q = static_cast<CRDRouteElement&>(*y.m_elements[i]);
            ExpectSameEnvelope(p.m_envelope, q.m_envelope);
            ExpectSameTD(p.m_timeDistance, q.m_timeDistance, "element");
            ExpectSameTD(p.m_toSegmentEnd, q.m_toSegmentEnd, "to segment end");
            ExpectSameTD(p.m_toRouteEnd, q.m_toRouteEnd, "to route end");
            EXPECT_EQ(p.m_nElementType, q.m_nElementType);
            ExpectSameGuidance(p.m_guidance, q.m_guidance);
            ASSERT_EQ(p.m_links.size(), q.m_links.size());
            for (uint64 l = 0; l < p.m_links.size(); ++l) {
                SCOPED_TRACE("link " + std::to_string(l));
                ExpectSameLink(static_cast<CRDRouteLink&>(*p.m_links[l]),
                               static_cast<CRDRouteLink&>(*q.m_links[l]));
            }
        }
    }
    ASSERT_EQ(e.GetTerrainProfileImpl() == nullptr, a.GetTerrainProfileImpl() == nullptr);
    if (e.GetTerrainProfileImpl()) {
        const CTerrainProfile& x = *e.GetTerrainProfileImpl();
        const CTerrainProfile& y = *a.GetTerrainProfileImpl();
        ASSERT_EQ(x.GetSamples().size(), y.GetSamples().size());
        for (uint64 i = 0; i < x.GetSamples().size(); ++i)
            EXPECT_EQ(x.GetSamples()[i], y.GetSamples()[i]);
        EXPECT_EQ(x.GetStep(), y.GetStep());
        EXPECT_EQ(x.GetTotalLength(), y.GetTotalLength());
        EXPECT_EQ(x.GetMinElevation(), y.GetMinElevation());
        EXPECT_EQ(x.GetMaxElevation(), y.GetMaxElevation());
        EXPECT_EQ(x.GetTotalUp(), y.GetTotalUp());
        EXPECT_EQ(x.GetTotalDown(), y.GetTotalDown());
    }
}

void ExpectSameState(TRouteStateVector& e, TRouteStateVector& a)
{
    EXPECT_EQ(e.m_uiRequestKind, a.m_uiRequestKind);
    const CRoutePreferencesData& ep = *e.m_pPreferences;
    const CRoutePreferencesData& ap = *a.m_pPreferences;
    EXPECT_EQ(ep.GetCalculationType(), ap.GetCalculationType());
    EXPECT_EQ(ep.GetAuxiliaryIndex(), ap.GetAuxiliaryIndex());
    EXPECT_EQ(ep.GetTransportMode(), ap.GetTransportMode());
    EXPECT_EQ(ep.GetRouteType(), ap.GetRouteType());
    EXPECT_EQ(ep.GetAvoidMotorways(), ap.GetAvoidMotorways());
    EXPECT_EQ(ep.GetAvoidFerries(), ap.GetAvoidFerries());
    EXPECT_EQ(ep.GetAvoidTollRoads(), ap.GetAvoidTollRoads());
    EXPECT_TRUE(ap.GetTrackSearchFlag());
    EXPECT_EQ(ep.GetTrafficMode(), ap.GetTrafficMode());
    EXPECT_EQ(ep.GetAvoidUnpavedRoads(), ap.GetAvoidUnpavedRoads());
    EXPECT_EQ(ep.GetAvoidCarpoolLanes(), ap.GetAvoidCarpoolLanes());
    EXPECT_EQ(ep.GetAvoidTurnAround(), ap.GetAvoidTurnAround());
    EXPECT_EQ(ep.GetContextValue(), ap.GetContextValue());
    EXPECT_EQ(ep.GetContextFlag(), ap.GetContextFlag());
    EXPECT_EQ(ep.GetContextNumber(), ap.GetContextNumber());

    EXPECT_EQ(e.m_pWaypoints->GetMatchTime(), a.m_pWaypoints->GetMatchTime());
    const IRouteWaypointData::TWaypoints& ew = e.m_pWaypoints->GetWaypoints();
    const IRouteWaypointData::TWaypoints& aw = a.m_pWaypoints->GetWaypoints();
    ASSERT_EQ(ew.size(), aw.size());
    for (uint64 i = 0; i < ew.size(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        const CRouteWaypoint& x = static_cast<const CRouteWaypoint&>(*ew[i]);
        const CRouteWaypoint& y = static_cast<const CRouteWaypoint&>(*aw[i]);
        ExpectSameCoordinate(x.GetPosition(), y.GetPosition(), "position");
        ExpectSameCoordinate(x.GetMatchedPosition(), y.GetMatchedPosition(), "matched");
        EXPECT_EQ(W(x.GetName()), W(y.GetName()));
        EXPECT_EQ(x.GetPresetLinkId(), y.GetPresetLinkId());
        EXPECT_EQ(x.GetCustomFlags(), y.GetCustomFlags());
        EXPECT_EQ(x.GetKind() & 0xFF, y.GetKind());
        EXPECT_EQ(x.GetLinkId(), y.GetLinkId());
        EXPECT_EQ(x.GetLinkPosition(), y.GetLinkPosition());
        EXPECT_EQ(x.GetHeading(), y.GetHeading());
        EXPECT_EQ(x.m_nMatchValue, y.m_nMatchValue);
        EXPECT_EQ(x.m_nListIndex, y.m_nListIndex);
        EXPECT_EQ(x.GetFlagA(), y.GetFlagA());
        EXPECT_EQ(x.GetFlagB(), y.GetFlagB());
    }

    CRouteCollectionData& ec = *e.m_pRouteCollection;
    CRouteCollectionData& ac = *a.m_pRouteCollection;
    EXPECT_EQ(ec.GetCompletionTime(), ac.GetCompletionTime());
    EXPECT_EQ(ec.GetResultCode(), ac.GetResultCode());
    ASSERT_EQ(ec.GetRoutes().size(), ac.GetRoutes().size());
    for (uint64 r = 0; r < ec.GetRoutes().size(); ++r) {
        SCOPED_TRACE("route " + std::to_string(r));
        CBaseRoute& x = static_cast<CBaseRoute&>(*ec.GetRoutes()[r]);
        CBaseRoute& y = static_cast<CBaseRoute&>(*ac.GetRoutes()[r]);
        CPTRoute& xp = static_cast<CPTRoute&>(x.GetPTRoute());
        CPTRoute& yp = static_cast<CPTRoute&>(y.GetPTRoute());
        EXPECT_EQ(xp.m_bPresent, yp.m_bPresent);
        EXPECT_EQ(xp.m_usValue, yp.m_usValue);
        EXPECT_EQ(W(xp.m_sText), W(yp.m_sText));
        EXPECT_EQ(xp.m_ucByte, yp.m_ucByte);
        EXPECT_EQ(x.m_nUniqueLinkId, y.m_nUniqueLinkId);
        EXPECT_EQ(x.m_ucUniqueLinkDirection, y.m_ucUniqueLinkDirection);
        EXPECT_EQ(x.GetAllowedCostDifference(), y.GetAllowedCostDifference());
        EXPECT_EQ(x.GetCreationFlag(), y.GetCreationFlag());
        EXPECT_EQ(x.GetCreationValue(), y.GetCreationValue());
        ASSERT_EQ(xp.m_arrParts.size(), yp.m_arrParts.size());
        for (uint64 t = 0; t < xp.m_arrParts.size(); ++t) {
            const IPTBuyTicketData& p = *static_cast<const IPTBuyTicketData*>(xp.m_arrParts[t].get());
            const IPTBuyTicketData& q = *static_cast<const IPTBuyTicketData*>(yp.m_arrParts[t].get());
            EXPECT_EQ(A(p.GetText()), A(q.GetText()));
            ASSERT_EQ(p.GetData().size(), q.GetData().size());
            for (uint64 b = 0; b < p.GetData().size(); ++b)
                EXPECT_EQ(p.GetData()[b], q.GetData()[b]);
        }
        ExpectSameDescription(x.GetDescription(), y.GetDescription(), ew, aw);
    }
}

} // namespace rstest
