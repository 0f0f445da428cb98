// CDBReader: life cycle, the process-wide instance, listeners, Create and OpenMaps, raw reads
// and the tile-id operations that need the map's levels.

#include "DBReader/MapDBReader.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <sys/stat.h>

#include <mutex>

namespace DBReader {

using namespace zp;

namespace {

// The current reader: its control block (one weak count held) and object. The mutex makes the
// strong-count raise of GetInstance and the replacement of the holder exclusive, so a reader
// being destroyed on another thread is either locked before its count reaches 0 or not at all.
struct THolder
{
    ref_count* m_pBlock = nullptr;
    CDBReader* m_pReader = nullptr;
};
THolder g_Holder;
std::mutex& HolderLock()
{
    static std::mutex s_lock;
    return s_lock;
}

} // namespace

CDBReader::CDBReader(ILanguageUtils* languageUtils) : m_pLanguageUtils(languageUtils)
{
    m_Sentinel.m_pNext = &m_Sentinel;
    m_Sentinel.m_pPrev = &m_Sentinel;
}

CDBReader::~CDBReader()
{
    Close();
    // Only this reader's own entry leaves the holder: destroying an older reader must not take
    // away the one installed after it.
    ref_count* released = nullptr;
    {
        std::lock_guard<std::mutex> lock(HolderLock());
        if (g_Holder.m_pReader == this) {
            released = g_Holder.m_pBlock;
            g_Holder = THolder();
        }
    }
    if (released)
        released->_release_weak();
    while (m_Sentinel.m_pNext != &m_Sentinel) {
        TListenerNode* node = m_Sentinel.m_pNext;
        m_Sentinel.m_pNext = node->m_pNext;
        delete node;
    }
    m_ListenerCount = 0;
    m_BufferPool.Clear();
}

void CDBReader::Close()
{
    if (m_pStorage) {
        m_pStorage->Release();
        m_pStorage = nullptr;
    }
    delete m_pStringReader;
    m_pStringReader = nullptr;
    FreeUFMgr();
    FreeAdminCountries();
    delete m_pBaseValues;
    m_pBaseValues = nullptr;
    delete m_pTileIso;
    m_pTileIso = nullptr;
    delete m_pProviderExceptions;
    m_pProviderExceptions = nullptr;
    delete m_pLanePatterns;
    m_pLanePatterns = nullptr;
    FreeStringBuffers();
    delete m_pAreasDecoder;
    m_pAreasDecoder = nullptr;
    delete m_pLinksDecoder;
    m_pLinksDecoder = nullptr;
    delete m_pBuildingPoints;
    m_pBuildingPoints = nullptr;
    delete m_pBuildingIndexes;
    m_pBuildingIndexes = nullptr;
    FreeMapTable();
    delete m_pLocationHuffman;
    m_pLocationHuffman = nullptr;
}

// --- instance ---

shared_ptr<CDBReader> CDBReader::GetInstance()
{
    std::lock_guard<std::mutex> lock(HolderLock());
    if (g_Holder.m_pBlock && g_Holder.m_pBlock->_lock())
        return shared_ptr<CDBReader>::_from_locked(g_Holder.m_pBlock, g_Holder.m_pReader);
    return shared_ptr<CDBReader>();
}

void CDBReader::SetInstance(const shared_ptr<CDBReader>& reader)
{
    ref_count* block = reader._block();
    if (block)
        block->_add_weak();
    ref_count* previous;
    {
        std::lock_guard<std::mutex> lock(HolderLock());
        previous = g_Holder.m_pBlock;
        g_Holder.m_pBlock = block;
        g_Holder.m_pReader = reader.get();
    }
    if (previous)
        previous->_release_weak();
}

// --- listeners ---

IUpdateListener::IUpdateListener(bool registerNow, bool atFront)
{
    shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (registerNow && reader)
        reader->AddListener(this, atFront);
}

IUpdateListener::~IUpdateListener()
{
    shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (reader)
        reader->RemoveListener(this);
}

void CDBReader::AddListener(void* listener, bool atFront)
{
    for (TListenerNode* n = m_Sentinel.m_pNext; n != &m_Sentinel; n = n->m_pNext)
        if (n->m_pListener == listener)
            return;
    TListenerNode* node = new TListenerNode;
    if (!node) {
        m_ListenerAllocFailed = true;
        return;
    }
    node->m_pListener = listener;
    TListenerNode* after = atFront ? &m_Sentinel : m_Sentinel.m_pPrev;
    node->m_pPrev = after;
    node->m_pNext = after->m_pNext;
    after->m_pNext->m_pPrev = node;
    after->m_pNext = node;
    ++m_ListenerCount;
}

void CDBReader::RemoveListener(void* listener)
{
    for (TListenerNode* n = m_Sentinel.m_pNext; n != &m_Sentinel; n = n->m_pNext)
        if (n->m_pListener == listener) {
            n->m_pPrev->m_pNext = n->m_pNext;
            n->m_pNext->m_pPrev = n->m_pPrev;
            delete n;
            --m_ListenerCount;
            return;
        }
}

void CDBReader::NotifyListeners(IUpdateListener::TUpdType type)
{
    // A snapshot of the list: a listener may add or remove listeners (itself among them) from
    // OnUpdate. Each one is called only while it is still registered, so a listener removed
    // (and destroyed) by an earlier call is never reached.
    vector<void*> snapshot;
    for (TListenerNode* n = m_Sentinel.m_pNext; n != &m_Sentinel; n = n->m_pNext)
        if (!snapshot.push_back(n->m_pListener))
            return;
    for (void* listener : snapshot) {
        bool registered = false;
        for (TListenerNode* n = m_Sentinel.m_pNext; n != &m_Sentinel && !registered; n = n->m_pNext)
            registered = n->m_pListener == listener;
        if (registered)
            static_cast<IUpdateListener*>(listener)->OnUpdate(type);
    }
}

// --- Create, OpenMaps, storage ---

void CDBReader::DeleteCorruptHeader(const wchar16* path)
{
    // Only a regular file on disk: never a resource (":/" cannot be written) and never through
    // a symbolic link.
    if (!path || Path::IsResourcePath(path))
        return;
    int32 units = 0;
    while (path[units])
        ++units;
    char utf8[4096];
    if (units * 4 + 1 > static_cast<int32>(sizeof(utf8)) ||
        Utf16ToUtf8(path, units, utf8, sizeof(utf8), true) <= 0)
        return;
    for (char* c = utf8; *c; ++c)
        if (*c == '\\')
            *c = '/';
    struct stat st;
    if (lstat(utf8, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    Files::DeleteFile(path);
}

bool CDBReader::Create(const wchar16* headerPath, IDBStorageListener* storageListener)
{
    if (!m_PoolReady) {
        if (!m_BufferPool.Init(0, 65536, 16384, true, true))
            return false;
        m_PoolReady = true;
    }
    if (!m_pStorage) {
        m_pStorage = CreateStorage(storageListener);
        if (!m_pStorage)
            return false;
    }
    CQTMapHeader header;
    if (!RegisterWMHeaderSection(header))
        return false;
    delete m_pAreasDecoder;
    m_pAreasDecoder = nullptr;
    delete m_pLinksDecoder;
    m_pLinksDecoder = nullptr;
    delete m_pBuildingPoints;
    m_pBuildingPoints = nullptr;
    delete m_pBuildingIndexes;
    m_pBuildingIndexes = nullptr;
    delete m_pBaseValues;
    m_pBaseValues = nullptr;
    if (header.Initialize(headerPath) && m_pBaseValues) {
        if (!m_pMapTable) {
            m_pMapTable = new vector<TMapHeaderEntry*>;
            if (!m_pMapTable)
                return false;
        }
        return true;
    }
    char* path = Log::WideArg(headerPath);
    ZP_LOG(Log::Error, "<%s><%s> Corrupted world map header file: %s", "DBReader",
           "DBReader::CDBReader::Create", path ? path : "");
    CoreFree(path);
    DeleteCorruptHeader(headerPath);
    return false;
}

bool CDBReader::OpenMaps(const wchar16* cacheFolder)
{
    if (!m_pStorage || !m_pBaseValues || !m_pStorage->Open(cacheFolder, *m_pBaseValues))
        return false;
    int32 format = m_pBaseValues->SupportsFeature(8)   ? 3
                   : m_pBaseValues->SupportsFeature(4) ? 2
                                                       : 1;
    bool wideTail2 = m_pBaseValues->SupportsFeature(5);
    if (CInstalledMapsList* maps = m_pStorage->GetInstalledMaps()) {
        MarkCoveredCountries(*maps);
        if (!LoadMapHeaders(*maps, format, wideTail2))
            return false;
    }
    TStorageLock lock(*this);
    if (!m_pStorage->ResizeFileCaches(50, 10))
        return false;
    FreeUFMgr(); // rebuilt from the new maps on its next use
    return true;
}

void CDBReader::ReleaseStorage()
{
    if (m_pStorage) {
        m_pStorage->Release();
        m_pStorage = nullptr;
    }
}

TReaderCustomization CDBReader::GetReaderCustomization(int32 context)
{
    TReaderCustomization c;
    c.m_Context = context;
    return c;
}

void CDBReader::GetConLinks(uint8 scheme, uint8* first, uint8* second) const
{
    static const uint8 kTable[8][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1},
                                       {2, 3}, {3, 2}, {2, 0}, {0, 2}};
    if (scheme < 8) {
        *first = kTable[scheme][0];
        *second = kTable[scheme][1];
        return;
    }
    *first = 0;
    *second = 0;
    ZP_LOG(Log::Error, "<%s><%s> Connection scheme is not valid %d", "DBReader",
           "DBReader::CDBReader::GetConLinks", static_cast<int32>(scheme));
}

TStorageLock::TStorageLock(CDBReader& reader) : m_pStorage(reader.m_pStorage), m_Held(false)
{
    if (m_pStorage) {
        m_pStorage->Lock();
        m_Held = true;
    }
}

void TStorageLock::Lock()
{
    if (!m_Held && m_pStorage) {
        m_pStorage->Lock();
        m_Held = true;
    }
}

void TStorageLock::Unlock()
{
    if (m_Held) {
        m_Held = false;
        m_pStorage->Unlock();
    }
}

bool TReadBuffer::Resize(uint64 size)
{
    if (!m_pPool)
        return false;
    if (m_pData && m_Size >= size)
        return true;
    void* p = m_pData ? m_pPool->Realloc(m_pData, static_cast<int64>(size))
                      : m_pPool->Alloc(static_cast<int64>(size));
    if (!p)
        return false;
    m_pData = p;
    m_Size = static_cast<uint64>(m_pPool->GetCapacity(p));
    return true;
}

// --- raw reads ---

bool CDBReader::ReadMapByte(uint32 tile, uint32& offset, uint64& word, TMapDataTypes type,
                            const TReaderCustomization& customization)
{
    uint8 bytes[8] = {}; // a short read at the end of the data leaves zeros
    if (ReadMapData(tile, offset, bytes, 8, type, customization) > 0) {
        word = 0;
        for (int32 i = 7; i >= 0; --i)
            word = word << 8 | bytes[i];
        offset += 8;
        return true;
    }
    ZP_LOG(Log::Error, "<%s><%s> Fail reading byte from (%d) in tile (%u)!", "DBReader",
           "DBReader::CDBReader::ReadMapByte", static_cast<int32>(offset), tile);
    return false;
}

bool CDBReader::ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks, uint8 mode,
                                 const TReaderCustomization& customization)
{
    if (!m_pStorage)
        return false;
    TStorageLock lock(*this);
    if (customization.m_pTileAccess &&
        !customization.m_pTileAccess->InitTileAccess(mode, customization.m_Context))
        return false;
    return m_pStorage->ResizeFileCaches(mainBlocks, auxBlocks);
}

bool CDBReader::RemoveOnlineTile(uint32 tileId)
{
    if (!m_pStorage)
        return false;
    TStorageLock lock(*this);
    return m_pStorage->RemoveOnlineTile(tileId);
}

// --- tile ids over the map's levels ---

uint32 CDBReader::FindTileTable(uint32 id, int32 dataType) const
{
    if (!m_pBaseValues)
        return id;
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId(id, xy))
        return id;
    int32 e = m_pBaseValues->GetLevelMapEntry(dataType, xy.level);
    if (e < 0 || static_cast<uint32>(e) > xy.level)
        return id;
    uint32 d = xy.level - static_cast<uint32>(e);
    return qttools::MakeTileId(xy.column >> d, xy.row >> d, static_cast<uint32>(e));
}

