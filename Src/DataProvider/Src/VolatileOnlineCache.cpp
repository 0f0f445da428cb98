// The volatile online cache: tiles and the dataset information in one streams-cache file.

#include "DataProvider/VolatileOnlineCache.h"

#include "ProviderLog.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"

#include <cstring>

namespace dp::cache {

zp::uint64 CVolatileOnlineCache::CQTreeZones::BuildID(zp::uint32, zp::uint32, zp::uint32)
{
    DP_ASSERT_TEXT("false", "dp::cache::CVolatileOnlineCache::CQTreeZones::BuildID");
    return 0;
}

zp::uint32 CVolatileOnlineCache::CQTreeZones::UnbuildID(zp::uint64, zp::uint32&, zp::uint32&)
{
    DP_ASSERT_TEXT("false", "dp::cache::CVolatileOnlineCache::CQTreeZones::UnbuildID");
    return 0;
}

zp::int32 CVolatileOnlineCache::CQTreeZones::GetLevel(zp::uint64)
{
    DP_ASSERT_TEXT("false", "dp::cache::CVolatileOnlineCache::CQTreeZones::GetLevel");
    return 0;
}

zp::int32 CVolatileOnlineCache::CQTreeZones::ZoneRootLevel(zp::int32 level)
{
    for (const TBand& band : KBands)
        if (level >= band.rootLevel)
            return band.rootLevel;
    return 0;
}

CVolatileOnlineCache::CVolatileOnlineCache(const zp::shared_ptr<online::IEnvironment>& env,
                                           zp::uint8 type, zp::uint32 param, zp::uint32 chunkSize,
                                           zp::uint32 version, TLevelFn getLevel,
                                           TAncestorFn ancestor)
    : COnlineCache(env, type, param, getLevel, ancestor),
      m_store(zp::function<bool, zp::Stream&>([this](zp::Stream& s) {
                  zp::uint32 v = 0;
                  return s.Read(v) && v == m_formatVersion;
              }),
              zp::function<bool, zp::Stream&>(
                  [this](zp::Stream& s) { return s.Write(m_formatVersion); })),
      m_formatVersion(version), m_chunkSize(chunkSize)
{
}

CVolatileOnlineCache::~CVolatileOnlineCache()
{
    zp::ScopedLock lock(m_storeLock);
    m_zones.reset();
    m_store.Close();
}

zp::StringW CVolatileOnlineCache::GetFilePath() const
{
    zp::StringW path;
    m_env->GetCacheFolder(path);
    zp::StringW file = MakeStoreName();
    file += u".vdb";
    zp::Path::Append(path, file.GetPtr());
    return path;
}

bool CVolatileOnlineCache::OpenStore(zp::uint32 chunkSize)
{
    if (!m_store.Init(KChunkCount, chunkSize, GetFilePath(), true))
        return false;
    m_chunkSize = chunkSize;
    m_zones = zp::make_shared<CQTreeZones>();
    return true;
}

bool CVolatileOnlineCache::Open()
{
    zp::StringW folder;
    m_env->GetCacheFolder(folder);
    if (zp::Files::GetFileSize(folder.GetPtr()) < 0)
        zp::Files::CreateFolder(folder.GetPtr());
    {
        zp::ScopedLock lock(m_storeLock);
        if (!OpenStore(m_chunkSize))
            return false;
    }
    LoadStoredInfo();
    return true;
}

bool CVolatileOnlineCache::ReadStream(zp::uint64 key, zp::BinMem& out)
{
    auto* in = m_store.OpenInputStream(key);
    if (!in)
        return false;
    const zp::uint32 size = in->GetSize();
    bool ok = size != 0 && out.SetSize(size) && out.SeekStart();
    if (ok)
        ok = in->Read(out.GetData(), size) == size;
    delete in;
    return ok;
}

bool CVolatileOnlineCache::WriteStream(zp::uint64 key, const zp::Time& time, const zp::BinMem& data)
{
    auto* out = m_store.CreateOutputStream(key, time);
    if (!out)
        return false;
    const zp::uint32 size = zp::uint32(const_cast<zp::BinMem&>(data).GetSize());
    const bool whole = size == 0 || out->Write(data.GetData(), size) == size;
    out->Close(whole);
    return whole;
}

bool CVolatileOnlineCache::CanDownloadTile(zp::uint64 tileId)
{
    {
        zp::ScopedLock lock(m_storeLock);
        if (m_store.Exists(tileId))
            return false;
    }
    return IsOnline();
}

bool CVolatileOnlineCache::GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size)
{
    zp::Time time;
    zp::uint32 bytes = 0;
    {
        zp::ScopedLock lock(m_storeLock);
        bytes = m_store.GetStreamInfo(tileId, time);
    }
    if (time.GetTicks() == 0)
        return false;
    stamp = zp::uint32(time.ToUnixSeconds());
    if (size)
        *size = zp::int32(bytes);
    return true;
}

