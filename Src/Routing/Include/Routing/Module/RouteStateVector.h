#pragma once

// The request bundle of one route calculation (TRouteStateVector) and its small result objects:
// the matched waypoint list, the route collection with the calculation's result code, the
// progress record and the calculated route (CBaseRoute) with its public-transport part.
//
// Threads: the bundle is built on the calling thread and then used by the single route
// calculation thread. The only cross-thread access is the progress record's cancel flag (any
// thread may Cancel; the calculation polls IsCancelled). Reference counts change atomically.

#include "Routing/Description/RouteDescription.h"
#include "Routing/Module/RoutePreferences.h"
#include "Routing/Module/RouteWaypoint.h"

#include "DBTools/DBTools.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

#include <atomic>

namespace zp {

class ITrafficHelper;

// Result codes of the route collection.
constexpr int32 kRouteResultOk = 0;
constexpr int32 kRouteResultFailed = 1;
constexpr int32 kRouteResultNoLinkArray = 5;
constexpr int32 kRouteResultNoMemory = 7;
constexpr int32 kRouteResultRunning = 8;
constexpr int32 kRouteResultSameRoute = 9;
constexpr int32 kRouteResultCancelled = 11;
constexpr int32 kRouteResultNoLink = 15;
constexpr int32 kRouteResultNoCollection = 19; // answered, never stored
constexpr int32 kRouteResultMatching = 20;
constexpr int32 kRouteResultBuilding = 22;
constexpr int32 kRouteResultRetryUF = 38;

class IRouteWaypointData : public zpAlloc
{
public:
    using TWaypoints = vector<shared_ptr<IRouteWaypoint>>;

    virtual ~IRouteWaypointData() = default;
    // At least one waypoint and a match time (set only by a successful matching).
    virtual bool IsValid() const = 0;
    virtual int64& GetMatchTime() = 0;
    virtual const TWaypoints& GetWaypoints() const = 0;
    virtual TWaypoints& GetWaypoints() = 0;
};

class CRouteWaypointData : public IRouteWaypointData
{
public:
    bool IsValid() const override { return !m_arrWaypoints.empty() && m_nMatchTime != 0; }
    int64& GetMatchTime() override { return m_nMatchTime; }
    const TWaypoints& GetWaypoints() const override { return m_arrWaypoints; }
    TWaypoints& GetWaypoints() override { return m_arrWaypoints; }

private:
    TWaypoints m_arrWaypoints; // in route order
    int64 m_nMatchTime = 0;    // 100-ns ticks since 1601 (UTC)
};

class IPTRoute : public zpAlloc
{
public:
    virtual ~IPTRoute() = default;
    virtual bool HasPublicTransport() const = 0;
    virtual uint16 GetPTValue() const = 0;
    virtual const StringW& GetPTText() const = 0;
    virtual vector<shared_ptr<zpAlloc>>& GetPTParts() = 0;
    virtual uint8 GetPTByte() const = 0;
};

// Public-transport data of a route, filled by the public-transport strategy and the route
// serialisation; all zero or empty at construction.
class CPTRoute : public IPTRoute
{
public:
    bool HasPublicTransport() const override { return m_bPresent != 0; }
    uint16 GetPTValue() const override { return m_usValue; }
    const StringW& GetPTText() const override { return m_sText; }
    vector<shared_ptr<zpAlloc>>& GetPTParts() override { return m_arrParts; }
    uint8 GetPTByte() const override { return m_ucByte; }

