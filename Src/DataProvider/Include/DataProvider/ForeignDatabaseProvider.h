#pragma once

// dp::CForeignDatabaseProvider: the tile data provider of a foreign database (FdwTile.h gives
// the tile bytes), made by the controller for data locations of types 12 and 13. The base loads
// tile bodies from the cache and its downloader; Process decodes them into the tile's records.
// The render layers read each tile as three sub-tiles (symbols, polylines, polygons) whose
// objects are made lazily from the records on first request; an area's outline is drawn as
// polylines without the edges that merely follow the tile border or a cut.
//
// Threads: Process on a pool worker before the tile is published; sub-tile collection, objects
// and customizations on the render thread. A tile must not outlive its provider.

#include "DataProvider/DataProvider.h"
#include "DataProvider/FdwTile.h"
#include "DataProvider/LayerCustomization.h"
#include "DataProvider/ProviderKinds.h"

namespace dp {

class CForeignDatabaseProvider : public CDataProvider, public CFdwDataSource
{
public:
    class CFdwSymbolCustomization : public ILayerCustomization
    {
    public:
        explicit CFdwSymbolCustomization(CForeignDatabaseProvider* provider) : m_provider(provider)
        {
        }
        zp::shared_ptr<CDataProvider> GetProvider() override { return m_provider->GetShared(); }
        // The record's label from the style's expression, else from its rules.
        void PrepareLabel(CSymbolDataProvider::CSymbol* symbol, void* argument,
                          const TSymbolLayerStyle& style) override;
        void GetName(zp::StringA& name) override { name = "fdw_symbol"; }
        zp::int32 GetKind() override { return KSymbol; }

    private:
        CForeignDatabaseProvider* m_provider;
    };
    class CFdwPolylineCustomization : public ILayerCustomization
    {
    public:
        explicit CFdwPolylineCustomization(CForeignDatabaseProvider* provider)
            : m_provider(provider)
        {
        }
        zp::shared_ptr<CDataProvider> GetProvider() override { return m_provider->GetShared(); }
        void GetName(zp::StringA& name) override { name = "fdw_polyline"; }
        zp::int32 GetKind() override { return KPolyline; }

    private:
        CForeignDatabaseProvider* m_provider;
    };
    class CFdwPolygonCustomization : public ILayerCustomization
    {
    public:
        explicit CFdwPolygonCustomization(CForeignDatabaseProvider* provider) : m_provider(provider)
        {
        }
        zp::shared_ptr<CDataProvider> GetProvider() override { return m_provider->GetShared(); }
        void GetName(zp::StringA& name) override { name = "fdw_polygon"; }
        zp::int32 GetKind() override { return KPolygon; }

    private:
        CForeignDatabaseProvider* m_provider;
    };

    CForeignDatabaseProvider();
    ~CForeignDatabaseProvider() override;

    void GetGrabRootTiles(zp::vector<zp::uint64>& tiles) override;
    bool HasCache() override { return false; }
    bool QueryHook(void* object, zp::uint32 flags, void* output) override;
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    TTilePtr CreateTile(zp::uint64 tileId) override;

    ILayerCustomization* GetSymbolCustomization() { return &m_symbolCustomization; }
    ILayerCustomization* GetPolylineCustomization() { return &m_polylineCustomization; }
    ILayerCustomization* GetPolygonCustomization() { return &m_polygonCustomization; }

private:
    CFdwSymbolCustomization m_symbolCustomization;
    CFdwPolylineCustomization m_polylineCustomization;
    CFdwPolygonCustomization m_polygonCustomization;
};

// A foreign database tile: its records and its three sub-tiles.
class CForeignTile : public IComboTile, public CFdwDataTile
{
public:
    class CFdwSymbolTile : public CSymbolDataProvider::CSymbolTile
    {
    public:
        class CFdwSymbol : public CSymbolDataProvider::CSymbol
        {
        public:
            explicit CFdwSymbol(const zp::shared_ptr<CFdwData>& record) : m_record(record) {}
            // No points: (0, 0); a line: halfway along it; else the first point.
            zp::Vec2<zp::int32> GetPosition() override;
            const zp::StringW& GetLabel() override { return m_record->label; }
            zp::shared_ptr<icon::IIconBase> GetIcon() override
            {
                return zp::shared_ptr<icon::IIconBase>();
            }
            bool HasLabel() override { return true; }
            zp::int32 GetSymbolParam() override { return m_record->symbolParam; }
            const zp::shared_ptr<CFdwData>& GetRecord() const { return m_record; }

