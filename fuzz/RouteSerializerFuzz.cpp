// libFuzzer target for the serialised route of online routing services, read into an empty route
// state in two blocks (the first input byte chooses where the response is cut). A whole route that
// reads in is written again by the tests' encoder; what it writes must read back, and after one
// more round reading and writing must give the same bytes. A failed read must leave no waypoint
// and no route.
// Memory errors are the sanitizers' to find. The corpus is also replayed by a normal test through
// this same function.

#include "RouteTestEncoder.h"

#include "Serializer/RouteSerializerImpl.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "RouteSerializerFuzz: %s\n", what);
        std::abort();
    }
}

shared_ptr<TRouteStateVector> EmptyState()
{
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    state->m_pPreferences = make_shared<CRoutePreferencesData>();
    state->m_pWaypoints = make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = make_shared<CRouteCollectionData>();
    return state;
}

// The map values the reader is given: 10 altitude units per metre, profile samples 10 m apart.
bool Read(const shared_ptr<TRouteStateVector>& state, const uint8* data, size_t size, size_t cut,
          bool* complete)
{
    *complete = true;
    CRouteSerializer serializer(4);
    if (!serializer.Attach(state))
        return false;
    serializer.GetContext().m_ucAltitudeScale = 10;
    serializer.GetContext().m_usProfileStep = 10;
    bool ok = serializer.Deserialize(data, static_cast<uint32>(cut)) &&
              serializer.Deserialize(data + cut, static_cast<uint32>(size - cut));
    // A response that stops inside a route is refused by its caller: no whole route to check.
    if (ok && !serializer.IsRouteComplete())
        *complete = false;
    serializer.Detach();
    return ok;
}

std::string Write(TRouteStateVector& state)
{
    rstest::TEncodeOptions options;
    options.altitudeScale = 10;
    return rstest::CRouteTestEncoder(options).EncodeState(state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size == 0)
        return 0;
    const size_t cut = (size - 1) * data[0] / 255;
    shared_ptr<TRouteStateVector> state = EmptyState();
    bool complete = true;
    if (!Read(state, data + 1, size - 1, cut, &complete)) {
        Check(state->m_pWaypoints->GetWaypoints().size() == 0, "a failed read kept waypoints");
        Check(state->m_pRouteCollection->GetRoutes().size() == 0, "a failed read kept routes");
        return 0;
    }
    if (!complete)
        return 0;
    // The first writing may still drop what the objects keep but cannot give back (a
    // coordinate value without its flag); from then on reading and writing must agree.
    std::string written = Write(*state);
    std::string previous;
    for (int round = 0; round < 2; ++round) {
        shared_ptr<TRouteStateVector> again = EmptyState();
        Check(Read(again, reinterpret_cast<const uint8*>(written.data()), written.size(),
                   written.size() / 2, &complete) &&
                  complete,
              "the written route does not read back");
        previous = written;
        written = Write(*again);
    }
    Check(written == previous, "the route read back writes other bytes");
    return 0;
}
