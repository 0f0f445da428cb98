#include "Routing/Description/RDTimeDistance.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// Half away from zero, then truncated to 32 bits the way the record stores every value.
uint32 RoundScaled(uint32 value, double factor)
{
    // Through 64 bits so that a negative factor wraps like the record's own arithmetic.
    return static_cast<uint32>(DoubleToInt64Round(static_cast<double>(value) * factor));
}

} // namespace

CRDTimeDistance::CRDTimeDistance(const CRDTimeDistance& other)
    : IRDTimeDistance(), m_bShare(other.m_bShare), m_bValid(1)
{
    for (int i = 0; i < 3; ++i) {
        m_nTime[i] = other.m_nTime[i];
        m_nDistance[i] = other.m_nDistance[i];
    }
}

CRDTimeDistance& CRDTimeDistance::operator=(const CRDTimeDistance& other)
{
    for (int i = 0; i < 3; ++i) {
        m_nTime[i] = other.m_nTime[i];
        m_nDistance[i] = other.m_nDistance[i];
    }
    m_bShare = other.m_bShare;
    m_bValid = other.m_bValid;
    return *this;
}

void CRDTimeDistance::Set(uint32 timeS, uint32 distanceM)
{
    Reset();
    m_nTime[0] = timeS;
    m_nDistance[0] = distanceM;
    m_bValid = 1;
}

void CRDTimeDistance::AssignScaled(const IRDTimeDistance& other, double factor)
{
    for (uint32 i = 0; i < 3; ++i) {
        m_nTime[i] = RoundScaled(other.GetTimeComponent(i), factor);
        m_nDistance[i] = RoundScaled(other.GetDistanceComponent(i), factor);
    }
    m_bShare = other.GetShareFlag() ? 1 : 0;
    m_bValid = 1;
}

void CRDTimeDistance::GetSummary(TTimeDistanceSummary& out) const
{
    out.dShare = GetRestrictedShare();
    out.nRestrictedDistanceM = GetDistanceM(2);
    out.nRestrictedTimeS = GetTimeS(2);
    out.nUnrestrictedDistanceM = GetDistanceM(1);
    out.nUnrestrictedTimeS = GetTimeS(1);
}

uint32 CRDTimeDistance::GetTimeS(uint32 part) const
{
    switch (part) {
    case 0:
        return m_nTime[0] + m_nTime[1] + m_nTime[2];
    case 1:
        return m_nTime[0];
    case 2:
        return m_nTime[1] + m_nTime[2];
    default:
        ZP_ASSERT(false, "CRDTimeDistance::GetTimeS");
        return 0;
    }
}

uint32 CRDTimeDistance::GetDistanceM(uint32 part) const
{
    switch (part) {
    case 0:
        return m_nDistance[0] + m_nDistance[1] + m_nDistance[2];
    case 1:
        return m_nDistance[0];
    case 2:
        return m_nDistance[1] + m_nDistance[2];
    default:
        ZP_ASSERT(false, "CRDTimeDistance::GetDistanceM");
        return 0;
    }
}

double CRDTimeDistance::GetRestrictedShare() const
{
    if (m_bShare == 0)
        return -1.0;
    const uint32 d1 = m_nDistance[1];
    const uint32 d2 = m_nDistance[2];
    if (d1 != 0)
        return d2 == 0 ? 0.0 : static_cast<double>(d2) / static_cast<double>(d1 + d2);
    return d2 != 0 ? 1.0 : -1.0;
}

void CRDTimeDistance::Reset()
{
    for (int i = 0; i < 3; ++i)
        m_nTime[i] = m_nDistance[i] = 0;
    m_bValid = 0;
}

void CRDTimeDistance::AddUnrestricted(uint32 distanceM, uint32 timeS)
{
    m_nDistance[0] += distanceM;
    m_nTime[0] += timeS;
}

void CRDTimeDistance::Add(const IRDTimeDistance& other)
{
    for (uint32 i = 0; i < 3; ++i) {
        m_nTime[i] += other.GetTimeComponent(i);
        m_nDistance[i] += other.GetDistanceComponent(i);
    }
    m_bValid = (m_bValid != 0 || other.IsValid()) ? 1 : 0;
}

void CRDTimeDistance::AddDirect(const CRDTimeDistance& other)
{
    for (int i = 0; i < 3; ++i) {
        m_nTime[i] += other.m_nTime[i];
        m_nDistance[i] += other.m_nDistance[i];
    }
    m_bValid = (m_bValid != 0 || other.m_bValid != 0) ? 1 : 0;
}

void CRDTimeDistance::Subtract(const IRDTimeDistance& other)
{
    for (uint32 i = 0; i < 3; ++i) {
        m_nTime[i] -= other.GetTimeComponent(i);
        m_nDistance[i] -= other.GetDistanceComponent(i);
    }
    m_bValid = (m_bValid != 0 || other.IsValid()) ? 1 : 0;
}

uint32 CRDTimeDistance::GetTimeComponent(uint32 index) const
{
    return index < 3 ? m_nTime[index] : 0;
}

uint32 CRDTimeDistance::GetDistanceComponent(uint32 index) const
{
    return index < 3 ? m_nDistance[index] : 0;
}

void CRDTimeDistance::SetTimeS(uint32 timeS, uint32 index)
{
    m_bValid = 1;
    if (index < 3) {
        m_nTime[index] = timeS;
        return;
    }
    m_bValid = 0;
    ZP_ASSERT(false, "CRDTimeDistance::SetTimeS");
}

void CRDTimeDistance::SetDistanceM(uint32 distanceM, uint32 index)
{
    m_bValid = 1;
    if (index < 3) {
        m_nDistance[index] = distanceM;
        return;
    }
    m_bValid = 0;
    ZP_ASSERT(false, "CRDTimeDistance::SetDistanceM");
}

} // namespace zp
