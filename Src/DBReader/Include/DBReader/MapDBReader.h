#pragma once

// CDBReader: the offline map database reader. One object holds what is read once per opened
// map: the tables of the world-map header file (base values, languages and dictionaries, admin
// countries, tile ISO table, lane patterns, decoders, data provider exceptions, abbreviations),
// the storage that reaches tile bytes and a pool of record buffers. The record readers are its
// methods (strings, admin areas; links, nodes and areas come with their own files).
//
// The process has one current reader (GetInstance). Consumers take a strong reference, read and
// drop it; a reader whose last strong reference is gone is never revived.
//
// Threads: Create, OpenMaps and Close run while nobody reads; afterwards the header tables are
// read-only and may be read from any thread. Storage reads are serialised by the storage lock,
// string reads by the string lock, the buffer pool has its own lock. Installing readers
// (SetInstance, destruction) and changing listeners must not overlap each other.

#include "DBReader/Decoders.h"
#include "DBReader/LanePatterns.h"
#include "DBReader/LanguageUtils.h"
#include "DBReader/Storage/Client/DBStorage.h"
#include "DBReader/Storage/Client/RegionMapHeaders.h"
#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/Storage/Header/QTMapHeader.h"
#include "DBReader/StringDecoder.h"
#include "DBReader/TileHeader.h"
#include "DBReader/UFHeaderMgr.h"

#include "Platform/Math/SlotPool.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace DBReader {

enum TMapDataTypes : int32 {
    KMapDataLinks = 1,
    KMapDataUFComposed = 2,
    KMapDataNodes = 3,
    KMapDataStrings = 5,
    KMapDataTail2 = 6,
    KMapDataLevelTable5 = 7,
    KMapDataLevelTable6 = 8,
    KMapDataAdminAreas = 11,
    KMapDataTile = 15,
    KMapDataTail3 = 16,
    KMapDataLevelTable1 = 17,
    KMapDataLevelTable2 = 18,
    KMapDataLevelTable3 = 19,
    KMapDataLevelTable4 = 20,
    KMapDataTail1 = 21,
};

class IAllocator
{
public:
    virtual ~IAllocator() = default;
    virtual void* Allocate(zp::uint64 bytes) = 0; // null when exhausted
};

class ITileAccess
{
public:
    virtual ~ITileAccess() = default;
    virtual bool InitTileAccess(uint8 mode, int32 context) = 0;
    virtual const TTileHeader* GetTileHeader(uint32 tileId, bool* found, int32 context) = 0;
    virtual bool RequestTiles(const zp::vector<uint32>& tileIds, int32 context) = 0;
};

// Where the bytes of a read came from: 0 online tile cache, 1 region file, 2 world map, 3 none.
struct TReadResult
{
    int32 m_Source = 3;
};

// Passed to every read; neither pointer is owned.
struct TReaderCustomization
{
    int32 m_Context = 0;
    IAllocator* m_pAllocator = nullptr;
    ITileAccess* m_pTileAccess = nullptr;
};

class IUpdateListener
{
public:
    enum TUpdType : int32 { KUpd0 = 0, KUpd1, KUpd2, KUpd3, KUpd4, KUpd5, KUpd6 };

    // Registers with the current reader when registerNow is set and a reader exists; atFront
    // puts it first. The destructor removes it from the current reader's list.
    IUpdateListener(bool registerNow, bool atFront);
    virtual ~IUpdateListener();
    virtual void OnUpdate(TUpdType type) = 0;
};

struct TAdminCountry
{
    uint32 m_CountryId = 0;
    uint8 m_Info = 0;
    uint16 m_Code = 0;
    int32 m_SubCount = 0;
    char m_Iso[4] = {};
    bool m_Covered = false;
};

