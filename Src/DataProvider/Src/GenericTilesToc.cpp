// The generic tiles cache: opening, creating, dropping and closing its files, the table of
// contents, the zone cache and the flushing of zone records.

#include "GenericTilesCacheImpl.h"
#include "TilesCacheBytes.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/System.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace dp::cache {

using namespace zp;

namespace {

constexpr const char* kUpsert =
    "INSERT INTO Zones(zone_id,accessed_timestamp,storage_pages,tiles) VALUES( ?, ?, ?, ? ) ON "
    "CONFLICT(zone_id) DO UPDATE SET accessed_timestamp= excluded.accessed_timestamp,"
    "storage_pages= excluded.storage_pages,tiles= excluded.tiles;";

const char* SqlError(const shared_ptr<SQLDatabase>& db)
{
    return db ? db->GetLastError() : "Invalid DB";
}

bool FileExists(const StringW& path)
{
    return Files::GetFileSize(path.GetPtr()) != -1;
}

// Tables of contents in which a zone query met a damaged database, by path: the next open of
// the cache in this process drops it, also when another holder makes that open. Standard
// containers: the set may outlive the platform.
std::mutex& DamagedMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::u16string>& DamagedTocs()
{
    static std::set<std::u16string> s;
    return s;
}

void MarkDamaged(const StringW& path)
{
    std::lock_guard<std::mutex> lock(DamagedMutex());
    DamagedTocs().insert(std::u16string(path.GetPtr()));
}

bool TakeDamaged(const StringW& path)
{
    std::lock_guard<std::mutex> lock(DamagedMutex());
    return DamagedTocs().erase(std::u16string(path.GetPtr())) > 0;
}

} // namespace

CGenericTilesCacheImpl::CGenericTilesCacheImpl()
    : EmulTimer(ThreadServices::GetBackgroundTimer(true))
{
}

CGenericTilesCacheImpl::~CGenericTilesCacheImpl()
{
    CloseCache(true);
}

StringW CGenericTilesCacheImpl::GetTocPath() const
{
    StringW path(m_folder);
    StringW file(m_name);
    file += ".toc";
    Path::Append(path, file.GetPtr());
    return path;
}

StringW CGenericTilesCacheImpl::GetStoragePath() const
{
    StringW path(m_folder);
    StringW file(m_name);
    file += ".bin";
    Path::Append(path, file.GetPtr());
    return path;
}

bool CGenericTilesCacheImpl::OpenCache(const wchar16* folder, const wchar16* name,
                                       const TTilesCacheSettings& settings)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::OpenCache";
    CloseCache(true);
    m_params = settings;
    m_params.nPageSize = TTilesCacheSettings::RoundPageSize(settings.nPageSize);
    if (m_params.nZonesCacheSize <= 0)
        m_params.nZonesCacheSize = TTilesCacheSettings::kDefaultZonesCacheSize;
    m_folder = StringW(folder);
    m_name = StringW(name);
    m_nameA = StringA(m_name);
    m_zones.Set(m_params);
    // A zone query that met a damaged table of contents asked for a drop at this open.
    const bool tocDamaged = TakeDamaged(GetTocPath());
    {
        StringW probe(m_folder);
        Path::Append(probe, u"x");
        Files::CreateParentFolder(probe.GetPtr());
    }

    for (int attempt = 0; attempt < 2; ++attempt) {
        const StringW tocPath = GetTocPath();
        const bool existed = FileExists(tocPath);
        m_pageSize = m_params.nPageSize;
        uint32 reason = 0;
        if (attempt == 0 && tocDamaged && existed)
            reason = 1;
        else if (!OpenTocDb(existed))
            reason = 1;
        else if (!OpenStorageDb(existed))
            reason = 2;
        if (reason == 0)
            break;
        System::SetLastError(33, int32(reason), __LINE__, __FILE__, nullptr);
        if (!existed || attempt == 1) {
            CloseCache(false);
            return false;
        }
        DP_CACHE_LOG(Log::Warning, kFn, "Drop cache %s, reason %u", m_nameA.GetPtr(), reason);
        DeleteCacheFiles();
        if (FileExists(GetTocPath()) || FileExists(GetStoragePath()))
            return false;
    }

    m_bTimerLive.store(true); // no tick runs before Start
    if (!Start(500, false, false)) {
        CloseCache(false);
        return false;
    }
    {
        ScopedLock lock(m_zonesLock);
        delete m_zonesCache;
        m_zonesCache = new CZonesCache(uint32(m_params.nZonesCacheSize), this);
        if (!m_zonesCache->IsValid()) {
            delete m_zonesCache;
            m_zonesCache = nullptr;
        }
    }
    if (!m_zonesCache) {
        CloseCache(false);
        return false;
    }
    m_bOpen = true;
    return true;
}

