// The zone directory: building it from regions, world tiles and the cache folder, and loading
// zones' tile tables on demand.

#include "DBReader/Storage/Client/OffboardCaches.h"
#include "DBReader/Storage/Client/StorageClient.h"

#include "Storage/Client/SafeDelete.h"

#include "DBReader/TileHeader.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <algorithm>

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kOpenZones = 15;
constexpr float kZoneLoadFactor = 0.7f;

void Fail(int32 category, int32 code)
{
    System::SetLastError(category, code, __LINE__, __FILE__, nullptr);
}

// Varint of a file read byte by byte.
bool ReadFileVarint(Stream& s, uint32& value)
{
    value = 0;
    for (uint32 shift = 0;; shift += 7) {
        uint8 b = 0;
        if (!s.Read(b))
            return false;
        if (shift < 32)
            value |= static_cast<uint32>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
}

} // namespace

int32 LastErrorCode()
{
    ErrorInfo* e = Platform::GetThreadErrorInfo();
    return e ? e->m_sysCode : 0;
}

TTilesDiskCache::TTilesDiskCache(CDBStorage_Client& client) : m_Client(client) {}

TTilesDiskCache::~TTilesDiskCache()
{
    CancelTimersOf(this); // posted deliveries must not find the cache gone
    for (auto& w : m_Writes)
        delete w.second.m_pFile;
    ClearDirectory();
    for (TZoneData* z : m_OpenZones)
        delete z;
}

void TTilesDiskCache::ClearDirectory()
{
    for (TZoneData* z : m_OpenZones) {
        z->m_File.Close();
        z->m_Length = 0;
        z->m_pEntry = nullptr;
    }
    delete m_pTable;
    m_pTable = nullptr;
    m_Payloads.clear();
    m_Sources.clear();
    m_MemoKey[0] = m_MemoKey[1] = kNoOffset;
    m_MemoEntry[0] = m_MemoEntry[1] = nullptr;
}

bool TTilesDiskCache::AttachWorldTiles(const shared_ptr<BinFile>& file)
{
    m_WorldFile = file;
    int64 at = file ? file->Tell() : -1;
    int64 size = file ? file->GetSize() : -1;
    m_HasWorldTiles = at >= 0 && size >= at && size <= 0xFFFFFFFFll;
    m_WorldSection = m_HasWorldTiles ? static_cast<uint32>(at) : 0;
    m_WorldLength = m_HasWorldTiles ? static_cast<uint32>(size) : 0;
    return true;
}

bool TTilesDiskCache::Init(const wchar16* folder, uint32 capacity, uint32 maxLevel, uint32 lowLevel,
                           uint32 nameNumber)
{
    if (!m_Zones.Init(maxLevel, lowLevel))
        return false;
    m_NameNumber = nameNumber;
    if (folder) {
        m_Folder.Set(folder);
        Path::MakeSlashes(m_Folder);
        Path::AddTrailingSlash(m_Folder);
    }
    ClearDirectory();
    m_pTable = new TZoneTable(capacity, kZoneLoadFactor);
    if (!m_pTable || !m_pTable->IsValid())
        return false;
    if (!LoadExternalZones() || !ScanFolder()) {
        ClearDirectory();
        return false;
    }
    m_LastFileId = -1;
    if (m_OpenZones.empty())
        for (uint32 i = 0; i < kOpenZones; ++i) {
            TZoneData* z = new TZoneData;
            if (!z || !m_OpenZones.push_back(z)) {
                delete z;
                return false;
            }
        }
    // tables of the largest zone, also when a later Init has bigger zones than the first
    for (TZoneData* z : m_OpenZones) {
        z->m_File.Close();
        z->m_Length = 0;
        z->m_pEntry = nullptr;
        if (z->m_Tiles.size() < m_Zones.GetMaxTilesPerZone() &&
            !z->m_Tiles.resize(m_Zones.GetMaxTilesPerZone()))
            return false;
    }
    m_Pending.reserve(10);
    m_WriteFailed = false;
    ZP_LOG(Log::Info, "<%s><%s> Online map cache memory size: %d", "DBReader",
           "DBReader::TTilesDiskCache::Init", static_cast<int32>(GetMemoryUsage()));
    return true;
}