// Countries of a tile, per level (level list 0 = the deepest level).
struct TTileIsoTable : public zp::zpAlloc
{
    struct TEntry
    {
        int32 m_Key; // row << 16 | column
        int32 m_List;
    };
    zp::vector<uint8> m_Bytes;      // all lists' record numbers, each list 0-terminated
    zp::vector<uint32> m_Ids;       // the parallel country ids, each list 0-terminated
    zp::vector<uint32> m_ListStart; // first element of list i in both buffers
    zp::vector<zp::vector<TEntry>*> m_Levels;
    uint32 m_DeepestLevel = 0;

    ~TTileIsoTable();
    int32 FindList(uint32 tileId) const;
};

class IAreasProvider;
class IBuildingsProvider;
class ILinksProvider;
class TLinkCursor;
struct TDrawLink;
struct TDetailedLinkState;
struct TAddressOutput;
struct TUFLocation;
struct TDrawNode;
struct TLinkRoutingData;
struct TLinkAllData;
struct TLinkRecordData;
struct TLinkParseState;
struct TBitSpan;
class CLinkRouteParser;

class CDBReader : public zp::zpAlloc
{
public:
    explicit CDBReader(ILanguageUtils* languageUtils);
    virtual ~CDBReader();
    CDBReader(const CDBReader&) = delete;
    CDBReader& operator=(const CDBReader&) = delete;

    // --- virtual slots ---
    // Creates the storage when there is none and reads the world-map header file. A corrupt
    // file is logged and deleted (a regular file outside the resources root only).
    virtual bool Create(const wchar16* headerPath, IDBStorageListener* storageListener);
    // Opens the storage (installed maps and the online tile cache) and resizes its caches.
    virtual bool OpenMaps(const wchar16* cacheFolder);
    virtual void ReleaseStorage();
    virtual TReaderCustomization GetReaderCustomization(int32 context);
    virtual bool RegisterWMHeaderSection(CQTMapHeader& header);
    virtual void NotifyListeners(IUpdateListener::TUpdType type);

    void Close();
    bool HasStorage() const { return m_pStorage != nullptr; }
    bool IsClientSide() const { return true; }

    // --- the process-wide current reader ---
    static zp::shared_ptr<CDBReader> GetInstance();
    static void SetInstance(const zp::shared_ptr<CDBReader>& reader);
    // Whoever makes a reader inside a shared pointer sets its weak self reference.
    void SetWeakSelf(const zp::shared_ptr<CDBReader>& self) { m_WeakSelf = self; }
    zp::shared_ptr<CDBReader> SharedFromThis() const { return m_WeakSelf.Lock(); }

    static bool ExtractMapVersionFromHeader(const wchar16* headerPath, uint32* mapVersion);
    void GetConLinks(uint8 scheme, uint8* first, uint8* second) const;

    // --- listeners ---
    void AddListener(void* listener, bool atFront);
    void RemoveListener(void* listener);
    uint32 GetListenerCount() const { return m_ListenerCount; }
    bool ListenerAllocationFailed() const { return m_ListenerAllocFailed; }

