// The render-type table and its look-up.

#include "Ambrel/MapOperations.h"

namespace zp {

MapOperations::MapOperations(CMapTexture* mapTexture, CMarginPointsCreator* marginPoints,
                             NCFBOPoolMgr* pool)
    : m_pMapTexture(mapTexture), m_pMarginPoints(marginPoints), m_pPool(pool)
{
    m_valid = FillStyleFilterOperators(m_filterOperators) && FillRenderTypes();
}

bool MapOperations::FillRenderTypes()
{
    static const struct
    {
        const char* name;
        int16 location;
        uint32 dataType;
        bool merge;
    } KTypes[] = {
        {"map:polygon", 1, 2, true},
        {"map:polyline", 1, 2, true},
        {"map:line", 1, 1, true},
        {"map:symbol", 1, 3, true},
        {"map:street", 1, 5, true},
        {"map:areaname", 1, 7, true},
        {"map:roadshield", 1, 6, true},
        {"map:linkarrows", 1, 9, true},
        {"map:country", 1, 8, false},
        {"map:buildings", 1, 4, false},
        {"background", 7, 0, false},
        {"custom", 8, 0, false},
        {"satellite:raster", 3, 1, false},
        {"overlay:symbol", 6, 0, false},
        {"overlay:polyline", 6, 0, false},
        {"overlay:polygon", 6, 0, false},
        {"overlay:symbol group", 6, 0, false},
        {"fdw:symbol", 12, 0, false},
        {"fdw:polyline", 12, 0, false},
        {"fdw:polygon", 12, 0, false},
        {"fdw_clusters:symbol", 13, 0, false},
        {"fdw_clusters:symbol group", 13, 0, false},
        {"weather:temperature", 4, 1, false},
        {"weather:pressure", 4, 5, false},
        {"weather:clouds", 5, 10, false},
        {"weather:precipitation", 4, 11, false},
        {"weather:humidity", 4, 14, false},
        {"weather:wind", 5, 31, false},
        {"weather:radar", 4, 252, false},
        {"weatherforecast:radar", 5, 252, false},
        {"elevation:elevation", 2, 3, false},
        {"elevation:hillshade", 2, 4, false},
        {"atmosphere", 9, 0, false},
        {"wireframe", 10, 0, false},
        {"satelliteExternal:raster", 11, 2, false},
        {"satelliteExternalWGS:raster", 11, 3, false},
        {"wmts:raster", 11, 0, false},
        {"flats:raster", 2, 33, false},
        {"gradient:raster", 2, 34, false},
        {"avalanche:raster", 2, 35, false},
        {"aspect:raster", 2, 36, false},
        {"contourpolygons:raster", 2, 37, false},
    };
    for (const auto& t : KTypes) {
        RenderTypeInfo info;
        info.m_location = t.location;
        info.m_dataType = t.dataType;
        info.m_merge = t.merge;
        if (m_renderTypes.insert(StringW(t.name), info).first.is_null())
            return false;
    }
    return true;
}

RenderTypeInfo MapOperations::LookupRenderType(const StringW& type, const StringW& prefix,
                                               int32 number) const
{
    StringW key;
    bool made = true;
    if (prefix.GetLength() != 0)
        made = key.Append(prefix.GetPtr()) && key.Append(u":");
    // A key cut short by a failed allocation could name another type: answer unknown.
    if (!made || !key.Append(type.GetPtr()))
        return RenderTypeInfo();
    auto it = m_renderTypes.find(key);
    if (it == m_renderTypes.end())
        return RenderTypeInfo();
    RenderTypeInfo info = it->second;
    if (prefix.Find(u"overlay") >= 0 || prefix.Find(u"wmts") >= 0)
        info.m_dataType = static_cast<uint32>(number);
    return info;
}

} // namespace zp
