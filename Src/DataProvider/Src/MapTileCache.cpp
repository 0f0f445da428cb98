// The map tile cache: construction and its own reader, header lookups with their lookaside, the
// section table, the ICache answers and the online tile store's reports.

#include "DataProvider/MapTileCache.h"

#include "DataProvider/MapDBAdapter.h"
#include "DataProvider/MapTileDownloader.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace dp::cache {

using namespace zp;

namespace {

constexpr uint32 kShared = 2;
constexpr uint32 kNoZone = 0xFFFFFFFF;
constexpr int32 kHeaderContext = 3;

const uint32* LevelSizes()
{
    static const struct TSizes
    {
        uint32 m_Sizes[qttools::kLevelCount];
        TSizes() { qttools::InitLevelTileSizes(m_Sizes); }
    } sizes;
    return sizes.m_Sizes;
}

// The answer of a lookup that has no entry to give: an invalid header of the tile. One per
// thread, so that concurrent callers do not share it.
const CMapCache::TTileHeader* NoHeader(uint32 tileId)
{
    thread_local CMapCache::TTileHeader none;
    none = CMapCache::TTileHeader();
    none.m_uiID = tileId;
    return &none;
}

} // namespace

CMapCache::CMapCache(const shared_ptr<IEnvironment>& env, MultiTimer* timers)
    : CancellableSingleShot<CMapCache>(this), m_Env(env), m_Timers(timers)
{
}

CMapCache::~CMapCache()
{
    if (m_GroupRegistered)
        if (HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance())
            pool->CancelRequests(KMapTileRequestGroup, false, nullptr, true, true);
    CancelPosted(&m_RetryOwner);
    if (m_Timers)
        CancelPosted(this);
    for (THeaderSlot& slot : m_Slots)
        delete slot.m_pCache;
    m_OwnReader.reset();
}

bool CMapCache::Init()
{
    if (!DBReader::CDBReader::GetInstance())
        m_OwnReader = InitDBReader();
    bool sized = SizeHeaderCache(kShared, true);
    if (HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance()) {
        pool->RegisterGroup(KMapTileRequestGroup);
        m_GroupRegistered = true;
    }
    return sized;
}

shared_ptr<DBReader::CDBReader> CMapCache::InitDBReader()
{
    static const char* const fn = "dp::cache::CMapCache::InitDBReader";
    shared_ptr<CMapDbReader> reader = CMapDbReader::MakeShared();
    if (!reader)
        return shared_ptr<DBReader::CDBReader>();
    shared_ptr<FolderData> list;
    if (!FolderData::ScanStandardFolders(list, u"Data/Res", u"WM_*.map", false, false) || !list ||
        list->GetEntryCount() == 0) {
        ZP_LOG(Log::Error, "<%s><%s> World map resource not found!", "DataProvider", fn);
        ZP_ASSERT(false, fn);
        list.reset();
    }
    // Newest first: the names carry the date, compared without case after the last '/'.
    vector<StringW> candidates;
    for (uint64 i = 0; list && i < list->GetEntryCount(); ++i)
        candidates.push_back(StringW(list->GetPathAt(int32(i))));
    auto nameOf = [](const StringW& path) {
        int32 slash = path.ReverseFindChar(u'/');
        return path.GetPtr() + (slash < 0 ? 0 : slash + 1);
    };
    for (uint64 i = 1; i < candidates.size(); ++i)
        for (uint64 j = i; j > 0; --j) {
            StringW a(nameOf(candidates[j - 1]));
            if (a.CompareNoCase(nameOf(candidates[j])) >= 0)
                break;
            StringW t(candidates[j]);
            candidates[j].Set(candidates[j - 1].GetPtr());
            candidates[j - 1].Set(t.GetPtr());
        }
    bool created = false;
    for (const StringW& path : candidates)
        if (reader->Create(path.GetPtr(), this)) {
            created = true;
            break;
        }
    if (!created) {
        ZP_LOG(Log::Error, "<%s><%s> Init world map error", "DataProvider", fn);
        ZP_ASSERT(false, fn);
        return shared_ptr<DBReader::CDBReader>();
    }
    StringW folder;
    System::GetPath(2, folder);
    folder.Append(u"Data/Temporary/Tiles/");
    Files::CreateFolder(folder.GetPtr());
    StringA utf8;
    utf8.Set(folder.GetPtr());
    if (Files::GetFileSize(folder.GetPtr()) == -1) {
        ZP_LOG(Log::Error, "<%s><%s> Cannot find %s", "DataProvider", fn, utf8.GetPtr());
        return shared_ptr<DBReader::CDBReader>();
    }
    if (!reader->OpenMaps(folder.GetPtr())) {
        ZP_LOG(Log::Error, "<%s><%s> Cannot open cache at: %s", "DataProvider", fn, utf8.GetPtr());
        return shared_ptr<DBReader::CDBReader>();
    }
    shared_ptr<DBReader::CDBReader> base(reader);
    DBReader::CDBReader::SetInstance(base);
    return base;
}

