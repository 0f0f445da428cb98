#pragma once

// The globe's online permission bound to the data provider controller. The scene controller
// keeps the controller (it creates it for its scene) and calls BindGlobeOnlinePermission for
// every globe it creates; from then on the globe's IsOnlineAllowed asks the controller's data
// location, anew on each call, whether provider kind 2 (the elevation and raster tiles that the
// globe shows) may come from online services. The binding holds the controller weakly: once the
// controller is gone the globe is offline, as it is without a binding.
//
// Threads: bind on the thread that owns the globe; the query runs on the render thread.

#include "Platform/STL/stl_shared_ptr.h"

namespace dp {
class CDataProviderController;
}

namespace zp {

class CAmbrel;

// The provider kind whose permission the globe asks.
constexpr uint8 KGlobeOnlineKind = 2;

void BindGlobeOnlinePermission(CAmbrel& globe,
                               const shared_ptr<dp::CDataProviderController>& controller);

} // namespace zp
