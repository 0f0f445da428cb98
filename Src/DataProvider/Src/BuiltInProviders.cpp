// The providers the registry creates on demand, and the country provider.

#include "DataProvider/CountryDataProvider.h"
#include "DataProvider/DataProviderController.h"
#include "DataProvider/ForeignDatabaseProvider.h"
#include "DataProvider/MapTileProvider.h"
#include "DataProvider/OverlayDataProvider.h"

namespace dp {

CDataProvider::TTilePtr CCountryDataProvider::CreateTile(zp::uint64 tileId)
{
    return zp::make_shared<ITile>(tileId);
}

bool CCountryDataProvider::FindCachedTile(zp::uint64 tileId, zp::uint64& found)
{
    found = tileId;
    return true;
}

void CCountryDataProvider::Process(const TTilePtr&, zp::BinMem&) {}

// Called for the (type, param) pairs the registry accepts. Only the country provider exists so
// far; the map data (links, areas, nodes, buildings), elevation, offscreen, overlay and foreign
// providers answer none until they are built.
zp::shared_ptr<CDataProvider> CreateBuiltInProvider(CDataProviderController&, zp::uint8 type,
                                                    zp::uint32 param)
{
    if (type == 1 && param == 8)
        return MakeProvider<CCountryDataProvider>();
    if (type == 1)
        return CreateMapDataProvider(param); // links, nodes, areas, buildings; none otherwise
    if (type == 6)
        return MakeProvider<COverlayDataProvider>();
    if (type == 12 || type == 13)
        return MakeProvider<CForeignDatabaseProvider>();
    return zp::shared_ptr<CDataProvider>();
}

} // namespace dp
