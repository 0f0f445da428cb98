// RouteDecode: the route serializer reading a 500 km serialised route (5,000 links of 100 m with
// four shape points each, altitudes, names every tenth link, 500 route elements with guidance)
// into a fresh route state (made and released outside the timing), against the bare struct decoder walking the same bytes through the
// same record tree into reused scratch records: no objects made, link bytes copied but not
// decoded ("structdecoder").

#include "BenchMain.h"
#include "RouteTestEncoder.h"

#include "Serializer/RouteSerializerImpl.h"

#include "Platform/Internet/CommBuffersIn.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace zp;

std::string g_bytes;

shared_ptr<TRouteStateVector> EmptyState()
{
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    state->m_pPreferences = make_shared<CRoutePreferencesData>();
    state->m_pWaypoints = make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = make_shared<CRouteCollectionData>();
    return state;
}

// 500 km east from 0/0: 100 m is about 2,900 map units at the equator.
std::string MakeRoute()
{
    shared_ptr<TRouteStateVector> state = EmptyState();
    IRouteWaypointData::TWaypoints& wps = state->m_pWaypoints->GetWaypoints();
    for (int i = 0; i < 2; ++i) {
        shared_ptr<CRouteWaypoint> w = make_shared<CRouteWaypoint>(0);
        CCoordinate c;
        c.SetFromIntPosition(Vec2<int32>(i * 14400000, 0));
        w->SetPosition(c);
        wps.push_back(w);
    }
    shared_ptr<CBaseRoute> route = make_shared<CBaseRoute>(0, 0);
    CRouteDescription& d = route->GetDescription();
    d.m_timeDistance.Set(18000, 500000);
    shared_ptr<CRDSegment> segment = make_shared<CRDSegment>();
    segment->m_departure = wps[0];
    segment->m_destination = wps[1];
    int32 x = 0;
    for (uint32 e = 0; e < 500; ++e) {
        shared_ptr<CRDRouteElement> element = make_shared<CRDRouteElement>();
        element->m_guidance.m_direction.m_nDirection = e % 26;
        element->m_guidance.m_dHeading = 90.0;
        element->m_timeDistance.Set(36, 1000);
        for (uint32 l = 0; l < 10; ++l) {
            shared_ptr<CRDRouteLink> link = make_shared<CRDRouteLink>();
            link->m_nLinkId = 1000000 + e * 10 + l;
            link->m_nLinkKind = 0;
            link->m_timeDistance.Set(4, 100);
            link->m_timeDistanceToElementEnd.Set(36 - 4 * l, 1000 - 100 * l);
            CRDRouteLinkAttributes& a = link->m_attributes;
            a.m_nClass = 3;
            a.m_dSpeed = 25.0;
            a.SetSpeedLimit(27.5, nullptr, 0);
            a.m_sText.Set("DEU");
            a.m_nRouteDataValue = 5;
            DBReader::TLinkName name;
            name.strName.Set(e % 2 ? "Bundesstraße 1" : "Landesstraße 42");
            a.m_names.push_back(name);
            link->m_envelope.minX = x;
            link->m_envelope.maxX = x + 2900;
            for (int p = 0; p < 4; ++p) {
                CCoordinate c;
                c.SetFromIntPosition(Vec2<int32>(x + p * 966, (p % 2) * 40));
                c.SetAltitude(200.0 + (l + p) % 7);
                link->AppendShapePoint(c);
            }
            x += 2898;
            element->m_links.push_back(link);
        }
        segment->m_elements.push_back(element);
    }
    d.m_segments.push_back(segment);
    state->m_pRouteCollection->GetRoutes().push_back(route);
    state->m_pRouteCollection->SetResultCode(0);
    return rstest::CRouteTestEncoder().EncodeState(*state);
}

void RouteDecodeOurs(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        shared_ptr<TRouteStateVector> state = EmptyState();
        s.ResumeTiming();
        CRouteSerializer serializer(4);
        if (!serializer.Attach(state) ||
            !serializer.Deserialize(reinterpret_cast<const uint8*>(g_bytes.data()),
                                    static_cast<uint32>(g_bytes.size())) ||
            !serializer.IsRouteComplete()) {
            s.SkipWithError("decode failed");
            break;
        }
        serializer.Detach();
        benchmark::DoNotOptimize(state->m_pRouteCollection->GetRoutes().size());
        // Giving the routes back is not part of reading them.
        s.PauseTiming();
        state.reset();
        s.ResumeTiming();
    }
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(g_bytes.size()));
}

