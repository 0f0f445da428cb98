// The process-wide map scheme resource: its weak instance, its creator, loading and language
// selection, and the look-ups over its data.

#include "DBTools/MapSchemeData.h"

#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstring>

using namespace zp;

namespace mapcustomization {

bool LoadMapSchemeFile(CMapSchemeResource::TData& data, const wchar16* path);
bool LoadMapSchemeTexts(CMapSchemeResource::TData& data, const TLanguageCode& language);

namespace {

// The instance holder and the creator, guarded by one lock (holders are plain values that two
// threads may not write at once). The creator runs outside the lock.
struct TProcessState
{
    ThreadSync lock;
    weak_ptr<CMapSchemeResource> instance;
    CMapSchemeResource::Creator creator;
};

TProcessState& State()
{
    static TProcessState state;
    return state;
}

} // namespace

CMapSchemeResource::~CMapSchemeResource()
{
    {
        // Only the published instance clears the process-wide state: a resource that never was
        // the instance (a failed or a second load) leaves the live one and its creator alone.
        TProcessState& s = State();
        ScopedLock hold(s.lock);
        if (s.instance._object() == this) {
            s.instance = weak_ptr<CMapSchemeResource>();
            s.creator = Creator();
        }
    }
    delete m_data;
}

shared_ptr<CMapSchemeResource> CMapSchemeResource::GetInstance(const wchar16* path)
{
    TProcessState& s = State();
    Creator creator;
    {
        ScopedLock hold(s.lock);
        if (shared_ptr<CMapSchemeResource> live = s.instance.lock())
            return live;
        if (!path)
            creator = s.creator;
    }
    if (!path)
        return creator.empty() ? shared_ptr<CMapSchemeResource>() : creator();
    shared_ptr<CMapSchemeResource> made = make_shared<CMapSchemeResource>();
    if (!made || !made->Init(path))
        return shared_ptr<CMapSchemeResource>();
    ScopedLock hold(s.lock);
    s.instance = made;
    return made;
}

void CMapSchemeResource::SetCreator(const Creator& creator)
{
    TProcessState& s = State();
    ScopedLock hold(s.lock);
    s.creator = creator;
}

void CMapSchemeResource::ResetCreator()
{
    SetCreator(Creator());
}

CMapSchemeResource::TData* CMapSchemeResource::GetData()
{
    shared_ptr<CMapSchemeResource> live = GetInstance(nullptr);
    return live ? live->m_data : nullptr;
}

bool CMapSchemeResource::Init(const wchar16* path)
{
    delete m_data;
    m_data = new TData();
    if (!m_data)
        return false;
    if (!LoadMapSchemeFile(*m_data, path)) {
        ZP_LOG(Log::Error, "<%s><%s> Error loading map scheme resource", "DBTools",
               "mapcustomization::CMapSchemeResource::Init");
        delete m_data;
        m_data = nullptr;
        return false;
    }
    return true;
}

bool CMapSchemeResource::SelectLanguage(const TLanguageCode& language)
{
    if (!m_data || !LoadMapSchemeTexts(*m_data, language)) {
        ZP_LOG(Log::Error, "<%s><%s> Error loading map scheme resource translations", "DBTools",
               "mapcustomization::CMapSchemeResource::SelectLanguage");
        return false;
    }
    return true;
}

const CScheme* CMapSchemeResource::GetStyleData() const
{
    return GetScheme(0);
}

uint32 CMapSchemeResource::GetSchemesCount() const
{
    return m_data ? static_cast<uint32>(m_data->m_schemes.size()) : 0;
}

const CScheme* CMapSchemeResource::GetScheme(uint32 index) const
{
    return index < GetSchemesCount() ? &m_data->m_schemes[index] : nullptr;
}

const CScheme* CMapSchemeResource::FindScheme(const char* name) const
{
    if (!m_data || !name)
        return nullptr;
    for (const TData::TScheme& s : m_data->m_schemes)
        if (std::strcmp(s.m_name.GetPtr(), name) == 0)
            return &s;
    return nullptr;
}

uint64 CMapSchemeResource::GetPoiCategoriesCount() const
{
    return m_data ? m_data->m_poiCategories.size() : 0;
}

const CPoiCategory* CMapSchemeResource::GetPoiCategory(uint64 id) const
{
    return id < GetPoiCategoriesCount() ? &m_data->m_poiCategories[id] : nullptr;
}

uint32 CMapSchemeResource::GetGenericCategoriesCount() const
{
    return m_data ? static_cast<uint32>(m_data->m_genericCategories.size()) : 0;
}

const CGenericPoiCategory* CMapSchemeResource::GetGenericCategory(uint32 index) const
{
    return index < GetGenericCategoriesCount() ? &m_data->m_genericCategories[index] : nullptr;
}

const CGenericPoiCategory* CMapSchemeResource::FindGenericCategory(int32 id) const
{
    if (!m_data)
        return nullptr;
    for (const TData::TGenericCategory& g : m_data->m_genericCategories)
        if (g.m_id == id)
            return &g;
    return nullptr;
}

const CTexture* CMapSchemeResource::GetTextureInfo(const char* name) const
{
    if (!m_data || !name)
        return nullptr;
    const TData::TTextureInfo* begin = m_data->m_textures.begin();
    const TData::TTextureInfo* end = m_data->m_textures.end();
    const TData::TTextureInfo* it = std::lower_bound(
        begin, end, name, [](const TData::TTextureInfo& t, const char* n) {
            return std::strcmp(t.m_name.GetPtr(), n) < 0;
        });
    return it != end && std::strcmp(it->m_name.GetPtr(), name) == 0 ? it : nullptr;
}

} // namespace mapcustomization
