// The custom map reader: its tile header cache and its own language answers.

#include "DBTools/MapReader.h"

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/IO/File/Path.h"

using namespace zp;

namespace DBReader {

namespace {
constexpr uint32 kDefaultSlots = 5000;
constexpr uint32 kNoTile = 0xFFFFFFFFu;
} // namespace

// --- the tile header cache ---

CMapReaderCustomization::CMapReaderCustomization(int32 dataType, const weak_ptr<CDBReader>& reader)
    : m_Reader(reader), m_DataType(dataType)
{
    Reset(0);
}

CMapReaderCustomization::~CMapReaderCustomization() { delete m_Tiles; }

void CMapReaderCustomization::Reset(uint32 capacity)
{
    delete m_Tiles;
    m_pLastTile = nullptr;
    m_pPrevTile = nullptr;
    m_Tiles = new TTilesCache(capacity);
    if (m_Tiles && !m_Tiles->IsValid()) {
        delete m_Tiles;
        m_Tiles = nullptr;
    }
}

bool CMapReaderCustomization::SetCacheSize(uint32 n)
{
    Reset(n == 0 ? kDefaultSlots : n);
    return m_Tiles != nullptr;
}

const TTileHeader* CMapReaderCustomization::GetTileHeader(uint32 tileId, bool* found, int32)
{
    *found = false;
    // The all-ones id is the cache's empty key (and a failed record's mark): never served.
    if (tileId == kNoTile || !m_Tiles)
        return nullptr;
    *found = true;
    if (m_pLastTile && m_pLastTile->m_uiID == tileId)
        return m_pLastTile;
    if (m_pPrevTile && m_pPrevTile->m_uiID == tileId)
        return m_pPrevTile;
    TTilesCache::_chunk_data* chunk = nullptr;
    if (!m_Tiles->get(tileId, true, chunk)) {
        if (!chunk) {
            *found = false;
            return nullptr;
        }
        if (!Load(chunk->value, tileId)) {
            chunk->value.m_uiID = kNoTile;
            if (m_pLastTile == &chunk->value)
                m_pLastTile = nullptr;
            if (m_pPrevTile == &chunk->value)
                m_pPrevTile = nullptr;
            m_Tiles->remove(chunk);
            *found = false;
            return nullptr;
        }
    }
    TTileHeader* record = &chunk->value;
    if (record != m_pLastTile) {
        m_pPrevTile = m_pLastTile;
        m_pLastTile = record;
    }
    return record;
}

bool CMapReaderCustomization::Load(TTileHeader& record, uint32 tileId)
{
    shared_ptr<CDBReader> reader = m_Reader.Lock();
    if (!reader)
        return false;
    record = TTileHeader();
    record.m_uiID = tileId;
    uint32 level = 12;
    for (uint32 id = tileId; level > 0 && (id & 0x80000000u) == 0; id <<= 2)
        --level;
    record.m_Level = static_cast<uint8>(level);
    if (const CMapBaseValues* values = reader->GetBaseValues())
        qttools::TileIdToRect(values->m_LevelTileSizes, tileId, record.m_Rect);
    uint8 bytes[kMaxTileHeaderSize];
    TReadResult result;
    const int32 got = reader->ReadMapData(tileId, 0, bytes, sizeof(bytes), KMapDataTile,
                                          reader->GetReaderCustomization(m_DataType), &result);
    if (got <= 0)
        return false;
    return ReadTileHeader(record, bytes, static_cast<uint32>(got), result.m_Source == 0);
}

// --- the reader ---

CMapReader::CMapReader()
    : CDBReader(static_cast<ILanguageUtils*>(this)), m_SettingsLanguage(CProtoStrings::EmptyCode()),
      m_UILanguage(CProtoStrings::EmptyCode())
{
}

CMapReader::~CMapReader()
{
    delete m_pStrings;
    delete m_pCustomization;
}

bool CMapReader::Open(const wchar16* mapFile, const wchar16* storageFolder,
                      const wchar16* resourceFolder)
{
    if (!Create(mapFile, nullptr) || !OpenMaps(storageFolder))
        return false;
    if (!m_pCustomization) {
        m_pCustomization = new CMapReaderCustomization(4, weak_ptr<CDBReader>(SharedFromThis()));
        if (!m_pCustomization)
            return false;
    }
    if (!m_pCustomization->SetCacheSize(kDefaultSlots))
        return false;
    if (resourceFolder && resourceFolder[0])
        m_ResourceFolder.Set(resourceFolder);
    return true;
}

TReaderCustomization CMapReader::GetReaderCustomization(int32 context)
{
    TReaderCustomization c;
    c.m_Context = context;
    c.m_pTileAccess = m_pCustomization;
    return c;
}

void CMapReader::SetUILanguage(const TLanguageCode& language)
{
    m_UILanguage = language;
    if (m_pStrings)
        m_pStrings->SetCurrentLanguage(language);
}

bool CMapReader::LoadStringResource()
{
    StringW path;
    if (m_ResourceFolder.GetLength() == 0) {
        path.Set(u"Translations.proto");
    } else {
        path.Set(m_ResourceFolder.GetPtr());
        Path::Append(path, u"Translations.proto");
    }
    delete m_pStrings;
    m_pStrings = new CProtoStringResource(path.GetPtr());
    if (!m_pStrings)
        return false;
    return m_pStrings->SetCurrentLanguage(m_UILanguage);
}

bool CMapReader::GetCountryIso(StringABase& code, uint16 countryNumber)
{
    const char* iso = GetAdminCountryIso(countryNumber);
    code.Set(iso ? iso : "ZZZ");
    return true;
}

bool CMapReader::GetCountryId(int32* out, const char* isoCode)
{
    TFixedSizeIso<3> iso;
    iso.SetIsoFromString(isoCode);
    *out = iso.m_packed;
    return true;
}

bool CMapReader::GetCountryName(StringWBase& name, uint16 countryNumber)
{
    const char* iso = GetAdminCountryIso(countryNumber);
    if (!iso)
        return false;
    TFixedSizeIso<3> code;
    if (!code.SetIsoFromString(iso))
        return false;
    const StringA text = CCountryDataResource::GetCountryName(code);
    name.Set(text.GetPtr());
    return name.GetLength() != 0;
}

bool CMapReader::GetTranslatedText(StringWBase& out, uint32 id)
{
    // A resource that was made but failed to load stays: later lookups go to it without a
    // new load.
    if (!m_pStrings && !LoadStringResource()) {
        out.Set(u"");
        return true;
    }
    const wchar16* text = m_pStrings->GetString(id, true);
    out.Set(text ? text : u"");
    return true;
}

bool CMapReader::LoadCountryTokens(const wchar16* iso3)
{
    shared_ptr<CCountryDataResource> resource = CCountryDataResource::GetInstance();
    return resource && m_CountryNameTokens.LoadCountryNameTokens(*resource, iso3);
}

uint32 CMapReader::GetCountryTokenCount() { return m_CountryNameTokens.GetCount(); }

bool CMapReader::IsCountryTokenPartialMatch(uint32 index, const wchar16* text)
{
    return m_CountryNameTokens.CheckPartialMatch(index, text);
}

int32 CMapReader::GetCountryCodeOfIndex(uint32 index)
{
    return m_CountryNameTokens.GetPackedCountryIsoCode(index);
}

} // namespace DBReader
