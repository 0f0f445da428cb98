#pragma once

// CWorldMapDB: the engine's map database reader. It opens the world overview map that ships
// with the resources ("Data\Res\WM_*.map") as the reader's base, keeps the reader's storage of
// installed region maps in step with installs, deletions and world-map updates, and answers the
// reader's language questions (languages, translated strings, POI category names, countries)
// from the SDK's resources. One exists per process, held by a shared pointer and published as
// the process-wide reader (CDBReader::GetInstance).
//
// Update types sent to the reader's listeners: 0 refresh with a path, 1 refresh without one (and
// a deletion that found nothing), 2 destruction with an open storage, 3 before a world-map
// update, 4 refresh with the version check, 5 before a new map's refresh, 6 before a deletion.
//
// The data provider controller: InitMap takes the live one (creating it with its map tile cache)
// and keeps it; its map tile cache is the storage's listener, so downloaded, abandoned and
// corrupted online tiles reach the cache. Every storage refresh resets the providers and clears
// the cache (ResetAll); the announcement before a world-map update clears the cache; an
// installed map's area is grabbed (GrabOfflineData). The cache is also the tile access of every
// read customization this reader hands out: reads of tile-based data take their tile headers
// from it, so a tile that is on no disk reads as "no data" (0 bytes), and enumerations that check
// availability (GetTilesInRect, RequestTiles) hand its missing tiles to it for download. The
// cache reads its own headers as tile header data (map data type 15), which never asks a tile
// access, so it may read through this reader without coming back to itself. The content store
// and the client's offboard listener are not part of this system yet: what would be told to
// them is not sent.
//
// Files: an old world map is deleted after an update only when it is a regular file (no link)
// inside the data root and outside the resources root; the same holds for the traffic caches
// of the online tile folder.
//
// Threads: start-up, updates and refreshes on the main thread; reads from any thread through
// CDBReader::GetInstance. Refreshes, removals and additions hold the reader's storage lock.

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"
#include "DBTools/CountryDataResource.h"

#include "DataProvider/DataProviderController.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"

#include <atomic>

namespace tevImpl {

class CWorldMapDB : public DBReader::CDBReader, public DBReader::ILanguageUtils
{
public:
    // tileFolder: the online tile storage folder the storage opens (may be empty).
    explicit CWorldMapDB(const zp::wchar16* tileFolder);
    ~CWorldMapDB() override;

    // Finds and opens the world map, refreshes the storage and records the path: 0, -36 when
    // no file matches or the refresh fails, -21 when no matching file opens. At start-up the
    // file whose name sorts last wins; after an update the newest one.
    int32_t InitMap(bool afterUpdate);
    bool RefreshStorage(const zp::wchar16* path, bool versionCheck);
    bool Reopen();
    // A map was installed: update type 5, a refresh and the grab of its area (unless skipped).
    void NewMapStorage(zp::uint32 mapId, bool skipRefresh);
    // Before a map is deleted: update type 6, then the map leaves the storage (true), or update
    // type 1 when it was not installed (false).
    bool DeleteFromDBStorage(zp::uint32 mapId);
    // Around the replacement of the world map file: the first closes the map files and deletes
    // the traffic caches; the second opens the newest world map and deletes the previous one.
    bool PrepareWorldMapUpdate();
    bool CompleteWorldMapUpdate();

    const zp::StringW& GetPath() const { return m_WorldMapPath; }
    const zp::StringW& GetTileFolder() const { return m_TileFolder; }
    // The unsupported-version maps reported by the last version-checked refresh.
    const zp::deque<DBReader::TUnsupportedMap>& GetExpiredMaps() const { return m_Expired; }
    // The controller InitMap took (null before it, or when none could be made).
    const zp::shared_ptr<dp::CDataProviderController>& GetController() const
    {
        return m_Controller;
    }

    // --- CDBReader ---
    // (context, no allocator, the controller's map tile cache or none). The context selects the
    // cache's header cache: 0 and 1 are the ones a thread sizes for itself through
    // ResizeFileCaches (InitTileAccess); any other value the shared, locked one. Any thread.
    DBReader::TReaderCustomization GetReaderCustomization(zp::int32 context) override;
    void NotifyListeners(DBReader::IUpdateListener::TUpdType type) override;

    // --- ILanguageUtils ---
    zp::TLanguageCode GetMapLanguage() override;
    zp::TLanguageCode GetSecondaryLanguage() override;
    bool GetCountryIso(zp::StringABase& code, zp::uint16 countryNumber) override;
    bool GetCountryId(zp::int32* out, const char* isoCode) override;
    bool GetCountryName(zp::StringWBase& name, zp::uint16 countryNumber) override;
    bool GetTranslatedText(zp::StringWBase& out, zp::uint32 id) override;
    zp::uint32 GetMapPoiCategoriesCount() override;
    bool AppendMapPoiCategoryName(zp::StringWBase& out, zp::uint32 categoryId) override;
    zp::uint32 GetMapPoiSubcategoriesCount(zp::uint32 categoryId) override;
    bool AppendMapPoiSubcategoryName(zp::StringWBase& out, zp::uint32 categoryId,
                                     zp::uint32 subcategoryId) override;
    bool LoadCountryTokens(const zp::wchar16* iso3) override;
    zp::uint32 GetCountryTokenCount() override;
    bool IsCountryTokenPartialMatch(zp::uint32 index, const zp::wchar16* text) override;
    zp::int32 GetCountryCodeOfIndex(zp::uint32 index) override;

    // Deletes path only when it is a regular file (not a link) inside the data root and not
    // inside the resources root.
    static bool DeleteInsideDataRoot(const zp::wchar16* path);

private:
    // The controller's map tile cache, or null.
    DBReader::IDBStorageListener* GetStorageListener() const;

    zp::shared_ptr<dp::CDataProviderController> m_Controller;
    // The map tile cache of m_Controller, for the customizations of reading threads: set by the
    // main thread whenever m_Controller changes (cleared first), read without a lock.
    std::atomic<DBReader::ITileAccess*> m_TileAccess{nullptr};
    SearchUtils::CountryNameTranslationsTokensCache m_CountryNameTokens;
    zp::StringW m_WorldMapPath;
    zp::StringW m_TileFolder;
    zp::deque<DBReader::TUnsupportedMap> m_Expired;
};

// Allocates the world map database, publishes it as the process-wide reader and opens its map:
// InitMap's code, or -14 when the object could not be allocated. The caller owns out in every
// case and unpublishes it when it lets go.
int32_t CreateWorldMapDB(zp::shared_ptr<CWorldMapDB>& out, const zp::wchar16* tileFolder);

} // namespace tevImpl
