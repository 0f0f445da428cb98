// The providers the registry creates on demand, and the country provider.

#include "DataProvider/CountryDataProvider.h"
#include "DataProvider/DataProviderController.h"
#include "DataProvider/ElevationDataProvider.h"
#include "DataProvider/ForeignDatabaseProvider.h"
#include "DataProvider/ForeignOffscreenDataProvider.h"
#include "DataProvider/MapTileProvider.h"
#include "DataProvider/OffscreenDataProvider.h"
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

// Called for the (type, param) pairs the registry accepts: the country provider, the offline map's
// links, areas, nodes and buildings, elevation, offscreen and slippy-map imagery, overlays and
// foreign databases; none for any other pair.
zp::shared_ptr<CDataProvider> CreateBuiltInProvider(CDataProviderController& controller,
                                                    zp::uint8 type, zp::uint32 param)
{
    if (type == 1 && param == 8)
        return MakeProvider<CCountryDataProvider>();
    if (type == 1)
        return CreateMapDataProvider(param); // links, nodes, areas, buildings; none otherwise
    if (type == 2 && param == 3)
        return MakeProvider<CElevationDataProvider>();
    if ((type == 2 && param >= 33 && param <= 37) || (type >= 3 && type <= 5))
        return MakeProvider<COffscreenDataProvider>();
    // Slippy-map imagery: the location's projection scheme and level flag, 256-pixel tiles.
    if (type == 11) {
        CDataProviderController::IDataLocation* location = controller.GetDataLocation();
        const zp::int32 scheme = location ? location->GetLocationScheme(type, param) : 0;
        const bool exact = location ? location->GetLocationLevelFlag(type, param) != 0 : true;
        return MakeProvider<CForeignOffscreenDataProvider>(scheme, 256, exact);
    }
    if (type == 6)
        return MakeProvider<COverlayDataProvider>();
    if (type == 12 || type == 13)
        return MakeProvider<CForeignDatabaseProvider>();
    return zp::shared_ptr<CDataProvider>();
}

} // namespace dp
