#pragma once

// The two process-wide parameter stores (null until the first load). Main thread writes them;
// readers follow the rules of CRoutingParams and CTrafficParams.

namespace zp {

struct TRoutingParamStore;
struct TTrafficParamStore;

namespace ParamsStores {
extern TRoutingParamStore* s_routing;
extern TTrafficParamStore* s_traffic;
} // namespace ParamsStores

} // namespace zp