    // --- raw reads ---
    // size bytes at offset inside one kind of data of a tile (kinds 1, 3, 5, 11, 15) or of a
    // region map (6, 7, 8, 16..21; the first argument is then a region index). Kind 2 (and 1
    // at the composed-link level) take a tile id and select the UF table with the low 2 bits
    // of size (0 or 1; size >> 2 is the byte count). Reads are clipped to their section. The
    // number of bytes read (> 0), 0 when nothing is there, -1 on error. Any thread; under the
    // storage lock, released only around a customization's tile access.
    int32 ReadMapData(uint32 tileOrRegion, uint32 offset, void* buffer, uint32 size,
                      TMapDataTypes type, const TReaderCustomization& customization,
                      TReadResult* result = nullptr);
    // The tile's header from storage: null when the tile exists but its header is invalid;
    // found tells whether it exists.
    TTileHeader* GetTileHeader(uint32 tileId, TTileHeader* header, bool* found,
                               const TReaderCustomization& customization);
    // 8 bytes at offset into word; offset advances by 8.
    bool ReadMapByte(uint32 tile, uint32& offset, uint64& word, TMapDataTypes type,
                     const TReaderCustomization& customization);
    bool ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks, uint8 mode,
                          const TReaderCustomization& customization);
    bool RemoveOnlineTile(uint32 tileId);
    IDBStorage* GetStorage() const { return m_pStorage; }

    // --- tile ids over the map's levels ---
    uint32 FindTileTable(uint32 id, int32 dataType) const;
    bool EnumTilesInRect(const qttools::TTileRect& r,
                         const zp::function<bool, uint32, uint32>& callback, uint32 level) const;
    bool GetTilesInRect(const qttools::TTileRect& r, zp::vector<uint32>& out,
                        const TReaderCustomization& customization, bool checkAvailable,
                        uint32 level) const;
    bool HasTile(uint32 tileId, const TReaderCustomization& customization) const;
    bool RequestTiles(const zp::vector<uint32>& tiles,
                      const TReaderCustomization& customization) const;

    // --- the storage's answers, forwarded (false, 3, 0 or nothing without a storage) ---
    bool IsTileAvailable(uint32 tileId);
    bool IsTileAvailable(const zp::WgsPoint& point, int32 level);
    // 0 online cache, 1 region file, 2 world map, 3 not available.
    int32 GetTileSource(uint32 tileId);
    int32 GetTileSource(const zp::WgsPoint& point, int32 level);
    // The zone key of a tile and its index inside the zone (0xFFFFFFFF without one).
    uint32 GetZoneKey(uint32 tileId, uint32* index);
    // The region id of a region file; the path's folder is ignored. 0 when none.
    uint32 FindRegionByName(const wchar16* path);
    int64 GetMapFilesSize();
    void GetRegionsOfTile(uint32 tileId, zp::vector<uint32>& regionIds);
    CInstalledMapsList* GetInstalledMaps();
    void GetZoneFileName(uint32 zoneKey, zp::StringW& name);
    const wchar16* GetZoneFileMask();
    bool StopOnMissingTile();
    // Every tile id of a zone in index order; false from the callback ends the walk (and the
    // answer is false).
    bool EnumZoneTiles(uint32 zoneId, const zp::function<bool, uint32>& callback);
    // The storage's update operations, one to one (failure answers without a storage).
    uint32 NewTileStart(uint32 tileId, uint32 size, bool isUpdate);
    bool NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                     bool isUpdate, uint32 start);
    void AbortTile(uint32 tileId, bool isUpdate);
    void PostNotifications();
    bool DeleteRegion(int32 regionId);
    bool DeleteAllRegions();
    bool RemoveZoneFile(const wchar16* path, bool& recognised);

    // --- composed-link (UF) headers (built on first use after OpenMaps) ---
    bool InitUFMgr();
    // Frees an existing manager and builds it anew.
    bool ReinitUFMgr();
    // out: key, value 1, value 2, value 3. Positions the table's cursor on the key's first
    // entry.
    bool FindUFHeader(uint32 table, uint32 key, uint32 out[4]);
    bool NextUFHeader(uint32 table, uint32 key, uint32 out[4]);
    void RewindUFHeader(uint32 table);
    bool HasNextUFHeader(uint32 table, uint32 key);
    bool FindUFRegion(uint32 table, uint32 key, uint32* region);
    uint32 GetUFHeaderCount(uint32 table);
    void FreeUFMgr();

    // --- region map headers (one entry per installed region, in list order) ---
    // Rebuilds the map table from the installed regions (format 1, 2 or 3).
    bool LoadMapHeaders(const CInstalledMapsList& maps, int32 format, bool wideTail2);
    // Fills the regions' covered-country lists from their section 2 and marks the admin
    // country records they cover. Always true.
    bool MarkCoveredCountries(CInstalledMapsList& maps);
    uint32 GetMapHeaderCount() const;
    // index < GetMapHeaderCount()
    const TMapEntry& GetMapHeader(uint32 index) const;
    const zp::vector<uint16>& GetMapHeaderCountries(uint32 index) const;

    // --- header tables ---
    const CMapBaseValues* GetBaseValues() const { return m_pBaseValues; }
    CStringReader* GetStringReader() const { return m_pStringReader; }
    const CAreasDecoder* GetAreasDecoder() const { return m_pAreasDecoder; }
    const CLinksDecoder* GetLinksDecoder() const { return m_pLinksDecoder; }
    const THuffmanTable* GetBuildingPointsTable() const { return m_pBuildingPoints; }
    const THuffmanTable* GetBuildingIndexesTable() const { return m_pBuildingIndexes; }
    const THuffmanTable* GetLocationHuffman() const { return m_pLocationHuffman; }

    // --- area and building records (MapDBReader_Area.h, MapDBReader_Buildings.h) ---
    // section: the tile's area (section 1) or building (section 4) bytes, of the header's size.
    // Any thread; the consumer and the allocator belong to the caller.
    bool LoadTileAreas(const TTileHeader& header, const uint8* section,
                       const TReaderCustomization& customization, IAreasProvider& provider);
    bool LoadTileBuildings(const TTileHeader& header, const uint8* section,
                           const TReaderCustomization& customization,
                           IBuildingsProvider& provider);
    uint32 GetMapVersion() const { return m_pBaseValues ? m_pBaseValues->m_MapVersion : 0; }

    // --- link draw records (MapDBReader_Link.h) ---
    // section: the tile's upper link (section 2) or link (section 6) bytes, of the header's
    // size. A section that does not parse is reported to the storage (RemoveOnlineTile); the
    // provider keeps what it received. Any thread; the consumer and the allocator belong to
    // the caller.
    bool LoadTileUpperLinks(const TTileHeader& header, const uint8* section,
                            const TReaderCustomization& customization, ILinksProvider& provider);
    bool LoadTileDetailedLinks(const TTileHeader& header, const uint8* section,
                               const TReaderCustomization& customization, ILinksProvider& provider);
    // One upper link record; link comes preset with the previous record's draw type and
    // extension value. levelShift: m_MaxLevel - the tile's level.
    bool ReadUpperLink(TLinkCursor& c, const qttools::TTileRect& rect, uint32 levelShift,
                       bool topLevel, TDrawLink& link,
                       const TReaderCustomization& customization) const;
    // One detailed link record for drawing; state carries the master and the country.
    bool ReadDetailedLink(TLinkCursor& c, const TTileHeader& tile, TDrawLink& link,
                          TDetailedLinkState& state, const TReaderCustomization& customization);
    // A master's chain of chainPoints points into a new array (chain, stored order; reversed
    // when the link is inverted); link.m_pPoints addresses its own points in link direction.
    bool ProcessStreetPoints(TDrawLink& link, TLinkCursor& c, const TTileHeader& tile,
                             uint32 chainPoints, const TReaderCustomization& customization,
                             zp::WgsPoint*& chain) const;
    // Elevations on a detailed draw link (metres; -32640 when unknown) from the terrain samples
    // of its record and, for a position on none of its segments, of the slave records after a
    // master. The position form and the point form (index below m_uiNumPoints) are true when an
    // elevation was found; GetLinkElevations fills out with one value per chain point of a master
    // (m_uiChainPoints, in stored order) or per point of another link, true when every read
    // succeeded. Any thread.
    bool GetLinkPositionElevation(const TDrawLink& link, const zp::WgsPoint& position, float& out,
                                  const TReaderCustomization& customization);
    bool GetLinkPointElevation(const TDrawLink& link, uint32 index, float& out,
                               const TReaderCustomization& customization);
    bool GetLinkElevations(const TDrawLink& link, float* out,
                           const TReaderCustomization& customization);
    // n zeroed points from the allocator; null without one or on failure.
    static zp::WgsPoint* AllocPoints(IAllocator* allocator, uint32 n);

    // --- node lookups (NodeData.h) in the deepest-level tile holding a position ---
    // tileMissing is true when that tile (or a node's string tile) cannot be had; the answer is
    // then true. Otherwise the answer says whether a record was found and copied into out
    // (its block from the customization's allocator). Any thread.
    // FindNode: the record of the same kind, A and B within the string tile's rounding of the
    // node's position, with the same name 0 (records without names match nameless nodes).
    bool FindNode(const TDrawNode& node, TDrawNode& out,
                  const TReaderCustomization& customization, bool& tileMissing);
    // FindNodeByName: of the places (kinds 0-7, group 0; else kinds 11 and 12, group 1) with
    // this A and name 0 (an empty or null name: records without names), the one nearest to the
    // position; of equally near ones the later.
    bool FindNodeByName(const zp::WgsPoint& position, bool placeKinds, uint16 A,
                        const wchar16* name, TDrawNode& out,
                        const TReaderCustomization& customization, bool& tileMissing);

    uint32 GetAdminCountryCount() const { return static_cast<uint32>(m_AdminCountries.size()); }
    uint32 GetEntryIdByIndex(uint32 n) const;
    const char* GetAdminCountryIso(uint32 n) const;
    uint8 GetAdminCountryInfo(uint32 n) const;
    bool GetAdminCountry(uint32 index, uint8* info, int32* code, const char** iso,
                         int32* subCount) const;
    uint32 FindAdminCountryById(uint32 id) const;
    uint32 FindAdminCountryByIso(const char* code) const;
    const char* FindIsoByCode(uint32 code) const;
    void GetCoveredCountryIds(zp::deque<uint32>& out) const;
    // Marks admin country record n (1-based) as covered by an installed map.
    void SetCountryCovered(uint32 n, bool covered);
    const uint8* FindCountryIndexesForTile(uint32 tileId) const;
    const uint32* FindMapForTile(uint32 tileId) const;
    bool IsTileCovered(uint32 tileId) const;
    uint8 GetDataProvider(uint32 key) const;

    uint32 GetLanguageCount() const;
    uint32 GetBestLanguage(const zp::TLanguageCode& wanted, const uint8* mask) const;
    uint32 GetPreferredLanguage(int32 arg, const uint8* mask) const;
    const uint8* GetLanePatternText(uint32 n, uint16& length) const;
    const zp::int16* GetLanePatternFirst(uint32 n, uint32& count) const;
    const zp::int16* GetLanePatternSecond(uint32 n, uint32& count) const;

    // --- strings (selector 0: the current map language; s >= 2: language s - 1) ---
    const wchar16* ReadString(uint32 offset, uint32 tileId,
                              const TReaderCustomization& customization, int32 languageSelector,
                              TMapDataTypes dataType = KMapDataStrings);
    const wchar16* ReadStringStreamed(uint32 offset, uint32 tileId,
                                      const TReaderCustomization& customization,
                                      int32 languageSelector,
                                      TMapDataTypes dataType = KMapDataStrings);
    const wchar16* ReadStringAllLanguages(uint32 offset, uint32 tileId, uint32& extraCount,
                                          uint8* maskOut, const TReaderCustomization& customization,
                                          TMapDataTypes dataType = KMapDataStrings);
    // The best text for the current map language, then after its terminator the language tag
    // and the phoneme (see CStringReader::KModePhoneme).
    const wchar16* ReadStringAndPhoneme(uint32 offset, uint32 tileId, uint32 countryId,
                                        const TReaderCustomization& customization,
                                        TMapDataTypes dataType = KMapDataStrings);
    // The texts best matching two languages: one of them when they are equal (folded, trimmed,
    // case-insensitive) or one contains the other, else format (two "%s") applied to both.
    const wchar16* ReadString_2Langs(uint32 offset, uint32 tileId,
                                     const zp::TLanguageCode languages[2], const wchar16* format,
                                     const TReaderCustomization& customization);
    // The text whose language best matches a search query (one token, or after a leading U+0009
    // zero-separated tokens up to an empty one). Null when no mask buffer can be had.
    const wchar16* ReadStringAutoLang(uint32 offset, uint32 tileId, const wchar16* query,
                                      int32 preferenceArg, bool& matched, int32& matchedSelector,
                                      const TReaderCustomization& customization,
                                      TMapDataTypes dataType = KMapDataStrings,
                                      bool* sameLanguage = nullptr);
    bool IsAbbreviationPair(const char* text, const char* fullForm) const;
    bool IsAbbreviation(const char* text) const;
    bool IsListedWord(const char* text) const;
    uint32 GetStringCapacity() const;
    // Slots 0 and 1 are shared by all threads, slots from 2 one buffer per thread. mode 0: the
    // all-languages size, 1: one text, m > 1: m texts. Under the string lock.
    wchar16* GetStringBuffer(uint32 slot, uint32 mode);
    // Reads a string record's raw bytes at offset into the string reader's raw buffer; answers
    // the bytes read. A failed read is logged under function's name and reported to the storage
    // (RemoveOnlineTile), and answers 0 or less. Under the string lock.
    int32 ReadStringRecord(uint32 tileId, uint32 offset, TMapDataTypes dataType,
                           const TReaderCustomization& customization, const char* function);
    void FreeStringBuffers();

    // --- administrative areas ---
    bool LoadAdminArea(uint32 tileId, uint32 ref, zp::StringW& name, uint16& countryNumber,
                       uint16& flags, int32* selector, const wchar16* query,
                       const TReaderCustomization& customization);
    bool LoadAdminArea_ChunkRead(uint32 tileId, uint32 ref, zp::StringW& name,
                                 uint16& countryNumber, uint16& flags, int32* selector,
                                 const TReaderCustomization& customization);
    uint16 GetAdminAreaCountryId(uint32 ref, uint32 tileId,
                                 const TReaderCustomization& customization);
    // Receives (level, texts, count, language mask): level 0 the country's display name, then
    // each requested level's name in all its languages (zero-terminated texts one after the
    // other, count = languages, 0 for a one-language name; the mask as ReadStringAllLanguages
    // gives it).
    using TAdminNameSink = zp::function<void, uint32, const wchar16*, uint32, const uint8*>;
    // The all-languages form: the names go to the sink instead of into one text. levels: bit
    // 1 << k asks for level k.
    bool LoadAdminArea(uint32 tileId, uint32 ref, uint16& countryNumber, uint16 levels,
                       const TAdminNameSink& sink, const TReaderCustomization& customization);
    bool AppendCountryParts(zp::StringW& name, uint16 countryNumber, uint16& flags);

    // --- links (MapDBReader_Link) ---
    // The route part of the link at a record offset of tileId's link section, read through
    // ReadMapData into a record buffer. request kLinkRequestPosition (0x100) also fills
    // rcPosition and the link's end nodes. A tile without a header answers true with
    // GetLastReadSucceeded() false; a missing link section or a record that does not parse is
    // reported to the storage (RemoveOnlineTile) and fails. The per-link reads take the tile
    // header from the customization's tile access when it has one. Any thread.
    bool ReadLinkRoute(uint32 tileId, uint32 offset, TLinkRoutingData& link, zp::uint16 request,
                       const TReaderCustomization& customization, uint32 speedProfile);
    // The road part (points when road.pPoints is given, end nodes, name offset, flags); the
    // record's byte count, 0 without a tile header, -1 on failure.
    int32 ReadLinkDraw(uint32 tileId, uint32 offset, TLinkAllData& road, zp::uint16 request,
                       const TReaderCustomization& customization, uint32 speedProfile);
    // The same with the request's country (kRoadRequestCountry: wCountry, with strings also
    // wszCountryISO3) and house numbers (kRoadRequestAddresses: every point and range of the
    // record's address block into addresses, emptied first; an address block that does not
    // parse fails the record). Names, country and house-number labels come from the string
    // tile (the ancestor holding the strings).
    int32 ReadLinkDraw(uint32 tileId, uint32 offset, TLinkAllData& road, zp::uint16 request,
                       TAddressOutput* addresses, const TReaderCustomization& customization,
                       uint32 speedProfile, bool reportFailures = true,
                       const TLinkRecordData* data = nullptr);
    // The same from records the caller holds (data: a run of the tile's record area, usually
    // all of it) instead of reading them: the record and, for a slave, its master must lie
    // inside data, else the read fails (-1) without reporting the tile. A record that does not
    // parse reports the tile only when data reaches the end of the record area (a shorter run
    // may just have been cut by the caller). null data: the form above.
    int32 ReadLinkDraw(uint32 tileId, uint32 offset, const TLinkRecordData* data,
                       TLinkAllData& road, zp::uint16 request, TAddressOutput* addresses,
                       const TReaderCustomization& customization, uint32 speedProfile);
    // The forms for bit-coded maps that never report a tile: false in byte-coded maps, without
    // a tile header, outside the record area or when the record does not parse. Records of any
    // length are read (the record window grows while a record runs past it).
    bool ReadLinkDrawStream(uint32 tileId, uint32 offset, TLinkAllData& road, zp::uint16 request,
                            const TReaderCustomization& customization, uint32 speedProfile);
    bool ReadLinkRouteStream(uint32 tileId, uint32 offset, TLinkRoutingData& link,
                             zp::uint16 request, const TReaderCustomization& customization,
                             uint32 speedProfile);
    // An address block at the cursor (bit-coded maps only): into out, or skipped without one.
    // base: the link's first point; labels are strings of stringTile.
    bool ReadAddressBlock(TLinkCursor& c, uint32 stringTile, const zp::WgsPoint& base,
                          TAddressOutput* out, const TReaderCustomization& customization);
    bool GetLastReadSucceeded() const { return m_LastReadOk; }

    // --- composed (UF) links (MapDBReader_LinkUF) ---
    // The UF route record at where.dwBaseOffset + linkOffset of UF table table (0 or 1, as
    // ReadMapData selects it; connection and CDM references carry it in their low bits), with
    // its position box. The record's byte count, -1 on failure. Any thread.
    int32 ReadUFRutData(uint32 table, uint32 linkOffset, TLinkRoutingData& link,
                        const TUFLocation& where, const TReaderCustomization& customization,
                        uint32 speedProfile);
    // The composed member list at offset of UF table table for the composed link's tile: tile
    // id << 32 | record offset per member into out (room for m_UFDataLimit members). The member
    // count, -1 on failure; consumed (when given) receives the list's byte count.
    int32 ReadUFComposedData(uint32 offset, uint32 composedTile, uint32 table, uint64* out,
                             const TReaderCustomization& customization, uint32* consumed = nullptr);

    zp::SlotPool& GetBufferPool() const { return m_BufferPool; }

