// CDM evaluators: vehicle, time and path tests of a link's conditional records.

#include "Routing/Dijkstra/RoutingCDMEval.h"

#include "DBTools/RestrictionCalendar.h"

#include "Platform/Math/DoubleToInt.h"

#include <cstring>

namespace zp {

namespace {

constexpr uint16 kNone16 = 0xFFFF;
// Cumulative days before each month in a leap year: 1 March is always day 61.
constexpr int32 kDaysBefore[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr double kTripSpeedFastest = 19.444444444444443; // 70 km/h in m/s
constexpr double kDefaultSpeedShortest = 13.88888888888889; // 50 km/h in m/s

bool SharesVehicle(const TCdmRecord& record, uint32 mask)
{
    return (record.wKind & kCDM_VEHICLE_MASK & mask) != 0;
}

bool DayOfYearHolds(const DBReader::TCdmTime& item, const Time::TSystemTime& when)
{
    const uint16 from = item.aValues[2], to = item.aValues[3];
    if (from == kNone16)
        return true;
    const int32 month = when.m_month >= 1 && when.m_month <= 12 ? when.m_month : 1;
    const int32 day = kDaysBefore[month - 1] + when.m_day;
    const uint16 yearFrom = item.aValues[4], yearTo = item.aValues[5];
    if (yearFrom == yearTo) {
        if (from >= to)
            return day >= from || day <= to; // over the year's end
        return day >= from && day <= to;
    }
    if (when.m_year == static_cast<int16>(yearFrom) && day < from)
        return false;
    if (when.m_year == static_cast<int16>(yearTo) && day > to)
        return false;
    return true;
}

bool ItemHolds(const DBReader::TCdmTime& item, const Time::TSystemTime& when)
{
    const uint16 timeFrom = item.aValues[0], timeTo = item.aValues[1];
    const uint16 v0 = item.aValues[2], v1 = item.aValues[3];
    const uint16 yearFrom = item.aValues[4], yearTo = item.aValues[5];
    const uint8 weekdays = item.aBytes[0], kind = item.aBytes[1];
    const bool fromEnd = (kind & 0x20) != 0;
    bool ok = true;
    if (yearFrom != kNone16)
        ok = static_cast<int16>(yearFrom) <= when.m_year && when.m_year <= static_cast<int16>(yearTo);
    switch (kind & 0xF) {
    case 3:
        if (v0 != kNone16)
            ok = ok && when.m_day >= v0 && when.m_day <= v1;
        break;
    case 4:
    case 5: {
        const int32 b0 = v0 & 0xFF, b1 = v0 >> 8, b2 = v1 & 0xFF, b3 = v1 >> 8;
        ok = ok && b0 - 1 <= when.m_dayOfWeek && when.m_dayOfWeek <= b2 - 1;
        if ((kind & 0xF) == 4)
            ok = ok && DBTools::CheckWeekOfMonthBound(b1, when, fromEnd, true) &&
                 DBTools::CheckWeekOfMonthBound(b3, when, fromEnd, false);
        else
            ok = ok && DBTools::CheckWeekOfYearBound(b1, when, fromEnd, true) &&
                 DBTools::CheckWeekOfYearBound(b3, when, fromEnd, false);
        break;
    }
    case 6:
        ok = ok && DBTools::CheckWeekOfMonthBound(v0, when, fromEnd, true) &&
             DBTools::CheckWeekOfMonthBound(v0, when, fromEnd, false);
        break;
    case 7:
        ok = ok && DBTools::CheckWeekOfYearBound(v0, when, fromEnd, true) &&
             DBTools::CheckWeekOfYearBound(v0, when, fromEnd, false);
        break;
    case 8:
        if (v0 == 1)
            ok = ok && DBTools::IsEasterSunday(when);
        break;
    default:
        ok = ok && DayOfYearHolds(item, when);
        break;
    }
    if (timeFrom != kNone16) {
        const int32 m = when.m_hour * 60 + when.m_minute;
        if (timeFrom < timeTo)
            ok = ok && timeFrom <= m && m <= timeTo;
        else // over midnight
            ok = ok && !(timeTo < m && m < timeFrom);
    }
    // The time record counts days from 0 (Sunday); the weekday bits start with day 1.
    const int32 dow = when.m_dayOfWeek;
    const bool day = dow >= 1 && dow <= 8 && ((weekdays >> (dow - 1)) & 1) != 0;
    bool result = ok && day;
    if (kind & 0x10)
        result = !result;
    return result;
}

} // namespace

bool CRoutingCDMEval::AppliesTo(const TCdmRecord& record) const
{
    if ((record.wKind & kCDM_CONDITIONAL) && !IsConditionMet(record))
        return false;
    return SharesVehicle(record, m_uiVehicleMask);
}

bool CRoutingCDMEval::Init(const IRoutePreferencesData& prefs, uint32 departure,
                           uint32 tripMetres)
{
    int32 defaults[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    switch (prefs.GetTransportMode()) {
    case kTransportCar:
        m_uiVehicleMask = 4;
        std::memcpy(m_LorryProfile, defaults, sizeof(defaults));
        break;
    case kTransportLorry:
        m_uiVehicleMask = 8;
        static_assert(sizeof(TTruckProfile) == sizeof(m_LorryProfile), "eight 32-bit values");
        std::memcpy(m_LorryProfile, &prefs.GetTruckProfile(), sizeof(m_LorryProfile));
        break;
    case kTransportPedestrian:
        std::memcpy(m_LorryProfile, defaults, sizeof(defaults));
        break;
    case kTransportBicycle:
        m_uiVehicleMask = 2;
        std::memcpy(m_LorryProfile, defaults, sizeof(defaults));
        break;
    default:
        break;
    }
    if (departure != 0)
        DBTools::SetSystemTimeFromUnix(m_Departure, 0, departure, false);
    else
        DBTools::SetSystemTimeNowLocal(m_Departure, 0);
    m_uiTripMetres = tripMetres;
    m_uiMaxSequenceExtra = 0;
    return true;
}

void CRoutingCDMEval::SetLabelCost(bool forward, uint32 cost)
{
    (forward ? m_uiCostFwd : m_uiCostBwd) = cost;
    m_bForward = forward;
}

void CRoutingCDMEval::RecordSpeedSample(bool forward, uint32 speedKmh)
{
    if (forward) {
        m_uqSpeedSumFwd += speedKmh ? speedKmh : 50;
        ++m_uqSpeedCountFwd;
    } else {
        m_uqSpeedSumBwd += speedKmh ? speedKmh : 50;
        ++m_uqSpeedCountBwd;
    }
}

bool CRoutingCDMEval::IsModeProhibited(const TRutInfo& link) const
{
    // Profile value compared with the limit of dimension kinds 0-4.
    static const int32 kProfileIndex[5] = {1, 4, 5, 6, 7};
    for (uint32 i = 0; i < link.GetCdmCount(); ++i) {
        const TCdmRecord& r = link.GetCdm(i);
        if (!(r.wKind & (kCDM_DIMENSION | kCDM_PROHIBITION)) || !SharesVehicle(r, m_uiVehicleMask) ||
            !PassesTimeTest(r))
            continue;
        if (r.wKind & kCDM_PROHIBITION)
            return true;
        if (r.dwValue >= 0 && r.dwValue <= 4 && r.dwViaRef < m_LorryProfile[kProfileIndex[r.dwValue]])
            return true;
    }
    return false;
}

bool CRoutingCDMEval::IsDestinationOnlyForMode(const TRutInfo& link) const
{
    for (uint32 i = 0; i < link.GetCdmCount(); ++i) {
        const TCdmRecord& r = link.GetCdm(i);
        if ((r.wKind & kCDM_DESTINATION_ONLY) && SharesVehicle(r, m_uiVehicleMask) &&
            PassesTimeTest(r))
            return true;
    }
    return false;
}

uint32 CRoutingCDMEval::GetLinkOneWayState(const TRutInfo& link) const
{
    for (uint32 i = 0; i < link.GetCdmCount(); ++i) {
        const TCdmRecord& r = link.GetCdm(i);
        if ((r.wKind & kCDM_ONE_WAY) && SharesVehicle(r, m_uiVehicleMask) && PassesTimeTest(r))
            return static_cast<uint32>(r.dwValue);
    }
    return link.GetFlags() & 3u;
}

const TSettledLink* CRoutingCDMEval::GetNthPredecessor(bool forward, uint32 n,
                                                       const TSettledLink* label,
                                                       const TSettledLink* const* predecessors,
                                                       uint32 count)
{
    if (!label)
        return nullptr;
    if (predecessors) {
        if (count < n || n == 0)
            return n == 0 ? label : nullptr;
        return predecessors[count - n];
    }
    const TSettledLink* at = label;
    for (uint32 i = 0; i < n && at; ++i)
        at = at->GetParent(forward);
    return at;
}

bool CRoutingCDMEval::IsSequenceStartKey(const TCdmRecord& record, uint64 key)
{
    return (static_cast<uint32>(key) & 0x7FFFFFFFu) == static_cast<uint32>(record.dwViaRef) &&
           static_cast<uint32>(key >> 32) == record.dwViaTileId;
}

bool CRoutingCDMEval::MatchesSequenceStart(bool forward, const TCdmRecord& record,
                                           const TSettledLink* label,
                                           const TSettledLink* const* predecessors,
                                           uint32 count) const
{
    const uint32 n = (static_cast<uint32>(record.wKind) >> 12) + 1;
    const TSettledLink* start = GetNthPredecessor(forward, n, label, predecessors, count);
    if (!start)
        return false;
    return IsSequenceStartKey(record, static_cast<uint64>(start->uiTileId) << 32 |
                                          (start->uiLinkIndex & 0x7FFFFFFFu));
}

bool CRoutingCDMEval::MatchesManoeuvre(const TCdmRecord& record, uint64 key, bool forward,
                                       const TSettledLink* label,
                                       const TSettledLink* const* predecessors, uint32 count,
                                       bool includeOnRequest) const
{
    if (record.wKind & (kCDM_ONE_WAY | kCDM_PROHIBITION))
        return false;
    if ((record.wKind & kCDM_ON_REQUEST) && !includeOnRequest)
        return false;
    if (static_cast<uint32>(record.dwValue) != (static_cast<uint32>(key) & 0x7FFFFFFFu) ||
        record.dwTileId != static_cast<uint32>(key >> 32))
        return false;
    if (!(record.wKind & (forward ? kCDM_FORWARD : kCDM_BACKWARD)))
        return false;
    if (!(record.wKind & kCDM_SEQUENCE))
        return true;
    return MatchesSequenceStart(forward, record, label, predecessors, count);
}

bool CRoutingCDMEval::TimeItemsHold(const TCdmRecord& record, const Time::TSystemTime& when)
{
    const uint32 count = record.nbTimeCount < DBReader::kCdmMaxTimes ? record.nbTimeCount
                                                                      : DBReader::kCdmMaxTimes;
    for (uint32 i = 0; i < count; ++i)
        if (ItemHolds(record.aTimes[i], when))
            return true;
    return false;
}

bool CRoutingCDMEval::PassageTime(int64 elapsedSeconds, Time::TSystemTime& out) const
{
    Time t;
    if (!t.FromSystemTime(m_Departure))
        return false;
    t.SetTicks(t.GetTicks() + elapsedSeconds * Time::kTicksPerSecond);
    return t.ToSystemTime(out);
}

bool CFastestRoutingCDMEval::IsConditionMet(const TCdmRecord& record) const
{
    int64 elapsed = 0;
    if (m_bForward)
        elapsed = m_uiCostFwd / 16;
    else
        elapsed = DoubleToInt64Round(m_uiTripMetres / kTripSpeedFastest) - m_uiCostBwd / 16;
    Time::TSystemTime when;
    if (!PassageTime(elapsed, when))
        return false;
    return TimeItemsHold(record, when);
}

bool CShortestRoutingCDMEval::IsConditionMet(const TCdmRecord& record) const
{
    auto speed = [](uint64 sum, uint64 count) {
        return count ? (static_cast<double>(sum) / static_cast<double>(count)) / 3.6
                     : kDefaultSpeedShortest;
    };
    int64 elapsed = 0;
    if (m_bForward) {
        elapsed = DoubleToInt64Round(m_uiCostFwd / speed(m_uqSpeedSumFwd, m_uqSpeedCountFwd));
    } else {
        elapsed = DoubleToInt64Round(m_uiTripMetres / kDefaultSpeedShortest) -
                  DoubleToInt64Round(m_uiCostBwd / speed(m_uqSpeedSumBwd, m_uqSpeedCountBwd));
    }
    Time::TSystemTime when;
    if (!PassageTime(elapsed, when))
        return false;
    return TimeItemsHold(record, when);
}

shared_ptr<CRoutingCDMEval> CreateCDMEval(const IRoutePreferencesData& prefs, uint32 departure,
                                          uint32 tripMetres)
{
    const bool emergency = prefs.GetEmergencyVehicle() && (prefs.GetEmergencyOptions() & 1);
    const int32 mode = prefs.GetTransportMode();
    shared_ptr<CRoutingCDMEval> out;
    switch (prefs.GetRouteType()) {
    case kRouteTypeFastest:
        if (mode == kTransportPedestrian || mode == kTransportBicycle)
            out = emergency ? shared_ptr<CRoutingCDMEval>(
                                  make_shared<CEmergencyVehicleRoutingCDMEval<CShortestRoutingCDMEval>>())
                            : shared_ptr<CRoutingCDMEval>(make_shared<CShortestRoutingCDMEval>());
        else
            out = emergency ? shared_ptr<CRoutingCDMEval>(
                                  make_shared<CEmergencyVehicleRoutingCDMEval<CFastestRoutingCDMEval>>())
                            : shared_ptr<CRoutingCDMEval>(make_shared<CFastestRoutingCDMEval>());
        break;
    case kRouteTypeShortest:
        out = emergency ? shared_ptr<CRoutingCDMEval>(
                              make_shared<CEmergencyVehicleRoutingCDMEval<CShortestRoutingCDMEval>>())
                        : shared_ptr<CRoutingCDMEval>(make_shared<CShortestRoutingCDMEval>());
        break;
    case kRouteTypeEconomic:
        out = emergency ? shared_ptr<CRoutingCDMEval>(
                              make_shared<CEmergencyVehicleRoutingCDMEval<CEconomicRoutingCDMEval>>())
                        : shared_ptr<CRoutingCDMEval>(make_shared<CEconomicRoutingCDMEval>());
        break;
    default:
        return shared_ptr<CRoutingCDMEval>();
    }
    if (out && !out->Init(prefs, departure, tripMetres))
        out.reset();
    return out;
}

} // namespace zp
