#pragma once

// The layer factory: builds the render layers of a camera view from the style's layer
// definitions. So far only what the foreign-database provider's layers need is declared here;
// the factory itself (its per-camera-view layer set, loading, drawing, heights, layer list
// edits and the other layer kinds) comes with the tile rendering.
//
// Threads: the render thread of the camera view.

#include "Ambrel/LayerStyles.h"
#include "Ambrel/RenderLayer.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class CLayerFactory
{
public:
    // Locations of the foreign-database layer definitions.
    static constexpr uint8 KFdwLocation = 12;
    static constexpr uint8 KFdwClustersLocation = 13;

    // One foreign database's layer from its definition nodes: the render type of the first
    // node ("symbol", "polyline", "polygon" or "symbol group", letter case ignored) picks the
    // layer ("fdw:symbol", "fdw:polyline", "fdw:polygon"; "fdw_clusters:symbol" for a symbol
    // group), fed by the matching one of the provider's three layer customizations
    // (dp::ILayerCustomization) after the provider got the definition's four query strings. A
    // missing render type logs "<%s><%s> fdw layer missing render type", any other type
    // "<%s><%s> fdw layer type not supported"; both answer false without a layer.
    bool CreateFdwLayer(uint8 location, shared_ptr<IRenderLayer>& layer,
                        const TLayerStyleList& nodes);
};

} // namespace zp
