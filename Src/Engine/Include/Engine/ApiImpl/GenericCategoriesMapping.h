#pragma once

// CGenericCategoriesMapping: the generic POI categories of the map scheme (fuel, parking, food
// and drink, ...) and the mapping of every POI category id to the generic category that lists
// it. POI categories that no list names go to the generic category with an empty list, when
// there is one. Built at start-up from the map scheme, the mapping's first user; the search
// services' interface over it comes with the search subsystem.
//
// Threads: built on the main thread during start-up; afterwards only the names change, on the
// main thread, when the map scheme's language changes.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

#include <cstdint>

namespace tevImpl {

class CGenericCategoriesMapping : public zp::zpAlloc
{
public:
    static constexpr int32_t kNoCategory = -1;

    struct TCategory
    {
        int32_t id = kNoCategory; // the map scheme's id, or its index + 1000 when it has none
        zp::StringW name;
    };

    // Reads the map scheme through its process-wide instance (loading it when needed): 0, or
    // KNoMemory when memory runs out. Without a map scheme the mapping stays empty.
    int32_t Init();

    // The names again from the map scheme (after it selected another language). A scheme whose
    // category count differs from the mapping's (another scheme) changes nothing.
    void RefreshNames();

    uint32_t GetCategoriesCount() const { return static_cast<uint32_t>(m_categories.size()); }
    // Null beyond the count.
    const TCategory* GetCategory(uint32_t index) const;
    // The generic category id of a POI category id; kNoCategory when none lists it.
    int32_t GetGenericCategoryId(uint32_t poiCategoryId) const;

private:
    zp::vector<TCategory> m_categories;
    zp::vector<int32_t> m_byPoiCategory; // index: POI category id
};

} // namespace tevImpl