bool CGenericTilesCacheImpl::OpenTocDb(bool exists)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::OpenTocDb";
    SQLOpenOptions options;
    options.m_bPersistJournal = 1;
    options.m_bMemoryMap = 0;
    options.m_bFullMutex = 1;
    options.m_bCreate = 1;
    const StringW tocPath = GetTocPath();
    m_db = SQLDatabase::Open(tocPath.GetPtr(), &options);
    if (!m_db) {
        DP_CACHE_LOG(Log::Error, kFn, "Could not open/create sql db %s.", m_nameA.GetPtr());
        return false;
    }
    if (exists) {
        uint32 version = 0;
        uint32 lastTrim = 0;
        bool ok = false;
        if (shared_ptr<SQLStatement> query = m_db->Prepare("select ver,last_trim from Version")) {
            SQLStatement::TRow<uint32, uint32> row(version, lastTrim);
            ok = query->Execute_(row.AsCallback(), nullptr, 0);
        }
        if (!ok || version != m_params.nVersion) {
            DP_CACHE_LOG(Log::Error, kFn, "Incompatible cache version: old %u VS new %u for %s",
                         version, m_params.nVersion, m_nameA.GetPtr());
            return false;
        }
        m_lastTrim.store(lastTrim);
    }
    if (!OpenZonesTable()) {
        DP_CACHE_LOG(Log::Error, kFn, "could not create zones table for data %s.",
                     m_nameA.GetPtr());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::OpenZonesTable()
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::OpenZonesTable";
    // Before any table exists in a new file: SQLite ignores the mode once tables are there.
    {
        shared_ptr<SQLStatement> vacuum = m_db->Prepare("PRAGMA auto_vacuum = INCREMENTAL");
        if (!vacuum || !vacuum->Execute_(SQLStatement::RowCallback(), nullptr, 0)) {
            DP_CACHE_LOG(Log::Error, kFn, "could not set toc sqlite vacuum ( sql %s ) for data %s.",
                         SqlError(m_db), m_nameA.GetPtr());
            return false;
        }
    }
    m_zonesTable = m_db->GetTableInfo("Zones");
    if (!m_zonesTable) {
        deque<SQLColumn> version;
        version.push_back(SQLColumn("ver", SQLTypeBigInt, SQLNotNull));
        version.push_back(SQLColumn("last_trim", SQLTypeBigInt, SQLNotNull));
        if (!m_db->CreateTable("Version", version) ||
            !m_db->ExecFormat("insert into Version values( %u, 0 )", nullptr, m_params.nVersion)) {
            DP_CACHE_LOG(Log::Error, kFn, "Error creating version table ( sql %s ) fro %s",
                         SqlError(m_db), m_nameA.GetPtr());
            return false;
        }
        deque<SQLColumn> zones;
        zones.push_back(SQLColumn("zone_id", SQLTypeBigInt, SQLNotNull, SQLKeyPrimary));
        zones.push_back(SQLColumn("accessed_timestamp", SQLTypeBigInt, SQLNotNull));
        zones.push_back(SQLColumn("storage_pages", SQLTypeInteger, SQLNotNull));
        zones.push_back(SQLColumn("tiles", SQLTypeBlob, SQLNotNull));
        m_zonesTable = m_db->CreateTable("Zones", zones);
        if (!m_zonesTable) {
            DP_CACHE_LOG(Log::Error, kFn, "Error creating zones table ( sql %s ) for %s",
                         SqlError(m_db), m_nameA.GetPtr());
            return false;
        }
    }
    m_transaction = m_db->BeginTransaction(false, 0);
    if (!m_transaction) {
        DP_CACHE_LOG(Log::Error, kFn, "could not create sqlite transaction ( sql %s ) for data %s.",
                     SqlError(m_db), m_nameA.GetPtr());
        return false;
    }
    // The on-disk PERSIST journal of the open stays: with it a commit is atomic against a
    // killed process. Only the waits for the disk go.
    if (!m_db->Exec("PRAGMA synchronous = OFF"))
        DP_CACHE_LOG(Log::Error, kFn, "could not unset safe data store ( sql %s ) for data %s",
                     SqlError(m_db), m_nameA.GetPtr());
    m_upsert = m_db->Prepare(kUpsert);
    if (!m_upsert) {
        DP_CACHE_LOG(Log::Error, kFn, "could not create \"upsert\" query ( sql %s ) for data %s.",
                     SqlError(m_db), m_nameA.GetPtr());
        return false;
    }
    return true;
}

