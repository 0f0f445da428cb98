// The world map database: opening the world map, storage refreshes, installs, deletions and
// world-map updates, and the reader's language answers from the SDK's resources.

#include "Engine/MapRes/WorldMapDB.h"

#include "Engine/ApiImpl/Localization.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"
#include "Engine/Sdk/Sdk.h"
#include "../Sdk/SdkPrivateData.h"

#include "DataProvider/MapTileCache.h"

#include "DBReader/Storage/Client/DBStorage.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"
#include "DBTools/MapScheme.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <QFileInfo>
#include <QString>

using namespace zp;
using DBReader::IUpdateListener;

namespace tevImpl {

namespace {

#define WM_LOG(level, fn, format, ...) ZP_LOG(level, format, "SDK", fn, ##__VA_ARGS__)

QString ToQ(const wchar16* s) { return QString::fromUtf16(s ? s : u""); }

// The canonical absolute form of a disk path ("" when it has none).
QString Canonical(const wchar16* path)
{
    const QFileInfo info(ToQ(path));
    const QString c = info.canonicalFilePath();
    return c.isEmpty() ? QString() : c;
}

bool IsInside(const QString& path, const wchar16* root)
{
    if (!root || !root[0] || root[0] == u':')
        return false;
    QString r = QFileInfo(ToQ(root)).canonicalFilePath();
    if (r.isEmpty())
        return false;
    if (!r.endsWith('/'))
        r += '/';
    return path.startsWith(r);
}

CSdkSettings* Settings()
{
    SDK* sdk = SDK::GetInstance();
    TSdkPrivateData* d = sdk ? sdk->GetPrivateData() : nullptr;
    return d ? d->m_sdkSettings : nullptr;
}

} // namespace

CWorldMapDB::CWorldMapDB(const wchar16* tileFolder)
    : CDBReader(static_cast<DBReader::ILanguageUtils*>(this))
{
    m_TileFolder.Set(tileFolder ? tileFolder : u"");
}

CWorldMapDB::~CWorldMapDB()
{
    if (HasStorage())
        NotifyListeners(IUpdateListener::KUpd2);
    // The storage reports to the controller's map tile cache through a plain pointer: it goes
    // first, so that no report can reach a cache the controller's release destroyed.
    ReleaseStorage();
    m_TileAccess.store(nullptr);
    m_Controller.reset();
}

DBReader::TReaderCustomization CWorldMapDB::GetReaderCustomization(int32 context)
{
    DBReader::TReaderCustomization c = CDBReader::GetReaderCustomization(context);
    c.m_pTileAccess = m_TileAccess.load();
    return c;
}

DBReader::IDBStorageListener* CWorldMapDB::GetStorageListener() const
{
    return m_Controller ? m_Controller->GetMapTileCache() : nullptr;
}

bool CWorldMapDB::DeleteInsideDataRoot(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    const QFileInfo info(ToQ(path));
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString canonical = Canonical(path);
    StringW data, resources;
    System::GetAppResBasePathNS(data, 1, false);
    System::GetAppResBasePathNS(resources, 0, false);
    if (canonical.isEmpty() || !IsInside(canonical, data.GetPtr()) ||
        IsInside(canonical, resources.GetPtr()))
        return false;
    return Files::DeleteFile(path);
}

int32_t CWorldMapDB::InitMap(bool afterUpdate)
{
    static const char* const fn = "CWorldMapDB::InitMap";
    // The live controller (made with its map tile cache on first use); the previous reference
    // goes only after the new one is taken, so a live controller is never dropped in between.
    shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::Create();
    if (controller != m_Controller) {
        // No new customization names the cache of a controller this may release.
        m_TileAccess.store(nullptr);
        m_Controller = controller;
        m_TileAccess.store(m_Controller ? m_Controller->GetMapTileCache() : nullptr);
    }
    if (!m_Controller)
        WM_LOG(Log::Error, fn, "<%s><%s> No data provider controller");
    StringW pattern(u"Data\\Res\\WM_*.map");
    Path::MakeSlashes(pattern);
    const StringW folder = Path::WithoutFileName(pattern.GetPtr());
    const StringW mask = Path::GetFileName(pattern.GetPtr());
    shared_ptr<FolderData> list;
    if (!FolderData::ScanStandardFolders(list, folder.GetPtr(), mask.GetPtr(), false, false) ||
        !list || list->GetEntryCount() == 0) {
        WM_LOG(Log::Error, fn, "<%s><%s> World map resource not found!");
        return -36;
    }
    list->Sort(0, 2, afterUpdate ? SortByDate : SortByNameDate, false);
    // The storage hears its reports when it is created here (a storage that is still open
    // keeps the listener it was created with: the same cache while the controller lives).
    DBReader::IDBStorageListener* listener = GetStorageListener();
    const wchar16* opened = nullptr;
    for (int32 i = 0; i < int32(list->GetEntryCount()); ++i) {
        const wchar16* candidate = list->GetPathAt(i);
        if (candidate && Create(candidate, listener)) {
            opened = candidate;
            break;
        }
    }
    if (!opened) {
        WM_LOG(Log::Error, fn, "<%s><%s> Init world map error");
        return -21;
    }
    if (!RefreshStorage(m_TileFolder.GetPtr(), afterUpdate)) {
        WM_LOG(Log::Error, fn, "<%s><%s> Map reader init fail!");
        return -36;
    }
    m_WorldMapPath.Set(opened);
    StringA utf8;
    utf8.Set(opened);
    WM_LOG(Log::Info, fn, "<%s><%s> World map loaded : %s", utf8.GetPtr());
    return 0;
}

bool CWorldMapDB::RefreshStorage(const wchar16* path, bool versionCheck)
{
    zp::deque<DBReader::TUnsupportedMap> before;
    DBReader::IDBStorage* storage = GetStorage();
    if (versionCheck && storage && storage->GetInstalledMaps())
        before = storage->GetInstalledMaps()->GetUnsupportedVerMaps(false);
    if (!OpenMaps(path))
        return false;
    // The map data was reloaded: the providers drop their tiles and the map tile cache its
    // headers and pending downloads.
    if (m_Controller)
        m_Controller->ResetAll();
    storage = GetStorage();
    DBReader::CInstalledMapsList* maps = storage ? storage->GetInstalledMaps() : nullptr;
    m_Expired.clear();
    if (maps) {
        zp::deque<DBReader::TUnsupportedMap> after = maps->GetUnsupportedVerMaps(versionCheck);
        for (uint64 i = 0; i < after.size(); ++i)
            m_Expired.push_back(after[i]);
    }
    if (!m_Expired.empty()) {
        for (uint64 i = 0; i < m_Expired.size(); ++i) {
            StringA name;
            name.Set(m_Expired[i].m_Path.GetPtr());
            WM_LOG(Log::Warning, "CWorldMapDB::RefreshStorage",
                   "<%s><%s> Map of unsupported version %u : %s", m_Expired[i].m_Version,
                   name.GetPtr());
        }
    }
    NotifyListeners(versionCheck ? IUpdateListener::KUpd4
                                 : (path ? IUpdateListener::KUpd0 : IUpdateListener::KUpd1));
    return true;
}

void CWorldMapDB::NotifyListeners(IUpdateListener::TUpdType type)
{
    CDBReader::NotifyListeners(type);
    // Before a world-map update the storage closes: the map tile cache forgets what it read
    // from it and the tiles it waits for (its providers are reset by the refresh that follows).
    if (type == IUpdateListener::KUpd3 && m_Controller)
        m_Controller->ClearMapCache();
}

bool CWorldMapDB::Reopen()
{
    // The refresh (OpenMaps) takes the storage lock itself.
    const bool ok = RefreshStorage(nullptr, false);
    if (!ok)
        WM_LOG(Log::Error, "CWorldMapDB::Reopen", "<%s><%s> Error refreshing DB reader storage");
    return ok;
}

void CWorldMapDB::NewMapStorage(uint32 mapId, bool skipRefresh)
{
    if (skipRefresh)
        return;
    NotifyListeners(IUpdateListener::KUpd5);
    if (!RefreshStorage(nullptr, false))
        WM_LOG(Log::Error, "CWorldMapDB::NewMapStorage",
               "<%s><%s> Error refreshing DB reader storage");
    // The new map's area is grabbed into the providers' caches.
    dp::TRect area;
    bool installed = false;
    {
        DBReader::TStorageLock lock(*this);
        DBReader::IDBStorage* storage = GetStorage();
        DBReader::CInstalledMapsList* maps = storage ? storage->GetInstalledMaps() : nullptr;
        if (const DBReader::TInstalledRegion* region =
                maps ? maps->FindRegionById(int32(mapId)) : nullptr) {
            area.x0 = region->m_MinX;
            area.y0 = region->m_MinY;
            area.x1 = region->m_MaxX;
            area.y1 = region->m_MaxY;
            installed = true;
        }
    }
    if (installed && m_Controller)
        m_Controller->GrabOfflineData(area);
}

bool CWorldMapDB::DeleteFromDBStorage(uint32 mapId)
{
    NotifyListeners(IUpdateListener::KUpd6);
    bool removed = false;
    {
        DBReader::TStorageLock lock(*this);
        DBReader::IDBStorage* storage = GetStorage();
        DBReader::IDBStorageUpdate* update = storage ? storage->GetUpdate() : nullptr;
        DBReader::CInstalledMapsList* maps = storage ? storage->GetInstalledMaps() : nullptr;
        if (update && maps && maps->FindRegionById(int32(mapId)))
            removed = update->DeleteRegion(int32(mapId));
    }
    if (removed && !RefreshStorage(nullptr, false))
        WM_LOG(Log::Error, "CWorldMapDB::DeleteFromDBStorage",
               "<%s><%s> Error refreshing DB reader storage");
    if (!removed)
        NotifyListeners(IUpdateListener::KUpd1);
    return removed;
}

bool CWorldMapDB::PrepareWorldMapUpdate()
{
    if (HasStorage()) {
        NotifyListeners(IUpdateListener::KUpd3);
        ReleaseStorage();
    }
    // The traffic caches of the online tile folder (regular files inside the data root only).
    if (m_TileFolder.GetLength() == 0)
        return true;
    FolderData folder(m_TileFolder.GetPtr());
    if (!folder.ListFiles(u"Traffic_*.vdb", false))
        return true;
    bool ok = true;
    for (int32 i = 0; i < int32(folder.GetEntryCount()); ++i)
        ok = DeleteInsideDataRoot(folder.GetPathAt(i)) && ok;
    return ok;
}

bool CWorldMapDB::CompleteWorldMapUpdate()
{
    const StringW previous(m_WorldMapPath.GetPtr());
    if (InitMap(true) != 0)
        return false;
    if (previous.GetLength() != 0 && previous.Compare(m_WorldMapPath.GetPtr()) != 0)
        DeleteInsideDataRoot(previous.GetPtr());
    return true;
}

// --- ILanguageUtils ---

TLanguageCode CWorldMapDB::GetMapLanguage()
{
    CSdkSettings* settings = Settings();
    return settings ? settings->GetMapLanguageCode() : TLanguageCode();
}

TLanguageCode CWorldMapDB::GetSecondaryLanguage()
{
    SDK* sdk = SDK::GetInstance();
    CLocalization* strings = sdk ? sdk->GetProtoStrings() : nullptr;
    return strings ? strings->GetCurrentLanguage() : TLanguageCode();
}

bool CWorldMapDB::GetCountryIso(StringABase& code, uint16 countryNumber)
{
    if (countryNumber == 0) {
        code.Set("ZZZ");
        return true;
    }
    const TFixedSizeIso<3> iso(int32(GetEntryIdByIndex(countryNumber)));
    code.Set(iso.GetText());
    return true;
}

bool CWorldMapDB::GetCountryId(int32* out, const char* isoCode)
{
    TFixedSizeIso<3> iso;
    iso.SetIsoFromString(isoCode);
    *out = iso.m_packed;
    return true;
}

bool CWorldMapDB::GetCountryName(StringWBase& name, uint16 countryNumber)
{
    if (countryNumber == 0) {
        name.Set(u"");
        return true;
    }
    const TFixedSizeIso<3> iso(int32(GetEntryIdByIndex(countryNumber)));
    const StringA text = CCountryDataResource::GetCountryName(iso);
    name.Set(text.GetPtr());
    return name.GetLength() != 0;
}

bool CWorldMapDB::GetTranslatedText(StringWBase& out, uint32 id)
{
    SDK* sdk = SDK::GetInstance();
    CLocalization* strings = sdk ? sdk->GetProtoStrings() : nullptr;
    const wchar16* text = strings ? strings->GetString(int32(id), true) : nullptr;
    out.Set(text ? text : u"");
    return text != nullptr;
}

uint32 CWorldMapDB::GetMapPoiCategoriesCount()
{
    shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    return scheme ? uint32(scheme->GetPoiCategoriesCount()) : 0;
}

bool CWorldMapDB::AppendMapPoiCategoryName(StringWBase& out, uint32 categoryId)
{
    shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    const uint64 count = scheme ? scheme->GetPoiCategoriesCount() : 0;
    ZP_ASSERT(categoryId < count,
              "categoryId < tevImpl::SDK::GetMapScheme()->GetPoiCategoriesCount()");
    const mapcustomization::CPoiCategory* category =
        categoryId < count ? scheme->GetPoiCategory(categoryId) : nullptr;
    return category && out.Append(category->GetName().GetPtr());
}

uint32 CWorldMapDB::GetMapPoiSubcategoriesCount(uint32 categoryId)
{
    shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    const uint64 count = scheme ? scheme->GetPoiCategoriesCount() : 0;
    ZP_ASSERT(categoryId < count,
              "categoryId < tevImpl::SDK::GetMapScheme()->GetPoiCategoriesCount()");
    const mapcustomization::CPoiCategory* category =
        categoryId < count ? scheme->GetPoiCategory(categoryId) : nullptr;
    return category ? category->GetSubcategoriesCount() : 0;
}

bool CWorldMapDB::AppendMapPoiSubcategoryName(StringWBase& out, uint32 categoryId,
                                              uint32 subcategoryId)
{
    shared_ptr<mapcustomization::CMapSchemeResource> scheme = SDK::GetMapScheme();
    const uint64 count = scheme ? scheme->GetPoiCategoriesCount() : 0;
    ZP_ASSERT(categoryId < count,
              "categoryId < tevImpl::SDK::GetMapScheme()->GetPoiCategoriesCount()");
    const mapcustomization::CPoiCategory* category =
        categoryId < count ? scheme->GetPoiCategory(categoryId) : nullptr;
    if (!category)
        return false;
    const bool inRange = 0 < subcategoryId && subcategoryId < category->GetSubcategoriesCount();
    ZP_ASSERT(inRange, "0 < subcategoryId && subcategoryId < poiCategory.GetSubcategoriesCount()");
    const mapcustomization::CPoiSubcategory* sub =
        inRange ? category->GetSubcategory(subcategoryId) : nullptr;
    return sub && out.Append(sub->GetName().GetPtr());
}

bool CWorldMapDB::LoadCountryTokens(const wchar16* iso3)
{
    shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
    return resource && m_CountryNameTokens.LoadCountryNameTokens(*resource, iso3);
}

uint32 CWorldMapDB::GetCountryTokenCount() { return m_CountryNameTokens.GetCount(); }

bool CWorldMapDB::IsCountryTokenPartialMatch(uint32 index, const wchar16* text)
{
    return m_CountryNameTokens.CheckPartialMatch(index, text);
}

int32 CWorldMapDB::GetCountryCodeOfIndex(uint32 index)
{
    return m_CountryNameTokens.GetPackedCountryIsoCode(index);
}

int32_t CreateWorldMapDB(shared_ptr<CWorldMapDB>& out, const wchar16* tileFolder)
{
    out = make_shared<CWorldMapDB>(tileFolder);
    if (!out)
        return -14;
    out->SetWeakSelf(shared_ptr<DBReader::CDBReader>(out));
    DBReader::CDBReader::SetInstance(shared_ptr<DBReader::CDBReader>(out));
    return out->InitMap(false);
}

} // namespace tevImpl
