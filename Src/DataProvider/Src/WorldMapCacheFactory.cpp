#include "DataProvider/DataProviderController.h"

namespace dp {

// The app world map cache every type-1 provider reads through. Empty until the map tile cache is
// linked in here: the controller then logs its failure to create it and stays unpublished.
zp::shared_ptr<cache::ICache> CreateMapTileCache()
{
    return zp::shared_ptr<cache::ICache>();
}

} // namespace dp

namespace dp {

// The online tile caches: persistent for types 2, 3, 6, 11, 12 and 13, volatile for 4 and 5.
// None until the online caches are linked in here: those providers then run without a cache.
zp::shared_ptr<cache::ICache> CreateOnlineTileCache(zp::uint8, zp::uint32, zp::uint32, zp::uint32,
                                                    zp::uint32)
{
    return zp::shared_ptr<cache::ICache>();
}

} // namespace dp
