// The overlay data provider: its info, tile blobs decoded into items, customizations and the
// listener's hooks.

#include "DataProvider/OverlayDataProvider.h"

#include "ProviderLog.h"

#include "DBReader/GeoTileDec.h"
#include "Tile/InfoDecoder.h"

#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/System.h"

namespace dp {

namespace {

// The info block starts at the stream's position as the cache leaves it (the online caches
// point at the block inside their information record); a source that left the position at the
// end of what it wrote gets the whole stream.
void RewindIfAtEnd(zp::BinMem& stream)
{
    if (stream.Tell() >= stream.GetSize())
        stream.SeekStart();
}

} // namespace

COverlayDataProvider::COverlayDataProvider()
    : m_symbolCustomization(this),
      m_polylineCustomization(this, "overlay_polyline", ILayerCustomization::KPolyline),
      m_polygonCustomization(this, "overlay_polygon", ILayerCustomization::KPolygon),
      m_info(new tb::COverlayInfoDecode())
{
}

COverlayDataProvider::~COverlayDataProvider()
{
    m_infoSource.reset();
    delete m_info;
}

void COverlayDataProvider::COverlaySymbolCustomization::PrepareLabel(
    CSymbolDataProvider::CSymbol* symbol, void*, const TSymbolLayerStyle& style)
{
    if (IListener* listener = m_provider->GetListener())
        listener->PrepareSymbol(symbol, style);
}

void COverlayDataProvider::OnDatasetChanged(bool updated)
{
    CDataProvider::OnDatasetChanged(updated);
    DecodeOverlayInfo(true);
    if (m_listener)
        m_listener->OnInfoChanged();
}

void COverlayDataProvider::Init(zp::uint8 type, zp::uint32 param)
{
    CDataProvider::Init(type, param);
    // A source set before Init (tests, embedders) stays when the controller gives no cache.
    if (GetCache())
        m_infoSource = GetCache();
    DecodeOverlayInfo(false);
}

zp::uint8 COverlayDataProvider::GetReduceLevel()
{
    zp::ScopedLock lock(m_infoLock);
    return m_info->GetTileLevel();
}

bool COverlayDataProvider::QueryHook(void* object, zp::uint32 flags, void* output)
{
    if (m_listener && (flags & 3) != 0)
        return m_listener->OnProviderQuery(object, output);
    return false;
}

CDataProvider::TTilePtr COverlayDataProvider::CreateTile(zp::uint64 tileId)
{
    const zp::weak_ptr<COverlayDataProvider> self(
        zp::static_pointer_cast<COverlayDataProvider>(GetShared()));
    return TTilePtr(zp::make_shared<COverlayTile>(tileId, self));
}

bool COverlayDataProvider::HasInfoData()
{
    zp::BinMem scratch;
    return m_infoSource && m_infoSource->GetDatasetInfo(scratch);
}

zp::int32 COverlayDataProvider::DecodeOverlayInfo(bool force)
{
    {
        zp::ScopedLock lock(m_infoLock);
        if (m_info->GetUid() != 0 && !force)
            return 0;
    }
    zp::BinMem stream;
    if (!m_infoSource || !m_infoSource->GetDatasetInfo(stream))
        return 1;
    zp::ScopedLock lock(m_infoLock);
    zp::StringA language;
    zp::System::GetDefaultLanguage().GetString(language);
    RewindIfAtEnd(stream);
    if (m_info->DecodeProviderInfo(stream, language.GetPtr()))
        return 0;
    DP_LOG(zp::Log::Error, "dp::COverlayDataProvider::DecodeOverlayInfo",
           "error, could not decode overlay info");
    return 2;
}

zp::int32 COverlayDataProvider::DecodeTranslations(const zp::StringA& language)
{
    zp::BinMem stream;
    if (!m_infoSource || !m_infoSource->GetDatasetInfo(stream))
        return 1;
    zp::ScopedLock lock(m_infoLock);
    RewindIfAtEnd(stream);
    return m_info->DecodeTranslations(stream, language.GetPtr()) ? 0 : 2;
}

float COverlayDataProvider::GetInfoVersion()
{
    zp::ScopedLock lock(m_infoLock);
    return m_info->GetVersion();
}

zp::uint32 COverlayDataProvider::GetOverlayImageId()
{
    zp::ScopedLock lock(m_infoLock);
    return m_info->GetIconId();
}

zp::uint32 COverlayDataProvider::GetOverlayUid()
{
    zp::ScopedLock lock(m_infoLock);
    return m_info->GetUid();
}

zp::uint32 COverlayDataProvider::GetLabelKeyCount()
{
    zp::ScopedLock lock(m_infoLock);
    return zp::uint32(m_info->GetDisplayKeys().size());
}

bool COverlayDataProvider::GetLabelKeys(zp::vector<zp::uint64>& out)
{
    zp::ScopedLock lock(m_infoLock);
    out = m_info->GetDisplayKeys();
    return !out.empty();
}

zp::uint64 COverlayDataProvider::FindCachedTileId(zp::uint64 tileId)
{
    zp::uint64 found = 0;
    FindCachedTile(tileId, found);
    return found;
}

CDataProvider::TTilePtr COverlayDataProvider::LoadTileNow(zp::uint64 tileId,
                                                          const TOnCreated& created,
                                                          const TOnLoaded& done)
{
    TTilePtr tile = CreateTile(tileId);
    if (created)
        created(tile);
    SyncLoadTile(tile, done);
    return tile;
}

const zp::vector<zp::shared_ptr<ITileObject>>*
COverlayDataProvider::GetSymbolObjects(const TTilePtr& tile)
{
    auto* overlay = dynamic_cast<COverlayTile*>(tile.get());
    if (!overlay)
        return nullptr;
    overlay->GetOverlaySymbolTile()->CollectAll();
    return &overlay->GetOverlaySymbolTile()->GetObjects();
}

void COverlayDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    if (!tile || data.GetSize() == 0 || IsTileOutdated(tile) ||
        (m_listener && !m_listener->IsProcessingEnabled()))
        return;
    zp::shared_ptr<COverlayTile> overlay = zp::dynamic_pointer_cast<COverlayTile>(tile);
    if (!overlay)
        return;
    const bool format2 = GetInfoVersion() >= 2.0f;
    zp::BinMem stream(data.GetData(), zp::uint64(data.GetSize()), false);
    zp::int64 extraPosition = 0, geoPosition = 0;
    zp::uint64 extraLength = 0, geoLength = 0;
    tb::TGeoTileDec geoTile;
    bool complete = false;
    const bool located = tb::LocateTileParts(stream, format2 ? 2.0f : 1.0f, extraPosition,
                                             extraLength, geoPosition, geoLength);
    if (located && geoLength == 0) {
        complete = true; // a tile without objects
    } else if (located) {
        tb::GeoTileDecoder decoder(geoTile);
        // LocateTileParts leaves the stream at the geo tile.
        complete =
            decoder.IsReady() && zp::StructDecoder::DecodeSize(decoder, stream, geoLength) == 2;
    }
    if (!complete)
        DP_LOG(zp::Log::Error, "dp::COverlayDataProvider::Process", "tile decoding failed");
    if (format2 && located) {
        zp::BinMem extra(data.GetData() + extraPosition + 8, extraLength, false);
        overlay->ReadExtraSection(extra);
    }
    overlay->BuildItems(tile->GetTileId(), geoTile, format2,
                        zp::shared_ptr<COverlayTileData>(overlay));
}

} // namespace dp
