// Writing downloaded tiles into the zone files of the online tile cache, committing them,
// patching stored tiles with updates, notifying the storage listener and removing zone files.
//
// Lock order: the write lock (lock 0) for a whole call, the storage client's lock only to
// commit (offset table or stored header) and refresh the zone, the notification lock (lock 1)
// for the pending records.

#include "DBReader/Storage/Client/OffboardCaches.h"
#include "DBReader/Storage/Client/StorageClient.h"

#include "Storage/Client/SafeDelete.h"

#include "DBReader/TileHeader.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <atomic>
#include <cstring>

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kBlock = 512;
std::atomic<int64> g_ShortWrite{-1};

void Fail(int32 category, int32 code)
{
    System::SetLastError(category, code, __LINE__, __FILE__, nullptr);
}

uint32 RoundUp(uint64 n)
{
    uint64 r = (n + kBlock - 1) / kBlock * kBlock;
    return r > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<uint32>(r);
}

// Writes n bytes; the test seam can cut the next write short.
bool WriteAll(BinFile& f, const void* data, uint64 n)
{
    int64 cut = g_ShortWrite.exchange(-1);
    if (cut >= 0 && static_cast<uint64>(cut) < n) {
        f.Write(data, static_cast<uint64>(cut));
        return false;
    }
    return f.Write(data, n) == n;
}

} // namespace

void TTilesDiskCache::InjectShortWrite(int64 bytes)
{
    g_ShortWrite = bytes;
}

uint32 TTilesDiskCache::HeaderSize(uint32 zoneKey) const
{
    return RoundUp(4ull * m_Zones.GetTilesInZone(zoneKey));
}

void TTilesDiskCache::EndWrite(uint32 zoneKey)
{
    auto it = m_Writes.find(zoneKey);
    if (it == m_Writes.end())
        return;
    BinFile* f = it->second.m_pFile;
    if (f->IsOpen()) {
        StringW path = f->GetPath();
        int64 size = f->GetSize();
        f->Close();
        // never leave a truncated offset table for the folder scan
        if (size < static_cast<int64>(HeaderSize(zoneKey)))
            DeleteRegularFile(path.GetPtr());
    }
    delete f;
    m_Writes.erase(it);
}

void TTilesDiskCache::RemoveUser(uint32 zoneKey)
{
    auto it = m_Writes.find(zoneKey);
    if (it == m_Writes.end())
        return;
    if (--it->second.m_Users == 0)
        EndWrite(zoneKey);
    else
        it->second.m_pFile->Flush();
}

bool TTilesDiskCache::TakeStarted(uint32 zoneKey, uint32 tileId)
{
    auto it = m_Writes.find(zoneKey);
    if (it == m_Writes.end())
        return false;
    zp::vector<uint32>& started = it->second.m_Started;
    for (const uint32* t = started.begin(); t != started.end(); ++t)
        if (*t == tileId) {
            started.erase(t);
            return true;
        }
    return false;
}

void TTilesDiskCache::Notify(const TNotification& n)
{
    ScopedLock lock(m_NotifyLock);
    m_Pending.push_back(n);
}

uint32 TTilesDiskCache::NewTileStart(uint32 tileId, uint32 size, bool isUpdate)
{
    ScopedLock lock(m_WriteLock);
    uint32 key = m_Zones.GetZoneKey(tileId, nullptr);
    uint32 start = kNoOffset;
    bool ok = false;
    do {
        if (key == kNoOffset) {
            Fail(9, 7);
            break;
        }
        auto it = m_Writes.find(key);
        if (it == m_Writes.end()) {
            BinFile* f = new BinFile;
            if (!f || !m_Writes.insert(key, TWriteEntry{f, 0, {}}).second || m_Writes.alloc_failed()) {
                delete f;
                m_Writes.clear_alloc_failed();
                Fail(9, 7);
                break;
            }
            it = m_Writes.find(key);
        }
        ++it->second.m_Users;
        BinFile& f = *it->second.m_pFile;
        if (f.IsOpen()) {
            f.SeekEnd();
        } else {
            StringW name;
            GetZoneFileName(key, name);
            if (f.Open(name.GetPtr(), FileUpdate)) {
                f.SeekEnd();
            } else if (isUpdate) {
                Fail(1, 0);
                break;
            } else {
                if (!f.Open(name.GetPtr(), FileReadWrite)) {
                    m_WriteFailed = true;
                    Fail(7, 2);
                    break;
                }
                vector<uint8> zeros;
                if (!zeros.resize(HeaderSize(key)) || !WriteAll(f, zeros.data(), zeros.size())) {
                    m_WriteFailed = true;
                    Fail(7, 3);
                    break;
                }
            }
        }
        int64 end = f.Tell();
        if (end < 0 || end > 0xFFFFFFFFll) {
            Fail(7, 4);
            break;
        }
        start = static_cast<uint32>(end);
        if (size > 0) {
            if (!f.SetSize(static_cast<int64>(start) + RoundUp(size))) {
                m_WriteFailed = true;
                Fail(7, 4);
                break;
            }
        } else if (!isUpdate) {
            uint8 block[kBlock] = {};
            std::memcpy(block, &tileId, 4);
            if (!WriteAll(f, block, kBlock)) {
                m_WriteFailed = true;
                Fail(7, 6);
                break;
            }
        }
        if (!it->second.m_Started.push_back(tileId)) {
            Fail(9, 7);
            break;
        }
        ok = true;
    } while (false);
    if (ok)
        return start;
    EndWrite(key);
    ZP_LOG(Log::Error, "<%s><%s> NewTileStart failed: %d ( out of disk space )", "DBReader",
           "DBReader::TTilesDiskCache::NewTileStart", LastErrorCode());
    return kNoOffset;
}

