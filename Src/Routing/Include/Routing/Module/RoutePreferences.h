#pragma once

// Route preferences: every option of one route calculation. CRoutePreferencesData holds them and
// answers through IRoutePreferencesData (every getter is virtual: the path search derives private
// subclasses that override single getters); CRoutePreferencesModule is the writable wrapper that
// the route object keeps and fills through its setters, and copies into the route state vector
// of each calculation (CopyToState).
//
// Copies share the large containers (track, ranges, previous route, streams) through reference
// counts; TrimTrack and RealignTrack change the shared track containers in place, so their
// caller runs them only while no calculation of that route is running. The module is used on
// the thread that owns the route object; a copy in a route state on the calculation thread.

#include "Routing/Helpers/RoutingParameters.h"
#include "Routing/Module/RCLink.h"

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class CRoutingParams;
struct TRouteStateVector;

// The strategy a calculation runs.
enum class ERouteCalculationType : int32 {
    Regular = 0,
    ManyToMany = 1,
    Progressive = 2,
    OverTrack = 3,
    Ranges = 4,
    RegularEV = 5,
};

// Transport modes 0 car, 1 lorry, 2 pedestrian, 3 bicycle, 4 public transport; route types
// 0 fastest, 1 shortest, 2 economic.
constexpr int32 kTransportCar = 0;
constexpr int32 kTransportLorry = 1;
constexpr int32 kTransportPedestrian = 2;
constexpr int32 kTransportBicycle = 3;
constexpr int32 kTransportPublic = 4;
constexpr int32 kRouteTypeFastest = 0;
constexpr int32 kRouteTypeShortest = 1;
constexpr int32 kRouteTypeEconomic = 2;

// Engine kind 3 of the car and truck profiles: electric.
constexpr int32 kEngineKindElectric = 3;

#pragma pack(push, 4)
// 32 bytes: client "massKg", "heightCm", "lengthCm", "widthCm", "axleLoadKg".
struct TTruckProfile
{
    int32 nEngineKind = 1;
    uint32 uiMassKg = 0;
    uint32 uiValue3 = 0;
    uint32 uiValue4 = 0;
    uint32 uiHeightCm = 0;
    uint32 uiLengthCm = 0;
    uint32 uiWidthCm = 0;
    uint32 uiAxleLoadKg = 0;
};

// 16 bytes; only the engine kind is read here.
struct TCarProfile
{
    int32 nEngineKind = 0;
    uint32 uiValue2 = 0;
    uint32 uiValue3 = 0;
    uint32 uiValue4 = 0;
};

// 20 bytes of the client's electric bicycle settings, carried opaquely.
struct TEBikeProfile
{
    uint32 arrValues[5] = {};
};

// 52 bytes: battery and charging settings of an electric car or lorry. Charges are fractions
// of the battery.
struct TEVProfile
{
    uint32 uiValue1 = 0;
    uint32 uiConnectorTypes = 3584; // connector bits 512, 1024 and 2048
    uint64 ullValue2 = 0;
    float fInitialCharge = 0.85f;
    float fMinDestinationCharge = 0.2f;
    float fMinStationCharge = 0.1f;
    float fValue3 = 1.0f;
    uint32 uiValue4 = 5;
    float fValue5 = 1.0f;
    uint32 uiBatteryCapacityWh = 77000;
    uint32 uiMaxChargingPowerW = 50000;
    uint32 uiFullChargeRangeM = 600000;
};
#pragma pack(pop)

static_assert(sizeof(TTruckProfile) == 32, "the truck profile record is 32 bytes");
static_assert(sizeof(TCarProfile) == 16, "the car profile record is 16 bytes");
static_assert(sizeof(TEBikeProfile) == 20, "the electric bicycle record is 20 bytes");
static_assert(sizeof(TEVProfile) == 52, "the electric vehicle record is 52 bytes");

// One favourite link of a track group: key = link reference (MakeLinkReference), weight never 0,
// and the index of the track point at which the link was found.
struct TRouteFavLink
{
    uint64 ullKey = 0;
    uint32 uiWeight = 1;
    uint32 uiTrackPointIndex = 0;
};
static_assert(sizeof(TRouteFavLink) == 16, "a favourite link is 16 bytes");

