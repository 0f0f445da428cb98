// The foreign database provider: decoding loaded tiles into records, and the symbol
// customization's label preparation.

#include "DataProvider/ForeignDatabaseProvider.h"

#include "ProviderLog.h"

namespace dp {

CForeignDatabaseProvider::CForeignDatabaseProvider()
    : m_symbolCustomization(this), m_polylineCustomization(this), m_polygonCustomization(this)
{
}

CForeignDatabaseProvider::~CForeignDatabaseProvider() = default;

void CForeignDatabaseProvider::GetGrabRootTiles(zp::vector<zp::uint64>&) {}

bool CForeignDatabaseProvider::QueryHook(void*, zp::uint32, void*)
{
    return false;
}

CDataProvider::TTilePtr CForeignDatabaseProvider::CreateTile(zp::uint64 tileId)
{
    zp::shared_ptr<CForeignTile> tile = zp::make_shared<CForeignTile>(tileId, this);
    return TTilePtr(tile);
}

void CForeignDatabaseProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    if (!tile || data.GetSize() == 0 || IsTileOutdated(tile))
        return;
    auto* foreign = dynamic_cast<CForeignTile*>(tile.get());
    if (!foreign)
        return;
    TFdwTileDecode decoded;
    // Over the loaded bytes, not owned.
    zp::BinMem body(data.GetData(), zp::uint64(data.GetSize()), false);
    if (!DecodeFdwTile(body, decoded))
        DP_LOG(zp::Log::Error, "dp::CForeignDatabaseProvider::Process", "tile decode failed");
    const TRect rect = TileRect(foreign->GetTileId());
    BuildFdwRecords(*foreign, decoded, rect.x0, rect.y1);
}

void CForeignDatabaseProvider::CFdwSymbolCustomization::PrepareLabel(
    CSymbolDataProvider::CSymbol* symbol, void*, const TSymbolLayerStyle& style)
{
    auto* fdw = dynamic_cast<CForeignTile::CFdwSymbolTile::CFdwSymbol*>(symbol);
    if (!fdw || !fdw->GetRecord())
        return;
    CFdwData& record = *fdw->GetRecord();
    if (style.m_labelExpression.GetPtr()[0] == 0) {
        record.ComputeNameFromRules(style.m_labelRules);
        return;
    }
    const zp::StringA expression(style.m_labelExpression);
    record.ComputeName(expression);
}

} // namespace dp
