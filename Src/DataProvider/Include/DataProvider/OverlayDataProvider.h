#pragma once

// dp::COverlayDataProvider: the tile data provider of one online overlay (points, lines and areas
// of an overlay service with attributes, icons and translations), made by the controller for
// data locations of type 6. It decodes the overlay's info (the tile builder's COverlayInfoDecode)
// under its info lock, turns each loaded tile blob into items (blob format 1 below info version
// 2.0, format 2 from it: [uint64 E][E bytes extra section][uint64 G][geo tile]) and hands its
// items to the overlay manager's listener, which makes the drawable objects.
//
// Threads: Process on a pool worker; collection, items and customizations on the render thread
// or the overlay search. The info lock serialises the info, format-1 look-ups and label keys.
// Tiles and items hold only weak references to the provider and their tile data.

#include "DataProvider/DataProvider.h"
#include "DataProvider/LayerCustomization.h"
#include "DataProvider/ProviderKinds.h"
#include "DataProvider/ValueExpression.h"

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Utils/Icon.h"
#include "Platform/Utils/ThreadSync.h"

namespace tb {
class COverlayInfoDecode;
class TGeoTileDec;
struct TDecodeDescr;
} // namespace tb

namespace dp {

class COverlayTile;

class COverlayDataProvider : public CDataProvider
{
public:
    class COverlayTileData;

    // One icon of the overlay, decoded from the info's icon resources: the image (an icon blob
    // source of kind 10 keyed by the icon key's hash part) with the protofile icon's type 10,
    // category 0 and subcategory 0, from which the engine's icon objects are made.
    class COverlayIcon
    {
    public:
        const zp::Icon& GetImage() const { return m_image; }
        static constexpr zp::uint32 KType = 10;
        static constexpr zp::uint32 KCategory = 0;
        static constexpr zp::uint32 KSubcategory = 0;

        zp::Icon m_image;
        zp::shared_ptr<zp::BinMem> m_bytes;
    };
    // (icon id, hash of "uid_iconId") as GetIcon takes it: id low, hash high.
    static zp::uint64 MakeIconKey(zp::uint32 uid, zp::uint32 iconId);

    // One point of an item: flag bits 0 (a clip point) and 1 (on a cut) from the geo tile, and
    // absolute integer-grid coordinates.
    struct TOverlayPoint
    {
        zp::uint64 flags = 0;
        double x = 0;
        double y = 0;
    };

    class COverlayItemData : public zp::zpAlloc
    {
    public:
        zp::uint64 GetId() const { return id; }
        zp::uint8 GetGeometry() const { return geometry; }
        zp::uint32 GetPointCount() const { return zp::uint32(points.size()); }
        const zp::uint16* GetValues16() const
        {
            return values16.empty() ? nullptr : values16.data();
        }
        zp::uint32 GetValues16Count() const { return zp::uint32(values16.size()); }
        // y rounded in the high 32 bits, x in the low (half away from zero); rebuilt each call,
        // null without points.
        const zp::uint64* GetPackedPoints();
        zp::Vec2<zp::int32> GetPosition();
        const zp::StringW& GetLabelText() const { return labelText; }
        const zp::StringW& GetName() const { return name; }
        // 0 unless the key and value id lists have the same length.
        zp::uint32 GetAttributeCount() const;
        bool GetKey(zp::uint32 index, zp::StringA& out) const;
        bool GetValue(zp::uint32 index, zp::StringA& out) const;
        bool GetKeyRaw(zp::uint32 index, zp::StringA& out) const;
        bool GetValueRaw(zp::uint32 index, zp::StringA& out) const;
        // The first attribute whose raw key equals name ignoring letter case.
        bool FindKey(const zp::StringA& key, zp::uint32& index) const;
        bool Translate(const zp::StringA& text, zp::StringA& out) const;
        // The first attribute named key (exactly) with a non-empty value.
        bool FindValue(zp::StringA& out, const zp::StringA& key) const;
        bool ComputeName(const zp::StringW& expression);
        bool ComputeNameFromRules(const zp::vector<TLabelRule>& rules);
        // The icon named by the first icon key attribute (or the uid's icon 0); null for none.
        const COverlayIcon* GetIcon() const;
        // A copy of the info's descriptor; false without tile data or provider.
        bool GetDescriptor(tb::TDecodeDescr& out) const;

        zp::uint64 id = 0;
        zp::uint8 geometry = 0;
        zp::vector<TOverlayPoint> points;
        zp::vector<zp::uint16> values16;
        zp::int64 left = 2147483647;
        zp::int64 top = -2147483648LL;
        zp::int64 right = -2147483648LL;
        zp::int64 bottom = 2147483647;
        double labelX = 0;
        double labelY = 0;
        zp::vector<zp::uint32> keyIds;
        zp::vector<zp::uint32> valueIds;
        zp::vector<zp::uint64> packedPoints;
        zp::StringW labelText;
        zp::StringW name;
        zp::weak_ptr<COverlayTileData> tileData;

    private:
        // Format 1: the info's dictionaries; format 2: the tile's string table, translated.
        bool ReadText(bool key, zp::uint32 index, bool translate, zp::StringA& out) const;
    };

