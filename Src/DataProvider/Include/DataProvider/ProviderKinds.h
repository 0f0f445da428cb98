#pragma once

// The abstract kinds of tile data provider: symbol, polyline and polygon providers (a polygon
// provider is a polyline provider). They add no state; each names the tile base of its kind and
// the object class inside it. Their tiles' object operations (collect, count, return) come with
// the marker collections that use them; Process and CreateTile stay for the concrete providers.

#include "DataProvider/DataProvider.h"
#include "DataProvider/Tile.h"

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Strings/StringW.h"

namespace icon {
class IIconBase;
}
namespace dp {

// The style filter of a drawing layer as the sub-tiles' object collection sees it (the render
// layer adapts its filter record, Ambrel/StyleFilter.h, to it): a property map that the
// collection clears and fills per object, and the evaluation of the layer's first filter on it.
class IObjectFilter
{
public:
    virtual ~IObjectFilter() = default;
    // False: every object passes without properties being filled.
    virtual bool IsFiltering() = 0;
    virtual void ClearProperties() = 0;
    // A key already present keeps its first value.
    virtual void AddProperty(const zp::StringW& key, const zp::StringW& value) = 0;
    // The layer has a first filter entry.
    virtual bool HasFilter() = 0;
    // The first filter over the property map; true: the object is drawn.
    virtual bool Evaluate() = 0;
};

// The object bases' operations are the ones the symbol, polyline and polygon layers read; the
// defaults are what an object without the feature answers. Render thread.
class CSymbolDataProvider : public CDataProvider
{
public:
    class CSymbol : public ITileObject
    {
    public:
        // Integer WGS point.
        virtual zp::Vec2<zp::int32> GetPosition() = 0;
        virtual const zp::StringW& GetLabel() = 0;
        // Null: the layer's style icon.
        virtual zp::shared_ptr<icon::IIconBase> GetIcon() = 0;
        virtual bool HasLabel() { return false; }
        virtual bool IsVisible() { return true; }
        virtual zp::int32 GetPriority() { return 0; }
        virtual bool IsPickable() { return true; }
        virtual zp::int32 GetGroup() { return 0; }
        virtual zp::int32 GetSymbolParam() { return 0; }
    };
    // Tiles of a symbol provider: their objects, made by CollectObjects (request and filter of the
    // symbol layer; 0 is success).
    class CSymbolTile : public ITile
    {
    public:
        using ITile::ITile;
        virtual zp::int32 CollectObjects(const void* request, IObjectFilter* filter)
        {
            (void)request;
            (void)filter;
            return 0;
        }
        virtual zp::uint32 GetObjectCount() { return 0; }
        virtual zp::shared_ptr<CSymbol> GetObject(zp::uint32 index)
        {
            (void)index;
            return zp::shared_ptr<CSymbol>();
        }
    };
};

class CPolylineDataProvider : public CDataProvider
{
public:
    class CPolyline : public ITileObject
    {
    public:
        virtual zp::uint32 GetPointCount() = 0;
        // GetPointCount integer WGS points.
        virtual const zp::Vec2<zp::int32>* GetPoints() = 0;
    };
    class CPolylineTile : public ITile
    {
    public:
        using ITile::ITile;
        virtual zp::int32 CollectObjects(const void* request, IObjectFilter* filter)
        {
            (void)request;
            (void)filter;
            return 0;
        }
        virtual zp::uint32 GetObjectCount() { return 0; }
        // Owned by the tile: valid while the tile lives.
        virtual CPolyline* GetObject(zp::uint32 index)
        {
            (void)index;
            return nullptr;
        }
    };
};

class CPolygonDataProvider : public CPolylineDataProvider
{
public:
    class CPolygon : public CPolyline
    {
    public:
        // Triangle vertex indices into the points, three per triangle.
        virtual zp::uint32 GetIndexCount() = 0;
        virtual const zp::uint16* GetIndices() = 0;
    };
    class CPolygonTile : public CPolylineTile
    {
    public:
        using CPolylineTile::CPolylineTile;
    };
};

// A tile combining a polyline, a polygon and a symbol sub-tile (overlay and foreign-database
// tiles).
class IComboTile : public ITile
{
public:
    using ITile::ITile;
    bool IsCombo() override { return true; }
    virtual zp::shared_ptr<CPolylineDataProvider::CPolylineTile> GetPolylineTile() = 0;
    virtual zp::shared_ptr<CPolygonDataProvider::CPolygonTile> GetPolygonTile() = 0;
    virtual zp::shared_ptr<CSymbolDataProvider::CSymbolTile> GetSymbolTile() = 0;
};

} // namespace dp
