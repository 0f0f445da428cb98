// The generic tiles cache: the zone entry of every tile operation, the validity of records, and
// the tile operations on them.

#include "GenericTilesCacheImpl.h"

#include "Platform/IO/Encodings.h"
#include "Platform/IO/MemStream.h"

namespace dp::cache {

using namespace zp;

namespace {

void StoreAccess(uint32& field, uint32 value)
{
    // Readers holding the zone shared stamp their access concurrently.
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Zone access

bool CGenericTilesCacheImpl::AcquireZone(uint64 tileId, bool shared, bool create, TAccess& access)
{
    access.now = NowUtcSeconds();
    bool loaded = false;
    uint64 zoneId = 0;
    {
        // The zone rule under the zones lock too: a drop re-opens (and re-sets it) under it.
        ScopedLock lock(m_zonesLock);
        if (!m_zonesCache)
            return false;
        zoneId = m_zones.GetZoneId(tileId);
        CZonesCache::_chunk_data* chunk = nullptr;
        const bool found = m_zonesCache->get(zoneId, true, chunk);
        if (!chunk) {
            DP_CACHE_LOG(Log::Error, "dp::cache::CGenericTilesCacheImpl::GetTileAccessData",
                         "cache full for data %s.", m_nameA.GetPtr());
            return false;
        }
        access.entry = &chunk->value;
        access.entry->useCount.fetch_add(1);
        // The entry names its zone from here on (under the zones lock), so that an operation
        // finding it while it loads waits for that load instead of loading it again.
        loaded = found && access.entry->bHasZone && access.entry->unZoneId == zoneId;
        if (!loaded) {
            access.entry->unZoneId = zoneId;
            access.entry->bHasZone = true;
        }
        if (loaded && shared) {
            access.entry->lock.LockRead();
            access.exclusive = false;
        } else {
            access.entry->lock.LockWrite();
            access.exclusive = true;
        }
    }
    TTZoneTilesInfo& entry = *access.entry;
    if (!loaded) {
        if (!LoadZone(entry, zoneId, create, access.now)) {
            ReleaseZone(access);
            return false;
        }
        if (shared)
            Lower(access);
    } else {
        StoreAccess(entry.nAccessStamp, access.now);
        if (!shared && !access.exclusive)
            Raise(access);
    }
    return true;
}

void CGenericTilesCacheImpl::ReleaseZone(TAccess& access)
{
    if (!access.entry)
        return;
    access.entry->lock.Unlock();
    access.entry->useCount.fetch_sub(1);
    access.entry = nullptr;
}

void CGenericTilesCacheImpl::Raise(TAccess& access)
{
    if (!access.exclusive) {
        access.entry->lock.RelockWrite();
        access.exclusive = true;
    }
}

void CGenericTilesCacheImpl::Lower(TAccess& access)
{
    if (access.exclusive) {
        access.entry->lock.RelockRead();
        access.exclusive = false;
    }
}

int64 CGenericTilesCacheImpl::LowerBound(const vector<TTileAccess>& tiles, uint64 tileId)
{
    uint64 lo = 0;
    uint64 hi = tiles.size();
    while (lo < hi) {
        const uint64 mid = lo + (hi - lo) / 2;
        if (tiles[mid].unTileId < tileId)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int64(lo);
}

int64 CGenericTilesCacheImpl::FindRecord(TTZoneTilesInfo& entry, uint64 tileId)
{
    const int64 i = LowerBound(entry.tiles, tileId);
    if (uint64(i) < entry.tiles.size() && entry.tiles[uint64(i)].unTileId == tileId)
        return i;
    return -1;
}

void CGenericTilesCacheImpl::RemoveRecord(TTZoneTilesInfo& entry, uint64 tileId)
{
    const int64 i = FindRecord(entry, tileId);
    if (i >= 0)
        entry.tiles.erase(entry.tiles.begin() + i, entry.tiles.begin() + i + 1);
}

void CGenericTilesCacheImpl::MarkDirty(TTZoneTilesInfo& entry)
{
    entry.bDirty = true;
    m_pending.fetch_add(1);
}

int64 CGenericTilesCacheImpl::FindValid(TAccess& access, uint64 tileId, bool create, bool& created,
                                        bool checkPage)
{
    created = false;
    TTZoneTilesInfo& entry = *access.entry;
    int64 i = FindRecord(entry, tileId);
    if (i >= 0) {
        const TTileAccess& r = entry.tiles[uint64(i)];
        bool valid;
        if (r.nSize > 0) {
            valid = !checkPage || CheckFirstPage(r);
        } else {
            valid = (m_params.nLevelLimit >= 0 &&
                     LevelOfTileId(tileId) <= uint32(m_params.nLevelLimit)) ||
                    r.nLastAccess >= m_lastTrim.load();
        }
        if (valid) {
            StoreAccess(entry.tiles[uint64(i)].nLastAccess, access.now);
            return i;
        }
        const bool wasShared = !access.exclusive;
        Raise(access);
        RemoveRecord(entry, tileId);
        MarkDirty(entry);
        if (wasShared && !create)
            Lower(access);
    }
    if (!create)
        return -1;
    Raise(access);
    i = LowerBound(entry.tiles, tileId);
    TTileAccess blank;
    blank.unTileId = tileId;
    if (!entry.tiles.insert(entry.tiles.begin() + i, blank))
        return -1;
    created = true;
    return i;
}

// ---------------------------------------------------------------------------------------------
// Tile operations

bool CGenericTilesCacheImpl::GetTileInfo(uint64 tileId, uint32& size, uint32& userValue)
{
    TAccess access;
    if (!AcquireZone(tileId, true, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        size = access.entry->tiles[uint64(i)].nSize;
        userValue = access.entry->tiles[uint64(i)].nUserValue;
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::GetCachedTile(uint64 tileId, BinMem& out, uint32& userValue)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::GetCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, true, false, access))
        return false;
    bool created = false;
    // The chain read below checks the first page's trailer itself.
    const int64 i = FindValid(access, tileId, false, created, false);
    bool ok = false;
    if (i >= 0) {
        const TTileAccess r = CopyRecord(access.entry->tiles[uint64(i)]);
        userValue = r.nUserValue;
        if (r.nSize == 0) {
            ok = true;
        } else {
            const bool whole = ReadChain(r, out, nullptr);
            const uint32 crc = Crc32(out.GetData(), int32(out.GetSize()), 0);
            if (whole && crc == r.nCrc) {
                ok = true;
            } else if (out.GetSize() == 0) {
                // The first page is not the record's (an invalid record): it goes quietly.
                Raise(access);
                RemoveRecord(*access.entry, tileId);
                MarkDirty(*access.entry);
            } else {
                DP_CACHE_LOG(Log::Error, kFn,
                             "error, toc crc %u != disk crc %u, tile id %I64u, data name %s.",
                             r.nCrc, crc, tileId, m_nameA.GetPtr());
                out.SetSize(0);
                Raise(access);
                const int64 j = FindRecord(*access.entry, tileId);
                if (j >= 0) {
                    const TTileAccess now = access.entry->tiles[uint64(j)];
                    if (now.nSize > 0)
                        FreeTilePages(now.nFirstPage, PagesOf(now.nSize), now.unTileId, now.nCrc,
                                      nullptr);
                    RemoveRecord(*access.entry, tileId);
                    MarkDirty(*access.entry);
                }
            }
        }
    }
    ReleaseZone(access);
    return ok;
}

bool CGenericTilesCacheImpl::AddCachedTile(uint64 tileId, const void* data, uint32 size,
                                           uint32 userValue)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::AddCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, false, true, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, true, created);
    bool ok = false;
    if (i >= 0) {
        TTileAccess& r = access.entry->tiles[uint64(i)];
        if (r.nSize > 0)
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, nullptr);
        r.unTileId = tileId;
        r.nCrc = size > 0 && data ? Crc32(data, int32(size), 0) : 0;
        ok = WriteTileToStorage(r, static_cast<const uint8*>(data), size);
        if (ok) {
            r.nUserValue = userValue;
            r.nLastAccess = access.now;
        } else {
            DP_CACHE_LOG(Log::Error, kFn, "Fail writing tile %I64u to storage data %s.", tileId,
                         m_nameA.GetPtr());
            RemoveRecord(*access.entry, tileId);
        }
        MarkDirty(*access.entry);
    }
    ReleaseZone(access);
    return ok;
}

bool CGenericTilesCacheImpl::SetTileUserValue(uint64 tileId, uint32 value)
{
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        access.entry->tiles[uint64(i)].nUserValue = value;
        MarkDirty(*access.entry);
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::DelCachedTile(uint64 tileId)
{
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        TTZoneTilesInfo& entry = *access.entry;
        const TTileAccess r = entry.tiles[uint64(i)];
        if (r.nSize > 0)
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, nullptr);
        RemoveRecord(entry, tileId);
        if (entry.tiles.empty()) {
            DeleteZoneRow(entry.unZoneId);
            entry.nAccessStamp = 0;
            entry.bDirty = false;
        } else {
            entry.bDirty = true;
        }
        m_pending.fetch_add(1);
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::RelCachedTile(uint64 tileId, uint32& pages, int64& cursor)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::RelCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        TTZoneTilesInfo& entry = *access.entry;
        const TTileAccess r = entry.tiles[uint64(i)];
        if (r.nSize > 0) {
            BinMem bytes;
            const bool whole = ReadChain(r, bytes, &pages);
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, &cursor);
            TTileAccess& rec = entry.tiles[uint64(i)];
            // A chain that could not be read whole is not rewritten under its old checksum.
            if (!whole || !WriteTileToStorage(rec, bytes.GetData(), r.nSize)) {
                DP_CACHE_LOG(Log::Error, kFn,
                             "could not update tile %I64u data to storage data %s.", tileId,
                             m_nameA.GetPtr());
                RemoveRecord(entry, tileId);
            }
        }
        MarkDirty(entry);
    }
    ReleaseZone(access);
    return i >= 0;
}

} // namespace dp::cache
