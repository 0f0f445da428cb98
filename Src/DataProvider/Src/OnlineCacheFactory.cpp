// Making the online tile cache of a provider type and parameter.

#include "DataProvider/OnlineCache.h"
#include "DataProvider/PersistentOnlineCache.h"
#include "DataProvider/VolatileOnlineCache.h"

namespace dp::cache {

namespace {

template <class C> bool Adopt(const zp::shared_ptr<C>& cache)
{
    if (!cache)
        return false;
    cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(cache)));
    return true;
}

} // namespace

zp::shared_ptr<ICache> CreateOnlineCache(zp::uint8 type, zp::uint32 param, zp::uint32 size,
                                         zp::uint32 version, zp::uint32 levelLimit,
                                         zp::shared_ptr<online::IEnvironment> env)
{
    if (!env)
        env = online::GetDefaultEnvironment();
    switch (type) {
    case 2:
    case 3:
    case 6:
    case 11:
    case 12:
    case 13: {
        auto cache =
            zp::make_shared<CPersistentOnlineCache>(env, type, param, size, version, levelLimit);
        if (!Adopt(cache) || !cache->Init())
            return zp::shared_ptr<ICache>();
        return zp::shared_ptr<ICache>(cache);
    }
    case 4:
    case 5: {
        auto cache = zp::make_shared<CVolatileOnlineCache>(env, type, param, size, version);
        if (!Adopt(cache) || !cache->Open())
            return zp::shared_ptr<ICache>();
        return zp::shared_ptr<ICache>(cache);
    }
    default:
        return zp::shared_ptr<ICache>();
    }
}

} // namespace dp::cache