        private:
            zp::shared_ptr<CFdwData> m_record;
        };

        CFdwSymbolTile(zp::uint64 tileId, CForeignTile* tile) : CSymbolTile(tileId), m_tile(tile) {}
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        zp::uint32 GetObjectCount() override { return zp::uint32(m_objects.size()); }
        zp::shared_ptr<CSymbolDataProvider::CSymbol> GetObject(zp::uint32 index) override;

    private:
        CForeignTile* m_tile;
        zp::vector<zp::shared_ptr<CFdwSymbol>> m_objects;
    };

    class CFdwPolylineTile : public CPolygonDataProvider::CPolylineTile
    {
    public:
        class CFdwPolyline : public CPolylineDataProvider::CPolyline
        {
        public:
            explicit CFdwPolyline(const zp::shared_ptr<CFdwData>& record) : m_record(record) {}
            zp::uint32 GetPointCount() override { return zp::uint32(m_record->points.size()); }
            const zp::Vec2<zp::int32>* GetPoints() override { return m_record->points.data(); }
            const zp::shared_ptr<CFdwData>& GetRecord() const { return m_record; }

        private:
            zp::shared_ptr<CFdwData> m_record;
        };

        CFdwPolylineTile(zp::uint64 tileId, CForeignTile* tile)
            : CPolylineTile(tileId), m_tile(tile)
        {
        }
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        zp::uint32 GetObjectCount() override { return zp::uint32(m_objects.size()); }
        CPolylineDataProvider::CPolyline* GetObject(zp::uint32 index) override;

    private:
        // The outline pieces of an area record.
        void AddOutline(const zp::shared_ptr<CFdwData>& record);
        void AddPiece(const zp::shared_ptr<CFdwData>& record, const zp::Vec2<zp::int32>* run,
                      zp::uint64 count);

        CForeignTile* m_tile;
        zp::vector<zp::shared_ptr<CFdwPolyline>> m_objects;
    };

    class CFdwPolygonTile : public CPolygonDataProvider::CPolygonTile
    {
    public:
        class CFdwPolygon : public CPolygonDataProvider::CPolygon
        {
        public:
            explicit CFdwPolygon(const zp::shared_ptr<CFdwData>& record) : m_record(record) {}
            zp::uint32 GetPointCount() override { return zp::uint32(m_record->points.size()); }
            const zp::Vec2<zp::int32>* GetPoints() override { return m_record->points.data(); }
            zp::uint32 GetIndexCount() override { return zp::uint32(m_record->indices.size()); }
            const zp::uint16* GetIndices() override
            {
                return m_record->indices.empty() ? nullptr : m_record->indices.data();
            }

        private:
            zp::shared_ptr<CFdwData> m_record;
        };

        CFdwPolygonTile(zp::uint64 tileId, CForeignTile* tile) : CPolygonTile(tileId), m_tile(tile)
        {
        }
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        zp::uint32 GetObjectCount() override { return zp::uint32(m_objects.size()); }
        CPolylineDataProvider::CPolyline* GetObject(zp::uint32 index) override;

    private:
        CForeignTile* m_tile;
        zp::vector<zp::shared_ptr<CFdwPolygon>> m_objects;
    };

    CForeignTile(zp::uint64 tileId, CForeignDatabaseProvider* provider);
    ~CForeignTile() override;

    zp::shared_ptr<CPolylineDataProvider::CPolylineTile> GetPolylineTile() override
    {
        return m_polylineTile;
    }
    zp::shared_ptr<CPolygonDataProvider::CPolygonTile> GetPolygonTile() override
    {
        return m_polygonTile;
    }
    zp::shared_ptr<CSymbolDataProvider::CSymbolTile> GetSymbolTile() override
    {
        return m_symbolTile;
    }
    CForeignDatabaseProvider* GetProvider() const { return m_provider; }

private:
    // Whether a sub-tile may make its objects now: the tile is not outdated.
    bool IsCurrent(const CDataProvider::TTilePtr& subTile);
    template <class F> void ForEachRecord(F f);

    zp::uint64 m_rectTileId;
    zp::shared_ptr<CFdwSymbolTile> m_symbolTile;
    zp::shared_ptr<CFdwPolylineTile> m_polylineTile;
    zp::shared_ptr<CFdwPolygonTile> m_polygonTile;
    CForeignDatabaseProvider* m_provider;
};

} // namespace dp