using TTrackPoints = vector<Vec2<int32>>; // integer WGS units
using TTrackControlPoints = vector<uint32>;
using TTrackAltitudes = vector<float>;
using TTrackLinkGroups = vector<vector<TRouteFavLink>>;
using TTrackBreaks = vector<bool>;
using TRouteRanges = vector<uint32>;
using TPreviousRouteLinks = vector<TPreviousRouteLink>;

class IRoutePreferencesData : public zpAlloc
{
public:
    virtual ~IRoutePreferencesData() = default;

    virtual ERouteCalculationType GetCalculationType() const = 0;
    virtual int32 GetAuxiliaryIndex() const = 0;
    virtual int32 GetRouteType() const = 0;
    virtual int32 GetTransportMode() const = 0;
    virtual bool GetAvoidMotorways() const = 0;
    virtual bool GetAvoidFerries() const = 0;
    virtual bool GetAvoidTollRoads() const = 0;
    virtual bool GetTrackSearchFlag() const = 0;
    virtual int32 GetTrafficMode() const = 0;
    virtual bool GetAvoidUnpavedRoads() const = 0;
    virtual bool GetAvoidCarpoolLanes() const = 0;
    virtual bool GetAvoidTurnAround() const = 0;
    virtual bool GetOptionFlag() const = 0;
    // Start-direction constraint: 1 along the link's shape order, 2 against it, 0 none.
    virtual int32 GetHeadingMatch() const = 0;
    virtual double GetHeadingTolerance() const = 0; // degrees, half the window
    virtual int32 GetSecondDirection() const = 0;
    virtual uint8 GetNumberOfRequestedAlternativeRoutes() const = 0;
    // The specific path wanted by a path update: link id (0 none), direction, allowed cost
    // difference.
    virtual int64 GetContextValue() const = 0;
    virtual uint8 GetContextFlag() const = 0;
    virtual uint32 GetContextNumber() const = 0;
    virtual uint32 GetTargetTime() const = 0; // seconds since 1970-01-01
    // Travel speed of the current mode in km/h (0 without routing parameters).
    virtual uint32 GetModeParams() const = 0;
    virtual uint32 GetModeParamsFor(int32 transportMode) const = 0;
    virtual bool IsHiking() const = 0;
    virtual uint32 GetWaypointCandidates() const = 0;
    virtual const TTrackPoints* GetTrackPoints() const = 0;
    virtual const TTrackControlPoints* GetTrackControlPoints() const = 0;
    virtual const TTrackAltitudes* GetTrackAltitudes() const = 0;
    virtual bool GetTrackTrimmed() const = 0;
    virtual bool GetBuildTerrainProfile() const = 0;
    virtual float GetTerrainSampleDistance() const = 0;
    // 0 road, 1 cross, 2 city, 3 mountain; -1 none.
    virtual int32 GetBikeProfile() const = 0;
    virtual const TEBikeProfile& GetEBikeProfile() const = 0;
    virtual float GetHillAvoidanceFactor() const = 0;
    // 0 walk, 1 hike; -1 none.
    virtual int32 GetPedestrianProfile() const = 0;
    virtual const TTruckProfile& GetTruckProfile() const = 0;
    virtual const TCarProfile& GetCarProfile() const = 0;
    virtual const TEVProfile& GetEVProfile() const = 0;
    virtual bool IsElectricVehicle() const = 0;
    virtual bool IsBikeOrWalking() const = 0;
    virtual bool IsNonMotorised() const = 0;
    virtual const TRouteRanges* GetRouteRanges() const = 0;
    virtual int32 GetRouteRangesQuality() const = 0;
    virtual bool GetRangeRequest() const = 0;
    virtual const IRoutingParameters* GetRoutingParams() const = 0;
    // The followed route's travel time, traffic delay, link count, length and link checksum.
    virtual uint32 GetRerouteValue1() const = 0;
    virtual uint32 GetRerouteValue2() const = 0;
    virtual uint32 GetRerouteValue3() const = 0;
    virtual uint32 GetRerouteValue4() const = 0;
    virtual uint32 GetRerouteValue5() const = 0;
    virtual const TPreviousRouteLinks* GetPreviousRouteLinks() const = 0;
    virtual BinMem* GetPreviousRouteStream() const = 0;
    // 0 full ("full"), 1 time and distance only ("draft"), 2 path only ("path").
    virtual int32 GetResultDetails() const = 0;
    virtual int32 GetDetailOption() const = 0;
    virtual const StringW& GetText() const = 0;
    virtual int32 GetEngineValue() const = 0;
    virtual int32 GetNavigationValue1() const = 0;
    virtual int32 GetNavigationValue2() const = 0;
    virtual int32 GetNavigationValue3() const = 0;
    virtual BinMem* GetExtraStream() const = 0;
    virtual bool GetFollowTrack() const = 0;
    virtual bool GetIgnoreRestrictionsOverTrack() const = 0;
    virtual bool GetOptionPairFlag() const = 0;
    virtual int32 GetOptionPairValue() const = 0;
    virtual bool GetUpdateFlag() const = 0;
    // Choices of the path search's set-up that no client setter fills yet (the search's private
    // preference subclasses override them): the emergency-vehicle flag and its options (bit 0:
    // the emergency CDM rules), the distance-estimate mode (1 the simplified A* estimate) and
    // the pedestrian's uniform walking speed.
    virtual bool GetEmergencyVehicle() const { return false; }
    virtual int32 GetEmergencyOptions() const { return 0; }
    virtual int32 GetDistanceEstimateMode() const { return 0; }
    virtual bool GetPedestrianUniformSpeed() const { return false; }
};

