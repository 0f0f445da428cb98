// The process-wide routing parameters: instance holder, routing store, resource path and load.

#include "Routing/Helpers/TrafficAndRoutingParameters.h"

#include "ParamsResourceDecoder.h"
#include "ParamsStores.h"
#include "Routing/Helpers/RoutingParamStore.h"
#include "Routing/Helpers/TrafficParams.h"

#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <atomic>
#include <cstring>
#include <new>

namespace zp {

TRoutingParamStore* ParamsStores::s_routing = nullptr;
TTrafficParamStore* ParamsStores::s_traffic = nullptr;

namespace {

using ParamsStores::s_routing;
using ParamsStores::s_traffic;

// Main thread only; see the header.
weak_ptr<CRoutingParams> s_instance;
// Null for none; allocated only while a folder is set, so nothing outlives the memory manager.
StringW* s_folder = nullptr;

std::atomic<int32> s_calculations{0};

const wchar16 KResourceName[] = u"Data\\Res\\Traffic.proto";

// The whole file in memory; false when it cannot be opened or read.
bool ReadFile(const StringW& path, vector<uint8>& out)
{
    if (path.GetLength() == 0)
        return false;
    BinFile file;
    if (!file.Open(path.GetPtr(), FileRead))
        return false;
    const int64 size = file.GetSize();
    bool ok = size >= 0 && out.resize(static_cast<uint64>(size)) &&
              file.Read(out.data(), static_cast<uint64>(size)) == static_cast<uint64>(size);
    file.Close();
    out.clear_alloc_failed();
    return ok;
}

} // namespace

CRoutingParams::~CRoutingParams()
{
    if (s_instance._object() == this)
        s_instance.reset();
    DropStore();
}

shared_ptr<CRoutingParams> CRoutingParams::GetInstance()
{
    shared_ptr<CRoutingParams> p = s_instance.Lock();
    if (p)
        return p;
    p = make_shared<CRoutingParams>();
    if (!p)
        return p;
    s_instance = p;
    LoadResource();
    return p;
}

void CRoutingParams::SetInstance(const shared_ptr<CRoutingParams>& params)
{
    s_instance = params;
    LoadResource();
}

void CRoutingParams::BeginCalculation()
{
    s_calculations.fetch_add(1);
}
void CRoutingParams::EndCalculation()
{
    s_calculations.fetch_sub(1);
}
int32 CRoutingParams::GetRunningCalculations()
{
    return s_calculations.load();
}

void CRoutingParams::DropStore()
{
    delete s_routing;
    s_routing = nullptr;
}

bool CRoutingParams::SetTrafficResourceFolder(const wchar16* folder)
{
    if (!folder || !folder[0]) {
        delete s_folder;
        s_folder = nullptr;
        return true;
    }
    if (!s_folder)
        s_folder = new (std::nothrow) StringW();
    return s_folder && s_folder->Set(folder);
}

StringW CRoutingParams::GetTrafficResourcePath()
{
    StringW path;
    if (s_folder && s_folder->GetLength() != 0) {
        path.Set(s_folder->GetPtr());
        Path::Append(path, KResourceName);
        Path::MakeSlashes(path);
        return path;
    }
    if (!System::FindFirstFile(u"Data\\Res\\", u"Traffic.proto", path))
        path.Set(u"");
    return path;
}

bool CRoutingParams::LoadResource()
{
    if (s_routing && s_traffic)
        return true;
    // Whichever store is missing is built and filled; a store that lives on keeps its values,
    // its side of the resource going to a scratch store that is dropped afterwards.
    const bool newRouting = !s_routing;
    const bool newTraffic = !s_traffic;
    if (newRouting)
        s_routing = new TRoutingParamStore(CDefRoutingParams::GetInstance());
    if (newTraffic)
        s_traffic = new TTrafficParamStore();
    TRoutingParamStore* routing =
        newRouting ? s_routing : new TRoutingParamStore(CDefRoutingParams::GetInstance());
    TTrafficParamStore* traffic = newTraffic ? s_traffic : new TTrafficParamStore();
    bool ok = false;
    if (routing && traffic) {
        vector<uint8> bytes;
        if (ReadFile(GetTrafficResourcePath(), bytes)) {
            BinMem resource(bytes.data(), bytes.size(), false);
            ok = TResDecoder::Decode(resource, *routing, *traffic);
        } else {
            routing->Seed();
        }
        if (!ok)
            ZP_LOG(Log::Error, "<TrafficAndRoutingParams><LoadResouce> Decode fail !");
    }
    if (!newRouting)
        delete routing;
    if (!newTraffic)
        delete traffic;
    return ok;
}

const TRoutingParamStore& CRoutingParams::Store()
{
    // Without a loaded store the readers answer the construction values.
    static const TRoutingParamStore s_empty{shared_ptr<CDefRoutingParams>()};
    return s_routing ? *s_routing : s_empty;
}

uint32 CRoutingParams::GetPenaltyForEnteringRestrictedLinks(bool shortest, uint32 links) const
{
    const TRoutingParamStore& s = Store();
    switch (links) {
    case 1:
        return shortest ? s.uiRestrictedLinks1Shortest : s.uiRestrictedLinks1;
    case 2:
        return shortest ? s.uiRestrictedLinks2Shortest : s.uiRestrictedLinks2;
    case 4:
        return shortest ? s.uiRestrictedLinks4Shortest : s.uiRestrictedLinks4;
    default:
        ZP_ASSERT(false, "CRoutingParams::GetPenaltyForEnteringRestrictedLinks");
        return 4294967295u;
    }
}

uint32 CRoutingParams::GetNoThroughTrafficZonePenalty(bool shortest, bool entering) const
{
    const TRoutingParamStore& s = Store();
    if (entering)
        return shortest ? s.uiEnteringZoneShortest : s.uiEnteringZone;
    return shortest ? s.uiLeavingZoneShortest : s.uiLeavingZone;
}

uint32 CRoutingParams::GetFerryBoardingTime() const
{
    return Store().uiFerryBoardingTime;
}
uint32 CRoutingParams::GetMaxCarSpeed() const
{
    return Store().uiMaxCarSpeed;
}
float CRoutingParams::GetSearchLimitFactor() const
{
    return Store().fSearchLimitFactor;
}

const IRoutingParameters::TCarParams& CRoutingParams::GetCarParams() const
{
    return Store().car;
}
const IRoutingParameters::TBikeParams& CRoutingParams::GetBikeParams() const
{
    return Store().bike;
}
const IRoutingParameters::TEBikeParams& CRoutingParams::GetEBikeParams() const
{
    return Store().eBike;
}

const IRoutingParameters::TBikeProfileParams&
CRoutingParams::GetBikeProfileParams(uint32 profile) const
{
    const TRoutingParamStore& s = Store();
    for (const TRoutingParamStore::TBikeProfilePair& p : s.profiles) {
        if (p.first == profile)
            return p.second;
    }
    if (s.defaults)
        return s.defaults->GetBikeProfileParams(4294967295u);
    // No built-in set could be had: an all-zero profile, the base speed without factors.
    static const TBikeProfileParams s_none;
    return s_none;
}

const IRoutingParameters::TPedestrianParams& CRoutingParams::GetPedestrianParams() const
{
    return Store().pedestrian;
}
const IRoutingParameters::TPTParams& CRoutingParams::GetPTParams() const
{
    return Store().pt;
}
const IRoutingParameters::TTrackParams& CRoutingParams::GetTrackParams() const
{
    return Store().track;
}
const IRoutingParameters::TAlternativeThresholds& CRoutingParams::GetAlternativeThresholds() const
{
    return Store().altThresholds;
}
const IRoutingParameters::TEnvironmentParams& CRoutingParams::GetEnvironmentParams() const
{
    return Store().environment;
}

const vector<pair<uint32, uint32>>& CRoutingParams::GetLengthStepTable()
{
    return Store().lengthSteps;
}
const TNavigationParams& CRoutingParams::GetNavigationParams()
{
    return Store().navigation;
}
const TRidesharingParams& CRoutingParams::GetRidesharingParams()
{
    return Store().ridesharing;
}

const CRoutingParams::TTopic* CRoutingParams::GetRidesharingTopic(const char* name)
{
    StringA key;
    if (!name || !key.Set(name))
        return nullptr;
    const auto& topics = Store().ridesharing.topics;
    auto it = topics.find(key);
    return it == topics.end() ? nullptr : &it->second;
}

uint32 CRoutingParams::GetRidesharingValue2()
{
    return Store().ridesharing.uiValue2;
}
uint32 CRoutingParams::GetRidesharingValue3()
{
    return Store().ridesharing.uiValue3;
}

uint32 CRoutingParams::GetValue1()
{
    return Store().navigation.uiValue1;
}

uint32 CRoutingParams::GetAlarmRange()
{
    return Store().navigation.uiAlarmRange;
}

uint32 CRoutingParams::GetAlarmTimerPeriod()
{
    return Store().navigation.uiAlarmTimerPeriod;
}

uint32 CRoutingParams::GetValue14()
{
    return Store().navigation.uiValue14;
}

bool CRoutingParams::GetValue5()
{
    return Store().navigation.bValue5;
}

uint32 CRoutingParams::GetValue4()
{
    return Store().navigation.uiValue4;
}

uint32 CRoutingParams::GetTtsAnnounceMinTrafficDelay()
{
    return Store().navigation.uiTtsAnnounceMinTrafficDelay;
}

uint32 CRoutingParams::GetValue7()
{
    return Store().navigation.uiValue7;
}

uint32 CRoutingParams::GetValue8()
{
    return Store().navigation.uiValue8;
}

uint32 CRoutingParams::GetWaypointDropRadius()
{
    return Store().navigation.uiWaypointDropRadius;
}

float CRoutingParams::GetWaypointDropDistanceThreshold()
{
    return Store().navigation.fWaypointDropDistanceThreshold;
}

uint32 CRoutingParams::GetWaypointDropMinDistance()
{
    return Store().navigation.uiWaypointDropMinDistance;
}

uint32 CRoutingParams::GetValue12()
{
    return Store().navigation.uiValue12;
}

uint32 CRoutingParams::GetValue16()
{
    return Store().navigation.uiValue16;
}

uint32 CRoutingParams::GetValue13()
{
    return Store().navigation.uiValue13;
}

uint32 CRoutingParams::GetValue15()
{
    return Store().navigation.uiValue15;
}

uint32 CRoutingParams::GetValue17()
{
    return Store().navigation.uiValue17;
}

uint32 CRoutingParams::GetValue18()
{
    return Store().navigation.uiValue18;
}

uint32 CRoutingParams::GetValue19()
{
    return Store().navigation.uiValue19;
}

uint32 CRoutingParams::GetValue20()
{
    return Store().navigation.uiValue20;
}

uint32 CRoutingParams::GetValue21()
{
    return Store().navigation.uiValue21;
}

uint32 CRoutingParams::GetValue22()
{
    return Store().navigation.uiValue22;
}

uint32 CRoutingParams::GetValue23()
{
    return Store().navigation.uiValue23;
}

uint32 CRoutingParams::GetValue24()
{
    return Store().navigation.uiValue24;
}

uint32 CRoutingParams::GetValue25()
{
    return Store().navigation.uiValue25;
}

uint32 CRoutingParams::GetValue26()
{
    return Store().navigation.uiValue26;
}

uint32 CRoutingParams::GetValue27()
{
    return Store().navigation.uiValue27;
}

uint32 CRoutingParams::GetValue28()
{
    return Store().navigation.uiValue28;
}

uint32 CRoutingParams::GetValue29()
{
    return Store().navigation.uiValue29;
}

uint32 CRoutingParams::GetValue30()
{
    return Store().navigation.uiValue30;
}

uint32 CRoutingParams::GetValue31()
{
    return Store().navigation.uiValue31;
}

uint32 CRoutingParams::GetValue32()
{
    return Store().navigation.uiValue32;
}

uint32 CRoutingParams::GetValue33()
{
    return Store().navigation.uiValue33;
}

uint32 CRoutingParams::GetValue34()
{
    return Store().navigation.uiValue34;
}

uint32 CRoutingParams::GetValue35()
{
    return Store().navigation.uiValue35;
}

uint32 CRoutingParams::GetValue36()
{
    return Store().navigation.uiValue36;
}

uint32 CRoutingParams::GetValue37()
{
    return Store().navigation.uiValue37;
}

uint32 CRoutingParams::GetValue38()
{
    return Store().navigation.uiValue38;
}

uint32 CRoutingParams::GetValue39()
{
    return Store().navigation.uiValue39;
}

uint32 CRoutingParams::GetValue40()
{
    return Store().navigation.uiValue40;
}

uint32 CRoutingParams::GetValue41()
{
    return Store().navigation.uiValue41;
}

uint32 CRoutingParams::GetValue42()
{
    return Store().navigation.uiValue42;
}

uint32 CRoutingParams::GetValue43()
{
    return Store().navigation.uiValue43;
}

uint32 CRoutingParams::GetValue44()
{
    return Store().navigation.uiValue44;
}

uint32 CRoutingParams::GetValue45()
{
    return Store().navigation.uiValue45;
}

uint32 CRoutingParams::GetValue46()
{
    return Store().navigation.uiValue46;
}

uint32 CRoutingParams::GetValue47()
{
    return Store().navigation.uiValue47;
}

uint32 CRoutingParams::GetValue48()
{
    return Store().navigation.uiValue48;
}

uint32 CRoutingParams::GetValue49()
{
    return Store().navigation.uiValue49;
}

uint32 CRoutingParams::GetValue50()
{
    return Store().navigation.uiValue50;
}

uint32 CRoutingParams::GetValue51()
{
    return Store().navigation.uiValue51;
}

uint32 CRoutingParams::GetValue52()
{
    return Store().navigation.uiValue52;
}

uint32 CRoutingParams::GetValue53()
{
    return Store().navigation.uiValue53;
}

uint32 CRoutingParams::GetValue54()
{
    return Store().navigation.uiValue54;
}

uint32 CRoutingParams::GetValue55()
{
    return Store().navigation.uiValue55;
}

uint32 CRoutingParams::GetValue56()
{
    return Store().navigation.uiValue56;
}

uint32 CRoutingParams::GetValue57()
{
    return Store().navigation.uiValue57;
}

uint32 CRoutingParams::GetValue58()
{
    return Store().navigation.uiValue58;
}

uint32 CRoutingParams::GetValue59()
{
    return Store().navigation.uiValue59;
}

uint32 CRoutingParams::GetValue60()
{
    return Store().navigation.uiValue60;
}

uint32 CRoutingParams::GetValue61()
{
    return Store().navigation.uiValue61;
}

uint32 CRoutingParams::GetValue62()
{
    return Store().navigation.uiValue62;
}

uint32 CRoutingParams::GetValue63()
{
    return Store().navigation.uiValue63;
}

uint32 CRoutingParams::GetValue64()
{
    return Store().navigation.uiValue64;
}

uint32 CRoutingParams::GetValue65()
{
    return Store().navigation.uiValue65;
}
} // namespace zp
