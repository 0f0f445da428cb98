// libFuzzer target for the parameters resource ("t39traffic" and top-level groups): each input
// is decoded into fresh routing and traffic stores, whose completion must leave at least one
// bike profile and sorted length steps. Memory errors are the sanitizers' to find. The corpus is
// also replayed by a normal test through this same function.

#include "ParamsResourceDecoder.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace zp;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "TrafficResourceFuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started)
        return 0;
    TRoutingParamStore routing(CDefRoutingParams::GetInstance());
    TTrafficParamStore traffic;
    BinMem resource(data, size, false);
    if (TResDecoder::Decode(resource, routing, traffic)) {
        Check(!routing.profiles.empty(), "a complete decode left no bike profile");
        for (uint64 i = 1; i < routing.lengthSteps.size(); ++i)
            Check(routing.lengthSteps[i - 1].first <= routing.lengthSteps[i].first,
                  "length steps out of order");
        Check(traffic.nProviders <= TTrafficParamStore::KMaxProviders, "too many providers");
    }
    return 0;
}
