#include "Engine/ApiImpl/GenericCategoriesMapping.h"

#include "DBTools/MapScheme.h"

#include "tev/Result.h"

using mapcustomization::CMapSchemeResource;

namespace tevImpl {

int32_t CGenericCategoriesMapping::Init()
{
    m_categories.clear();
    m_byPoiCategory.clear();
    zp::shared_ptr<CMapSchemeResource> scheme = CMapSchemeResource::GetInstance();
    if (!scheme || !scheme->IsLoaded())
        return tev::KNoError;
    const uint64_t poiCount = scheme->GetPoiCategoriesCount();
    const uint32_t count = scheme->GetGenericCategoriesCount();
    if (!m_categories.resize(count) || !m_byPoiCategory.resize(poiCount)) {
        m_categories.release();
        m_byPoiCategory.release();
        return tev::KNoMemory;
    }
    for (uint64_t i = 0; i < poiCount; ++i)
        m_byPoiCategory[i] = kNoCategory;
    int32_t catchAll = kNoCategory;
    for (uint32_t g = 0; g < count; ++g) {
        const mapcustomization::CGenericPoiCategory* generic = scheme->GetGenericCategory(g);
        TCategory& category = m_categories[g];
        category.id = generic->GetId() != -1 ? generic->GetId() : static_cast<int32_t>(g) + 1000;
        category.name = generic->GetName();
        const uint32_t ids = generic->GetPoiCategoryIdsCount();
        if (ids == 0 && catchAll == kNoCategory)
            catchAll = category.id;
        for (uint32_t k = 0; k < ids; ++k) {
            const uint16_t poi = generic->GetPoiCategoryId(k);
            // The first generic category that lists a POI category keeps it.
            if (poi < poiCount && m_byPoiCategory[poi] == kNoCategory)
                m_byPoiCategory[poi] = category.id;
        }
    }
    if (catchAll != kNoCategory)
        for (uint64_t i = 0; i < poiCount; ++i)
            if (m_byPoiCategory[i] == kNoCategory)
                m_byPoiCategory[i] = catchAll;
    return tev::KNoError;
}

void CGenericCategoriesMapping::RefreshNames()
{
    zp::shared_ptr<CMapSchemeResource> scheme = CMapSchemeResource::GetInstance();
    if (!scheme || !scheme->IsLoaded() ||
        scheme->GetGenericCategoriesCount() != m_categories.size())
        return;
    for (uint32_t g = 0; g < m_categories.size(); ++g)
        m_categories[g].name = scheme->GetGenericCategory(g)->GetName();
}

const CGenericCategoriesMapping::TCategory* CGenericCategoriesMapping::GetCategory(
    uint32_t index) const
{
    return index < m_categories.size() ? &m_categories[index] : nullptr;
}

int32_t CGenericCategoriesMapping::GetGenericCategoryId(uint32_t poiCategoryId) const
{
    return poiCategoryId < m_byPoiCategory.size() ? m_byPoiCategory[poiCategoryId] : kNoCategory;
}

} // namespace tevImpl
