// The persistent online cache: tiles and the dataset information in a generic tiles cache.

#include "DataProvider/PersistentOnlineCache.h"

#include "ProviderLog.h"

#include "Platform/IO/File/Files.h"

#include <cstring>

namespace dp::cache {

namespace {

// Holds the store's lock for reading (tile operations) or writing (reopen, close).
class TStoreLock
{
public:
    TStoreLock(zp::ReadWriteLock& lock, bool write) : m_lock(lock)
    {
        if (write)
            m_lock.LockWrite();
        else
            m_lock.LockRead();
    }
    ~TStoreLock() { m_lock.Unlock(); }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

private:
    zp::ReadWriteLock& m_lock;
};

} // namespace

CPersistentOnlineCache::CPersistentOnlineCache(const zp::shared_ptr<online::IEnvironment>& env,
                                               zp::uint8 type, zp::uint32 param,
                                               zp::uint32 pageSize, zp::uint32 version,
                                               zp::uint32 levelLimit, TLevelFn getLevel,
                                               TAncestorFn ancestor, TTileMakeKeyFn buildId,
                                               TTileSplitKeyFn unbuildId)
    : COnlineCache(env, type, param, getLevel, ancestor)
{
    // The failure procedure reaches the listener through a weak reference: it may run on the
    // storage's timer thread after the cache began to go.
    zp::weak_ptr<COnlineCache>* self = &m_self;
    m_settings = TTilesCacheSettings(
        version, pageSize, getLevel, buildId, unbuildId, 0, zp::function<void>([self]() {
            if (zp::shared_ptr<COnlineCache> cache = self->Lock())
                static_cast<CPersistentOnlineCache*>(cache.get())->OnStorageFailed();
        }),
        zp::int32(levelLimit));
}

CPersistentOnlineCache::~CPersistentOnlineCache()
{
    TStoreLock lock(m_storeLock, true);
    m_store.Close();
}

void CPersistentOnlineCache::OnStorageFailed()
{
    if (zp::shared_ptr<ICache::IListener> listener = LockListener())
        listener->OnCacheChanged();
}

bool CPersistentOnlineCache::Init()
{
    zp::StringW folder;
    m_env->GetCacheFolder(folder);
    if (zp::Files::GetFileSize(folder.GetPtr()) < 0)
        zp::Files::CreateFolder(folder.GetPtr());
    const zp::StringW name = MakeStoreName();
    bool opened = false;
    {
        TStoreLock lock(m_storeLock, true);
        opened = m_store.Open(folder.GetPtr(), name.GetPtr(), m_settings);
    }
    if (!opened) {
        DP_LOG(zp::Log::Error, "dp::cache::CPersistentOnlineCache::Init",
               "Init cache failed for provider id %u, param id %u.", zp::uint32(m_type), m_param);
        return false;
    }
    LoadStoredInfo();
    return true;
}

bool CPersistentOnlineCache::IsStoragePath(const zp::StringW& path)
{
    if (!m_store.IsOpen())
        return false;
    const zp::StringW own = m_store.GetStoragePath();
    return path.GetLength() == own.GetLength() &&
           std::memcmp(path.GetPtr(), own.GetPtr(), sizeof(zp::wchar16) * own.GetLength()) == 0;
}

bool CPersistentOnlineCache::CanDownloadTile(zp::uint64 tileId)
{
    TStoreLock lock(m_storeLock, false);
    zp::uint32 size = 0;
    zp::uint32 value = 0;
    if (m_store.IsOpen() && m_store.GetTileInfo(tileId, size, value))
        return false;
    return IsOnline();
}

bool CPersistentOnlineCache::GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size)
{
    TStoreLock lock(m_storeLock, false);
    // Tile 1 is the information record, never a tile.
    if (tileId == KInfoTileId || !m_store.IsOpen())
        return false;
    zp::uint32 bytes = 0;
    zp::uint32 value = 0;
    if (!m_store.GetTileInfo(tileId, bytes, value))
        return false;
    stamp = value;
    if (size)
        *size = zp::int32(bytes);
    return true;
}

bool CPersistentOnlineCache::GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp)
{
    TStoreLock lock(m_storeLock, false);
    return m_store.IsOpen() && m_store.GetZoneTileInfo(tileId, zoneId, stamp) &&
           zoneId != KInfoTileId;
}