private:
    friend class TStorageLock;
    struct TListenerNode : public zp::zpAlloc
    {
        void* m_pListener = nullptr;
        TListenerNode* m_pNext = nullptr;
        TListenerNode* m_pPrev = nullptr;
    };

    bool ReadAdminCountries(zp::Stream& s);
    bool ReadTileIso(zp::Stream& s);
    bool ReadDataProviderExceptions(zp::Stream& s);
    void FreeAdminCountries();
    zp::TLanguageCode WantedLanguage(int32 selector) const;
    bool ReadAdminRecord(uint32 tileId, uint32 ref, const TReaderCustomization& customization,
                         uint32& country, uint32& levelBits, uint32 levelOffset[5]);
    bool LoadAdminAreaImpl(uint32 tileId, uint32 ref, zp::StringW& name, uint16& countryNumber,
                           uint16& flags, int32* selector, const wchar16* query,
                           const TReaderCustomization& customization, bool chunked);
    static void DeleteCorruptHeader(const wchar16* path);
    void FreeMapTable();
    bool BuildUFMgr();

    CMapBaseValues* m_pBaseValues = nullptr;
    CStringReader* m_pStringReader = nullptr;
    CAreasDecoder* m_pAreasDecoder = nullptr;
    CLinksDecoder* m_pLinksDecoder = nullptr;
    THuffmanTable* m_pBuildingPoints = nullptr;
    THuffmanTable* m_pBuildingIndexes = nullptr;
    zp::deque<TAdminCountry> m_AdminCountries; // records never move as the table grows
    TTileIsoTable* m_pTileIso = nullptr;
    // data provider exceptions, ordered by key; equal keys keep their file order
    struct TProviderException
    {
        uint32 m_Key;
        uint8 m_Value;
    };
    zp::vector<TProviderException>* m_pProviderExceptions = nullptr;
    IDBStorage* m_pStorage = nullptr;
    ILanguageUtils* m_pLanguageUtils;
    CLanePatterns* m_pLanePatterns = nullptr;
    mutable zp::SlotPool m_BufferPool;
    bool m_PoolReady = false;
    // string cache: the two shared slot buffers and one buffer per thread (by thread id)
    wchar16* m_StringSlots[2] = {nullptr, nullptr};
    uint32 m_StringSlotSizes[2] = {0, 0};
    zp::map<uint32, zp::pair<wchar16*, uint32>> m_ThreadStringBuffers;
    zp::vector<TMapHeaderEntry*>* m_pMapTable = nullptr; // entries owned
    TUFHeaderMgr* m_pUFMgr = nullptr;
    THuffmanTable* m_pLocationHuffman = nullptr;
    TListenerNode m_Sentinel;
    uint32 m_ListenerCount = 0;
    bool m_ListenerAllocFailed = false;
    zp::weak_ptr<CDBReader> m_WeakSelf;
    bool m_LastReadOk = false; // written by the per-link reads
    int32 ReadLinkRecord(uint32 tileId, uint32 offset, TLinkRoutingData* link, TLinkAllData* road,
                         zp::uint16 request, const TReaderCustomization& customization,
                         uint32 speedProfile, TAddressOutput* addresses = nullptr,
                         uint32 stringTile = 0, bool report = true,
                         const TLinkRecordData* data = nullptr);
    bool ParseLinkRecord(const CLinkRouteParser& parser, const TBitSpan& span, uint32 base,
                         const TTileHeader& h, uint32 offset, TLinkRoutingData* link,
                         TLinkAllData* road, zp::uint16 request,
                         const TReaderCustomization& customization, uint32 speedProfile,
                         TAddressOutput* addresses, uint32 stringTile, TLinkParseState& st,
                         int32& length);
};

