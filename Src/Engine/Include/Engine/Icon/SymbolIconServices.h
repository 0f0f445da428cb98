#pragma once

// The icon subsystem's answers to the symbol renderer of the map's labels: the image blob behind
// an icon of the map resources (drawn by the renderer itself and cached by its source), and the
// built-in substitute icon drawn for an icon that cannot render itself. Registered process-wide
// at SDK start-up once the icon service exists; main thread.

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

void RegisterSymbolIconServices();
void UnregisterSymbolIconServices();

} // namespace icon