class CRoutePreferencesData : public IRoutePreferencesData
{
public:
    // params may be null. Copies share vectors and streams and copy the text.
    explicit CRoutePreferencesData(const IRoutingParameters* params = nullptr)
        : m_pRoutingParams(params)
    {
    }
    CRoutePreferencesData(const CRoutePreferencesData&) = default;
    CRoutePreferencesData& operator=(const CRoutePreferencesData&) = default;

    ERouteCalculationType GetCalculationType() const override { return m_eCalculationType; }
    int32 GetAuxiliaryIndex() const override { return m_nAuxiliaryIndex; }
    int32 GetRouteType() const override { return m_nRouteType; }
    int32 GetTransportMode() const override { return m_nTransportMode; }
    bool GetAvoidMotorways() const override { return m_bAvoidMotorways; }
    bool GetAvoidFerries() const override { return m_bAvoidFerries; }
    bool GetAvoidTollRoads() const override { return m_bAvoidTollRoads; }
    bool GetTrackSearchFlag() const override { return m_bTrackSearchFlag; }
    int32 GetTrafficMode() const override { return m_nTrafficMode; }
    bool GetAvoidUnpavedRoads() const override { return m_bAvoidUnpavedRoads; }
    bool GetAvoidCarpoolLanes() const override { return m_bAvoidCarpoolLanes; }
    bool GetAvoidTurnAround() const override { return m_bAvoidTurnAround; }
    bool GetOptionFlag() const override { return m_bOptionFlag; }
    int32 GetHeadingMatch() const override { return m_nHeadingMatch; }
    double GetHeadingTolerance() const override { return m_dHeadingTolerance; }
    int32 GetSecondDirection() const override { return m_nSecondDirection; }
    uint8 GetNumberOfRequestedAlternativeRoutes() const override { return m_ucAlternatives; }
    int64 GetContextValue() const override { return m_nContextValue; }
    uint8 GetContextFlag() const override { return m_ucContextFlag; }
    uint32 GetContextNumber() const override { return m_uiContextNumber; }
    uint32 GetTargetTime() const override { return m_uiTargetTime; }
    uint32 GetModeParams() const override { return GetModeParamsFor(GetTransportMode()); }
    uint32 GetModeParamsFor(int32 transportMode) const override;
    bool IsHiking() const override;
    uint32 GetWaypointCandidates() const override { return m_uiWaypointCandidates; }
    const TTrackPoints* GetTrackPoints() const override { return m_pTrackPoints.get(); }
    const TTrackControlPoints* GetTrackControlPoints() const override
    {
        return m_pTrackControlPoints.get();
    }
    const TTrackAltitudes* GetTrackAltitudes() const override { return m_pTrackAltitudes.get(); }
    bool GetTrackTrimmed() const override { return m_bTrackTrimmed; }
    bool GetBuildTerrainProfile() const override { return m_bBuildTerrainProfile; }
    float GetTerrainSampleDistance() const override { return m_fTerrainSampleDistance; }
    int32 GetBikeProfile() const override { return m_nBikeProfile; }
    const TEBikeProfile& GetEBikeProfile() const override { return m_eBikeProfile; }
    float GetHillAvoidanceFactor() const override { return m_fHillAvoidanceFactor; }
    int32 GetPedestrianProfile() const override { return m_nPedestrianProfile; }
    const TTruckProfile& GetTruckProfile() const override { return m_truckProfile; }
    const TCarProfile& GetCarProfile() const override { return m_carProfile; }
    const TEVProfile& GetEVProfile() const override { return m_evProfile; }
    bool IsElectricVehicle() const override;
    bool IsBikeOrWalking() const override;
    bool IsNonMotorised() const override;
    const TRouteRanges* GetRouteRanges() const override { return m_pRouteRanges.get(); }
    int32 GetRouteRangesQuality() const override { return m_nRangeQuality; }
    bool GetRangeRequest() const override { return m_bRangeRequest; }
    const IRoutingParameters* GetRoutingParams() const override { return m_pRoutingParams; }
    uint32 GetRerouteValue1() const override { return m_arrRerouteValues[0]; }
    uint32 GetRerouteValue2() const override { return m_arrRerouteValues[1]; }
    uint32 GetRerouteValue3() const override { return m_arrRerouteValues[2]; }
    uint32 GetRerouteValue4() const override { return m_arrRerouteValues[3]; }
    uint32 GetRerouteValue5() const override { return m_arrRerouteValues[4]; }
    const TPreviousRouteLinks* GetPreviousRouteLinks() const override
    {
        return m_pPreviousRouteLinks.get();
    }
    BinMem* GetPreviousRouteStream() const override { return m_pPreviousRouteStream.get(); }
    int32 GetResultDetails() const override { return m_nResultDetails; }
    int32 GetDetailOption() const override { return m_nDetailOption; }
    const StringW& GetText() const override { return m_sText; }
    int32 GetEngineValue() const override { return m_nEngineValue; }
    int32 GetNavigationValue1() const override { return m_arrNavigationValues[0]; }
    int32 GetNavigationValue2() const override { return m_arrNavigationValues[1]; }
    int32 GetNavigationValue3() const override { return m_arrNavigationValues[2]; }
    BinMem* GetExtraStream() const override { return m_pExtraStream.get(); }
    bool GetFollowTrack() const override { return m_bFollowTrack; }
    bool GetIgnoreRestrictionsOverTrack() const override { return m_bIgnoreRestrictionsOverTrack; }
    bool GetOptionPairFlag() const override { return m_bOptionPairFlag; }
    int32 GetOptionPairValue() const override { return m_nOptionPairValue; }
    bool GetUpdateFlag() const override { return m_bUpdateFlag; }

