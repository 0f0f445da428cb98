#include "Routing/Description/RDRouteLinkAttributes.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cfloat>
#include <new>

namespace zp {

namespace {

// Road class c has the map draw type kDrawTypeOfClass[c]; classes 23 and 24 are the ferries,
// 28 the builder's own connection links.
constexpr uint8 kDrawTypeOfClass[30] = {0,  8,  1,  9,  2,  10, 3,  11, 4,   12,
                                        6,  13, 14, 5,  18, 7,  24, 23, 15,  20,
                                        19, 22, 21, 25, 26, 16, 17, 27, 100, 101};

uint16 ToCmps(double mps)
{
    return static_cast<uint16>(DoubleToIntRound<int64>(mps * 100.0));
}

} // namespace

TSpeedLimitInterval TSpeedLimitInterval::Make(uint32 dayMask, uint32 start, uint32 end,
                                              uint16 speedCmps)
{
    TSpeedLimitInterval e;
    e.uiWord = (dayMask & 0xFFu) | ((start & 0x7FFu) << 8) | ((end & 0x7FFu) << 19);
    e.usSpeedCmps = speedCmps;
    return e;
}

CRDRouteLinkAttributes::~CRDRouteLinkAttributes()
{
    FreeIntervals();
}

void CRDRouteLinkAttributes::FreeIntervals()
{
    if (m_pIntervals) {
        m_pIntervals->~vector<TSpeedLimitInterval>();
        CoreFree(m_pIntervals);
        m_pIntervals = nullptr;
    }
    m_ucFlags2 &= static_cast<uint8>(~EF2Intervals);
}

void CRDRouteLinkAttributes::Reset()
{
    FreeIntervals();
    m_dSpeed = 0.0;
    m_dSpeedLimit = -1.0;
    m_names.clear();
    // Emptying an empty string would allocate: a reset object holds no memory of its own.
    if (m_sText.GetLength() != 0)
        m_sText.Set("");
    m_usRestriction = 0;
    m_nClass = KClassUnset;
    m_nState = 2;
    m_nRouteDataValue = 255;
    m_ucFlags1 = 0;
    m_ucFlags2 = 0;
}

void CRDRouteLinkAttributes::SetClassFromLegacy(uint8 drawType)
{
    for (uint32 c = 0; c < 30; ++c)
        if (kDrawTypeOfClass[c] == drawType) {
            m_nClass = c;
            return;
        }
    ZP_ASSERT(false, "CRDRouteLinkAttributes::SetClassFromLegacy");
}

uint32 CRDRouteLinkAttributes::GetMapDrawTypeFromClass() const
{
    if (m_nClass < 30)
        return kDrawTypeOfClass[m_nClass];
    ZP_ASSERT(false, "CRDRouteLinkAttributes::GetMapDrawTypeFromClass");
    return 5;
}

void CRDRouteLinkAttributes::SetSpeedLimit(double speedMps, const TSpeedLimitInput* intervals,
                                           uint32 count)
{
    if (intervals == nullptr || count == 0) {
        FreeIntervals();
        m_dSpeedLimit = speedMps;
        return;
    }
    if (m_pIntervals) {
        m_pIntervals->clear();
    } else {
        void* block = CoreAlloc(sizeof(vector<TSpeedLimitInterval>));
        if (block == nullptr) {
            // Without a list the plain limit stays usable.
            m_dSpeedLimit = speedMps;
            return;
        }
        m_pIntervals = new (block) vector<TSpeedLimitInterval>();
    }
    m_ucFlags2 |= EF2Intervals;
    m_pIntervals->reserve(count + 1);
    m_pIntervals->push_back(TSpeedLimitInterval::Make(0, 0, 1440, ToCmps(speedMps)));
    for (uint32 i = 0; i < count; ++i) {
        const TSpeedLimitInput& in = intervals[i];
        // An entry that finds no memory is skipped; the vector keeps its failure mark.
        m_pIntervals->push_back(TSpeedLimitInterval::Make(in.ucDayMask, in.usStart, in.usEnd,
                                                          ToCmps(in.ucSpeedKmh / 3.6)));
    }
}

double CRDRouteLinkAttributes::GetSpeedLimit(const Time::TSystemTime& time) const
{
    const vector<TSpeedLimitInterval>* list = GetSpeedLimitIntervals();
    if (list == nullptr)
        return m_dSpeedLimit;
    if (list->size() == 0)
        return -1.0;
    const TSpeedLimitInterval* entries = list->data();
    if (time.m_year != 0) {
        const uint32 m =
            static_cast<uint32>(time.m_hour) * 60u + static_cast<uint32>(time.m_minute);
        for (uint64 i = 1; i < list->size(); ++i) {
            const TSpeedLimitInterval& e = entries[i];
            const uint32 days = e.GetDayMask();
            // Day of week 0 tests no bit: a day-restricted entry never applies then.
            const bool dayOk = days == 0 || (time.m_dayOfWeek >= 1 && time.m_dayOfWeek <= 8 &&
                                             (days & (1u << (time.m_dayOfWeek - 1))) != 0);
            if (!dayOk)
                continue;
            const uint32 s = e.GetStart();
            const uint32 t = e.GetEnd();
            const bool inWindow = s < t ? (s <= m && m < t) : (m >= s || m < t);
            if (inWindow)
                return e.usSpeedCmps / 100.0;
        }
    }
    return entries[0].usSpeedCmps / 100.0;
}

void CRDRouteLinkAttributes::AssignFrom(const IRDRouteLinkAttributes& other)
{
    m_names = other.GetNames();
    m_nClass = other.GetClass();
    m_sText.Set(other.GetText());
    m_nState = other.GetState();
    m_ucFlags1 = static_cast<uint8>(
        (other.IsMultiply() ? EF1Multiply : 0) | (other.IsMultiLane() ? EF1MultiLane : 0) |
        (other.IsRamp() ? EF1Ramp : 0) | (other.IsTunnel() ? EF1Tunnel : 0) |
        (other.IsBridge() ? EF1Bridge : 0) | (other.IsTollway() ? EF1Tollway : 0) |
        (other.IsOneWay() ? EF1OneWay : 0) | (other.IsRoundabout() ? EF1Roundabout : 0));
    FreeIntervals();
    m_ucFlags2 = static_cast<uint8>((other.IsManoeuvre() ? EF2Manoeuvre : 0) |
                                    (other.IsInsideManoeuvre() ? EF2InsideManoeuvre : 0) |
                                    (other.IsAccessRestricted() ? EF2AccessRestricted : 0) |
                                    (other.HasDirectionWord() ? EF2DirectionWord : 0));
    m_dSpeed = other.GetSpeed();
    m_usRestriction = 0;
    const uint16 kept[3] = {ERDestinationOnly, ERClosed, ERClosedPedestrian};
    for (uint16 bit : kept)
        if (other.HasRestriction(bit))
            m_usRestriction |= bit;
    m_dSpeedLimit = other.GetSpeedLimit(Time::TSystemTime());
}

} // namespace zp