TZoneInfoPtr* TTilesDiskCache::NewPayload(uint8 online)
{
    if (!m_Payloads.push_back(TZoneInfoPtr{nullptr, nullptr, 0, online}))
        return nullptr;
    return &m_Payloads.back();
}

TTilesDiskCache::TEntry* TTilesDiskCache::FindOrInsertZone(uint32 zoneKey, bool& found)
{
    TEntry* entry = nullptr;
    found = m_pTable && m_pTable->get(zoneKey, true, entry);
    return entry;
}

TTilesDiskCache::TEntry* TTilesDiskCache::FindZone(uint32 zoneKey)
{
    return m_pTable ? m_pTable->find(zoneKey, true) : nullptr;
}

bool TTilesDiskCache::LoadExternalZones()
{
    struct TRecord
    {
        uint32 m_Key;
        uint32 m_Seq;
        TZoneSource m_Source;
    };
    vector<TRecord> records;
    auto add = [&](uint32 key, uint32 offset, uint32 fileId) {
        bool found = false;
        TEntry* e = FindOrInsertZone(key, found);
        if (!e) {
            ZP_LOG(Log::Error, "<%s><%s> Offboard tiles cache full !", "DBReader",
                   "DBReader::TTilesDiskCache::LoadExternalZones");
            return false;
        }
        if (!found) {
            e->value = NewPayload(0);
            if (!e->value)
                return false;
        }
        return records.push_back(
            TRecord{key, static_cast<uint32>(records.size()), TZoneSource{offset, fileId}});
    };
    CInstalledMapsList& maps = *m_Client.GetInstalledMaps();
    vector<TZoneIndexEntry> index;
    for (uint32 u = 0; u < maps.GetCount(); ++u) {
        if (!maps.ReadTileIndex(*maps.GetRegion(u), index))
            return false;
        for (const TZoneIndexEntry& z : index)
            if (!add(z.m_ZoneKey, z.m_Offset, u))
                return false;
    }
    // Without a world tiles section every world tile is simply absent.
    if (m_HasWorldTiles && m_WorldFile) {
        BinFile& f = *m_WorldFile;
        uint32 n = 0;
        if (!f.Seek(m_WorldSection, SeekFromStart) || !ReadFileVarint(f, n))
            return false;
        uint64 first = records.size();
        for (uint32 i = 0; i < n; ++i) {
            uint32 key = 0, size = 0;
            if (!ReadFileVarint(f, key) || !ReadFileVarint(f, size) ||
                !add(key, size, kWorldFileId))
                return false;
        }
        uint64 at = static_cast<uint64>(f.Tell());
        for (uint64 i = first; i < records.size(); ++i) {
            uint32 size = records[i].m_Source.m_Offset;
            records[i].m_Source.m_Offset = static_cast<uint32>(at);
            at += size;
            if (at > m_WorldLength)
                return false; // a block past the end of the file
        }
    }
    // one run per zone, the most recently added first
    std::sort(records.begin(), records.end(), [](const TRecord& a, const TRecord& b) {
        return a.m_Key != b.m_Key ? a.m_Key < b.m_Key : a.m_Seq > b.m_Seq;
    });
    m_Sources.clear();
    if (!m_Sources.resize(records.size()))
        return false;
    for (uint64 i = 0; i < records.size(); ++i)
        m_Sources[i] = records[i].m_Source;
    for (uint64 i = 0; i < records.size();) {
        uint64 j = i;
        while (j < records.size() && records[j].m_Key == records[i].m_Key)
            ++j;
        TEntry* e = FindZone(records[i].m_Key);
        e->value->m_pSources = &m_Sources[i];
        e->value->m_Count = static_cast<uint32>(j - i);
        i = j;
    }
    return true;
}

