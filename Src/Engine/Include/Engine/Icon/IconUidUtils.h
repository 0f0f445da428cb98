#pragma once

// Icon uids: a signed 32-bit value, -1 for no icon, with the icon kind in bits 27-31 and the id
// in bits 0-26. Category-based kinds split the id into a 12-bit main and a 12-bit sub category;
// country flags (kind 3) carry the ISO3 number (the three letters' codes, little-endian, the
// first letter in bits 0-7).
//
// Kinds: 0 built-in icon database, 1 POI category, 2 settlement, 3 country flag, 4 chain, 5 icon
// added at run time, 9 stream icon, 11 weather, 31 other images.
//
// Threads: any.

#include "Platform/Types.h"

namespace icon {

namespace IconUidUtils {

constexpr zp::int32 KNoIcon = -1;
constexpr zp::uint32 ICON_ID_MASK = 0x7FFFFFFu;
constexpr zp::uint32 CATEGORY_ID_MASK = 0xFFFu;
constexpr zp::uint32 KCountryFlagKind = 3;

constexpr zp::int32 Make(zp::uint32 kind, zp::uint32 id)
{
    return static_cast<zp::int32>((kind << 27) | (id & ICON_ID_MASK));
}
constexpr zp::uint32 GetKind(zp::int32 uid) { return static_cast<zp::uint32>(uid) >> 27; }
constexpr zp::uint32 GetId(zp::int32 uid) { return static_cast<zp::uint32>(uid) & ICON_ID_MASK; }
constexpr zp::uint32 GetMainCategory(zp::int32 uid)
{
    return (static_cast<zp::uint32>(uid) >> 12) & CATEGORY_ID_MASK;
}
constexpr zp::uint32 GetSubcategory(zp::int32 uid)
{
    return static_cast<zp::uint32>(uid) & CATEGORY_ID_MASK;
}

// kind << 27 | main << 12 | sub; ids above 12 bits are asserted (logged) and used unmasked.
zp::int32 CreateMainAndSubcategoryIconUid(zp::uint32 kind, zp::uint32 mainCategoryId,
                                          zp::uint32 subcategoryId);
// countryIso3Number | 0x18000000; a number above 27 bits is asserted and used unmasked.
zp::int32 CreateCountryFlagIconUid(zp::uint32 countryIso3Number);
// The ISO3 number of a three-letter code (no check of the length).
zp::uint32 Iso3Number(const char* iso3);

// The anchor the symbol renderer places an icon by: 2 (bottom edge) for a few built-in
// icons, 0 otherwise.
zp::int32 GetIconAnchor(zp::int32 uid);

} // namespace IconUidUtils

} // namespace icon
