#pragma once

// CRDTimeDistance: seconds and metres of one level of a route description in three components:
// 0 unrestricted links, 1 restricted links of the run with which a leg begins, 2 restricted links
// further on. Readers ask by part selector (0 total, 1 unrestricted = component 0, 2 restricted
// = components 1 + 2); setters take a component index. All arithmetic is 32-bit and wraps.
// Plain value, no lock: written by the thread that builds the description, read afterwards.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

// Filled by GetSummary for the public route objects.
struct TTimeDistanceSummary
{
    uint32 nUnrestrictedTimeS = 0;
    uint32 nRestrictedTimeS = 0;
    uint32 nUnrestrictedDistanceM = 0;
    uint32 nRestrictedDistanceM = 0;
    double dShare = -1.0;
};

class IRDTimeDistance : public zpAlloc
{
public:
    virtual ~IRDTimeDistance() = default;
    virtual bool IsValid() const = 0;
    virtual void Set(uint32 timeS, uint32 distanceM) = 0;
    virtual void AssignScaled(const IRDTimeDistance& other, double factor) = 0;
    virtual void Assign(const IRDTimeDistance& other) = 0;
    virtual void GetSummary(TTimeDistanceSummary& out) const = 0;
    virtual uint32 GetTimeS(uint32 part) const = 0;
    virtual uint32 GetDistanceM(uint32 part) const = 0;
    // Share of component 2 in the restricted distance; -1.0 when undefined.
    virtual double GetRestrictedShare() const = 0;
    virtual void Reset() = 0;
    virtual void AddUnrestricted(uint32 distanceM, uint32 timeS) = 0;
    virtual void Add(const IRDTimeDistance& other) = 0;
    virtual void Subtract(const IRDTimeDistance& other) = 0;

    // Raw component access for the copy operations of other records.
    virtual uint32 GetTimeComponent(uint32 index) const = 0;
    virtual uint32 GetDistanceComponent(uint32 index) const = 0;
    virtual bool GetShareFlag() const = 0;
};

class CRDTimeDistance : public IRDTimeDistance
{
public:
    explicit CRDTimeDistance(bool shareFlag = true) : m_bShare(shareFlag ? 1 : 0) {}
    // Copies the values and the share flag; the copy is valid.
    CRDTimeDistance(const CRDTimeDistance& other);
    // Copies the values and both flags.
    CRDTimeDistance& operator=(const CRDTimeDistance& other);

    bool IsValid() const override { return m_bValid != 0; }
    void Set(uint32 timeS, uint32 distanceM) override;
    void AssignScaled(const IRDTimeDistance& other, double factor) override;
    void Assign(const IRDTimeDistance& other) override { AssignScaled(other, 1.0); }
    void GetSummary(TTimeDistanceSummary& out) const override;
    uint32 GetTimeS(uint32 part) const override;
    uint32 GetDistanceM(uint32 part) const override;
    double GetRestrictedShare() const override;
    void Reset() override;
    void AddUnrestricted(uint32 distanceM, uint32 timeS) override;
    void Add(const IRDTimeDistance& other) override;
    void Subtract(const IRDTimeDistance& other) override;
    // Any index but 0..2 gives 0 (no assertion).
    uint32 GetTimeComponent(uint32 index) const override;
    uint32 GetDistanceComponent(uint32 index) const override;
    bool GetShareFlag() const override { return m_bShare != 0; }

    // Set the valid flag, then write component 0..2; another index clears the valid flag again,
    // changes nothing and asserts.
    void SetTimeS(uint32 timeS, uint32 index);
    void SetDistanceM(uint32 distanceM, uint32 index);
    void SetShareFlag(bool share) { m_bShare = share ? 1 : 0; }
    void SetValid(bool valid) { m_bValid = valid ? 1 : 0; }
    // Non-virtual form of Add with the same effect.
    void AddDirect(const CRDTimeDistance& other);

private:
    uint32 m_nTime[3] = {};
    uint32 m_nDistance[3] = {};
    uint8 m_bShare;
    uint8 m_bValid = 0;
};

} // namespace zp
