#pragma once

// The abstract kinds of tile data provider: symbol, polyline and polygon providers (a polygon
// provider is a polyline provider). They add no state; each names the tile base of its kind and
// the object class inside it. Their tiles' object operations (collect, count, return) come with
// the marker collections that use them; Process and CreateTile stay for the concrete providers.

#include "DataProvider/DataProvider.h"
#include "DataProvider/Tile.h"

namespace dp {

class CSymbolDataProvider : public CDataProvider
{
public:
    class CSymbol : public ITileObject
    {
    };
    class CSymbolTile : public ITile
    {
    public:
        using ITile::ITile;
    };
};

class CPolylineDataProvider : public CDataProvider
{
public:
    class CPolyline : public ITileObject
    {
    };
    class CPolylineTile : public ITile
    {
    public:
        using ITile::ITile;
    };
};

class CPolygonDataProvider : public CPolylineDataProvider
{
public:
    class CPolygon : public CPolyline
    {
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
