#include "Engine/Icon/IconUidUtils.h"

#include "Platform/Utils/System.h"

using namespace zp;

namespace icon {
namespace IconUidUtils {

int32 CreateMainAndSubcategoryIconUid(uint32 kind, uint32 mainCategoryId, uint32 subcategoryId)
{
    ZP_ASSERT(mainCategoryId <= CATEGORY_ID_MASK && subcategoryId <= CATEGORY_ID_MASK,
              "IconUidUtils::CreateMainAndSubcategoryIconUid");
    return static_cast<int32>((kind << 27) | (mainCategoryId << 12) | subcategoryId);
}

int32 CreateCountryFlagIconUid(uint32 countryIso3Number)
{
    ZP_ASSERT((countryIso3Number & ICON_ID_MASK) == countryIso3Number,
              "IconUidUtils::CreateCountryFlagIconUid");
    return static_cast<int32>(countryIso3Number | 0x18000000u);
}

uint32 Iso3Number(const char* iso3)
{
    uint32 n = 0;
    for (uint32 i = 0; i < 3 && iso3[i]; ++i)
        n |= static_cast<uint32>(static_cast<uint8>(iso3[i])) << (8 * i);
    return n;
}

int32 GetIconAnchor(int32 uid)
{
    switch (uid) {
    case 6008:
    case 6034:
    case 6035:
    case 6036:
    case 6073:
    case 6074:
    case 6075:
    case 54003:
        return 2;
    default:
        return 0;
    }
}

} // namespace IconUidUtils
} // namespace icon