bool CDBReader::EnumTilesInRect(const qttools::TTileRect& r,
                                const function<bool, uint32, uint32>& callback, uint32 level) const
{
    if (!m_pBaseValues || level > qttools::kMaxLevel32)
        return false;
    qttools::TTileRect range;
    if (!qttools::RectToTileRange(m_pBaseValues->m_LevelTileSizes, r, level, range))
        return true;
    uint32 count = static_cast<uint32>((range.y1 - range.y0) * (range.x1 - range.x0));
    for (int32 row = range.y0; row < range.y1; ++row)
        for (int32 column = range.x0; column < range.x1; ++column)
            if (!callback(qttools::MakeTileId(static_cast<uint32>(column), static_cast<uint32>(row),
                                              level),
                          count))
                return false;
    return true;
}

bool CDBReader::GetTilesInRect(const qttools::TTileRect& r, vector<uint32>& out,
                               const TReaderCustomization& customization, bool checkAvailable,
                               uint32 level) const
{
    out.clear();
    if (!m_pBaseValues || level > qttools::kMaxLevel32)
        return false;
    qttools::TTileRect range;
    if (!qttools::RectToTileRange(m_pBaseValues->m_LevelTileSizes, r, level, range))
        return true;
    out.reserve(static_cast<uint64>((range.y1 - range.y0) * (range.x1 - range.x0)));
    ITileAccess* access = checkAvailable ? customization.m_pTileAccess : nullptr;
    vector<uint32> missing;
    for (int32 row = range.y0; row < range.y1; ++row)
        for (int32 column = range.x0; column < range.x1; ++column) {
            uint32 id =
                qttools::MakeTileId(static_cast<uint32>(column), static_cast<uint32>(row), level);
            if (access) {
                bool found = false;
                access->GetTileHeader(id, &found, customization.m_Context);
                if (!found)
                    missing.push_back(id);
            }
            out.push_back(id);
        }
    if (access && !missing.empty())
        access->RequestTiles(missing, customization.m_Context);
    return true;
}

