#pragma once

// A cache for tests that need one only to hand to the controller: it holds no tile, has no
// store and downloads nothing. Tests derive from it and override the answers they exercise.

#include "DataProvider/Cache.h"

namespace cachetest {

class NullCache : public dp::cache::ICache
{
public:
    void AddListener(const zp::weak_ptr<IListener>&, zp::uint32) override {}
    void RemoveListeners(zp::uint32) override {}
    zp::uint64 GetAvailableTile(zp::uint64, zp::uint32, zp::int32&, zp::uint32) override
    {
        return 0;
    }
    bool IsTileAvailable(zp::uint64, bool, bool, zp::int32&) override { return false; }
    bool CanDownloadTile(zp::uint64) override { return false; }
    bool GetTileInfo(zp::uint64, zp::uint32&, zp::int32*) override { return false; }
    bool GetZoneTile(zp::uint64, zp::uint64&, zp::uint32&) override { return false; }
    bool IsTileUpToDate(zp::uint64) override { return false; }
    bool GetTile(zp::uint64, zp::uint32, zp::BinMem&, bool) override { return false; }
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, zp::uint32) override
    {
        return {};
    }
    zp::StringW GetStoreName() override { return zp::StringW(); }
    zp::int64 GetStoreUsage(const zp::StringW&) override { return -1; }
    bool GrabTiles(const zp::vector<zp::uint64>&,
                   const zp::function<void, dp::TAsyncOpStatus, zp::int32>&,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>&) override
    {
        return false;
    }
    void CancelDownloads() override {}
    bool HasPendingDownloads() override { return false; }
};

} // namespace cachetest
