#include "DataProvider/DataProviderController.h"
#include "DataProvider/OnlineCache.h"

namespace dp {

// The app world map cache every type-1 provider reads through. Empty until the map tile cache is
// linked in here: the controller then logs its failure to create it and stays unpublished.
zp::shared_ptr<cache::ICache> CreateMapTileCache()
{
    return zp::shared_ptr<cache::ICache>();
}

} // namespace dp

namespace dp {

// The online tile caches: persistent for types 2, 3, 6, 11, 12 and 13, volatile for 4 and 5;
// none for other types or when the storage cannot be opened (those providers run without one).
zp::shared_ptr<cache::ICache> CreateOnlineTileCache(zp::uint8 type, zp::uint32 param,
                                                    zp::uint32 pageSize, zp::uint32 version,
                                                    zp::uint32 levelLimit)
{
    return cache::CreateOnlineCache(type, param, pageSize, version, levelLimit);
}

} // namespace dp