bool CMapCache::SizeHeaderCache(uint32 slot, bool large)
{
    THeaderSlot& s = m_Slots[slot];
    delete s.m_pCache;
    s.m_pLast = s.m_pPrevious = nullptr;
    s.m_pCache = new THeaderCache(large ? KLargeHeaderCache : KSmallHeaderCache, true, 0.5f);
    if (s.m_pCache && s.m_pCache->IsValid())
        return true;
    delete s.m_pCache;
    s.m_pCache = nullptr;
    ZP_LOG(Log::Info, "<%s><%s> Failed", "DataProvider", "dp::cache::CMapCache::InitTileAccess");
    return false;
}

shared_ptr<DBReader::CDBReader> CMapCache::GetReader()
{
    return DBReader::CDBReader::GetInstance();
}

bool CMapCache::IsOnlineAllowed()
{
    return !m_Env || m_Env->IsOnlineAllowed();
}

// --- headers ---

void CMapCache::FillHeader(TTileHeader& h, uint32 tileId)
{
    h = TTileHeader();
    h.m_uiID = tileId;
    if (shared_ptr<DBReader::CDBReader> reader = GetReader()) {
        uint8 bytes[DBReader::kMaxTileHeaderSize];
        DBReader::TReadResult source;
        ++m_HeaderReads;
        int32 n = reader->ReadMapData(tileId, 0, bytes, sizeof(bytes), DBReader::KMapDataTile,
                                      reader->GetReaderCustomization(kHeaderContext), &source);
        if (n > 0)
            h.m_Valid = DBReader::ReadTileHeader(h, bytes, uint32(n), source.m_Source == 0);
    }
    qttools::TileIdToRect(LevelSizes(), tileId, h.m_Rect);
    int32 level = qttools::GetTileLevel(tileId);
    h.m_Level = uint8(level < 0 ? 0 : level);
}

const CMapCache::TTileHeader* CMapCache::LookUp(THeaderSlot& slot, uint32 tileId)
{
    if (slot.m_pLast && slot.m_pLast->m_uiID == tileId)
        return slot.m_pLast;
    if (slot.m_pPrevious && slot.m_pPrevious->m_uiID == tileId) {
        std::swap(slot.m_pLast, slot.m_pPrevious);
        return slot.m_pLast;
    }
    THeaderCache::_chunk_data* itCache = nullptr;
    bool hit = slot.m_pCache && slot.m_pCache->get(tileId, true, itCache);
    if (!itCache) {
        ZP_ASSERT(itCache != nullptr, "dp::cache::CMapCache::GetTileHeader");
        return NoHeader(tileId);
    }
    TTileHeader* h = &itCache->value;
    if (!hit) {
        // A recycled entry may be one the lookaside still names.
        if (slot.m_pPrevious == h)
            slot.m_pPrevious = nullptr;
        if (slot.m_pLast == h)
            slot.m_pLast = nullptr;
        FillHeader(*h, tileId);
    }
    slot.m_pPrevious = slot.m_pLast;
    slot.m_pLast = h;
    return h;
}

const CMapCache::TTileHeader* CMapCache::GetTileHeader(uint32 tileId, int32 selector)
{
    uint32 index = SlotOf(selector);
    if (index != kShared)
        return LookUp(m_Slots[index], tileId);
    ScopedLock lock(m_HeaderLock);
    return LookUp(m_Slots[kShared], tileId);
}

const CMapCache::TTileHeader* CMapCache::GetValidTileHeader(uint32 tileId)
{
    const TTileHeader* h = GetTileHeader(tileId, 3);
    return h->m_Valid ? h : nullptr;
}

