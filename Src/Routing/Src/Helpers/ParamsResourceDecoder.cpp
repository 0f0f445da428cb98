// Registration of the routing and ride-sharing messages of the parameters resource.

#include "ParamsResourceDecoder.h"

#include <cstring>

namespace zp {

namespace {

using P = IRoutingParameters;

const char KSignature[] = "t39traffic";

bool RegisterClimb(StructDecoder& d, P::TClimbCategParams& c)
{
    return d.AddStructArray(1, &c.arrCriteria,
                            [](StructDecoder& e, P::TClimbCategParams::TCriterion& k) {
                                return e.AddField(1, &k.uiMinLength) &&
                                       e.AddField(2, &k.uiMinGrade) && e.AddField(3, &k.uiCategory);
                            }) &&
           d.AddField(2, &c.uiWindowLength) && d.AddField(3, &c.uiMinGrade) &&
           d.AddField(4, &c.fValue4);
}

bool RegisterLimits(StructDecoder& d, P::TAlternativeLimits& a)
{
    return d.AddField(1, &a.uiFirstWindowCap) && d.AddField(2, &a.uiSecondWindowCap) &&
           d.AddField(3, &a.uiExtraCostCap) && d.AddField(4, &a.uiRankTimeMargin) &&
           d.AddField(5, &a.uiRankDistanceMargin) && d.AddField(6, &a.uiValue6);
}

bool RegisterMaxDist(StructDecoder& d, P::TMaxDistConstraint& m)
{
    return d.AddField(1, &m.uiMaxLegDistance) && d.AddField(2, &m.uiMaxLegDistanceAlt);
}

bool RegisterCar(StructDecoder& d, P::TCarParams& c)
{
    return d.AddField(1, &c.uiSpeed) && d.AddStruct(2, &c.climbCateg, RegisterClimb) &&
           d.AddStruct(3, &c.altLimits, RegisterLimits) &&
           d.AddStruct(4, &c.maxDist, RegisterMaxDist);
}

bool RegisterEBike(StructDecoder& d, P::TEBikeParams& e)
{
    return d.AddField(1, &e.fAuxPower) && d.AddField(2, &e.fAuxPower2) &&
           d.AddField(3, &e.fEfficiency1) && d.AddField(4, &e.fEfficiency2) &&
           d.AddField(5, &e.fModeReduction);
}

bool RegisterTrack(StructDecoder& d, P::TTrackParams& t)
{
    return d.AddField(1, &t.uiSearchDistance) && d.AddField(2, &t.uiHeadingTolerance) &&
           d.AddField(4, &t.uiValue4) && d.AddField(5, &t.bValue5) &&
           d.AddField(6, &t.fMinMatchRatio) && d.AddField(7, &t.uiSampleSpacing) &&
           d.AddField(8, &t.uiValue8) && d.AddField(9, &t.uiValue9) &&
           d.AddField(10, &t.uiValue10) && d.AddField(11, &t.uiValue11) &&
           d.AddField(12, &t.uiTopSpeed) && d.AddField(13, &t.uiMiddleSpeed) &&
           d.AddField(14, &t.uiLowSpeed) && d.AddField(15, &t.uiOffTrackSpeed) &&
           d.AddField(16, &t.uiValue16) && d.AddField(18, &t.uiValue18) &&
           d.AddField(19, &t.uiValue19);
}

bool RegisterThresholds(StructDecoder& d, P::TAlternativeThresholds& a)
{
    return d.AddField(1, &a.uiFirstWindowPercent) && d.AddField(2, &a.uiSecondWindowPercent) &&
           d.AddField(3, &a.uiReductionPercent) && d.AddField(4, &a.uiExtraCostPercent);
}

bool RegisterEnvironment(StructDecoder& d, P::TEnvironmentParams& e)
{
    return d.AddField(1, &e.fGravity) && d.AddField(2, &e.fSeaLevelPressure) &&
           d.AddField(3, &e.fGasConstant) && d.AddField(4, &e.fFrontalArea) &&
           d.AddField(5, &e.fValue5);
}

// Fields 1 to 65: uint32, except 5 (bool) and 10 (a double stored as float). The member order
// differs from the field order for fields 4, 5 and 13 to 16.
bool RegisterNavigation(StructDecoder& d, TNavigationParams& n)
{
    uint32* const byField[] = {
        nullptr,
        &n.uiValue1,
        &n.uiAlarmRange,
        &n.uiAlarmTimerPeriod,
        &n.uiValue4,
        nullptr,
        &n.uiTtsAnnounceMinTrafficDelay,
        &n.uiValue7,
        &n.uiValue8,
        &n.uiWaypointDropRadius,
        nullptr,
        &n.uiWaypointDropMinDistance,
        &n.uiValue12,
        &n.uiValue13,
        &n.uiValue14,
        &n.uiValue15,
        &n.uiValue16,
        &n.uiValue17,
        &n.uiValue18,
        &n.uiValue19,
        &n.uiValue20,
        &n.uiValue21,
        &n.uiValue22,
        &n.uiValue23,
        &n.uiValue24,
        &n.uiValue25,
        &n.uiValue26,
        &n.uiValue27,
        &n.uiValue28,
        &n.uiValue29,
        &n.uiValue30,
        &n.uiValue31,
        &n.uiValue32,
        &n.uiValue33,
        &n.uiValue34,
        &n.uiValue35,
        &n.uiValue36,
        &n.uiValue37,
        &n.uiValue38,
        &n.uiValue39,
        &n.uiValue40,
        &n.uiValue41,
        &n.uiValue42,
        &n.uiValue43,
        &n.uiValue44,
        &n.uiValue45,
        &n.uiValue46,
        &n.uiValue47,
        &n.uiValue48,
        &n.uiValue49,
        &n.uiValue50,
        &n.uiValue51,
        &n.uiValue52,
        &n.uiValue53,
        &n.uiValue54,
        &n.uiValue55,
        &n.uiValue56,
        &n.uiValue57,
        &n.uiValue58,
        &n.uiValue59,
        &n.uiValue60,
        &n.uiValue61,
        &n.uiValue62,
        &n.uiValue63,
        &n.uiValue64,
        &n.uiValue65,
    };
    static_assert(sizeof(byField) / sizeof(byField[0]) == 66, "fields 0 to 65");
    for (uint32 f = 1; f <= 65; ++f) {
        if (byField[f] && !d.AddField(f, byField[f]))
            return false;
    }
    return d.AddField(5, &n.bValue5) &&
           d.AddFieldCast<double>(10, &n.fWaypointDropDistanceThreshold);
}

} // namespace

bool TResDecoder::Decode(BinMem& resource, TRoutingParamStore& routing, TTrafficParamStore& traffic)
{
    char signature[KSignatureSize];
    if (!resource.Seek(0, 0) || resource.Read(signature, KSignatureSize) != KSignatureSize ||
        std::memcmp(signature, KSignature, KSignatureSize) != 0 ||
        resource.Tell() >= resource.GetSize()) {
        routing.Seed();
        return false;
    }
    TResDecoder context(routing, traffic, resource);
    _CBMainStructDecoderRef<TResDecoder> decoder(context);
    if (decoder.IsReady() && StructDecoder::DecodeAll(decoder, resource) == CBDone)
        return true;
    // The seeded members end with their built-in values whatever a failed group left there.
    routing.Seed();
    return false;
}

bool TResDecoder::OnDecodeBegin(bool& skip)
{
    skip = false;
    m_routing.Seed();
    return true;
}

bool TResDecoder::OnDecodeEnd()
{
    StoreProviders();
    // No map database reader resolves country codes yet: the collected codes are dropped.
    m_codes.clear();
    if (m_badCode)
        return false;
    m_routing.Complete(m_topics);
    return true;
}

bool TResDecoder::RegisterFieldDecoders(StructDecoder& d)
{
    TRoutingParamStore& s = m_routing;
    return d.AddField(1, &m_codeBlock) &&
           d.AddStruct(
               2, &m_traffic,
               [this](StructDecoder& e, TTrafficParamStore& t) { return RegisterTraffic(e, t); },
               [this](TTrafficParamStore& t) {
                   return FlushFixed(m_fixed[0], t.arrTrafficColors);
               }) &&
           d.AddStruct(
               3, &m_traffic.AvoidTrafficProfile,
               [this](StructDecoder& e, CTrafficParams::TAvoidTrafficProfile& a) {
                   return RegisterAvoid(e, a);
               },
               [this](CTrafficParams::TAvoidTrafficProfile& a) {
                   if (m_fixedFloats.size() > CTrafficParams::KClasses)
                       return false;
                   for (uint64 i = 0; i < m_fixedFloats.size(); ++i)
                       a.arrValue7[i] = static_cast<float>(m_fixedFloats[i]);
                   m_fixedFloats.clear();
                   return FlushFixed(m_fixed[1], a.arrValue2) &&
                          FlushFixed(m_fixed[2], a.arrValue3) &&
                          FlushFixed(m_fixed[3], a.arrValue5) &&
                          FlushFixed(m_fixed[4], a.arrValue6);
               }) &&
           d.AddStruct(
               4, &s,
               [this](StructDecoder& e, TRoutingParamStore& r) { return RegisterRouting(e, r); }) &&
           d.AddStruct(5, &s.ridesharing, [this](StructDecoder& e, TRidesharingParams& r) {
               return e.AddStructArray(1, &m_topics,
                                       [](StructDecoder& t, TRoutingParamStore::TTopicPair& p) {
                                           return t.AddField(1, &p.first) &&
                                                  t.AddField(2, &p.second.strValue2) &&
                                                  t.AddField(3, &p.second.strValue3) &&
                                                  t.AddField(4, &p.second.uiValue4);
                                       }) &&
                      e.AddField(2, &r.uiValue2) && e.AddField(3, &r.uiValue3);
           });
}

bool TResDecoder::RegisterRouting(StructDecoder& d, TRoutingParamStore& s)
{
    return d.AddField(1, &s.uiRestrictedLinks4Shortest) && d.AddField(2, &s.uiRestrictedLinks4) &&
           d.AddField(3, &s.uiRestrictedLinks2Shortest) && d.AddField(4, &s.uiRestrictedLinks2) &&
           d.AddField(5, &s.uiRestrictedLinks1Shortest) && d.AddField(6, &s.uiRestrictedLinks1) &&
           d.AddField(7, &s.uiEnteringZoneShortest) && d.AddField(8, &s.uiEnteringZone) &&
           d.AddField(9, &s.uiFerryBoardingTime) && d.AddField(10, &s.uiLeavingZoneShortest) &&
           d.AddField(11, &s.uiLeavingZone) &&
           d.AddStruct(
               12, &s,
               [this](StructDecoder& g, TRoutingParamStore& r) {
                   return g.AddStruct(
                              3, &r.bike,
                              [this](StructDecoder& e, P::TBikeParams& b) {
                                  return RegisterBike(e, b);
                              },
                              [this](P::TBikeParams& b) {
                                  vector<float>* t[] = {&b.arrGrades, &b.arrGradeSpeedFactors,
                                                        &b.arrGradeHillWeights};
                                  return FlushDoubles(t, 3);
                              }) &&
                          g.AddStructArray(
                              4, &r.profiles,
                              [this](StructDecoder& e, TRoutingParamStore::TBikeProfilePair& p) {
                                  return RegisterProfile(e, p);
                              },
                              [this](TRoutingParamStore::TBikeProfilePair& p) {
                                  vector<float>* t[] = {&p.second.arrSpeedClassFactors};
                                  ProfileKindFromName(m_profileName, p.first);
                                  return FlushDoubles(t, 1);
                              }) &&
                          g.AddStruct(5, &r.eBike, RegisterEBike);
               }) &&
           d.AddStruct(13, &s.car,
                       [](StructDecoder& g, P::TCarParams& c) {
                           return g.AddStruct(1, &c, RegisterCar);
                       }) &&
           d.AddStruct(14, &s.pedestrian,
                       [this](StructDecoder& g, P::TPedestrianParams& w) {
                           return g.AddStruct(
                               1, &w,
                               [this](StructDecoder& e, P::TPedestrianParams& x) {
                                   return RegisterPedestrian(e, x);
                               },
                               [this](P::TPedestrianParams& x) {
                                   vector<float>* t[] = {&x.arrGrades, &x.arrGradeSpeedFactors};
                                   return FlushDoubles(t, 2);
                               });
                       }) &&
           d.AddStruct(15, &s.track, RegisterTrack) &&
           d.AddStruct(16, &s.altThresholds, RegisterThresholds) &&
           d.AddStruct(17, &s.navigation, RegisterNavigation) &&
           d.AddStruct(18, &s.pt,
                       [](StructDecoder& g, P::TPTParams& t) {
                           return g.AddStruct(1, &t.maxDist, RegisterMaxDist);
                       }) &&
           d.AddStructArray(19, &s.lengthSteps,
                            [](StructDecoder& e, TRoutingParamStore::TLengthStep& l) {
                                return e.AddField(1, &l.first) && e.AddField(2, &l.second);
                            }) &&
           d.AddStruct(20, &s.environment, RegisterEnvironment) &&
           d.AddField(21, &s.uiMaxCarSpeed) && d.AddField(22, &s.fSearchLimitFactor);
}

bool TResDecoder::RegisterBike(StructDecoder& d, P::TBikeParams& b)
{
    float* defaults = m_routing.arrStreetClassFactorDefaults;
    return d.AddFieldCast<double>(2, &b.fWalkFactorType22) &&
           d.AddFieldCast<double>(3, &defaults[0]) && d.AddFieldCast<double>(4, &defaults[1]) &&
           d.AddFieldCast<double>(5, &b.fRecommendedFootwayFactor) &&
           d.AddFieldCast<double>(6, &defaults[2]) && d.AddFieldCast<double>(7, &defaults[3]) &&
           d.AddFieldCast<double>(8, &defaults[4]) &&
           d.AddFieldCast<double>(9, &b.fWalkFactorStreetClass2) &&
           d.AddFieldCast<double>(10, &b.fOtherStreetClassFactor) && AddDoubleList(d, 11, 0) &&
           AddDoubleList(d, 12, 1) && AddDoubleList(d, 13, 2) &&
           d.AddField(14, &b.uiMaxBikeStreetSpeed) &&
           d.AddStruct(15, &b.climbCateg, RegisterClimb) &&
           d.AddStruct(16, &b.altLimits, RegisterLimits) &&
           d.AddStruct(17, &b.maxDist, RegisterMaxDist) && d.AddField(18, &b.fBikerWeight) &&
           d.AddField(19, &b.fDragCoefficient) && d.AddField(20, &b.uiMaxSpeed) &&
           d.AddField(21, &b.uiValue21);
}

bool TResDecoder::RegisterProfile(StructDecoder& d, TRoutingParamStore::TBikeProfilePair& p)
{
    TRoutingParamStore::BeginProfile(p);
    P::TBikeProfileParams& b = p.second;
    return d.AddField(1, &m_profileName) && d.AddField(2, &b.uiSpeed) && AddDoubleList(d, 3, 0) &&
           d.AddField(4, &b.fBikeWeight) && d.AddField(5, &b.arrRollingResistance) &&
           d.AddField(6, &b.uiValue6) && d.AddField(7, &b.arrStreetClassFactors[0]) &&
           d.AddField(8, &b.arrStreetClassFactors[1]) &&
           d.AddField(9, &b.arrStreetClassFactors[2]) &&
           d.AddField(10, &b.arrStreetClassFactors[3]) &&
           d.AddField(11, &b.arrStreetClassFactors[4]);
}

bool TResDecoder::RegisterPedestrian(StructDecoder& d, P::TPedestrianParams& w)
{
    return d.AddField(1, &w.uiSpeed) && d.AddFieldCast<double>(2, &w.fType22SpeedFactor) &&
           d.AddFieldCast<double>(3, &w.fOtherSpeedFactor) &&
           d.AddStruct(4, &w.climbCateg, RegisterClimb) &&
           d.AddStruct(5, &w.altLimits, RegisterLimits) &&
           d.AddStruct(6, &w.maxDist, RegisterMaxDist) && AddDoubleList(d, 7, 0) &&
           AddDoubleList(d, 8, 1) && d.AddField(9, &w.uiValue9);
}

bool TResDecoder::AddDoubleList(StructDecoder& d, uint32 number, uint32 slot)
{
    m_doubles[slot].clear();
    return d.AddField(number, &m_doubles[slot]);
}

bool TResDecoder::FlushDoubles(vector<float>* const* targets, uint32 count)
{
    bool ok = true;
    for (uint32 i = 0; i < count; ++i) {
        vector<double>& from = m_doubles[i];
        vector<float>& to = *targets[i];
        if (!from.empty() && !to.reserve(to.size() + from.size())) {
            to.clear_alloc_failed();
            ok = false;
        } else {
            for (double v : from)
                to.push_back(static_cast<float>(v));
        }
        from.clear();
    }
    return ok;
}

bool TResDecoder::RegisterTraffic(StructDecoder& d, TTrafficParamStore& t)
{
    return d.AddField(1, &t.strProbeStoreName) && d.AddField(2, &t.bProbeCountryFilter) &&
           d.AddField(3, &t.bProbeVehicleModeOnly) && d.AddField(4, &t.bProbeNeedsTraffic) &&
           d.AddField(5, &t.uiProbeMinInterval) && d.AddField(6, &m_providers) &&
           d.AddField(7, &t.uiProbeStoreSetting) && d.AddField(8, &t.uiTrafficRefreshPeriod) &&
           d.AddField(9, &t.uiRouteTrafficPeriod) && d.AddField(10, &t.uiTrafficAreaRadius) &&
           d.AddField(11, &t.uiTrafficAreaRadiusLong) && d.AddField(12, &t.uiTrafficValue12) &&
           d.AddField(13, &t.uiTrafficValue13) && d.AddField(14, &t.uiMinEventDelay) &&
           d.AddField(15, &t.uiRoadblockLinkDistance) && d.AddField(16, &t.uiTrafficShortestA) &&
           d.AddField(17, &t.uiTrafficFastestA) && d.AddField(18, &t.uiBetterRouteNoDelayGain) &&
           d.AddField(19, &t.uiProbeStoreRenewal) && d.AddField(20, &m_translations) &&
           d.AddFieldCast<double>(21, &t.fTrafficInnerRatio) &&
           d.AddField(22, &t.uiTrafficAreaMinRadius) &&
           d.AddFieldCast<double>(23, &t.fTrafficAreaLengthFactor) &&
           d.AddField(24, &t.uiTrafficShortestB) && d.AddField(25, &t.uiTrafficFastestB) &&
           AddFixedArray(d, 26, 0);
}

bool TResDecoder::RegisterAvoid(StructDecoder& d, CTrafficParams::TAvoidTrafficProfile& a)
{
    m_fixedFloats.clear();
    return d.AddField(1, &a.uiValue1) && AddFixedArray(d, 2, 1) && AddFixedArray(d, 3, 2) &&
           d.AddField(4, &a.bValue4) && AddFixedArray(d, 5, 3) && AddFixedArray(d, 6, 4) &&
           d.AddField(7, &m_fixedFloats);
}

bool TResDecoder::AddFixedArray(StructDecoder& d, uint32 number, uint32 slot)
{
    m_fixed[slot].clear();
    return d.AddField(number, &m_fixed[slot]);
}

bool TResDecoder::FlushFixed(vector<uint32>& from, uint32* to)
{
    if (from.size() > CTrafficParams::KClasses)
        return false;
    for (uint64 i = 0; i < from.size(); ++i)
        to[i] = from[i];
    from.clear();
    return true;
}

// "OSM" is provider 12, "TT" provider 2; other names are skipped, and so are names beyond the
// sixteen slots of the list.
void TResDecoder::StoreProviders()
{
    for (const StringA& name : m_providers) {
        uint8 code = 0;
        if (name.Compare("OSM") == 0)
            code = 12;
        else if (name.Compare("TT") == 0)
            code = 2;
        if (code != 0 && m_traffic.nProviders < TTrafficParamStore::KMaxProviders)
            m_traffic.arrProviders[m_traffic.nProviders++] = code;
    }
    m_providers.clear();
}

void TResDecoder::OnCountryBlock(int64 position, uint32 size)
{
    if (size == 0)
        return;
    if (position < 0 || uint64(position) + size > uint64(m_resource.GetSize())) {
        m_badCode = true;
        return;
    }
    const uint8* p = m_resource.GetData() + position;
    auto add = [this](const uint8* text, uint32 n) {
        if (n > 4) {
            m_badCode = true;
            return;
        }
        if (m_codes.size() >= TTrafficParamStore::KMaxCountries)
            return;
        StringA code;
        if (!code.Set(reinterpret_cast<const char*>(text), n) || !m_codes.push_back(code)) {
            m_codes.clear_alloc_failed();
            m_badCode = true;
        }
    };
    if (p[0] > 4) {
        add(p, size);
        return;
    }
    for (uint32 at = 0; at < size && !m_badCode;) {
        const uint32 n = p[at++];
        if (n > 4 || n > size - at) {
            m_badCode = true;
            return;
        }
        add(p + at, n);
        at += n;
    }
}

void TResDecoder::ProfileKindFromName(const StringA& name, uint32& kind)
{
    static const char* const KNames[][2] = {{"BP_Road", "EBP_Road"},
                                            {"BP_Cross", "EBP_Cross"},
                                            {"BP_City", "EBP_City"},
                                            {"BP_Mountain", "EBP_Mountain"}};
    for (uint32 k = 0; k < 4; ++k) {
        if (name.Compare(KNames[k][0]) == 0 || name.Compare(KNames[k][1]) == 0) {
            kind = k;
            return;
        }
    }
}

} // namespace zp
