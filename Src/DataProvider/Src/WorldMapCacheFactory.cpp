#include "DataProvider/DataProviderController.h"
#include "DataProvider/MapCacheEnvironment.h"
#include "DataProvider/MapTileCache.h"
#include "DataProvider/OnlineCache.h"

namespace dp {

// The app world map cache every type-1 provider reads through: the map tile cache over the
// process-wide map database reader (its own reader when there is none yet), answering its
// owner's questions through the published controller. Empty when it cannot be made or its
// header cache cannot be sized: the controller then logs its failure and stays unpublished.
// Main thread (the controller's initialisation).
zp::shared_ptr<cache::ICache> CreateMapTileCache()
{
    zp::shared_ptr<cache::CMapCache::IEnvironment> env(
        zp::make_shared<CControllerMapEnvironment>());
    if (!env)
        return zp::shared_ptr<cache::ICache>();
    zp::shared_ptr<cache::CMapCache> mapCache = zp::make_shared<cache::CMapCache>(env);
    if (!mapCache)
        return zp::shared_ptr<cache::ICache>();
    mapCache->SetWeakSelf(mapCache);
    if (!mapCache->Init())
        return zp::shared_ptr<cache::ICache>();
    return zp::shared_ptr<cache::ICache>(mapCache);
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