    uint8 m_bPresent = 0;
    uint16 m_usValue = 0;
    StringW m_sText;
    uint8 m_ucByte = 0;
    int64 m_nDepartureTime = 0; // 100-ns ticks since 1601; copied into the description
    vector<shared_ptr<zpAlloc>> m_arrParts;
};

class IBaseRoute : public zpAlloc
{
public:
    virtual ~IBaseRoute() = default;
    // Links when there are any, else the description's segments.
    virtual bool HasContent() const = 0;
    // The link deque, created empty on first call; null when it cannot be allocated.
    virtual TRCLinkDeque* GetRouteCalculationLinks() = 0;
    virtual CRouteDescription& GetDescription() = 0;
    virtual int64 GetUniqueLinkId() const = 0;
    virtual uint8 GetUniqueLinkDirection() const = 0;
    virtual uint32 GetAllowedCostDifference() const = 0;
    virtual void SetAllowedCostDifference(uint32 difference) = 0;
    virtual IPTRoute& GetPTRoute() = 0;
};

class CBaseRoute : public IBaseRoute
{
public:
    // flag: the calculation module's route flag (bit 2 keeps silenced manoeuvres);
    // value: the preferences' target time.
    CBaseRoute(uint8 flag, uint32 value) : m_ucCreationFlag(flag), m_uiCreationValue(value) {}
    CBaseRoute(const CBaseRoute&) = delete;
    CBaseRoute& operator=(const CBaseRoute&) = delete;
    // Deletes every link, then the deque; then the public-transport part and the description.
    ~CBaseRoute() override;

    bool HasContent() const override;
    TRCLinkDeque* GetRouteCalculationLinks() override { return GetLinkDeque(); }
    CRouteDescription& GetDescription() override { return m_description; }
    int64 GetUniqueLinkId() const override { return m_nUniqueLinkId; }
    uint8 GetUniqueLinkDirection() const override { return m_ucUniqueLinkDirection; }
    uint32 GetAllowedCostDifference() const override { return m_uiAllowedCostDifference; }
    void SetAllowedCostDifference(uint32 difference) override
    {
        m_uiAllowedCostDifference = difference;
    }
    IPTRoute& GetPTRoute() override { return m_ptRoute; }

    // The non-virtual form of GetRouteCalculationLinks.
    TRCLinkDeque* GetLinkDeque();
    uint8 GetCreationFlag() const { return m_ucCreationFlag; }
    uint32 GetCreationValue() const { return m_uiCreationValue; }
    // A route read from a serialised response receives its construction values afterwards.
    void SetCreationValues(uint8 flag, uint32 value)
    {
        m_ucCreationFlag = flag;
        m_uiCreationValue = value;
    }

    // Written by the strategies: the link that tells this route apart (0 for the best route).
    int64 m_nUniqueLinkId = 0;
    uint8 m_ucUniqueLinkDirection = 0;

private:
    TRCLinkDeque* m_pLinks = nullptr;
    CRouteDescription m_description;
    uint32 m_uiAllowedCostDifference = 0;
    uint8 m_ucCreationFlag;
    uint32 m_uiCreationValue;
    CPTRoute m_ptRoute;
};

class IRouteCollectionData : public zpAlloc
{
public:
    using TRoutes = vector<shared_ptr<IBaseRoute>>;

    virtual ~IRouteCollectionData() = default;
    // At least one route, a completion time and result code 0.
    virtual bool IsValid() const = 0;
    virtual int64& GetCompletionTime() = 0;
    // The first route is the main route, the others alternatives.
    virtual TRoutes& GetRoutes() = 0;
};

class CRouteCollectionData : public IRouteCollectionData
{
public:
    bool IsValid() const override
    {
        return !m_arrRoutes.empty() && m_nCompletionTime != 0 && m_nResultCode == kRouteResultOk;
    }
    int64& GetCompletionTime() override { return m_nCompletionTime; }
    TRoutes& GetRoutes() override { return m_arrRoutes; }

    int32 GetResultCode() const { return m_nResultCode; }
    void SetResultCode(int32 code) { m_nResultCode = code; }

private:
    int64 m_nCompletionTime = 0; // 100-ns ticks since 1601 (UTC)
    TRoutes m_arrRoutes;
    // Every writer sets it before it is read; a fresh collection answers "calculation failed".
    int32 m_nResultCode = kRouteResultFailed;
};

class IRouteProgressData : public zpAlloc
{
public:
    virtual ~IRouteProgressData() = default;
    virtual bool IsValid() const = 0;
    virtual int32 GetPhase() const = 0;
    virtual int32 GetState() const = 0;
    virtual double GetPercent() const = 0;
    virtual const ICoordinate& GetStartPosition() const = 0;
    // Any thread.
    virtual void Cancel() = 0;
    // Any thread.
    virtual bool IsCancelled() const = 0;
};

class CRouteProgressData : public IRouteProgressData
{
public:
    static constexpr int32 KInvalidState = 3;