void CGenericTilesCacheImpl::CloseCache(bool flush)
{
    if (m_bTimerLive.load()) {
        // After this no timer callback touches the cache (one in flight finishes first).
        ScopedLock lock(m_timerLock);
        m_bTimerLive.store(false);
        Stop();
    }
    if (flush && m_zonesCache && m_bOpen) {
        FlushZones(true);
        WriteStorageHeader(true);
    }
    m_pending.store(0);
    m_endOffset.store(0);
    {
        ScopedLock lock(m_zonesLock);
        delete m_zonesCache;
        m_zonesCache = nullptr;
    }
    m_transaction.reset();
    m_upsert.reset();
    m_zonesTable.reset();
    m_db.reset();
    {
        ScopedLock lock(m_storageLock);
        m_storage.Close();
    }
    {
        ScopedLock lock(m_freeLock);
        m_freePages.clear();
    }
    m_bOpen = false;
}

bool CGenericTilesCacheImpl::DeleteCacheFiles()
{
    CloseCache(false);
    const StringW toc = GetTocPath();
    const StringW bin = GetStoragePath();
    bool tocGone = SQLDatabase::DeleteFiles(toc.GetPtr());
    bool binGone = Files::DeleteFile(bin.GetPtr());
    return tocGone && binGone;
}

void CGenericTilesCacheImpl::SuddenDeath()
{
    DP_CACHE_LOG(Log::Info, "dp::cache::CGenericTilesCacheImpl::SuddenDeath", "Sudden death close");
    CloseCache(false);
}

uint64 CGenericTilesCacheImpl::GetMemoryUsage()
{
    uint64 total = 0;
    {
        ScopedLock lock(m_zonesLock);
        if (m_zonesCache) {
            total += uint64(m_zonesCache->GetChunkCount()) *
                     (sizeof(CZonesCache::_chunk_data) + 2 * sizeof(void*) + sizeof(uint64));
            auto* head = m_zonesCache->GetHead();
            auto* c = head;
            for (uint32 i = 0; i < m_zonesCache->GetChunkCount(); ++i, c = c->next) {
                ReadLockGuard guard(c->value.lock);
                total += c->value.tiles.capacity() * sizeof(TTileAccess);
            }
        }
    }
    ScopedLock lock(m_freeLock);
    total += m_freePages.size() * (sizeof(int64) + 4 * sizeof(void*));
    return total;
}

uint32 CGenericTilesCacheImpl::GetFreePageCount()
{
    ScopedLock lock(m_freeLock);
    return uint32(m_freePages.size());
}

// ---------------------------------------------------------------------------------------------
// Zone records

