#pragma once

// CTerrainProfile: the elevation profile of a route: elevations (metres) at a fixed step along
// the route, with running statistics and the climb and steep sections derived on request. The
// description owns at most one. Fed link by link on the route calculation thread (AddSamples,
// Finish), then read; Cut and Append run on the thread that rebuilds the route. No lock.
//
// Positions: after Finish, Deserialize, Cut and Append, distance d along the route is profile
// position d + GetSampleOffset(), and sample k lies at profile position k x step.

#include "Routing/Helpers/RoutingParameters.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"

#include <utility>

namespace zp {

class Stream;

struct TClimbSection
{
    uint32 nStart = 0;    // metres
    uint32 nEnd = 0;      // metres
    uint32 nCategory = 0; // the matching climb category's value
    float fGradient = 0;  // percent
};

// The gradient band (index into the boundaries) from nStart to the next entry's start.
struct TSteepSection
{
    uint32 nStart = 0;
    uint32 nBand = 0;
};

class ITerrainProfile : public zpAlloc
{
public:
    using Samples = deque<float>;

    virtual ~ITerrainProfile() = default;
    virtual const Samples& GetSamples() const = 0;
    virtual float GetMinElevation() const = 0;
    virtual float GetMaxElevation() const = 0;
    virtual uint32 GetMinIndex() const = 0;
    virtual uint32 GetMaxIndex() const = 0;
    virtual float GetTotalUp() const = 0;
    virtual float GetTotalDown() const = 0;
    // Climb and descent between two distances along the route. Positions outside the sampled
    // range (or an end at profile position 0) give (-1, -1), the "no value" answer.
    virtual std::pair<float, float> GetUpDownBetween(uint32 from, uint32 to) const = 0;
    virtual uint32 GetSampleOffset() const = 0;
    // Mode 0 and 1 read the car record, 2 the pedestrian and 3 the bicycle record; others give
    // an empty list. Made on the first call, then reused. Null when it cannot be built.
    virtual const vector<TClimbSection>* GetClimbSections(const IRoutingParameters& params,
                                                          uint32 mode) = 0;
    // Boundaries ascending, in percent; window in metres (under two steps: one sample).
    virtual const vector<TSteepSection>& GetSteepSections(const vector<float>& boundaries,
                                                          uint32 windowM) = 0;
};

class CTerrainProfile : public ITerrainProfile
{
public:
    CTerrainProfile(uint32 stepM, float threshold);
    ~CTerrainProfile() override;
    CTerrainProfile(const CTerrainProfile&) = delete;
    CTerrainProfile& operator=(const CTerrainProfile&) = delete;

    const Samples& GetSamples() const override { return m_samples; }
    float GetMinElevation() const override { return m_fMin; }
    float GetMaxElevation() const override { return m_fMax; }
    uint32 GetMinIndex() const override { return m_nMinIndex; }
    uint32 GetMaxIndex() const override { return m_nMaxIndex; }
    float GetTotalUp() const override { return m_fTotalUp; }
    float GetTotalDown() const override { return m_fTotalDown; }
    std::pair<float, float> GetUpDownBetween(uint32 from, uint32 to) const override;
    uint32 GetSampleOffset() const override { return m_nSampleOffset; }
    const vector<TClimbSection>* GetClimbSections(const IRoutingParameters& params,
                                                  uint32 mode) override;
    const vector<TSteepSection>& GetSteepSections(const vector<float>& boundaries,
                                                  uint32 windowM) override;

    // One link: length metres, the travelled part start..end in percent, and n pairs
    // (elevation metres, distance metres along the link in travel direction) ordered by
    // distance.
    void AddSamples(uint32 lengthM, double startPct, double endPct, const float* points, uint32 n);
    void Finish();
    // After the first oldTotal - newTotal metres of the route were driven.
    void Cut(uint32 oldTotalM, uint32 newTotalM);
    // other covers the rest of the route after this one; this profile keeps the joined samples.
    void Append(CTerrainProfile& other);
    void RecomputeStatistics();
    // Zigzag varints of centimetres (first absolute, then differences).
    bool Serialize(Stream& stream) const;
    bool Deserialize(Stream& stream, uint32 totalLengthM);

    // The climb sections for one parameter record (what GetClimbSections caches); false when
    // memory runs out.
    bool ComputeClimbSections(const IRoutingParameters::TClimbCategParams& params,
                              vector<TClimbSection>& out) const;

    uint32 GetStep() const { return m_nStep; }
    uint32 GetTotalLength() const { return m_nTotalLength; }

private:
    void CountClimb(float h);
    float ElevationAt(uint32 position, uint32 cell) const;

    Samples m_samples;
    uint32 m_nStep;
    float m_fThreshold;
    float m_fMin;
    float m_fMax;
    float m_fLast = 0.0f;
    float m_fTotalUp = 0.0f;
    float m_fTotalDown = 0.0f;
    float m_fReference;
    uint32 m_nMinIndex = 0;
    uint32 m_nMaxIndex = 0;
    uint32 m_nSampleOffset = 0;
    uint32 m_nTotalLength = 0;
    vector<TClimbSection>* m_pClimb = nullptr;
    vector<TSteepSection>* m_pSteep = nullptr;
};

} // namespace zp