    class COverlayTileData
    {
    public:
        virtual ~COverlayTileData() = default;
        // Format 1 (label keys from the info) or 2 (the tile's own lists); self is this tile
        // data's shared reference, which the items keep weakly.
        void BuildItems(zp::uint64 tileId, const tb::TGeoTileDec& geoTile, bool format2,
                        const zp::shared_ptr<COverlayTileData>& self);
        // The format-2 extra section; false when it is cut short.
        bool ReadExtraSection(zp::Stream& stream);
        // One count-prefixed string of the table; false when offset is not below its size.
        bool ReadTableString(zp::uint64 offset, zp::StringA& out) const;

        zp::vector<zp::shared_ptr<COverlayItemData>> items;
        zp::weak_ptr<COverlayDataProvider> provider;
        zp::BinMem stringTable;
        zp::vector<zp::uint64> labelKeyIds;
        zp::vector<zp::uint64> iconKeyIds;
        bool format2 = false;
    };

    // The overlay manager's side.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnInfoChanged() = 0;
        virtual zp::shared_ptr<ITileObject>
        CreateSymbol(const zp::shared_ptr<COverlayItemData>& item) = 0;
        // For an item or a piece of a polygon outline.
        virtual zp::shared_ptr<ITileObject>
        CreatePolyline(const zp::shared_ptr<COverlayItemData>& item) = 0;
        virtual zp::shared_ptr<ITileObject>
        CreatePolygon(const zp::shared_ptr<COverlayItemData>& item) = 0;
        virtual bool PrepareSymbol(CSymbolDataProvider::CSymbol* symbol,
                                   const TSymbolLayerStyle& style) = 0;
        virtual bool OnProviderQuery(void* query, void* output) = 0;
        // False: loaded tiles are not decoded.
        virtual bool IsProcessingEnabled() = 0;
    };

    class COverlayCustomization : public ILayerCustomization
    {
    public:
        COverlayCustomization(COverlayDataProvider* provider, const char* name, zp::int32 kind)
            : m_provider(provider), m_name(name), m_kind(kind)
        {
        }
        zp::shared_ptr<CDataProvider> GetProvider() override { return m_provider->GetShared(); }
        void GetName(zp::StringA& name) override { name = m_name; }
        zp::int32 GetKind() override { return m_kind; }

    protected:
        COverlayDataProvider* m_provider;
        const char* m_name;
        zp::int32 m_kind;
    };
    class COverlaySymbolCustomization : public COverlayCustomization
    {
    public:
        explicit COverlaySymbolCustomization(COverlayDataProvider* provider)
            : COverlayCustomization(provider, "overlay_symbol", KSymbol)
        {
        }
        // Forwarded to the listener's PrepareSymbol.
        void PrepareLabel(CSymbolDataProvider::CSymbol* symbol, void* argument,
                          const TSymbolLayerStyle& style) override;
    };

    // A download started for an overlay search: its state, read and written under the event's
    // section; waiters count themselves on the event and are woken once each at the end.
    struct TDldProcessState
    {
        zp::shared_ptr<cache::ICache> cache; // whose downloads a cancel stops
        zp::int32 status = 0;                // 0 while running, then the completion code
        bool running = false;
        zp::function<void, zp::int32> onDone;
    };
    class CDownload : public zp::zpAlloc
    {
    public:
        zp::Event m_wake;
        TDldProcessState m_state;
    };
    using TDownloadPtr = zp::shared_ptr<CDownload>;

    COverlayDataProvider();
    ~COverlayDataProvider() override;

    void OnDatasetChanged(bool updated) override;
    void Init(zp::uint8 type, zp::uint32 param) override;
    zp::uint8 GetReduceLevel() override;
    bool HasCache() override { return false; }
    bool QueryHook(void* object, zp::uint32 flags, void* output) override;
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
    TTilePtr CreateTile(zp::uint64 tileId) override;

    // 0 decoded or nothing to do, 1 no info data, 2 decoding failed.
    zp::int32 DecodeOverlayInfo(bool force);
    zp::int32 DecodeTranslations(const zp::StringA& language);
    bool HasInfoData();
    // Not locked: callers take GetInfoLock around what they read.
    tb::COverlayInfoDecode& GetOverlayInfo() { return *m_info; }
    zp::ThreadSync& GetInfoLock() { return m_infoLock; }
    float GetInfoVersion();
    zp::uint32 GetOverlayImageId();
    zp::uint32 GetOverlayUid();
    zp::uint32 GetLabelKeyCount();
    bool GetLabelKeys(zp::vector<zp::uint64>& out);
    void SetInfoSource(const zp::shared_ptr<cache::ICache>& source) { m_infoSource = source; }
    const zp::shared_ptr<cache::ICache>& GetInfoSource() const { return m_infoSource; }
    void SetListener(IListener* listener) { m_listener = listener; }
    IListener* GetListener() const { return m_listener; }
    // The symbol objects of an overlay tile, made without a filter or staleness test.
    const zp::vector<zp::shared_ptr<ITileObject>>* GetSymbolObjects(const TTilePtr& tile);
    zp::uint64 FindCachedTileId(zp::uint64 tileId);
    TTilePtr LoadTileNow(zp::uint64 tileId, const TOnCreated& created, const TOnLoaded& done);