bool CMapCache::SharedHeaderValid(uint32 tileId)
{
    ScopedLock lock(m_HeaderLock);
    return LookUp(m_Slots[kShared], tileId)->m_Valid;
}

void CMapCache::DropSharedHeader(uint32 tileId)
{
    ScopedLock lock(m_HeaderLock);
    THeaderSlot& slot = m_Slots[kShared];
    if (!slot.m_pCache)
        return;
    THeaderCache::_chunk_data* chunk = slot.m_pCache->find(tileId, false);
    if (!chunk)
        return;
    if (slot.m_pLast == &chunk->value)
        slot.m_pLast = nullptr;
    if (slot.m_pPrevious == &chunk->value)
        slot.m_pPrevious = nullptr;
    slot.m_pCache->remove(chunk);
}

bool CMapCache::TileHasData(const TTileHeader& h, uint32 dataType)
{
    switch (dataType) {
    case 2:
    case 7:
        return h.HasSection(1);
    case 3:
    case 8:
        return h.HasSection(3);
    case 4:
        return h.HasSection(4) && h.m_Sizes[4] != 0;
    case 1:
    case 5:
    case 6:
    case 9:
        return h.HasSection(2) || h.HasSection(6);
    default:
        ZP_ASSERT(false, "dp::cache::CMapCache::TileHasData");
        return false;
    }
}

void CMapCache::GetOffsetAndSize(const TTileHeader& h, uint32 dataType, int32& offset, uint32& size)
{
    uint32 section = 7;
    switch (dataType) {
    case 2:
    case 7:
        section = 1;
        break;
    case 3:
    case 8:
        section = 3;
        break;
    case 4:
        section = 4;
        break;
    case 1:
    case 5:
    case 6:
    case 9:
        section = h.HasSection(2) ? 2 : 6;
        break;
    default:
        ZP_ASSERT(false, "dp::cache::CMapCache::GetOffsetAndSize");
        break;
    }
    if (section < 7 && h.HasSection(section)) {
        offset = h.m_Offsets[section];
        size = h.m_Sizes[section];
        return;
    }
    offset = -1;
    size = 0;
}

// --- ICache ---

void CMapCache::AddListener(const weak_ptr<IListener>& listener, uint32 dataType)
{
    ZP_ASSERT(!listener.expired(), "dp::cache::CMapCache::AddListener");
    uint64 at = 0;
    while (at < m_Listeners.size() && m_Listeners[at].m_DataType <= dataType)
        ++at;
    m_Listeners.insert(m_Listeners.begin() + at, TListenerEntry{dataType, listener});
}

void CMapCache::RemoveListeners(uint32 dataType)
{
    for (uint64 i = m_Listeners.size(); i > 0; --i)
        if (m_Listeners[i - 1].m_DataType == dataType)
            m_Listeners.erase(m_Listeners.begin() + (i - 1));
}

uint64 CMapCache::GetAvailableTile(uint64 tileId, uint32 dataType, int32& size, uint32 flags)
{
    auto sharedHeader = [this](uint32 tile) {
        ScopedLock lock(m_HeaderLock);
        return *LookUp(m_Slots[kShared], tile);
    };
    auto dataSize = [dataType](const TTileHeader& header) {
        int32 offset = 0;
        uint32 bytes = 0;
        GetOffsetAndSize(header, dataType, offset, bytes);
        return int32(bytes);
    };
    const uint32 id = uint32(tileId);
    const TTileHeader h = sharedHeader(id);
    if (TileHasData(h, dataType)) {
        size = dataSize(h);
        return id;
    }
    if (h.m_Valid && (flags & KAvailEmptyIsMissing))
        return 0;
    if (!(flags & KAvailNoDownload) && IsOnlineAllowed())
        RequestTile(h, 3);
    for (int32 level = int32(h.m_Level) - 1; level >= 0; --level) {
        const uint32 parent = qttools::TTileIdOps::BuildParentId(id, uint32(level));
        const TTileHeader p = sharedHeader(parent);
        if (TileHasData(p, dataType)) {
            size = dataSize(p);
            return parent;
        }
    }
    return 0;
}

bool CMapCache::IsTileAvailable(uint64, bool, bool, int32&)
{
    return false;
}