bool TTilesDiskCache::CommitTable(uint32 zoneKey, BinFile& f, uint32 index, uint32 start)
{
    vector<uint32> table;
    if (!table.resize(static_cast<uint64>(index) + 1)) {
        Fail(1, 5);
        return false;
    }
    uint64 bytes = 4ull * (index + 1);
    if (!f.Seek(0, SeekFromStart) || f.Read(table.data(), bytes) != bytes) {
        Fail(6, 6);
        return false;
    }
    table[index] = start;
    TClientLock lock(m_Client);
    if (!f.Seek(0, SeekFromStart) || !WriteAll(f, table.data(), bytes) || !f.Flush()) {
        Fail(6, 7);
        return false;
    }
    return true;
}

bool TTilesDiskCache::CommitUpdate(BinFile& f, uint32 tileId, uint32 index, uint32 start,
                                   uint32 length, uint32& previous)
{
    previous = 0;
    if (!f.Seek(4ll * index, SeekFromStart) || !f.Read(previous) || previous == 0) {
        Fail(6, 3);
        return false;
    }
    TClientLock lock(m_Client);
    uint8 stored[kMaxTileHeaderSize] = {};
    if (!f.Seek(previous, SeekFromStart)) {
        Fail(6, 4);
        return false;
    }
    uint32 got = static_cast<uint32>(f.Read(stored, sizeof(stored)));
    TTileHeader h;
    h.m_uiID = tileId;
    if (got == 0 || !ReadTileHeader(h, stored, got, true) || h.m_Flags == 0) {
        Fail(6, 4);
        return false;
    }
    uint32 headerLength = static_cast<uint32>(h.m_Offsets[0]);
    h.m_Sizes[4] = length;
    h.m_Offsets[4] = static_cast<int32>(start - previous);
    uint8 encoded[kMaxTileHeaderSize];
    uint32 n = h.Encode(encoded, sizeof(encoded));
    // the stored header keeps its length, or the tile's sections would move
    if (n == 0 || n != headerLength || !f.Seek(previous, SeekFromStart) ||
        !WriteAll(f, encoded, n) || !f.Flush()) {
        Fail(6, 4);
        return false;
    }
    return true;
}

bool TTilesDiskCache::NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                                  bool isUpdate, uint32 start)
{
    ScopedLock lock(m_WriteLock);
    uint32 index = 0;
    uint32 key = m_Zones.GetZoneKey(tileId, &index);
    auto it = key == kNoOffset ? m_Writes.end() : m_Writes.find(key);
    bool ok = false;
    do {
        if (it == m_Writes.end()) {
            Fail(9, 0);
            break;
        }
        BinFile& f = *it->second.m_pFile;
        if (length > 0) {
            if (start == kNoOffset)
                length = length / kBlock * kBlock;
            if (!f.Seek(position, SeekFromStart)) {
                Fail(6, 1);
                break;
            }
            if (!WriteAll(f, data, length)) {
                Fail(6, 2);
                break;
            }
        }
        if (start == kNoOffset) {
            ok = true;
            break;
        }
        f.Flush();
        uint32 total = position + length - start;
        uint32 previous = 0;
        if (isUpdate) {
            if (!CommitUpdate(f, tileId, index, start, total, previous))
                break;
            TakeStarted(key, tileId);
            RemoveUser(key);
            {
                TClientLock storage(m_Client);
                RefreshZoneData(key, start, total, previous, kMaxTileHeaderSize);
            }
            Notify(TNotification{key, tileId, start, previous, total, 0});
        } else {
            if (!CommitTable(key, f, index, start))
                break;
            TakeStarted(key, tileId);
            RemoveUser(key);
            {
                TClientLock storage(m_Client);
                RefreshZoneData(key, start, total > 0 ? total : kMaxTileHeaderSize, 0, 0);
                // the table's bytes changed too
                m_Client.DropCachedRange(key, 0, 4 * (index + 1));
            }
            Notify(TNotification{key, tileId, start, 0, total, 0});
        }
        ok = true;
    } while (false);
    if (ok)
        return true;
    EndWrite(key);
    int32 code = LastErrorCode();
    ZP_LOG(Log::Error, "<%s><%s> NewTileData failed: err %d", "DBReader",
           "DBReader::TTilesDiskCache::NewTileData", code);
    if (code != 0)
        m_WriteFailed = true;
    return false;
}