    // Owned by the provider's icon cache; null when the info has no such icon (then asked again
    // next time). Any thread (takes the info lock).
    const COverlayIcon* GetIcon(zp::uint64 key);
    // The overlay's own image, else the cached icon of the smallest hash, else null.
    const COverlayIcon* GetOverlayImage();

    // The first non-empty text (object) the base's listeners answer for the info's level byte.
    zp::StringW GetListenerText();
    zp::shared_ptr<ITileObject> GetListenerObject();

    // Downloads the tiles the cache lacks (each once); empty when online use is not allowed,
    // nothing is missing or the download does not start. onDone runs on the completing thread
    // after the state is updated.
    TDownloadPtr DownloadTiles(const zp::vector<zp::uint32>& tileIds,
                               const zp::function<void, zp::int32>& onDone);
    // Blocks in steps of 100 ms until the download completed; a keep-going test answering false
    // cancels the transfers and the wait goes on until the completion report. 0 for none.
    static zp::int32 WaitForDownload(const TDownloadPtr& download,
                                     const zp::function<bool>& keepGoing);
    static void CancelDownload(const TDownloadPtr& download);

    ILayerCustomization* GetSymbolCustomization() { return &m_symbolCustomization; }
    ILayerCustomization* GetPolylineCustomization() { return &m_polylineCustomization; }
    ILayerCustomization* GetPolygonCustomization() { return &m_polygonCustomization; }

private:
    COverlaySymbolCustomization m_symbolCustomization;
    COverlayCustomization m_polylineCustomization;
    COverlayCustomization m_polygonCustomization;
    IListener* m_listener = nullptr;
    zp::ThreadSync m_infoLock;
    tb::COverlayInfoDecode* m_info;
    zp::shared_ptr<cache::ICache> m_infoSource;
    // By the icon key's hash part (signed order for the fallback image); never shrinks.
    zp::map<zp::int32, COverlayIcon> m_icons;
};

using COverlayItemData = COverlayDataProvider::COverlayItemData;
using COverlayTileData = COverlayDataProvider::COverlayTileData;

// An overlay tile: its items and three sub-tiles whose objects the listener makes.
class COverlayTile : public IComboTile, public COverlayTileData
{
public:
    // The common frame of the three sub-tiles.
    template <class TBase> class CSubTile : public TBase
    {
    public:
        CSubTile(zp::uint64 tileId, COverlayTile* tile) : TBase(tileId), m_tile(tile) {}
        zp::uint32 GetObjectCount() override { return zp::uint32(m_objects.size()); }
        const zp::vector<zp::shared_ptr<ITileObject>>& GetObjects() const { return m_objects; }

    protected:
        COverlayTile* m_tile;
        zp::vector<zp::shared_ptr<ITileObject>> m_objects;
    };
    class COverlaySymbolTile : public CSubTile<CSymbolDataProvider::CSymbolTile>
    {
    public:
        using CSubTile::CSubTile;
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        zp::shared_ptr<CSymbolDataProvider::CSymbol> GetObject(zp::uint32 index) override;
        // Without filter or staleness test (the overlay manager's search).
        void CollectAll();
    };
    class COverlayPolylineTile : public CSubTile<CPolylineDataProvider::CPolylineTile>
    {
    public:
        using CSubTile::CSubTile;
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        CPolylineDataProvider::CPolyline* GetObject(zp::uint32 index) override;

    private:
        void AddOutline(COverlayDataProvider::IListener& listener,
                        const zp::shared_ptr<COverlayItemData>& item);
    };
    class COverlayPolygonTile : public CSubTile<CPolygonDataProvider::CPolygonTile>
    {
    public:
        using CSubTile::CSubTile;
        zp::int32 CollectObjects(const void* request, IObjectFilter* filter) override;
        CPolylineDataProvider::CPolyline* GetObject(zp::uint32 index) override;
    };

    COverlayTile(zp::uint64 tileId, const zp::weak_ptr<COverlayDataProvider>& provider);
    ~COverlayTile() override;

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
    const zp::shared_ptr<COverlaySymbolTile>& GetOverlaySymbolTile() const { return m_symbolTile; }

private:
    // The listener when the provider lives, has one and (check) the sub-tile is current.
    COverlayDataProvider::IListener* Listener(const CDataProvider::TTilePtr* check,
                                              zp::shared_ptr<COverlayDataProvider>& provider);
    // Whether the item passes the layer's filter (null: everything passes).
    static bool Passes(const COverlayItemData& item, IObjectFilter* filter);

    zp::uint64 m_rectTileId;
    zp::shared_ptr<COverlaySymbolTile> m_symbolTile;
    zp::shared_ptr<COverlayPolylineTile> m_polylineTile;
    zp::shared_ptr<COverlayPolygonTile> m_polygonTile;
};

} // namespace dp