    bool IsValid() const override { return m_nState != KInvalidState; }
    int32 GetPhase() const override { return m_nPhase; }
    int32 GetState() const override { return m_nState; }
    double GetPercent() const override { return m_dPercent; }
    const ICoordinate& GetStartPosition() const override { return m_startPosition; }
    void Cancel() override { m_bCancel.store(1, std::memory_order_relaxed); }
    bool IsCancelled() const override { return m_bCancel.load(std::memory_order_relaxed) != 0; }

    // Written by the calculation: phase 1 while descriptions are built; percent 0 to 100.
    int32 m_nPhase = 0;
    int32 m_nState = 0;
    double m_dPercent = 0.0;
    CCoordinate m_startPosition;

private:
    std::atomic<uint8> m_bCancel{0};
};

// One calculation's bundle; always held by a shared_ptr. Members are destroyed in reverse
// order, the search object first.
struct TRouteStateVector : public zpAlloc
{
    using TReleaseSearchObject = void (*)(void* searchObject);

    TRouteStateVector() = default;
    TRouteStateVector(const TRouteStateVector&) = delete;
    TRouteStateVector& operator=(const TRouteStateVector&) = delete;
    ~TRouteStateVector();

    // A new bundle with fresh preferences (from params), waypoint list, route collection and
    // progress record, over the given map tools. Without them: map tools over the process-wide
    // map reader, else over a reader of our own opened on the first world map ("WM_*.map", by
    // name) in "Data\Res\" under the two roots, which the bundle then keeps. Empty when no map
    // can be opened or when any of the four members cannot be allocated: a calculation never
    // starts on a partial bundle. Any thread (opening a world map reads files).
    static shared_ptr<TRouteStateVector>
    CreateRouteStateVector(const shared_ptr<DBTools::CDBTools>& tools,
                           const IRoutingParameters* params);

    // The collection's result code; kRouteResultNoCollection without a collection.
    int32 GetResultCode() const;
    // Stores the code in the collection when there is one.
    void SetResultCode(int32 code);
    shared_ptr<DBTools::CDBTools> GetDBTools() const { return m_pDBTools; }
    bool HasMapTools() const { return m_bHasMapTools != 0; }
    // Preferences, waypoints, route collection and progress record are all present.
    bool IsComplete() const;

    shared_ptr<CRoutePreferencesData> m_pPreferences;
    shared_ptr<CRouteWaypointData> m_pWaypoints;
    shared_ptr<CRouteCollectionData> m_pRouteCollection;
    shared_ptr<CRouteProgressData> m_pProgress;
    uint64 m_ullReserved = 0;
    ITrafficHelper* m_pTrafficHelper = nullptr; // not owned; set by the engine per calculation
    const void* m_pUserRoadblocks = nullptr;    // not owned; passed to every path search
    IEVHelper* m_pEVHelper = nullptr;           // not owned
    // The persistent search object of the many-to-many strategy with its stored-segment table;
    // owned: released through its release function with the bundle (or when replaced).
    void* m_pSearchObject = nullptr;
    TReleaseSearchObject m_pfnReleaseSearchObject = nullptr;
    uint8 m_bKeepSearch = 0;
    shared_ptr<DBTools::CDBTools> m_pDBTools;
    // The world-map reader the factory opened itself (no map tools given, no process-wide
    // reader); empty otherwise.
    shared_ptr<DBReader::CDBReader> m_pMapReader;
    uint8 m_bHasMapTools = 0;
    // The request kind that an online response carries (the route-description module tests it
    // for 1); 0 for offline calculations.
    uint32 m_uiRequestKind = 0;

    // Releases the search object, if any, and forgets it.
    void ReleaseSearchObject();
};

} // namespace zp
