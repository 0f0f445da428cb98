// Guidance of a serialised route: the manoeuvre record, its signposts and their signs, the
// abstract geometry of the manoeuvre with its items, and the public-transport records (per guidance, per segment, with alerts and their translations).

#include "Serializer/RouteSerializerImpl.h"

namespace zp {

namespace {

using CB = TRouteSerializerCallbacks;

// Seconds from 1970 (negative before it) as a core time.
Time TimeFromSeconds(int32 seconds)
{
    return Time(Time::kUnixEpoch + static_cast<int64>(seconds) * Time::kTicksPerSecond);
}

} // namespace

void TRouteSerializerCallbacks::BindGuidance()
{
    m_setupGuidance = Setup<CRDGuidance>(this, &CB::SetupGuidance);
    m_setupSigns = Setup<CRDSigns>(this, &CB::SetupSigns);
    m_beginSign = Begin<CRDSign*>(this, &CB::BeginSign);
    m_setupSign = Setup<CRDSign*>(this, &CB::SetupSign);
    m_setupGeometry = Setup<CRDAbstractGeometry>(this, &CB::SetupGeometry);
    m_beginGeometryItem = Begin<CRDAbstractGeometryItem*>(this, &CB::BeginGeometryItem);
    m_setupGeometryItem = Setup<CRDAbstractGeometryItem*>(this, &CB::SetupGeometryItem);
    m_beginPTBase = Begin<CRDPTInformationBase>(this, &CB::BeginPTBase);
    m_setupPTBase = Setup<CRDPTInformationBase>(this, &CB::SetupPTBase);
    m_endPTBase = End<CRDPTInformationBase>(this, &CB::EndPTBase);
    m_beginPTInformation = Begin<CRDPTInformation>(this, &CB::BeginPTInformation);
    m_setupPTInformation = Setup<CRDPTInformation>(this, &CB::SetupPTInformation);
    m_endPTInformation = End<CRDPTInformation>(this, &CB::EndPTInformation);
    m_beginAlert = Begin<AlertPtr>(this, &CB::BeginAlert);
    m_setupAlert = Setup<AlertPtr>(this, &CB::SetupAlert);
    m_beginTranslation = Begin<TranslationPtr>(this, &CB::BeginTranslation);
    m_setupTranslation = Setup<TranslationPtr>(this, &CB::SetupTranslation);
}

// --- Guidance ---

bool TRouteSerializerCallbacks::SetupGuidance(StructDecoder& d, CRDGuidance& g)
{
    return d.AddStruct(1, &g.m_position, m_setupCoordinate, m_endCoordinate, m_beginCoordinate) &&
           d.AddField(9, &g.m_dHeading) &&
           d.AddFieldCast<uint8>(11, &g.m_direction.m_nDirection) &&
           d.AddFieldCast<uint8>(12, &g.m_direction.m_nSecondaryCode) &&
           d.AddFieldCast<int32>(13, &g.m_direction.m_nExitNumber) &&
           d.AddFieldCast<uint8>(14, &g.m_nValue) &&
           d.AddStruct(15, &g.m_attributesAfter, m_setupAttributes, m_endAttributes,
                       m_beginAttributes) &&
           d.AddStruct(16, &g.m_signs, m_setupSigns) &&
           d.AddStruct(17, &g.m_abstractGeometry, m_setupGeometry) &&
           d.AddStruct(18, &g.m_ptInformation, m_setupPTBase, m_endPTBase, m_beginPTBase);
}

// --- Signposts and signs ---

bool TRouteSerializerCallbacks::SetupSigns(StructDecoder& d, CRDSigns& s)
{
    vector<CRDSign*>& list = s.GetSignList();
    for (CRDSign* sign : list)
        delete sign;
    list.clear();
    return d.AddFieldCast<int32>(1, &s.m_nValue) &&
           d.AddField(2, static_cast<StringABase*>(&s.m_sExitText)) &&
           d.AddField(3, static_cast<StringABase*>(&s.m_sSummaryText)) &&
           d.AddField(4, &s.m_uiBackground) && d.AddField(5, &s.m_uiText) &&
           d.AddField(6, &s.m_uiBorder) &&
           d.AddStructArray(7, &list, m_setupSign, nullptr, m_beginSign);
}

bool TRouteSerializerCallbacks::BeginSign(CRDSign*& s, bool&)
{
    s = new CRDSign();
    return s != nullptr;
}

bool TRouteSerializerCallbacks::SetupSign(StructDecoder& d, CRDSign*& s)
{
    return d.AddField(1, static_cast<StringABase*>(&s->m_sText)) &&
           d.AddField(2, static_cast<StringABase*>(&s->m_sPhoneme)) &&
           d.AddFieldCast<uint8>(3, &s->m_nType) && d.AddFieldCast<uint8>(4, &s->m_nLevel) &&
           d.AddFieldCast<uint8>(5, &s->m_nPictogram) &&
           d.AddFieldCast<uint8>(6, &s->m_nShieldType) && d.AddField(7, &s->m_ucRow) &&
           d.AddField(8, &s->m_ucColumn) && d.AddField(9, &s->m_bHeaderFlag) &&
           d.AddField(10, &s->m_ucSequence);
}

// --- Abstract geometry: type, side flags, traffic side, merge mark, items ---

bool TRouteSerializerCallbacks::SetupGeometry(StructDecoder& d, CRDAbstractGeometry& g)
{
    for (CRDAbstractGeometryItem* item : g.m_items)
        delete item;
    g.m_items.clear();
    return d.AddFieldCast<uint8>(1, &g.m_eType) && d.AddField(2, &g.m_bFlagA) &&
           d.AddField(3, &g.m_bFlagB) && d.AddFieldCast<uint8>(4, &g.m_bRightHandTraffic) &&
           d.AddField(5, &g.m_bMerged) &&
           d.AddStructArray(6, &g.m_items, m_setupGeometryItem, nullptr, m_beginGeometryItem);
}

bool TRouteSerializerCallbacks::BeginGeometryItem(CRDAbstractGeometryItem*& i, bool&)
{
    // A new item has no clock (255, the signed -1) until its fields give one.
    i = new CRDAbstractGeometryItem();
    return i != nullptr;
}

bool TRouteSerializerCallbacks::SetupGeometryItem(StructDecoder& d, CRDAbstractGeometryItem*& i)
{
    return d.AddFieldCast<uint8>(1, &i->m_eShapeForm) && d.AddFieldCast<uint8>(2, &i->m_eKind) &&
           d.AddFieldCast<uint8>(3, &i->m_nPart) && d.AddFieldCast<uint8>(4, &i->m_nNoEntry) &&
           d.AddFieldCast<int8>(5, &i->m_nStartClock[0]) &&
           d.AddFieldCast<int8>(10, &i->m_nStartClock[1]) &&
           d.AddFieldCast<uint8>(6, &i->m_nEntryAngleClass) &&
           d.AddFieldCast<int8>(7, &i->m_nEndClock[0]) &&
           d.AddFieldCast<int8>(11, &i->m_nEndClock[1]) &&
           d.AddFieldCast<uint8>(8, &i->m_nExitAngleClass) && d.AddField(9, &i->m_nCount);
}

// --- Public transport ---

bool TRouteSerializerCallbacks::BeginPTBase(CRDPTInformationBase& p, bool&)
{
    p.m_arrivalTime = Time();
    p.m_departureTime = Time();
    m_nPTSeconds[0] = m_nPTSeconds[1] = 0;
    return true;
}

bool TRouteSerializerCallbacks::SetupPTBase(StructDecoder& d, CRDPTInformationBase& p)
{
    return d.AddField(1, static_cast<StringABase*>(&p.m_sName)) &&
           d.AddField(2, static_cast<StringABase*>(&p.m_sPlatformCode)) &&
           d.AddField(3, &m_nPTSeconds[0]) && d.AddField(4, &m_nPTSeconds[1]) &&
           d.AddField(5, &p.m_bWheelchair);
}

bool TRouteSerializerCallbacks::EndPTBase(CRDPTInformationBase& p)
{
    p.m_arrivalTime = TimeFromSeconds(m_nPTSeconds[0]);
    p.m_departureTime = TimeFromSeconds(m_nPTSeconds[1]);
    return true;
}

bool TRouteSerializerCallbacks::BeginPTInformation(CRDPTInformation& p, bool&)
{
    p.m_arrivalTime = Time();
    p.m_departureTime = Time();
    m_nPTSeconds[0] = m_nPTSeconds[1] = 0;
    return true;
}

bool TRouteSerializerCallbacks::SetupPTInformation(StructDecoder& d, CRDPTInformation& p)
{
    p.m_alerts.clear();
    // The platform code is not carried at this level.
    return d.AddField(1, static_cast<StringABase*>(&p.m_sName)) &&
           d.AddField(2, static_cast<StringABase*>(&p.m_sShortName)) &&
           d.AddField(3, static_cast<StringABase*>(&p.m_sRouteUrl)) &&
           d.AddField(4, static_cast<StringABase*>(&p.m_sAgencyName)) &&
           d.AddField(5, static_cast<StringABase*>(&p.m_sAgencyPhone)) &&
           d.AddField(6, static_cast<StringABase*>(&p.m_sAgencyUrl)) &&
           d.AddField(7, static_cast<StringABase*>(&p.m_sAgencyFareUrl)) &&
           d.AddField(8, static_cast<StringABase*>(&p.m_sLineFrom)) &&
           d.AddField(9, static_cast<StringABase*>(&p.m_sLineTowards)) &&
           d.AddField(10, &m_nPTSeconds[0]) &&
           d.AddFieldCast<int16>(11, &p.m_usArrivalDelay) &&
           d.AddField(12, &m_nPTSeconds[1]) &&
           d.AddFieldCast<int16>(13, &p.m_usDepartureDelay) &&
           d.AddField(14, &p.m_bWheelchair) && d.AddField(15, &p.m_bBicycle) &&
           d.AddField(16, &p.m_bStayOnSameTransit) && d.AddField(17, &p.m_nTransitType) &&
           d.AddFieldCast<uint8>(18, &p.m_nRealtimeStatus) &&
           d.AddFieldCast<int32>(19, &p.m_nLineId) &&
           d.AddFieldCast<int32>(20, &p.m_uiLineColor) &&
           d.AddFieldCast<int32>(21, &p.m_uiLineTextColor) &&
           d.AddStructArray(22, &p.m_alerts, m_setupAlert, nullptr, m_beginAlert);
}

bool TRouteSerializerCallbacks::EndPTInformation(CRDPTInformation& p)
{
    p.m_arrivalTime = TimeFromSeconds(m_nPTSeconds[0]);
    p.m_departureTime = TimeFromSeconds(m_nPTSeconds[1]);
    return true;
}

bool TRouteSerializerCallbacks::BeginAlert(AlertPtr& a, bool&)
{
    shared_ptr<CRDPTAlert> alert = make_shared<CRDPTAlert>();
    if (!alert)
        return false;
    a = alert;
    return true;
}

bool TRouteSerializerCallbacks::SetupAlert(StructDecoder& d, AlertPtr& a)
{
    CRDPTAlert& alert = static_cast<CRDPTAlert&>(*a);
    for (uint32 i = 0; i < 3; ++i) {
        alert.m_texts[i].clear();
        if (!d.AddStructArray(i + 1, &alert.m_texts[i], m_setupTranslation, nullptr,
                              m_beginTranslation))
            return false;
    }
    return true;
}

bool TRouteSerializerCallbacks::BeginTranslation(TranslationPtr& t, bool&)
{
    shared_ptr<CRDPTTranslation> translation = make_shared<CRDPTTranslation>();
    if (!translation)
        return false;
    t = translation;
    return true;
}

bool TRouteSerializerCallbacks::SetupTranslation(StructDecoder& d, TranslationPtr& t)
{
    CRDPTTranslation& translation = static_cast<CRDPTTranslation&>(*t);
    return d.AddField(1, static_cast<StringABase*>(&translation.m_sFirst)) &&
           d.AddField(2, static_cast<StringABase*>(&translation.m_sSecond));
}

} // namespace zp
