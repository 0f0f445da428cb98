#pragma once

// CMapDbReader: the map database reader the map tile cache makes for itself when the process
// has no reader yet (the world-map service normally registers its own first). It reads the
// world map and the online tile store like any reader and answers the reader's owner questions
// itself: neutral language answers ("eng", nothing translated, no POI categories, no country
// tokens) and a size-prefixed record allocator over the calling thread's block allocator.
//
// Made shared with MakeShared (so the reader's weak self reference is bound); any thread may
// read through it as through any CDBReader.

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"

#include "Platform/STL/stl_shared_ptr.h"

namespace dp::cache {

class CMapDbReader : public DBReader::CDBReader,
                     public DBReader::ILanguageUtils,
                     public DBReader::IAllocator
{
public:
    CMapDbReader();
    ~CMapDbReader() override = default;

    static zp::shared_ptr<CMapDbReader> MakeShared();

    // (context, this reader's allocator, no tile access)
    DBReader::TReaderCustomization GetReaderCustomization(zp::int32 context) override;

    // --- ILanguageUtils ---
    zp::TLanguageCode GetMapLanguage() override;
    zp::TLanguageCode GetSecondaryLanguage() override;
    bool GetCountryIso(zp::StringABase& code, zp::uint16 countryNumber) override;
    bool GetCountryId(zp::int32* out, const char* isoCode) override;
    bool GetCountryName(zp::StringWBase& name, zp::uint16 countryNumber) override;
    bool GetTranslatedText(zp::StringWBase& out, zp::uint32 id) override;
    zp::uint32 GetMapPoiCategoriesCount() override;
    bool AppendMapPoiCategoryName(zp::StringWBase& out, zp::uint32 category) override;
    zp::uint32 GetMapPoiSubcategoriesCount(zp::uint32 category) override;
    bool AppendMapPoiSubcategoryName(zp::StringWBase& out, zp::uint32 category,
                                     zp::uint32 subcategory) override;
    bool LoadCountryTokens(const zp::wchar16* text) override;
    zp::uint32 GetCountryTokenCount() override;
    bool IsCountryTokenPartialMatch(zp::uint32 index, const zp::wchar16* text) override;
    zp::int32 GetCountryCodeOfIndex(zp::uint32 index) override;

    // --- IAllocator ---
    // size + 4 bytes from the thread's selected block allocator, the size (32 bits) in the first
    // four; the address behind them. Null without a selected allocator, when it has no memory,
    // or for a size that does not fit 32 bits.
    void* Allocate(zp::uint64 bytes) override;
};

} // namespace dp::cache