bool TTilesDiskCache::ScanFolder()
{
    if (!m_Folder.GetLength())
        return true;
    shared_ptr<FolderData> listing = MakeFolderData(m_Folder.GetPtr());
    if (!listing)
        return false;
    listing->Open(GetZoneFileMask(), false);
    for (int32 i = 0; const wchar16* path = listing->GetPathAt(i); ++i) {
        listing->SetIndex(i);
        uint32 key = 0;
        bool keep = ParseZoneFileName(path, key) && listing->GetValue() > 0 &&
                    m_Zones.GetTilesInZone(key) > 0;
        if (keep) {
            bool found = false;
            TEntry* e = FindOrInsertZone(key, found);
            if (!e) {
                keep = false;
            } else if (found) {
                e->value->m_Online = 1;
            } else {
                e->value = NewPayload(1);
                if (!e->value) {
                    m_pTable->remove(e);
                    keep = false;
                }
            }
        }
        if (!keep)
            DeleteRegularFile(path);
    }
    return true;
}

void TTilesDiskCache::GetZoneFileName(uint32 zoneKey, StringW& name) const
{
    name.Set(m_Folder.GetPtr());
    char tail[64];
    snprintf(tail, sizeof(tail), "WM_%u_%u.dat1", m_NameNumber, zoneKey);
    name.Append(StringW(tail).GetPtr());
}

bool TTilesDiskCache::ParseZoneFileName(const wchar16* path, uint32& zoneKey) const
{
    if (!path)
        return false;
    StringW p(path);
    int32 slash = p.ReverseFindChar(u'/');
    StringW lower(path);
    lower.MakeLower();
    int32 ext = lower.ReverseFind(u".dat1");
    if (slash < 0 || ext < 0 || ext < slash)
        return false;
    const wchar16* s = p.GetPtr();
    // "/" and three characters ("WM_"), then the name number up to '_'
    int32 at = slash + 4;
    if (at >= ext)
        return false;
    auto number = [&](int32 from, int32 to, uint32& out) {
        if (to <= from || to - from > 10)
            return false;
        uint64 v = 0;
        for (int32 k = from; k < to; ++k) {
            if (s[k] < u'0' || s[k] > u'9')
                return false;
            v = v * 10 + static_cast<uint32>(s[k] - u'0');
        }
        if (v > 0xFFFFFFFFull)
            return false;
        out = static_cast<uint32>(v);
        return true;
    };
    int32 underscore = p.FindChar(u'_', static_cast<uint32>(at));
    if (underscore < 0 || underscore >= ext)
        return false;
    uint32 version = 0;
    if (!number(at, underscore, version) || version != m_NameNumber)
        return false;
    int32 dot = p.FindChar(u'.', static_cast<uint32>(underscore + 1));
    return dot >= 0 && number(underscore + 1, dot, zoneKey);
}

uint64 TTilesDiskCache::GetMemoryUsage() const
{
    uint64 total =
        m_Payloads.size() * sizeof(TZoneInfoPtr) + m_Sources.size() * sizeof(TZoneSource);
    if (m_pTable)
        total += static_cast<uint64>(m_pTable->GetChunkCount()) * (sizeof(TEntry) + 16);
    for (const TZoneData* z : m_OpenZones)
        total += sizeof(TZoneData) + z->m_Tiles.size() * sizeof(TTileSlot);
    return total;
}

// --- the open-zone list (most recent first) ---

void TTilesDiskCache::MakeMostRecent(TZoneData* zone)
{
    auto it = std::find(m_OpenZones.begin(), m_OpenZones.end(), zone);
    if (it != m_OpenZones.end())
        std::rotate(m_OpenZones.begin(), it, it + 1);
}

void TTilesDiskCache::MakeLeastRecent(TZoneData* zone)
{
    auto it = std::find(m_OpenZones.begin(), m_OpenZones.end(), zone);
    if (it != m_OpenZones.end())
        std::rotate(it, it + 1, m_OpenZones.end());
}

TZoneData* TTilesDiskCache::TakeForReuse()
{
    if (m_OpenZones.empty())
        return nullptr;
    TZoneData* z = m_OpenZones.back();
    z->m_File.Close();
    z->m_Length = 0;
    return z;
}

