#pragma once

// The icon subsystem's answers to the symbol renderer of the map's labels: the image blob behind
// an icon of the map resources (drawn by the renderer itself and cached by its source), the
// built-in substitute icon drawn for an icon that cannot render itself, and the map scheme's
// icons of map objects. Registered process-wide at SDK start-up once the icon service exists,
// withdrawn at release; main thread.

#include "Platform/Graphics/BlobData.h"
#include "Platform/STL/stl_shared_ptr.h"

#include "tev/IIcon.h"

namespace zp {
class Offscreen;
}

namespace icon {

// The substitute icon of symbols that fail to render (a built-in icon of "Icon.db").
constexpr int KSymbolSubstituteIcon = 54002;

// The image blob behind an icon of the map resources; empty for icons that render themselves.
zp::shared_ptr<zp::IconBlobDataSource> SymbolIconBlob(tev::IIcon& icon);
// The substitute icon into the whole target, through the process-wide icon service; false
// without one or when it cannot be drawn.
bool RenderSymbolSubstitute(zp::Offscreen& target);

// The map scheme's icon of a source kind (1 POI category with subcategory, 2 settlement
// category, 4 chain) as a new image-blob icon, or null without a scheme or an image for it.
// Any thread (the symbol renderer asks on the render thread; the scheme is read-only there).
tev::IIcon* SchemeSymbolIcon(zp::uint32 kind, zp::uint32 main, zp::uint32 sub);

// Also the map scheme's icons of map objects (SchemeSymbolIcon).
void RegisterSymbolIconServices();
void UnregisterSymbolIconServices();

} // namespace icon