void CGenericTilesCacheImpl::EncodeTilesBlob(const vector<TTileAccess>& records, vector<uint8>& out)
{
    out.resize(records.size() * TTileAccess::kEncodedSize);
    uint8* p = out.data();
    for (const TTileAccess& r : records) {
        PutLE(p, r.unTileId, 8);
        PutLE(p + 8, r.nCrc, 4);
        PutLE(p + 12, r.nSize, 4);
        PutLE(p + 16, uint64(r.nFirstPage), 8);
        PutLE(p + 24, r.nLastAccess, 4);
        PutLE(p + 28, r.nUserValue, 4);
        p += TTileAccess::kEncodedSize;
    }
}

bool CGenericTilesCacheImpl::DecodeTilesBlob(const uint8* data, uint64 size,
                                             vector<TTileAccess>& records, const char* name)
{
    if (size == 0)
        return false;
    uint64 pos = 0;
    uint64 prevId = 0;
    while (size - pos >= 8) {
        const uint64 id = GetLE(data + pos, 8);
        if (size - pos < TTileAccess::kEncodedSize) {
            DP_CACHE_LOG(Log::Error, "dp::cache::CGenericTilesCacheImpl::DecodeTilesBlob",
                         "corrupt tile access entry, tile id %I64u in data %s.", id, name);
            return false;
        }
        TTileAccess tileAccess;
        tileAccess.unTileId = id;
        tileAccess.nCrc = uint32(GetLE(data + pos + 8, 4));
        tileAccess.nSize = uint32(GetLE(data + pos + 12, 4));
        tileAccess.nFirstPage = int64(GetLE(data + pos + 16, 8));
        tileAccess.nLastAccess = uint32(GetLE(data + pos + 24, 4));
        tileAccess.nUserValue = uint32(GetLE(data + pos + 28, 4));
        ZP_ASSERT(tileAccess.unTileId > prevId,
                  "dp::cache::CGenericTilesCacheImpl::DecodeTilesBlob");
        prevId = tileAccess.unTileId;
        if (!records.push_back(tileAccess))
            return false;
        pos += TTileAccess::kEncodedSize;
    }
    return true;
}

void CGenericTilesCacheImpl::NoteSqlError(const char*)
{
    // A damaged or foreign file behind the table of contents: the next open starts over.
    if (!m_db)
        return;
    const int code = sqlite3_errcode(m_db->GetHandle()) & 0xFF;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
        MarkDamaged(GetTocPath());
}

bool CGenericTilesCacheImpl::DeleteZoneRow(uint64 zoneId)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::DeleteZoneRow";
    shared_ptr<SQLStatement> del = m_zonesTable ? m_zonesTable->PrepareDelete(0) : nullptr;
    SQLValue key(zoneId);
    if (!del || !del->Execute_(SQLStatement::RowCallback(), &key, 1)) {
        NoteSqlError(kFn);
        DP_CACHE_LOG(Log::Error, kFn, "Error deleting zone ( sql err %s ) from storage %s",
                     SqlError(m_db), m_nameA.GetPtr());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::LoadZone(TTZoneTilesInfo& entry, uint64 zoneId, bool create,
                                      uint32 now)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::GetTileAccessData";
    entry.tiles.clear();
    entry.bDirty = false;
    shared_ptr<SQLStatement> query =
        m_db ? m_db->Prepare("SELECT tiles FROM Zones WHERE zone_id=?") : nullptr;
    bool gotRow = false;
    bool rowFailed = false;
    bool ok = false;
    if (query) {
        SQLValue key(zoneId);
        auto onRow = [&](SQLStatement& statement) -> bool {
            gotRow = true;
            BinMem blob;
            SQLOutValue out = SQLOut(blob);
            if (!statement.GetRow(&out, 1)) {
                DP_CACHE_LOG(Log::Error, kFn, "could not access tiles data from storage %s.",
                             m_nameA.GetPtr());
                rowFailed = true;
                return false;
            }
            entry.nAccessStamp = now;
            entry.nFlushStamp = 0;
            entry.tiles.clear();
            entry.bDirty = false;
            if (!DecodeTilesBlob(blob.GetData(), uint64(blob.GetSize()), entry.tiles,
                                 m_nameA.GetPtr())) {
                DP_CACHE_LOG(Log::Error, kFn,
                             "tiles access data was corrupted for zone id %I64u, data %s.", zoneId,
                             m_nameA.GetPtr());
                rowFailed = true;
                return false;
            }
            return true;
        };
        ok = query->Execute_(SQLStatement::RowCallback(onRow), &key, 1);
    }
    if (!query || !ok) {
        if (!rowFailed)
            NoteSqlError(kFn);
        DP_CACHE_LOG(Log::Error, kFn, "Error accessing zone : sql err %s,  from storage %s",
                     SqlError(m_db), m_nameA.GetPtr());
        DeleteZoneRow(zoneId);
        entry.tiles.clear();
        entry.nAccessStamp = 0;
        entry.bDirty = false;
        return false;
    }
    if (!gotRow) {
        entry.tiles.clear();
        entry.bDirty = false;
        if (create) {
            entry.nAccessStamp = now;
            entry.nFlushStamp = 0;
        } else {
            entry.nAccessStamp = 0;
        }
    }
    return true;
}