void TTilesDiskCache::AbortTile(uint32 tileId, bool isUpdate)
{
    ScopedLock lock(m_WriteLock);
    uint32 key = m_Zones.GetZoneKey(tileId, nullptr);
    // Only a started record holds a user: abandoning a tile that never started (or was
    // already settled) must not close the zone file under another writer's tile.
    if (TakeStarted(key, tileId))
        RemoveUser(key);
    Notify(isUpdate ? TNotification{key, tileId, 0, 1, 0, 1}
                    : TNotification{key, tileId, 1, 0, 0, 1});
}

void TTilesDiskCache::RefreshZoneData(uint32 zoneKey, uint32 offset, uint32 length, uint32 offset2,
                                      uint32 length2)
{
    m_Client.DropCachedRange(zoneKey, offset, length);
    m_Client.DropCachedRange(zoneKey, offset2, length2);
    if (TEntry* e = FindZone(zoneKey)) {
        if (e->value) {
            ReleaseZoneData(*e->value);
            e->value->m_Online = 1;
        }
        return;
    }
    bool found = false;
    TEntry* e = FindOrInsertZone(zoneKey, found);
    if (e && !found) {
        e->value = NewPayload(1);
        if (!e->value) {
            m_pTable->remove(e);
            e = nullptr;
        }
    }
    if (!e)
        ZP_LOG(Log::Error, "<%s><%s> Online data cache full !", "DBReader",
               "DBReader::TTilesDiskCache::RefreshZoneData");
}

void TTilesDiskCache::PostNotifications()
{
    StartSingleShot(0,
                    EmulTimer::TSingleShotProc(
                        procedure<void>(this, &TTilesDiskCache::DeliverNotifications), this),
                    nullptr, __FILE__, __LINE__);
}

void TTilesDiskCache::DeliverNotifications()
{
    vector<TNotification> records;
    bool failed = false;
    {
        ScopedLock lock(m_NotifyLock);
        records.swap(m_Pending);
        failed = m_WriteFailed.exchange(false);
    }
    IDBStorageListener* l = m_Client.GetListener();
    if (!l)
        return;
    for (const TNotification& n : records) {
        if (n.m_Aborted)
            l->OnTileAborted(n.m_TileId, n.m_Previous != 0);
        else
            l->OnTileWritten(n.m_TileId, n.m_Previous != 0, n.m_Length);
    }
    if (failed)
        l->OnWriteFailed();
}

bool TTilesDiskCache::RemoveZoneFile(const wchar16* path, bool& recognised)
{
    uint32 key = 0;
    recognised = ParseZoneFileName(path, key);
    if (!recognised)
        return false;
    // Only the zone's own file in the cache folder is ever deleted, whatever folder the caller
    // names.
    StringW own, given(path);
    GetZoneFileName(key, own);
    Path::MakeSlashes(given);
    if (given.Compare(own.GetPtr()) != 0)
        return false;
    ScopedLock lock(m_WriteLock);
    TClientLock storage(m_Client);
    TEntry* e = FindZone(key);
    if ((e && e->value && e->value->m_pZone && e->value->m_pZone->m_File.IsOpen()) ||
        m_Writes.find(key) != m_Writes.end())
        return false;
    IDBStorageListener* l = m_Client.GetListener();
    if (l && !l->CanRemoveZone(key))
        return false;
    bool whole = e && (!e->value || e->value->m_Count == 0);
    if (whole && e->value)
        ReleaseZoneData(*e->value);
    // ZoneFileRemoving: the file's pages leave both caches, then the listener hears of it
    int64 size = Files::GetFileSize(path);
    if (size > 0) {
        m_Client.GetMainCache().InvalidateFile(key, kOnlineFileId, static_cast<uint32>(size));
        m_Client.GetAuxCache().InvalidateFile(key, kOnlineFileId, static_cast<uint32>(size));
    }
    if (l)
        l->OnZoneRemoved(key);
    if (!DeleteRegularFile(path))
        return false;
    if (whole) {
        if (e->value)
            e->value->m_Online = 0; // the payload stays in the pool, unused
        m_pTable->remove(e);
    }
    else if (e && e->value)
        e->value->m_Online = 0;
    return true;
}

bool TTilesDiskCache::DeleteAllZoneFiles()
{
    ScopedLock lock(m_WriteLock);
    TClientLock storage(m_Client);
    for (TZoneData* z : m_OpenZones)
        z->m_File.Close();
    if (!m_Folder.GetLength())
        return true;
    shared_ptr<FolderData> listing = MakeFolderData(m_Folder.GetPtr());
    if (listing) {
        listing->Open(u"WM_*.dat*", false);
        for (int32 i = 0; const wchar16* p = listing->GetPathAt(i); ++i)
            DeleteRegularFile(p);
    }
    return true;
}

} // namespace DBReader
