#pragma once

// The icon factory the SDK gives its icon service: stored icons (kinds 0 and 5) by uid, the map
// scheme's POI category (1), settlement (2) and chain (4) icons, and country flags (3) from the
// country data. Null for an unknown uid; with probe a marker object that is never to be
// released. Threads: as the icon service (the callers serialise).

#include "Engine/Icon/IconService.h"

namespace icon {

tev::IIcon* SdkIconFactory(Service& service, zp::int32 uid, bool probe);

} // namespace icon