void TTilesDiskCache::ReleaseZoneData(TZoneInfoPtr& info)
{
    TZoneData* z = info.m_pZone;
    if (!z)
        return;
    z->m_File.Close();
    z->m_Length = 0;
    z->m_pEntry = nullptr;
    MakeLeastRecent(z);
    info.m_pZone = nullptr;
}

zp::BinFile* TTilesDiskCache::RegionFile(uint32 fileId, uint32& length)
{
    TInstalledRegion* r = m_Client.GetInstalledMaps()->GetRegion(fileId);
    if (!r)
        return nullptr;
    length = static_cast<uint32>(r->m_FileSize);
    return &r->m_File;
}

Stream* TTilesDiskCache::GetDBFileInfo(uint32 fileId, uint32& length)
{
    if (fileId == kWorldFileId) {
        length = m_WorldLength;
        return m_HasWorldTiles ? m_WorldFile.get() : nullptr;
    }
    if (BinFile* f = RegionFile(fileId, length))
        return f;
    ZP_LOG(Log::Error, "<%s><%s> GetDBFileInfo() - invalid file id: %u", "DBReader",
           "DBReader::TTilesDiskCache::GetDBFileInfo", fileId);
    ZP_ASSERT(false, "DBReader::TTilesDiskCache::GetDBFileInfo");
    return nullptr;
}

// Merges one zone's sources into its tile table. Every offset and size is checked against the
// source file, so a damaged block leaves the zone unloaded instead of pointing past the data.
bool TTilesDiskCache::LoadZone(uint32 zoneKey, TZoneInfoPtr& info, TZoneData& zone)
{
    uint32 n = m_Zones.GetTilesInZone(zoneKey);
    if (n == 0 || zone.m_Tiles.size() < n) {
        Fail(1, 1);
        return false;
    }
    for (uint32 i = 0; i < n; ++i)
        zone.m_Tiles[i] = TTileSlot{0, kOnlineFileId, kNoOffset};
    uint32 b = (n - 1) / 8 + 1;
    uint32 want = b + 1 + 4 * n;
    if (m_Work.size() < want && !m_Work.resize(want)) {
        Fail(1, 2);
        return false;
    }
    uint8* buf = m_Work.data();
    bool covered = false;
    for (uint32 r = 0; r < info.m_Count && !covered; ++r) {
        const TZoneSource& src = info.m_pSources[r];
        uint32 fileLength = 0;
        if (!GetDBFileInfo(src.m_FileId, fileLength)) {
            Fail(9, 8);
            return false;
        }
        uint32 got =
            m_Client.GetAuxCache().Read(kMapFilesLocation, src.m_FileId, src.m_Offset, buf, want);
        if (got == 0 || got < b) {
            Fail(5, 3);
            return false;
        }
        uint32 pos = b;
        // sizes first, then offsets (the data follows bitmap and sizes)
        for (uint32 i = 0; i < n; ++i)
            if (buf[i / 8] >> (i % 8) & 1) {
                uint32 size = 0;
                if (!ReadVarint(buf, got, pos, size)) {
                    Fail(5, 4);
                    return false;
                }
                zone.m_Tiles[i].m_Size = size & 0x7FFFFFFF;
                zone.m_Tiles[i].m_FileId = src.m_FileId;
            }
        uint64 at = static_cast<uint64>(src.m_Offset) + pos;
        covered = true;
        for (uint32 i = 0; i < n; ++i) {
            if (buf[i / 8] >> (i % 8) & 1) {
                uint32 size = zone.m_Tiles[i].m_Size;
                if (at + size > fileLength) {
                    Fail(5, 4);
                    return false;
                }
                zone.m_Tiles[i].m_Offset = static_cast<uint32>(at);
                at += size;
            } else if (zone.m_Tiles[i].m_Offset == 0) {
                covered = false;
            }
        }
    }
    if (!covered && info.m_Online) {
        StringW name;
        GetZoneFileName(zoneKey, name);
        if (!zone.m_File.Open(name.GetPtr(), FileRead)) {
            Fail(3, 5);
            return false;
        }
        if (zone.m_File.Read(buf, 4ull * n) != 4ull * n) {
            Fail(5, 6);
            return false;
        }
        int64 length = zone.m_File.GetSize();
        if (length <= 0 || length > 0xFFFFFFFFll) {
            Fail(3, 7);
            return false;
        }
        zone.m_Length = static_cast<uint32>(length);
        for (uint32 i = 0; i < n; ++i) {
            uint32 off = static_cast<uint32>(buf[4 * i]) |
                         static_cast<uint32>(buf[4 * i + 1]) << 8 |
                         static_cast<uint32>(buf[4 * i + 2]) << 16 |
                         static_cast<uint32>(buf[4 * i + 3]) << 24;
            // an offset inside the table or past the file leaves the tile absent
            if (zone.m_Tiles[i].m_Offset == 0 && off != 0 && off >= 4 * n && off < zone.m_Length)
                zone.m_Tiles[i] = TTileSlot{off, kOnlineFileId, kNoOffset};
        }
    }
    return true;
}