// The bare walk: every record of the tree registered with its scalar fields into scratch
// values, lists into reused single records, link bytes into one buffer.
struct TBare
{
    uint64 v[24] = {};
    double dbl[4] = {};
    StringA text;
    BinMem bytes;

    bool Scalars(StructDecoder& d, uint32 first, uint32 last)
    {
        for (uint32 f = first; f <= last; ++f)
            if (!d.AddField(f, &v[f % 24]))
                return false;
        return true;
    }
    bool Record(StructDecoder& d, uint32 field, function<bool, StructDecoder&, TBare&> setup)
    {
        return d.AddStruct(field, this, setup);
    }
};

struct TBareRoute
{
    TBare scratch;
    function<bool, StructDecoder&, TBare&> td, coordinate, waypoint, waypoints, guidance, link,
        element, segment, description, route, collection;

    TBareRoute()
    {
        td = [](StructDecoder& d, TBare& b) { return b.Scalars(d, 1, 6); };
        coordinate = [](StructDecoder& d, TBare& b) {
            return d.AddField(1, &b.dbl[0]) && d.AddField(2, &b.dbl[1]) &&
                   d.AddField(3, &b.dbl[2]) && b.Scalars(d, 4, 4);
        };
        waypoint = [this](StructDecoder& d, TBare& b) {
            return b.Record(d, 1, coordinate) && b.Record(d, 5, coordinate) &&
                   d.AddField(9, &b.text) && b.Scalars(d, 10, 13) &&
                   d.AddField(14, &b.dbl[0]) && d.AddField(15, &b.dbl[1]) &&
                   b.Scalars(d, 16, 19);
        };
        waypoints = [this](StructDecoder& d, TBare& b) {
            return b.Scalars(d, 1, 1) && b.Record(d, 2, waypoint);
        };
        guidance = [this](StructDecoder& d, TBare& b) {
            return b.Record(d, 1, coordinate) && d.AddField(9, &b.dbl[3]) &&
                   b.Scalars(d, 11, 14);
        };
        link = [](StructDecoder& d, TBare& b) { return d.AddField(25, &b.bytes); };
        element = [this](StructDecoder& d, TBare& b) {
            return b.Record(d, 5, td) && b.Record(d, 7, td) && b.Record(d, 9, td) &&
                   b.Scalars(d, 11, 11) && b.Record(d, 12, guidance) && b.Record(d, 13, link);
        };
        segment = [this](StructDecoder& d, TBare& b) {
            return b.Record(d, 1, td) && b.Scalars(d, 3, 4) && b.Scalars(d, 10, 12) &&
                   b.Record(d, 13, element);
        };
        description = [this](StructDecoder& d, TBare& b) {
            return d.AddField(1, &b.text) && b.Scalars(d, 2, 4) && b.Record(d, 10, td) &&
                   b.Scalars(d, 12, 12) && b.Record(d, 13, segment);
        };
        route = [this](StructDecoder& d, TBare& b) {
            return b.Scalars(d, 1, 2) && b.Scalars(d, 4, 8) && b.Scalars(d, 11, 11) &&
                   b.Record(d, 9, description);
        };
        collection = [this](StructDecoder& d, TBare& b) {
            return b.Scalars(d, 1, 2) && b.Record(d, 3, route);
        };
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return scratch.Scalars(d, 1, 1) && scratch.Record(d, 3, waypoints) &&
               scratch.Record(d, 4, collection);
    }
};

void RouteDecodeBare(benchmark::State& s)
{
    TBareRoute bare;
    for (auto _ : s) {
        _CBMainStructDecoderRef<TBareRoute> decoder(bare);
        BinMem in(g_bytes.data(), g_bytes.size(), false);
        if (StructDecoder::DecodeAll(decoder, in) != CBDone) {
            s.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(bare.scratch.v[1]);
    }
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(g_bytes.size()));
}

bool SetUp()
{
    g_bytes = MakeRoute();
    benchmark::RegisterBenchmark("RouteDecode:ours", RouteDecodeOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RouteDecode:structdecoder", RouteDecodeBare)
        ->Unit(benchmark::kMillisecond);
    return !g_bytes.empty();
}

} // namespace

const zp::bench::BenchHooks g_hooks(SetUp);