bool CPersistentOnlineCache::GetDatasetInfo(zp::BinMem& stream)
{
    TStoreLock lock(m_storeLock, false);
    zp::uint32 value = 0;
    if (!m_store.IsOpen() || !m_store.GetCachedTile(KInfoTileId, stream, value))
        return false;
    stream.SeekStart();
    TInfo info;
    if (!DecodeInfo(stream, info) || info.blockSize == 0)
        return false;
    return stream.SetSize(info.blockOffset + info.blockSize) && stream.Seek(info.blockOffset, 0);
}

bool CPersistentOnlineCache::GetTile(zp::uint64 tileId, zp::uint32, zp::BinMem& stream,
                                     bool hashOnly)
{
    TStoreLock lock(m_storeLock, false);
    if (tileId == KInfoTileId || !m_store.IsOpen())
        return false;
    zp::uint32 value = 0;
    stream.SetSize(0);
    if (!m_store.GetCachedTile(tileId, stream, value) || stream.GetSize() == 0)
        return false;
    stream.SeekStart();
    dec::TData record;
    if (!dec::DecodeData(stream, record)) {
        DP_LOG(zp::Log::Error, "dp::cache::CPersistentOnlineCache::GetTile",
               "could not decode tile %d stream.", zp::int32(tileId));
        return false;
    }
    if (hashOnly) {
        stream.SetSize(0);
        stream.SeekStart();
        if (record.HasHash())
            stream.Write(record.hash, dec::KHashSize);
        return true;
    }
    return stream.SetSize(record.payloadOffset + record.payloadSize) &&
           stream.Seek(record.payloadOffset, 0);
}

TStoreFileAnswer CPersistentOnlineCache::QueryStoreFile(const zp::StringW& path, double fraction,
                                                        zp::uint32 budgetMs)
{
    TStoreLock lock(m_storeLock, false);
    TStoreFileAnswer answer;
    if (!IsStoragePath(path))
        return answer;
    const TTrimResult trim = m_store.TrimStorage(fraction, budgetMs, true, true);
    answer.nStatus = trim.nStatus == 0 ? 2 : 1;
    answer.nValue = trim.nBytes;
    return answer;
}

zp::int64 CPersistentOnlineCache::GetStoreUsage(const zp::StringW& path)
{
    TStoreLock lock(m_storeLock, false);
    return IsStoragePath(path) ? m_store.GetStorageSize() : -1;
}

bool CPersistentOnlineCache::StoreInfo(zp::BinMem& reply)
{
    TStoreLock lock(m_storeLock, true);
    if (!m_store.IsOpen())
        return false;
    zp::int64 storage = 0;
    if ((m_store.IsEmpty() || m_version.load() == 0) && ReadStorageSize(reply, storage)) {
        const zp::StringW folder = m_store.GetFolder();
        const zp::StringW name = m_store.GetName();
        TTilesCacheSettings settings = m_store.GetParams();
        settings.nPageSize = TTilesCacheSettings::RoundPageSize(StorageBlockSize(storage));
        m_store.DeleteCacheFiles();
        if (!m_store.Open(folder.GetPtr(), name.GetPtr(), settings))
            return false;
        m_settings = settings;
    }
    reply.SeekStart();
    const zp::int64 until = m_validUntil.load() / zp::Time::kTicksPerSecond -
                            zp::Time::kUnixEpoch / zp::Time::kTicksPerSecond;
    return m_store.AddCachedTile(KInfoTileId, reply.GetData(), zp::uint32(reply.GetSize()),
                                 zp::uint32(until));
}

bool CPersistentOnlineCache::LoadInfo(zp::uint32& version, zp::Time& validUntil, bool& sendHashes)
{
    TStoreLock lock(m_storeLock, false);
    version = 0;
    zp::BinMem reply;
    zp::uint32 value = 0;
    if (!m_store.IsOpen() || !m_store.GetCachedTile(KInfoTileId, reply, value) ||
        reply.GetSize() == 0)
        return false;
    validUntil.FromUnixSeconds(zp::int32(value));
    reply.SeekStart();
    TInfo info;
    if (!DecodeInfo(reply, info))
        return false;
    version = info.GetVersion();
    sendHashes = info.sendHashes;
    return true;
}

bool CPersistentOnlineCache::StoreTile(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record)
{
    TStoreLock lock(m_storeLock, false);
    if (tileId == KInfoTileId || !m_store.IsOpen())
        return false;
    return m_store.AddCachedTile(tileId, record.GetData(), zp::uint32(record.GetSize()), stamp);
}

bool CPersistentOnlineCache::SetTileStamp(zp::uint64 tileId, zp::uint32 stamp)
{
    TStoreLock lock(m_storeLock, false);
    return tileId != KInfoTileId && m_store.IsOpen() && m_store.SetTileUserValue(tileId, stamp);
}

} // namespace dp::cache