Stream* TTilesDiskCache::GetZoneStream(uint32 zoneKey, TEntry* entry, uint32 index)
{
    TZoneInfoPtr& info = *entry->value;
    TZoneData* zone = info.m_pZone;
    if (zone) {
        ZP_ASSERT(zone->m_pEntry == &info, "DBReader::TTilesDiskCache::GetZoneStream");
        MakeMostRecent(zone);
    } else {
        zone = TakeForReuse();
        bool ok = zone != nullptr;
        if (!ok)
            Fail(1, 0);
        if (ok) {
            MakeMostRecent(zone);
            if (zone->m_pEntry)
                zone->m_pEntry->m_pZone = nullptr;
            zone->m_pEntry = &info;
            info.m_pZone = zone;
            ok = LoadZone(zoneKey, info, *zone);
        }
        if (!ok) {
            ZP_LOG(Log::Error, "<%s><%s> Error loading zone %d tile %d ( Err : %d )", "DBReader",
                   "DBReader::TTilesDiskCache::GetZoneStream", static_cast<int32>(zoneKey),
                   static_cast<int32>(index), LastErrorCode());
            if (zone) {
                zone->m_File.Close();
                zone->m_Length = 0;
                zone->m_pEntry = nullptr;
                MakeLeastRecent(zone);
            }
            info.m_pZone = nullptr;
            return nullptr;
        }
    }
    if (index >= zone->m_Tiles.size())
        return nullptr;
    const TTileSlot& slot = zone->m_Tiles[index];
    if (slot.m_Offset == 0)
        return nullptr;
    Stream* s = nullptr;
    if (slot.m_FileId == kOnlineFileId) {
        s = &zone->m_File;
    } else if (slot.m_FileId == kWorldFileId) {
        s = m_WorldFile.get();
    } else {
        uint32 length = 0;
        s = RegionFile(slot.m_FileId, length);
        if (!s) {
            ZP_LOG(Log::Error,
                   "<%s><%s> GetZoneStream() - region index invalid: zone(%d), tile_idx(%d), "
                   "reg_idx(%d)",
                   "DBReader", "DBReader::TTilesDiskCache::GetZoneStream",
                   static_cast<int32>(zoneKey), static_cast<int32>(index),
                   static_cast<int32>(slot.m_FileId));
            Fail(9, 8);
            return nullptr;
        }
    }
    m_LastFileId = static_cast<int32>(slot.m_FileId);
    return s;
}