bool CMapCache::CanDownloadTile(uint64 tileId)
{
    if (SharedHeaderValid(uint32(tileId)))
        return false;
    return IsOnlineAllowed();
}

bool CMapCache::GetTileInfo(uint64 tileId, uint32& stamp, int32*)
{
    stamp = 0;
    return SharedHeaderValid(uint32(tileId));
}

bool CMapCache::GetZoneTile(uint64 tileId, uint64& zoneId, uint32&)
{
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    const uint32 zone = reader ? reader->GetZoneKey(uint32(tileId), nullptr) : kNoZone;
    if (zone == kNoZone) {
        zoneId = 0;
        return false;
    }
    zoneId = zone;
    return SharedHeaderValid(zone);
}

bool CMapCache::IsTileUpToDate(uint64)
{
    return true;
}

bool CMapCache::GetTile(uint64 tileId, uint32 dataType, BinMem& stream, bool)
{
    const uint32 id = uint32(tileId);
    int32 offset = -1;
    uint32 size = 0;
    {
        ScopedLock lock(m_HeaderLock);
        GetOffsetAndSize(*LookUp(m_Slots[kShared], id), dataType, offset, size);
    }
    if (size == 0 || offset < 0)
        return false;
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    if (!reader || !stream.SetSize(size))
        return false;
    int32 n =
        reader->ReadMapData(id, uint32(offset), stream.GetData(), size, DBReader::KMapDataTile,
                            reader->GetReaderCustomization(kHeaderContext), nullptr);
    if (n != int32(size))
        return false;
    stream.SeekStart();
    return true;
}

TStoreFileAnswer CMapCache::QueryStoreFile(const StringW& path, double, uint32)
{
    TStoreFileAnswer answer;
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    if (!reader || !path.GetPtr())
        return answer;
    bool recognised = false;
    const bool deleted = reader->RemoveZoneFile(path.GetPtr(), recognised);
    if (!recognised)
        return answer;
    answer.nStatus = 1;
    answer.nValue = deleted ? 0xFFFFFFFF : 0;
    return answer;
}

StringW CMapCache::GetStoreName()
{
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    const wchar16* mask = reader ? reader->GetZoneFileMask() : u"*.dat1";
    if (!mask || str_detail::Length(mask) < 2)
        mask = u"*.dat1";
    return StringW(mask + 2);
}

int64 CMapCache::GetStoreUsage(const StringW& path)
{
    const wchar16* pszStr = path.GetPtr();
    if (!pszStr) {
        ZP_ASSERT(pszStr != nullptr, "zp::StringWS::StringWS");
        return -1;
    }
    return path.Find(u"dat1") >= 0 ? 0 : -1;
}

bool CMapCache::HasPendingDownloads()
{
    ScopedLock lock(m_QueueLock);
    return !m_Pending.empty();
}

// --- ITileAccess ---

bool CMapCache::InitTileAccess(uint8 large, int32 selector)
{
    const uint32 index = SlotOf(selector);
    if (index != kShared)
        return SizeHeaderCache(index, large != 0);
    ScopedLock lock(m_HeaderLock);
    return SizeHeaderCache(index, large != 0);
}

const DBReader::TTileHeader* CMapCache::GetTileHeader(uint32 tileId, bool* valid, int32 selector)
{
    if (SlotOf(selector) == kShared) {
        // A map read uses the header after the header lock is gone, while other threads may
        // recycle the shared entry: each thread gets a copy of its own, valid until its next
        // shared lookup through this interface.
        thread_local TTileHeader copy;
        {
            ScopedLock lock(m_HeaderLock);
            copy = *LookUp(m_Slots[kShared], tileId);
        }
        if (valid)
            *valid = copy.m_Valid;
        return &copy;
    }
    const TTileHeader* h = GetTileHeader(tileId, selector);
    if (valid)
        *valid = h->m_Valid;
    return h;
}

bool CMapCache::RequestTiles(const vector<uint32>& tileIds, int32 selector)
{
    if (!IsOnlineAllowed())
        return false;
    for (uint32 id : tileIds) {
        const uint32 index = SlotOf(selector);
        TTileHeader h;
        if (index == kShared) {
            ScopedLock lock(m_HeaderLock);
            h = *LookUp(m_Slots[kShared], id);
        } else {
            h = *LookUp(m_Slots[index], id);
        }
        if (!h.m_Valid)
            RequestTile(h, selector);
    }
    return true;
}