    // The track transition's own containers (no interface getter): the favourite links of each
    // track group and the per-control-point break flags. Null until SetTrack gave points.
    TTrackLinkGroups* GetTrackLinkGroups() const { return m_pTrackLinkGroups.get(); }
    TTrackBreaks* GetTrackBreaks() const { return m_pTrackBreaks.get(); }
    bool GetHikingFlag() const { return m_bHikingFlag; }

private:
    friend class CRoutePreferencesModule;

    ERouteCalculationType m_eCalculationType = ERouteCalculationType::Regular;
    int32 m_nAuxiliaryIndex = -1;
    int32 m_nTransportMode = kTransportCar;
    int32 m_nRouteType = kRouteTypeFastest;
    bool m_bAvoidMotorways = false;
    bool m_bAvoidFerries = false;
    bool m_bAvoidTollRoads = false;
    bool m_bTrackSearchFlag = true;
    int32 m_nTrafficMode = 0;
    bool m_bAvoidUnpavedRoads = false;
    bool m_bAvoidCarpoolLanes = false;
    bool m_bAvoidTurnAround = false;
    bool m_bOptionFlag = false;
    int32 m_nHeadingMatch = 0;
    double m_dHeadingTolerance = 0.0;
    int32 m_nSecondDirection = 0;
    uint8 m_ucAlternatives = 0;
    int64 m_nContextValue = 0;
    uint8 m_ucContextFlag = 0;
    uint32 m_uiContextNumber = 0;
    uint32 m_uiTargetTime = 0;
    bool m_bHikingFlag = false;
    uint32 m_uiWaypointCandidates = 4;
    bool m_bBuildTerrainProfile = false;
    float m_fTerrainSampleDistance = 0.0f;
    int32 m_nBikeProfile = -1;
    TEBikeProfile m_eBikeProfile;
    float m_fHillAvoidanceFactor = 0.0f;
    int32 m_nPedestrianProfile = -1;
    shared_ptr<TTrackPoints> m_pTrackPoints;
    shared_ptr<TTrackControlPoints> m_pTrackControlPoints;
    shared_ptr<TTrackAltitudes> m_pTrackAltitudes;
    shared_ptr<TTrackLinkGroups> m_pTrackLinkGroups;
    shared_ptr<TTrackBreaks> m_pTrackBreaks;
    bool m_bTrackTrimmed = false;
    shared_ptr<TRouteRanges> m_pRouteRanges;
    int32 m_nRangeQuality = 50;
    bool m_bRangeRequest = false;
    // Keeps the process-wide parameters alive when CopyToState had to fetch them.
    shared_ptr<CRoutingParams> m_pRoutingParamsHolder;
    const IRoutingParameters* m_pRoutingParams;
    uint32 m_arrRerouteValues[5] = {};
    shared_ptr<TPreviousRouteLinks> m_pPreviousRouteLinks;
    shared_ptr<BinMem> m_pPreviousRouteStream;
    int32 m_nResultDetails = 0;
    int32 m_nDetailOption = 0;
    TTruckProfile m_truckProfile;
    TCarProfile m_carProfile;
    TEVProfile m_evProfile;
    StringW m_sText;
    int32 m_nEngineValue = 0;
    int32 m_arrNavigationValues[3] = {};
    shared_ptr<BinMem> m_pExtraStream;
    bool m_bFollowTrack = true;
    bool m_bIgnoreRestrictionsOverTrack = false;
    bool m_bOptionPairFlag = false;
    int32 m_nOptionPairValue = 0;
    bool m_bUpdateFlag = false;
};