bool CGenericTilesCacheImpl::FlushZoneEntry(TTZoneTilesInfo& entry)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::FlushZoneEntry";
    if (!entry.tiles.empty()) {
        vector<uint8> blob;
        EncodeTilesBlob(entry.tiles, blob);
        uint32 pages = 0;
        for (const TTileAccess& r : entry.tiles)
            pages += PagesOf(r.nSize);
        SQLValue values[4] = {SQLValue(entry.unZoneId), SQLValue(entry.nAccessStamp),
                              SQLValue(pages), SQLValue::Blob(blob.data(), int32(blob.size()))};
        if (!m_upsert || !m_upsert->Execute_(SQLStatement::RowCallback(), values, 4)) {
            NoteSqlError(kFn);
            DP_CACHE_LOG(Log::Error, kFn, "Error updating zone %I64u entry: sql error %s, data %s.",
                         entry.unZoneId, SqlError(m_db), m_nameA.GetPtr());
            return false;
        }
    } else if (entry.bDirty && !DeleteZoneRow(entry.unZoneId)) {
        // Its last records were found invalid: the row on disk would bring them back.
        return false;
    }
    entry.bDirty = false;
    entry.nFlushStamp = NowUtcSeconds();
    return true;
}

void CGenericTilesCacheImpl::FlushZones(bool closing)
{
    ScopedLock lock(m_zonesLock);
    if (!m_zonesCache || !m_db)
        return;
    if (!m_transaction)
        m_transaction = m_db->BeginTransaction(false, 0);
    if (m_transaction)
        m_transaction->Begin();
    auto* c = m_zonesCache->GetHead();
    for (uint32 i = 0; i < m_zonesCache->GetChunkCount(); ++i, c = c->next) {
        TTZoneTilesInfo& entry = c->value;
        if (c->slot < 0)
            continue;
        WriteLockGuard guard(entry.lock);
        if (entry.bHasZone && (entry.bDirty || (closing && entry.nFlushStamp < entry.nAccessStamp)))
            FlushZoneEntry(entry);
    }
    if (m_transaction && m_transaction->IsOpen())
        m_transaction->Commit();
    m_pending.store(0);
}

void CGenericTilesCacheImpl::OnTimer()
{
    ScopedLock lock(m_timerLock);
    if (m_bTimerLive.load() && m_pending.load() != 0)
        FlushZones(false);
}

bool CGenericTilesCacheImpl::OnEvict(TTZoneTilesInfo& entry)
{
    if (entry.useCount.load() != 0)
        return false;
    WriteLockGuard guard(entry.lock);
    if (entry.bHasZone && (entry.bDirty || entry.nFlushStamp < entry.nAccessStamp)) {
        if (!FlushZoneEntry(entry))
            return false;
    }
    entry.bHasZone = false;
    entry.tiles.clear();
    return true;
}

bool CZonesCache::MayReuse(_chunk_data& chunk)
{
    return m_owner->OnEvict(chunk.value);
}

} // namespace dp::cache
