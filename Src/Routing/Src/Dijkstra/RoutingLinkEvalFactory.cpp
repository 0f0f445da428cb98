// CreateLinkEvaluator: the one link evaluator of a path search, by transport mode, route type,
// traffic avoidance and the request's wrappers.

#include "Routing/Dijkstra/RoutingLinkEvalWrappers.h"

#include <cstring>

namespace zp {

namespace {

template <class T> shared_ptr<CRoutingLinkEval> Make()
{
    return shared_ptr<CRoutingLinkEval>(make_shared<T>());
}

template <template <class> class TWrap> shared_ptr<CRoutingLinkEval> OverTrack(int32 mode,
                                                                              int32 routeType,
                                                                              int32 ebikeKind)
{
    switch (mode) {
    case kTransportCar:
    case kTransportLorry:
        return routeType != kRouteTypeFastest ? Make<TWrap<CAutoShortestRoutingLinkEval>>()
                                              : Make<TWrap<CAutoFastestRoutingLinkEval>>();
    case kTransportPedestrian:
        return Make<TWrap<CPedestrianRoutingLinkEval>>();
    case kTransportBicycle:
        return routeType == kRouteTypeEconomic && ebikeKind != 0
                   ? Make<TWrap<CElectricBikeRoutingLinkEval>>()
                   : Make<TWrap<CBikeRoutingLinkEval>>();
    default:
        return shared_ptr<CRoutingLinkEval>();
    }
}

// Creates T and lets configure set it up before it is handed out as the base.
template <class T, class F> shared_ptr<CRoutingLinkEval> MakeWith(F& configure)
{
    shared_ptr<T> typed = make_shared<T>();
    if (typed)
        configure(*typed);
    return shared_ptr<CRoutingLinkEval>(typed);
}

// The car evaluator E wrapped as the request asks (TWrap<E>, or E itself).
template <template <class> class TWrap, class F>
shared_ptr<CRoutingLinkEval> CarWith(int32 routeType, int32 trafficMode, bool haveTraffic,
                                     F configure)
{
    if (routeType != kRouteTypeFastest)
        return trafficMode != 0 ? MakeWith<TWrap<CAutoShortestRoutingLinkEval_Roadblock>>(configure)
                                : MakeWith<TWrap<CAutoShortestRoutingLinkEval>>(configure);
    if (trafficMode != 0 && haveTraffic)
        return trafficMode == 4 ? MakeWith<TWrap<CAutoFastestRoutingLinkEval_Roadblock>>(configure)
                                : MakeWith<TWrap<CAutoFastestRoutingLinkEval_Traffic>>(configure);
    return MakeWith<TWrap<CAutoFastestRoutingLinkEval>>(configure);
}

template <class T> using TPlain = T;

} // namespace

double GetLorryMaxSpeed(const TTruckProfile& profile)
{
    double speed = 0.0;
    static_assert(sizeof(TTruckProfile) >= 16, "the second 64-bit value");
    std::memcpy(&speed, reinterpret_cast<const uint8*>(&profile) + 8, sizeof(speed));
    return speed > 0.0 ? speed : 0.0; // NaN and negatives: none
}

shared_ptr<CRoutingLinkEval> CreateLinkEvaluator(const IRouteWaypoint* start,
                                                 const IRouteWaypoint* destination,
                                                 const IRoutePreferencesData& prefs,
                                                 DBTools::CDBTools* tools,
                                                 ITrafficHelper* traffic,
                                                 IUserRoadblocks* roadblocks,
                                                 CRoutingCDMEval* cdm, bool allowClosedLinks,
                                                 bool overTrack)
{
    const int32 mode = prefs.GetTransportMode();
    const int32 routeType = prefs.GetRouteType();
    const int32 ebikeKind = static_cast<int32>(prefs.GetEBikeProfile().arrValues[0]);
    shared_ptr<CRoutingLinkEval> eval;
    if (overTrack) {
        eval = prefs.GetIgnoreRestrictionsOverTrack()
                   ? OverTrack<COverTrackRoutingLinkEval_NoRestrictions>(mode, routeType, ebikeKind)
                   : OverTrack<COverTrackRoutingLinkEval>(mode, routeType, ebikeKind);
    } else if (mode == kTransportPedestrian) {
        eval = Make<CPedestrianRoutingLinkEval>();
    } else if (mode == kTransportBicycle) {
        eval = OverTrack<TPlain>(mode, routeType, ebikeKind);
    } else if (mode == kTransportCar || mode == kTransportLorry) {
        const int32 trafficMode = prefs.GetTrafficMode();
        const double lorryMax = mode == kTransportLorry ? GetLorryMaxSpeed(prefs.GetTruckProfile())
                                                        : 0.0;
        auto nothing = [](CRoutingLinkEval&) {};
        if (lorryMax > 0.0) {
            const int32 kmh = DoubleToInt32Round(lorryMax * 3.6);
            const uint8 cap = static_cast<uint8>(kmh > 255 ? 255 : kmh);
            eval = CarWith<CMaxAutoSpeedRoutingLinkEval>(routeType, trafficMode, traffic != nullptr,
                                                         [cap](auto& e) { e.SetMaxSpeed(cap); });
        } else if (prefs.GetEmergencyVehicle()) {
            eval = CarWith<CEmergencyVehicleRoutingLinkEval>(routeType, trafficMode,
                                                             traffic != nullptr, nothing);
        } else {
            eval = CarWith<TPlain>(routeType, trafficMode, traffic != nullptr, nothing);
        }
    }
    if (!eval)
        return eval;
    if (!eval->Init(start, destination, prefs, tools, traffic, roadblocks, cdm, allowClosedLinks))
        eval.reset();
    return eval;
}

} // namespace zp