Stream* TTilesDiskCache::GetTileDataInfo(uint32 zoneKey, uint32 index, uint32& offset,
                                         uint32& fileId, uint32& fileLength, uint32& limit)
{
    TEntry* entry = nullptr;
    if (m_MemoKey[0] == zoneKey && m_MemoEntry[0] && m_MemoEntry[0]->value)
        entry = m_MemoEntry[0];
    else if (m_MemoKey[1] == zoneKey && m_MemoEntry[1] && m_MemoEntry[1]->value)
        entry = m_MemoEntry[1];
    else
        entry = FindZone(zoneKey);
    if (!entry || !entry->value)
        return nullptr;
    if (m_MemoKey[0] != zoneKey) {
        m_MemoKey[1] = m_MemoKey[0];
        m_MemoEntry[1] = m_MemoEntry[0];
        m_MemoKey[0] = zoneKey;
        m_MemoEntry[0] = entry;
    }
    Stream* s = GetZoneStream(zoneKey, entry, index);
    if (!s || !s->IsOpen())
        return nullptr;
    const TTileSlot& slot = entry->value->m_pZone->m_Tiles[index];
    if (slot.m_Offset == 0 || slot.m_Offset == kNoOffset)
        return nullptr;
    uint32 base = slot.m_Offset;
    fileId = slot.m_FileId;
    if (fileId == kOnlineFileId) {
        fileLength = entry->value->m_pZone->m_Length;
    } else if (fileId == kWorldFileId) {
        fileLength = m_WorldLength;
    } else if (!RegionFile(fileId, fileLength)) {
        ZP_LOG(Log::Error,
               "<%s><%s> GetTileDataInfo() - region index invalid: zone(%d), tile_idx(%d), "
               "reg_idx(%d)",
               "DBReader", "DBReader::TTilesDiskCache::GetTileDataInfo",
               static_cast<int32>(zoneKey), static_cast<int32>(index), static_cast<int32>(fileId));
        ZP_ASSERT(false, "DBReader::TTilesDiskCache::GetTileDataInfo");
        return nullptr;
    }
    uint64 end = slot.m_Size == kNoOffset ? fileLength : static_cast<uint64>(base) + slot.m_Size;
    limit = end < fileLength ? static_cast<uint32>(end) : fileLength;
    uint64 absolute = static_cast<uint64>(offset) + base;
    offset = absolute > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<uint32>(absolute);
    return s;
}

Stream* TTilesDiskCache::GetStream(uint32 zoneKey, uint32 location, uint32& offset, uint32& fileId,
                                   uint32& fileLength, uint32& limit)
{
    if (zoneKey == kMapFilesLocation) {
        fileId = location;
        Stream* s = GetDBFileInfo(location, fileLength);
        limit = fileLength;
        return s;
    }
    return GetTileDataInfo(zoneKey, location, offset, fileId, fileLength, limit);
}

uint32 TTilesDiskCache::GetTileOffset(uint32 zoneKey, uint32 index, uint32* fileId)
{
    TEntry* entry = FindZone(zoneKey);
    if (!entry || !entry->value || !GetZoneStream(zoneKey, entry, index))
        return kNoOffset;
    const TTileSlot& slot = entry->value->m_pZone->m_Tiles[index];
    if (slot.m_Offset == 0)
        return kNoOffset;
    if (fileId)
        *fileId = slot.m_FileId;
    return slot.m_Offset;
}

bool TTilesDiskCache::IsTileCacheIdle()
{
    TClientLock lock(m_Client);
    for (const TZoneInfoPtr& p : m_Payloads)
        if (p.m_Online)
            return false;
    return true;
}

void TTilesDiskCache::RemoveOnlineTile(uint32 tileId)
{
    TClientLock lock(m_Client);
    uint32 index = 0;
    uint32 key = m_Zones.GetZoneKey(tileId, &index);
    TEntry* entry = key == kNoOffset ? nullptr : FindZone(key);
    if (!entry || !entry->value)
        return;
    Stream* s = GetZoneStream(key, entry, index);
    if (!s || !s->IsOpen())
        return;
    TTileSlot& slot = entry->value->m_pZone->m_Tiles[index];
    if (slot.m_FileId != kOnlineFileId || slot.m_Offset == 0)
        return;
    slot.m_Offset = 0;
    // The zone file is open for reading: write the table entry through a second handle.
    StringW name;
    GetZoneFileName(key, name);
    BinFile f;
    if (f.Open(name.GetPtr(), FileUpdate)) {
        uint32 zero = 0;
        if (f.Seek(4ll * index, SeekFromStart))
            f.Write(zero);
        f.Close();
    }
    m_Client.DropCachedRange(key, 4 * index, 4);
    if (IDBStorageListener* l = m_Client.GetListener())
        l->OnTileDiscarded(tileId);
}

} // namespace DBReader