// --- the online tile store's reports ---

void CMapCache::OnTileWritten(uint32 tileId, bool wasUpdate, uint32 length)
{
    // A level-12 tile is complete with its section-4 record, or when its whole record is empty
    // (no section-4 record follows an empty tile).
    OnTileStored(tileId, wasUpdate || length == 0, true);
}

void CMapCache::OnTileAborted(uint32 tileId, bool)
{
    OnTileAbandoned(tileId);
}

void CMapCache::OnWriteFailed()
{
    // The store reports a failed write of its files as a change of the whole store.
    OnStoreChanged();
}

void CMapCache::OnStoreChanged()
{
    for (uint64 i = 0; i < m_Listeners.size(); ++i)
        if (shared_ptr<IListener> l = m_Listeners[i].m_Listener.Lock())
            l->OnCacheChanged();
}

void CMapCache::OnTileStored(uint32 tileId, bool complete, bool notify)
{
    DropSharedHeader(tileId);
    TTileHeader h;
    {
        ScopedLock lock(m_HeaderLock);
        h = *LookUp(m_Slots[kShared], tileId);
    }
    if (notify) {
        for (uint64 i = 0; i < m_Listeners.size(); ++i) {
            int32 offset = 0;
            uint32 size = 0;
            GetOffsetAndSize(h, m_Listeners[i].m_DataType, offset, size);
            if (size == 0)
                continue;
            if (shared_ptr<IListener> l = m_Listeners[i].m_Listener.Lock())
                l->OnTileChanged(tileId);
        }
    }
    if (notify && !complete && CMapDownloader::IsLevel12(tileId))
        return;
    ScopedLock lock(m_QueueLock);
    m_Pending.erase(tileId);
}

void CMapCache::OnTileAbandoned(uint32 tileId)
{
    ScopedLock lock(m_QueueLock);
    m_Pending.erase(tileId);
}

bool CMapCache::CanRemoveZone(uint32 zoneKey)
{
    if (!m_Env || !m_Env->HasMapProvider())
        return true;
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    if (!reader)
        return true;
    bool free = true;
    IEnvironment* env = m_Env.get();
    reader->EnumZoneTiles(zoneKey, function<bool, uint32>([env, &free](uint32 id) {
                              if (env->IsTileBusy(id))
                                  free = false;
                              return free;
                          }));
    return free;
}

void CMapCache::OnZoneRemoved(uint32 zoneKey)
{
    // The store reports this holding its storage lock, which a header read takes after the
    // header lock: the drops run later on the main thread, never under the store's locks.
    Post(0, procedure<void>(this, &CMapCache::DropZone, zoneKey), this);
}

void CMapCache::DropZone(uint32 zoneKey)
{
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    if (!reader)
        return;
    reader->EnumZoneTiles(zoneKey, function<bool, uint32>([this](uint32 id) {
                              DropSharedHeader(id);
                              return true;
                          }));
}

void CMapCache::OnTileDiscarded(uint32 tileId)
{
    Post(0, procedure<void>(this, &CMapCache::DiscardTile, tileId), this);
}

void CMapCache::DiscardTile(uint32 tileId)
{
    DropSharedHeader(tileId);
    ZP_LOG(Log::Error, "<%s><%s> Tile %u discarded from online cache ( data corrupted )",
           "DataProvider", "dp::cache::CMapCache::TileDiscarded", tileId);
}

bool CMapCache::Post(uint32 delayMs, const procedure<void>& proc, const void* owner)
{
    return StartSingleShot(delayMs, EmulTimer::TSingleShotProc(proc, owner), m_Timers, __FILE__,
                           __LINE__);
}

void CMapCache::CancelPosted(const void* owner)
{
    if (m_Timers)
        CancelTimersOf(m_Timers, owner);
    else
        CancelTimersOf(owner);
}

void CMapCache::Clear()
{
    {
        ScopedLock lock(m_QueueLock);
        m_Pending.clear();
        m_Queue.clear();
    }
    ScopedLock lock(m_HeaderLock);
    for (THeaderSlot& slot : m_Slots) {
        if (slot.m_pCache)
            slot.m_pCache->clear();
        slot.m_pLast = slot.m_pPrevious = nullptr;
    }
}

} // namespace dp::cache