class IRoutePreferencesModule : public zpAlloc
{
public:
    virtual ~IRoutePreferencesModule() = default;

    virtual void SetCalculationType(ERouteCalculationType type) = 0;
    virtual void SetAuxiliaryIndex(int32 index) = 0;
    virtual void SetRouteType(int32 routeType) = 0;
    virtual void SetTransportMode(int32 mode) = 0;
    virtual void SetAvoidMotorways(bool avoid) = 0;
    virtual void SetAvoidFerries(bool avoid) = 0;
    virtual void SetAvoidTollRoads(bool avoid) = 0;
    virtual void SetAvoidTurnAround(bool avoid) = 0;
    virtual void SetOptionFlag(bool flag) = 0;
    virtual void SetTrackSearchFlag(bool flag) = 0;
    virtual void SetTrafficMode(int32 mode) = 0;
    virtual void SetAvoidUnpavedRoads(bool avoid) = 0;
    virtual void SetAvoidCarpoolLanes(bool avoid) = 0;
    virtual void SetHeadingMatch(int32 match) = 0;
    virtual void SetHeadingTolerance(double degrees) = 0;
    virtual void SetSecondDirection(int32 value) = 0;
    virtual void SetNumberOfRequestedAlternativeRoutes(uint8 count) = 0;
    virtual void SetContext(int64 value, uint8 flag, uint32 number) = 0;
    virtual void SetTargetTime(uint32 secondsSince1970) = 0;
    virtual void SetHikingFlag(bool flag) = 0;
    // Stores min(count, 8).
    virtual void SetWaypointCandidates(uint32 count) = 0;
    virtual void SetTerrainProfile(bool build, float sampleDistance) = 0;
    // Moves each given vector into a new shared vector (null clears the member). With points,
    // the calculation type becomes OverTrack and the link groups and breaks start empty.
    // Answers trimmed.
    virtual bool SetTrack(TTrackPoints* points, TTrackControlPoints* controlPoints,
                          TTrackAltitudes* altitudes, bool trimmed) = 0;
    // Drops the part of the track already passed (see the implementation). False, changing
    // nothing, when no admissible segment past the first lies near enough.
    virtual bool TrimTrack(const Vec2<int32>& position, double heading, uint32 speedKmh) = 0;
    // Brings breaks and link groups back in line with the trimmed track.
    virtual void RealignTrack() = 0;
    virtual void SetBikeProfile(int32 profile, const TEBikeProfile& eBike, float hillFactor) = 0;
    virtual void SetPedestrianProfile(int32 profile) = 0;
    virtual void SetTruckProfile(const TTruckProfile& profile) = 0;
    virtual void SetCarProfile(const TCarProfile& profile) = 0;
    virtual void SetEVProfile(const TEVProfile& profile) = 0;
    // Moves ranges into a new shared vector (null clears it).
    virtual void SetRouteRanges(TRouteRanges* ranges, int32 quality) = 0;
    virtual void SetRangeRequest(bool flag) = 0;
    virtual void SetRerouteValues(uint32 travelTime, uint32 trafficDelay, uint32 linkCount,
                                  uint32 length, uint32 checksum) = 0;
    // Shares the stream; moves the links into a new shared vector (null clears it).
    virtual void SetPreviousRoute(const shared_ptr<BinMem>& stream, TPreviousRouteLinks* links) = 0;
    virtual void SetResultDetails(int32 details) = 0;
    virtual void SetDetailOption(int32 option) = 0;
    virtual void SetText(const StringW& text) = 0;
    virtual void SetEngineValue(int32 value) = 0;
    virtual void SetNavigationValues(int32 value1, int32 value2, int32 value3) = 0;
    // Keeps a copy of a readable stream; an unreadable (or null) one clears the member.
    virtual void SetExtraStream(BinMem* stream) = 0;
    virtual void SetFollowTrack(bool follow) = 0;
    virtual void SetIgnoreRestrictionsOverTrack(bool ignore) = 0;
    virtual void SetOptionPair(bool flag, int32 value) = 0;
    virtual void SetUpdateFlag(bool flag) = 0;
    virtual const CRoutePreferencesData& GetData() const = 0;
    // Writes the data into the state's preferences (traffic mode 0 with a track, the computed
    // IsHiking as hiking flag, the process-wide routing parameters when the module has none).
    // False when the state has no preferences object.
    virtual bool CopyToState(TRouteStateVector& state) const = 0;
};

