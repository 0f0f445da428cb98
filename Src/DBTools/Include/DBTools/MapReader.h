#pragma once

// CMapReader: a map database reader that a component opens for itself, apart from the
// process-wide reader. It differs from the plain reader in three ways:
// - tile headers come from a cache of its own (CMapReaderCustomization, handed to every read
//   as the tile access), about five thousand headers in preallocated slots, least recently used
//   reused first, with the two most recent records tried before the hash lookup;
// - it answers the reader's language questions itself: a settings and a UI language of its own
//   and translated strings from its own "Translations.proto" in its resource folder;
// - it keeps its own country-name token cache (with that cache's own lock).
//
// Threads: apart from the token cache, no lock: every GetTileHeader changes the cache and the
// shortcut, so one reader is used by one thread at a time. The weak reference to the reader is
// upgraded atomically.

#include "DBTools/CountryDataResource.h"
#include "DBTools/ProtoStringResource.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/MapDBReader.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace DBReader {

class CMapReaderCustomization : public ITileAccess, public zp::zpAlloc
{
public:
    // The LRU cache of tile headers keyed by tile id; every slot may be reused.
    class TTilesCache : public zp::data_cache<TTileHeader, uint32>
    {
    public:
        explicit TTilesCache(uint32 capacity)
            : zp::data_cache<TTileHeader, uint32>(capacity, true, 0.5f)
        {
        }
        uint32 GetTableSize() const { return m_index.GetSlotCount(); }
    };

    // dataType: handed to the reader's GetReaderCustomization when loading; reader may be empty
    // (then every load fails). The cache starts with a single slot.
    CMapReaderCustomization(int32 dataType, const zp::weak_ptr<CDBReader>& reader);
    ~CMapReaderCustomization() override;

    // n slots (0: 5000) in a table of the first prime at or above max(3, 2n + 1) entries;
    // drops every entry. False when memory fails (the cache is then empty).
    bool SetCacheSize(uint32 n);

    bool InitTileAccess(uint8 mode, int32 context) override { return true; }
    // The header of tileId, or null. found is false when the tile cannot be had (no reader, no
    // data, the all-ones id); a header that does not parse leaves no entry.
    const TTileHeader* GetTileHeader(uint32 tileId, bool* found, int32 context) override;
    bool RequestTiles(const zp::vector<uint32>& tileIds, int32 context) override { return true; }

    uint32 GetTableSize() const { return m_Tiles ? m_Tiles->GetTableSize() : 0; }
    uint32 GetSlotCount() const { return m_Tiles ? m_Tiles->GetChunkCount() : 0; }
    uint32 GetCachedCount() const { return m_Tiles ? m_Tiles->GetKeyCount() : 0; }
    bool IsCached(uint32 tileId) const { return m_Tiles && m_Tiles->HasKey(tileId); }

private:
    bool Load(TTileHeader& record, uint32 tileId);
    void Reset(uint32 capacity);

    TTilesCache* m_Tiles = nullptr;
    TTileHeader* m_pLastTile = nullptr;
    TTileHeader* m_pPrevTile = nullptr;
    zp::weak_ptr<CDBReader> m_Reader;
    int32 m_DataType;
};

class CMapReader : public CDBReader, public ILanguageUtils
{
public:
    CMapReader();
    ~CMapReader() override;

    // Opens the map and its storage and sizes the tile cache (5000). The reader's own shared
    // reference (SetWeakSelf) must be set first for the cache to load anything.
    bool Open(const wchar16* mapFile, const wchar16* storageFolder, const wchar16* resourceFolder);

    TReaderCustomization GetReaderCustomization(int32 context) override;
    void SetSettingsLanguage(const zp::TLanguageCode& language) { m_SettingsLanguage = language; }
    // Also selects the language of the string resource when it exists.
    void SetUILanguage(const zp::TLanguageCode& language);
    // Creates the string resource over <resource folder>/Translations.proto and selects the UI
    // language in it; its result.
    bool LoadStringResource();

    CMapReaderCustomization* GetCustomization() const { return m_pCustomization; }
    CProtoStringResource* GetStrings() const { return m_pStrings; }

    // --- ILanguageUtils ---
    zp::TLanguageCode GetMapLanguage() override { return m_SettingsLanguage; }
    zp::TLanguageCode GetSecondaryLanguage() override { return m_UILanguage; }
    // The code of admin country record n; "ZZZ" when there is none. Always true.
    bool GetCountryIso(zp::StringABase& code, zp::uint16 countryNumber) override;
    // The three letters packed into a word (the first in bits 0-7).
    bool GetCountryId(zp::int32* out, const char* isoCode) override;
    bool GetCountryName(zp::StringWBase& name, zp::uint16 countryNumber) override;
    // "" when the resource cannot be created; else the string, untranslated ones included.
    bool GetTranslatedText(zp::StringWBase& out, zp::uint32 id) override;
    bool LoadCountryTokens(const zp::wchar16* iso3) override;
    zp::uint32 GetCountryTokenCount() override;
    bool IsCountryTokenPartialMatch(zp::uint32 index, const zp::wchar16* text) override;
    zp::int32 GetCountryCodeOfIndex(zp::uint32 index) override;

private:
    zp::TLanguageCode m_SettingsLanguage;
    zp::TLanguageCode m_UILanguage;
    CProtoStringResource* m_pStrings = nullptr;
    zp::StringW m_ResourceFolder;
    SearchUtils::CountryNameTranslationsTokensCache m_CountryNameTokens;
    CMapReaderCustomization* m_pCustomization = nullptr;
};

} // namespace DBReader
