#pragma once

// MapOperations: the per-renderer services every render layer and the layer factory share: the
// map texture, the margin points creator and the framebuffer pool (owned by the globe's
// RenderContainer, which makes this object over them), the style filters' operator table and the
// render-type table. A render type is the text a layer definition of the style names ("map:line",
// "overlay:symbol", ...); it resolves to the data location and data type of the tiles the layer
// draws, which key the data provider controller.
//
// Data locations: 1 vector map, 2 elevation, 3 satellite, 4 weather, 5 weather forecast,
// 6 overlays (data type = overlay id), 7 background, 8 custom, 9 atmosphere, 10 wireframe (7-10
// have no provider of their own), 11 external raster tiles, 12 foreign data, 13 foreign data
// clustered (data type = hash of the layer's query).
//
// Threads: filled once by the constructor, then only read (any thread).

#include "Ambrel/StyleFilter.h"

#include "Platform/STL/stl_map.h"
#include "Platform/Strings/StringW.h"

namespace zp {

class CMapTexture;
class CMarginPointsCreator;
class NCFBOPoolMgr;

// A render type's value: where its tiles come from. m_location -1: unknown render type.
struct RenderTypeInfo
{
    int16 m_location = -1;
    uint32 m_dataType = 0;
    // Consecutive style definitions of this render type are merged into one layer.
    bool m_merge = false;
};

class MapOperations : public zpAlloc
{
public:
    // Render-type text -> value; exact, case-sensitive keys ordered as wcscmp orders them.
    using TRenderTypes = map<StringW, RenderTypeInfo, TWideLess>;

    // Stores the three services (not owned; any may be null), fills the operator table and then
    // the render-type table (42 rows).
    MapOperations(CMapTexture* mapTexture, CMarginPointsCreator* marginPoints, NCFBOPoolMgr* pool);
    MapOperations(const MapOperations&) = delete;
    MapOperations& operator=(const MapOperations&) = delete;

    // False when memory ran out while the tables were filled (lookups then miss).
    bool IsValid() const { return m_valid; }

    CMapTexture* GetMapTexture() const { return m_pMapTexture; }
    CMarginPointsCreator* GetMarginPointsCreator() const { return m_pMarginPoints; }
    NCFBOPoolMgr* GetFBOPool() const { return m_pPool; }
    const TStyleFilterOperators& GetFilterOperators() const { return m_filterOperators; }
    const TRenderTypes& GetRenderTypes() const { return m_renderTypes; }

    // The key is "prefix:type" (type alone for an empty prefix), looked up exactly. A prefix that
    // contains "overlay", or else "wmts", makes number the data type (overlay id, tile-source id).
    // A miss answers location -1, data type 0, no merge.
    RenderTypeInfo LookupRenderType(const StringW& type, const StringW& prefix, int32 number) const;

private:
    bool FillRenderTypes();

    CMapTexture* m_pMapTexture;
    CMarginPointsCreator* m_pMarginPoints;
    NCFBOPoolMgr* m_pPool;
    TStyleFilterOperators m_filterOperators;
    TRenderTypes m_renderTypes;
    bool m_valid = false;
};

} // namespace zp