// A record buffer from a reader's pool; given back by the destructor. Any thread.
class TReadBuffer
{
public:
    explicit TReadBuffer(const CDBReader& reader) : m_pPool(&reader.GetBufferPool()) {}
    explicit TReadBuffer(zp::shared_ptr<CDBReader> reader)
        : m_pPool(reader ? &reader->GetBufferPool() : nullptr)
    {
    }
    ~TReadBuffer()
    {
        if (m_pPool && m_pData)
            m_pPool->Free(m_pData);
    }
    TReadBuffer(const TReadBuffer&) = delete;
    TReadBuffer& operator=(const TReadBuffer&) = delete;

    // Obtains or grows the buffer (contents kept); false when no memory.
    bool Resize(zp::uint64 size);
    zp::uint8* Get() const { return static_cast<zp::uint8*>(m_pData); }
    zp::uint64 GetSize() const { return m_Size; }

private:
    zp::SlotPool* m_pPool;
    void* m_pData = nullptr;
    zp::uint64 m_Size = 0;
};

// Holds a reader's storage lock for a scope.
class TStorageLock
{
public:
    explicit TStorageLock(CDBReader& reader);
    ~TStorageLock() { Unlock(); }
    TStorageLock(const TStorageLock&) = delete;
    TStorageLock& operator=(const TStorageLock&) = delete;
    void Unlock();
    void Lock();

private:
    IDBStorage* m_pStorage;
    bool m_Held;
};

} // namespace DBReader
