#include "Routing/Module/RouteStateVector.h"

#include "DBReader/LanguageUtils.h"

#include "Platform/IO/File/FolderData.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// What a world-map reader that routing opens for itself asks about languages and countries:
// the process's default language, and the three-letter codes from the reader's own admin
// country table. Names, ids and the search's tokens belong to the world-map service's reader.
class CRouteMapLanguage : public DBReader::ILanguageUtils
{
public:
    TLanguageCode GetMapLanguage() override { return System::GetDefaultLanguage(); }
    bool GetCountryIso(StringABase& code, uint16 countryNumber) override
    {
        if (countryNumber == 0)
            return code.Set("ZZZ");
        const char* iso = m_pReader ? m_pReader->GetAdminCountryIso(countryNumber) : nullptr;
        return iso != nullptr && code.Set(iso);
    }
    bool GetCountryId(int32* /*out*/, const char* /*isoCode*/) override { return false; }
    bool GetCountryName(StringWBase& /*name*/, uint16 /*countryNumber*/) override { return false; }

protected:
    const DBReader::CDBReader* m_pReader = nullptr;
};

// A world-map reader with its language answers inside: they live exactly as long as the reader.
// The language base comes first so that it exists when the reader stores its address.
class CRouteMapReader : public CRouteMapLanguage, public DBReader::CDBReader
{
public:
    CRouteMapReader() : CRouteMapLanguage(), DBReader::CDBReader(this) { m_pReader = this; }
};

// The first world map by name in "Data\Res\" under the resources and data roots, opened with
// the online tile cache in "Data\Temporary\Tiles\" under the data root. Empty when there is
// none or it cannot be opened.
shared_ptr<DBReader::CDBReader> OpenWorldMap()
{
    shared_ptr<FolderData> maps;
    if (!FolderData::ScanStandardFolders(maps, u"Data\\Res\\", u"WM_*.map", true, false) || !maps ||
        maps->GetEntryCount() == 0)
        return shared_ptr<DBReader::CDBReader>();
    maps->Sort(0, 1, SortByName, false); // ascending names: the first map wins
    StringW tiles;
    if (!System::GetPath(2, tiles) || !tiles.Append(u"Data/Temporary/Tiles/"))
        return shared_ptr<DBReader::CDBReader>();
    shared_ptr<CRouteMapReader> own = make_shared<CRouteMapReader>();
    shared_ptr<DBReader::CDBReader> reader = own;
    if (!reader)
        return reader;
    reader->SetWeakSelf(reader);
    // The reader reports its own failures.
    if (!reader->Create(maps->GetPathAt(0), nullptr) || !reader->OpenMaps(tiles.GetPtr()))
        return shared_ptr<DBReader::CDBReader>();
    return reader;
}

} // namespace

// --- CBaseRoute ---

CBaseRoute::~CBaseRoute()
{
    if (m_pLinks) {
        DeleteRCLinks(*m_pLinks);
        delete m_pLinks;
        m_pLinks = nullptr;
    }
}

bool CBaseRoute::HasContent() const
{
    if (m_pLinks && !m_pLinks->empty())
        return true;
    return m_description.HasSegments();
}

TRCLinkDeque* CBaseRoute::GetLinkDeque()
{
    if (!m_pLinks)
        m_pLinks = new TRCLinkDeque;
    return m_pLinks;
}

// --- TRouteStateVector ---

TRouteStateVector::~TRouteStateVector()
{
    ReleaseSearchObject();
}

void TRouteStateVector::ReleaseSearchObject()
{
    if (m_pSearchObject && m_pfnReleaseSearchObject)
        m_pfnReleaseSearchObject(m_pSearchObject);
    m_pSearchObject = nullptr;
    m_pfnReleaseSearchObject = nullptr;
}

shared_ptr<TRouteStateVector>
TRouteStateVector::CreateRouteStateVector(const shared_ptr<DBTools::CDBTools>& tools,
                                          const IRoutingParameters* params)
{
    // Map data mode 4: the customization the map queries use for routing.
    constexpr int32 kRoutingMapData = 4;
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    if (!state)
        return state;
    state->m_pDBTools = tools;
    if (!state->m_pDBTools) {
        const shared_ptr<DBReader::CDBReader> current = DBReader::CDBReader::GetInstance();
        if (current)
            state->m_pDBTools = DBTools::CDBTools::Create(kRoutingMapData, current);
    }
    if (!state->m_pDBTools) {
        state->m_pMapReader = OpenWorldMap();
        if (state->m_pMapReader)
            state->m_pDBTools = DBTools::CDBTools::Create(kRoutingMapData, state->m_pMapReader);
    }
    // Without map tools there is nothing to route on.
    if (!state->m_pDBTools)
        return shared_ptr<TRouteStateVector>();
    state->m_pPreferences = make_shared<CRoutePreferencesData>(params);
    state->m_pWaypoints = make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = make_shared<CRouteCollectionData>();
    state->m_pProgress = make_shared<CRouteProgressData>();
    state->m_bHasMapTools = state->m_pDBTools ? 1 : 0;
    if (!state->IsComplete())
        return shared_ptr<TRouteStateVector>();
    return state;
}

int32 TRouteStateVector::GetResultCode() const
{
    return m_pRouteCollection ? m_pRouteCollection->GetResultCode() : kRouteResultNoCollection;
}

void TRouteStateVector::SetResultCode(int32 code)
{
    if (m_pRouteCollection)
        m_pRouteCollection->SetResultCode(code);
}

bool TRouteStateVector::IsComplete() const
{
    return m_pPreferences && m_pWaypoints && m_pRouteCollection && m_pProgress;
}

} // namespace zp