class CRoutePreferencesModule : public IRoutePreferencesModule
{
public:
    explicit CRoutePreferencesModule(const IRoutingParameters* params) : m_data(params) {}
    explicit CRoutePreferencesModule(const CRoutePreferencesData& data) : m_data(data) {}

    // Traffic mode from the client's traffic avoidance (0 to 2): 0 gives 0; 1 gives 3 for the
    // fastest route type and 4 for the others; 2 gives 4.
    static int32 TrafficModeFromAvoidance(int32 avoidance, int32 routeType);

    void SetCalculationType(ERouteCalculationType type) override
    {
        m_data.m_eCalculationType = type;
    }
    void SetAuxiliaryIndex(int32 index) override { m_data.m_nAuxiliaryIndex = index; }
    void SetRouteType(int32 routeType) override { m_data.m_nRouteType = routeType; }
    void SetTransportMode(int32 mode) override { m_data.m_nTransportMode = mode; }
    void SetAvoidMotorways(bool avoid) override { m_data.m_bAvoidMotorways = avoid; }
    void SetAvoidFerries(bool avoid) override { m_data.m_bAvoidFerries = avoid; }
    void SetAvoidTollRoads(bool avoid) override { m_data.m_bAvoidTollRoads = avoid; }
    void SetAvoidTurnAround(bool avoid) override { m_data.m_bAvoidTurnAround = avoid; }
    void SetOptionFlag(bool flag) override { m_data.m_bOptionFlag = flag; }
    void SetTrackSearchFlag(bool flag) override { m_data.m_bTrackSearchFlag = flag; }
    void SetTrafficMode(int32 mode) override { m_data.m_nTrafficMode = mode; }
    void SetAvoidUnpavedRoads(bool avoid) override { m_data.m_bAvoidUnpavedRoads = avoid; }
    void SetAvoidCarpoolLanes(bool avoid) override { m_data.m_bAvoidCarpoolLanes = avoid; }
    void SetHeadingMatch(int32 match) override { m_data.m_nHeadingMatch = match; }
    void SetHeadingTolerance(double degrees) override { m_data.m_dHeadingTolerance = degrees; }
    void SetSecondDirection(int32 value) override { m_data.m_nSecondDirection = value; }
    void SetNumberOfRequestedAlternativeRoutes(uint8 count) override
    {
        m_data.m_ucAlternatives = count;
    }
    void SetContext(int64 value, uint8 flag, uint32 number) override;
    void SetTargetTime(uint32 secondsSince1970) override
    {
        m_data.m_uiTargetTime = secondsSince1970;
    }
    void SetHikingFlag(bool flag) override { m_data.m_bHikingFlag = flag; }
    void SetWaypointCandidates(uint32 count) override
    {
        m_data.m_uiWaypointCandidates = count < 8 ? count : 8;
    }
    void SetTerrainProfile(bool build, float sampleDistance) override;
    bool SetTrack(TTrackPoints* points, TTrackControlPoints* controlPoints,
                  TTrackAltitudes* altitudes, bool trimmed) override;
    bool TrimTrack(const Vec2<int32>& position, double heading, uint32 speedKmh) override;
    void RealignTrack() override;
    void SetBikeProfile(int32 profile, const TEBikeProfile& eBike, float hillFactor) override;
    void SetPedestrianProfile(int32 profile) override { m_data.m_nPedestrianProfile = profile; }
    void SetTruckProfile(const TTruckProfile& profile) override { m_data.m_truckProfile = profile; }
    void SetCarProfile(const TCarProfile& profile) override { m_data.m_carProfile = profile; }
    void SetEVProfile(const TEVProfile& profile) override { m_data.m_evProfile = profile; }
    void SetRouteRanges(TRouteRanges* ranges, int32 quality) override;
    void SetRangeRequest(bool flag) override { m_data.m_bRangeRequest = flag; }
    void SetRerouteValues(uint32 travelTime, uint32 trafficDelay, uint32 linkCount, uint32 length,
                          uint32 checksum) override;
    void SetPreviousRoute(const shared_ptr<BinMem>& stream, TPreviousRouteLinks* links) override;
    void SetResultDetails(int32 details) override { m_data.m_nResultDetails = details; }
    void SetDetailOption(int32 option) override { m_data.m_nDetailOption = option; }
    void SetText(const StringW& text) override { m_data.m_sText = text; }
    void SetEngineValue(int32 value) override { m_data.m_nEngineValue = value; }
    void SetNavigationValues(int32 value1, int32 value2, int32 value3) override;
    void SetExtraStream(BinMem* stream) override;
    void SetFollowTrack(bool follow) override { m_data.m_bFollowTrack = follow; }
    void SetIgnoreRestrictionsOverTrack(bool ignore) override
    {
        m_data.m_bIgnoreRestrictionsOverTrack = ignore;
    }
    void SetOptionPair(bool flag, int32 value) override;
    void SetUpdateFlag(bool flag) override { m_data.m_bUpdateFlag = flag; }
    const CRoutePreferencesData& GetData() const override { return m_data; }
    bool CopyToState(TRouteStateVector& state) const override;

private:
    CRoutePreferencesData m_data;
};

} // namespace zp