bool CVolatileOnlineCache::GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp)
{
    const zp::int32 level = m_getLevel(tileId);
    const zp::int32 root = CQTreeZones::ZoneRootLevel(level);
    zoneId = level > root ? m_ancestor(tileId, root) | (tileId & (zp::uint64(1) << 63)) : tileId;
    return GetTileInfo(zoneId, stamp, nullptr);
}

bool CVolatileOnlineCache::GetDatasetInfo(zp::BinMem& stream)
{
    {
        zp::ScopedLock lock(m_storeLock);
        if (!ReadStream(KInfoKey, stream))
            return false;
    }
    stream.SeekStart();
    TInfo info;
    if (!DecodeInfo(stream, info) || info.blockSize == 0)
        return false;
    return stream.SetSize(info.blockOffset + info.blockSize) && stream.Seek(info.blockOffset, 0);
}

bool CVolatileOnlineCache::GetTile(zp::uint64 tileId, zp::uint32, zp::BinMem& stream, bool hashOnly)
{
    {
        zp::ScopedLock lock(m_storeLock);
        if (!ReadStream(tileId, stream))
            return false;
    }
    stream.SeekStart();
    dec::TData record;
    if (!dec::DecodeData(stream, record))
        return false;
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

bool CVolatileOnlineCache::StoreInfo(zp::BinMem& reply)
{
    zp::int64 storage = 0;
    if (m_version.load() == 0 && ReadStorageSize(reply, storage)) {
        zp::ScopedLock lock(m_storeLock);
        m_store.CloseAndDelete();
        if (!OpenStore(StorageBlockSize(storage)))
            return false;
    }
    zp::ScopedLock lock(m_storeLock);
    return WriteStream(KInfoKey, zp::Time(m_validUntil.load()), reply);
}

bool CVolatileOnlineCache::LoadInfo(zp::uint32& version, zp::Time& validUntil, bool& sendHashes)
{
    version = 0;
    zp::BinMem reply;
    {
        zp::ScopedLock lock(m_storeLock);
        if (!ReadStream(KInfoKey, reply))
            return false;
        validUntil = m_store.GetTime(KInfoKey);
    }
    reply.SeekStart();
    TInfo info;
    if (!DecodeInfo(reply, info))
        return false;
    version = info.GetVersion();
    sendHashes = info.sendHashes;
    return true;
}

bool CVolatileOnlineCache::StoreTile(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record)
{
    zp::Time time;
    time.FromUnixSeconds(zp::int32(stamp));
    zp::ScopedLock lock(m_storeLock);
    return WriteStream(tileId, time, record);
}

bool CVolatileOnlineCache::SetTileStamp(zp::uint64 tileId, zp::uint32 stamp)
{
    zp::Time time;
    time.FromUnixSeconds(zp::int32(stamp));
    zp::ScopedLock lock(m_storeLock);
    return m_store.SetTime(tileId, time);
}

} // namespace dp::cache