bool CDBReader::HasTile(uint32 tileId, const TReaderCustomization& customization) const
{
    if (!customization.m_pTileAccess)
        return false;
    bool found = false;
    customization.m_pTileAccess->GetTileHeader(tileId, &found, customization.m_Context);
    return found;
}

bool CDBReader::RequestTiles(const vector<uint32>& tiles,
                             const TReaderCustomization& customization) const
{
    if (!customization.m_pTileAccess)
        return false;
    return customization.m_pTileAccess->RequestTiles(tiles, customization.m_Context);
}

// --- small accessors ---

uint32 CDBReader::GetLanguageCount() const
{
    return m_pStringReader ? m_pStringReader->GetLanguageCount() : 0;
}

uint32 CDBReader::GetBestLanguage(const TLanguageCode& wanted, const uint8* mask) const
{
    return m_pStringReader ? m_pStringReader->GetBestLanguage(wanted, mask) : 0;
}

uint32 CDBReader::GetPreferredLanguage(int32 arg, const uint8* mask) const
{
    return m_pStringReader ? m_pStringReader->GetPreferredLanguage(arg, mask) : 0;
}

const uint8* CDBReader::GetLanePatternText(uint32 n, uint16& length) const
{
    length = 0;
    return m_pLanePatterns ? m_pLanePatterns->GetText(n, length) : nullptr;
}

const int16* CDBReader::GetLanePatternFirst(uint32 n, uint32& count) const
{
    count = 0;
    return m_pLanePatterns ? m_pLanePatterns->GetFirstList(n, count) : nullptr;
}

const int16* CDBReader::GetLanePatternSecond(uint32 n, uint32& count) const
{
    count = 0;
    return m_pLanePatterns ? m_pLanePatterns->GetSecondList(n, count) : nullptr;
}

} // namespace DBReader
