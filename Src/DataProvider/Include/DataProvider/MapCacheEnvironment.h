#pragma once

// dp::CControllerMapEnvironment: what the app world map cache asks of its owner, answered by the
// published data provider controller (CDataProviderController::GetInstance): online access and
// the service address of provider type 1 from its data location, and the first type-1 provider
// of its registry for the online tile store's zone removals.
//
// The controller owns the map cache, so the environment holds no reference to it: it looks the
// controller up for every question. Without a published controller the answers are those of a
// cache without an owner: online allowed, no address, no provider.
//
// Zone removals: the store asks CanRemoveZone while it holds its write and storage locks,
// usually inside the controller's TrimStorages broadcast (a read hold of the registry lock). So
// the registry is only tried, never waited for (a second read hold would wait behind a waiting
// writer forever), and a provider's tiles are looked at only on the main thread, the one thread
// that may read them. Whenever the answer cannot be had that way the tile counts as busy: the
// zone stays, and the storage's next clean-up asks again.
//
// Threads: any thread.

#include "DataProvider/MapTileCache.h"

namespace dp {

class CControllerMapEnvironment : public cache::CMapCache::IEnvironment, public zp::zpAlloc
{
public:
    bool IsOnlineAllowed() override;
    zp::StringA GetServiceAddress() override;
    // None: the SDK's transfer statistics are opaque here; map tile requests go uncounted.
    zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> GetTransfer() override;
    bool HasMapProvider() override;
    bool IsTileBusy(zp::uint32 tileId) override;
};

} // namespace dp
