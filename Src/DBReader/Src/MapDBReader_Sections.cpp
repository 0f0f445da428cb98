// The world-map header sections the reader parses, their handlers and the lookups over them.

#include "DBReader/MapDBReader.h"

#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstring>

namespace DBReader {

using namespace zp;

namespace {

using TSection = shared_ptr<BinMem>;

// Each handler logs under its own name within the registration.
void SectionError(const char* lambda, const char* message)
{
    ZP_LOG(Log::Error, "<%s><%s> %s", "DBReader", lambda, message);
}

// The section's bytes from the current position: pointer and count.
const uint8* SectionBytes(BinMem& s, uint64& size)
{
    const void* window = nullptr;
    size = s.GetReadBuffer(&window, static_cast<uint64>(s.GetSize() - s.Tell()));
    return static_cast<const uint8*>(window);
}

} // namespace

TTileIsoTable::~TTileIsoTable()
{
    for (vector<TEntry>* level : m_Levels)
        delete level;
}

// Level list of the tile's level, then the entry covering its key (keys ascending; an entry
// covers the keys up to the next entry's key - 1, keys below the first entry have no list).
int32 TTileIsoTable::FindList(uint32 tileId) const
{
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId(tileId, xy))
        return -1;
    int32 i = static_cast<int32>(m_DeepestLevel) - static_cast<int32>(xy.level);
    if (i < 0 || static_cast<uint64>(i) >= m_Levels.size())
        return -1;
    const vector<TEntry>& list = *m_Levels[static_cast<uint64>(i)];
    if (list.empty())
        return -1;
    int32 key = static_cast<int32>(xy.row << 16 | xy.column);
    const TEntry* first = list.data();
    const TEntry* last = first + list.size();
    const TEntry* it =
        std::lower_bound(first, last, key, [](const TEntry& e, int32 k) { return e.m_Key < k; });
    if (it == first)
        return it->m_Key == key ? it->m_List : -1;
    if (it == last || it->m_Key > key)
        --it;
    return it->m_List;
}

bool CDBReader::RegisterWMHeaderSection(CQTMapHeader& header)
{
    const char* const kLambda = "DBReader::CDBReader::RegisterWMHeaderSection::<lambda>";
    using H = CQTMapHeader::TMemHandler;
    bool ok =
        header.AddSectionHandler(0, H([this, kLambda](TSection s) {
                                     delete m_pBaseValues;
                                     m_pBaseValues = new CMapBaseValues;
                                     bool good = m_pBaseValues && m_pBaseValues->Read(*s);
                                     if (!good)
                                         SectionError(kLambda, "Error reading MBV");
                                     return good;
                                 })) &&
        header.AddSectionHandler(2, H([this, kLambda](TSection s) {
                                     bool good = ReadAdminCountries(*s);
                                     if (!good)
                                         SectionError(kLambda,
                                                      "Error reading admin country records");
                                     return good;
                                 })) &&
        header.AddSectionHandler(1, H([this, kLambda](TSection s) {
                                     delete m_pStringReader;
                                     m_pStringReader = new CStringReader(m_pLanguageUtils);
                                     bool good =
                                         m_pStringReader && m_pStringReader->ReadLanguages(*s);
                                     if (!good)
                                         SectionError(kLambda, "Error reading map language table");
                                     return good;
                                 })) &&
        header.AddSectionHandler(3, H([this, kLambda](TSection s) {
                                     bool good = m_pStringReader && m_pStringReader->ReadOtm(*s);
                                     if (!good)
                                         SectionError(kLambda,
                                                      "Error reading OTM strings dictionary");
                                     return good;
                                 })) &&
        header.AddSectionHandler(9, H([this, kLambda](TSection s) {
                                     bool good = ReadTileIso(*s);
                                     if (!good)
                                         SectionError(kLambda, "Error reading tile ISO");
                                     return good;
                                 })) &&
        header.AddSectionHandler(5, H([this, kLambda](TSection s) {
                                     delete m_pLanePatterns;
                                     m_pLanePatterns = nullptr;
                                     uint64 size = 0;
                                     const uint8* data = SectionBytes(*s, size);
                                     if (size == 0)
                                         return true;
                                     m_pLanePatterns = new CLanePatterns;
                                     bool good =
                                         m_pLanePatterns &&
                                         m_pLanePatterns->Load(data, static_cast<uint32>(size));
                                     if (!good) {
                                         delete m_pLanePatterns;
                                         m_pLanePatterns = nullptr;
                                         SectionError(kLambda, "Error reading lane patterns");
                                     }
                                     return good;
                                 })) &&
        header.AddSectionHandler(6, H([this, kLambda](TSection s) {
                                     bool good =
                                         m_pBaseValues && m_pBaseValues->ReadSignPatterns(*s);
                                     if (!good)
                                         SectionError(kLambda, "Error reading sign color patterns");
                                     return good;
                                 })) &&
        header.AddSectionHandler(8, H([this, kLambda](TSection s) {
                                     delete m_pLocationHuffman;
                                     m_pLocationHuffman = new THuffmanTable;
                                     uint64 size = 0;
                                     const uint8* data = SectionBytes(*s, size);
                                     bool good =
                                         m_pLocationHuffman && m_pLocationHuffman->Load(data, size);
                                     if (!good)
                                         SectionError(kLambda, "Error reading location huffman");
                                     return good;
                                 })) &&
        header.AddSectionHandler(7, H([this, kLambda](TSection s) {
                                     delete m_pAreasDecoder;
                                     m_pAreasDecoder = nullptr;
                                     if (m_pBaseValues && m_pBaseValues->SupportsFeature(4))
                                         return true; // such maps code their areas with PFor
                                     uint16 p = 0, n = 0;
                                     if (!s->Read(p) || !s->Read(n))
                                         return false;
                                     m_pAreasDecoder = new CAreasDecoder;
                                     if (!m_pAreasDecoder || !m_pAreasDecoder->Init(p, n)) {
                                         delete m_pAreasDecoder;
                                         m_pAreasDecoder = nullptr;
                                         SectionError(kLambda, "Error initializing areas decoder");
                                         return false;
                                     }
                                     return true;
                                 })) &&
        header.AddSectionHandler(
            4, H([this, kLambda](TSection s) {
                delete m_pLinksDecoder;
                m_pLinksDecoder = nullptr;
                uint16 p = 0, n = 0;
                uint8 a = 0, b = 0, e = 0;
                if (!s->Read(p) || !s->Read(n) || !s->Read(a) || !s->Read(b) || !s->Read(e))
                    return false;
                m_pLinksDecoder = new CLinksDecoder;
                if (!m_pLinksDecoder || !m_pLinksDecoder->Init(p, n, a, b, e)) {
                    delete m_pLinksDecoder;
                    m_pLinksDecoder = nullptr;
                    SectionError(kLambda, "Error initializing links decoder!");
                    return false;
                }
                return true;
            })) &&
        header.AddSectionHandler(
            11, H([this, kLambda](TSection s) {
                delete m_pBuildingPoints;
                delete m_pBuildingIndexes;
                m_pBuildingPoints = new THuffmanTable;
                m_pBuildingIndexes = new THuffmanTable;
                uint64 size = 0;
                const uint8* data = SectionBytes(*s, size);
                uint32 offset = 0;
                if (size >= 4)
                    std::memcpy(&offset, data, 4);
                if (size < 4 || !m_pBuildingPoints ||
                    !m_pBuildingPoints->Load(data + 4, size - 4)) {
                    SectionError(kLambda, "Error initializing buildings points decoder");
                    return false;
                }
                if (!m_pBuildingIndexes || offset > size ||
                    !m_pBuildingIndexes->Load(data + offset, size - offset)) {
                    SectionError(kLambda, "Error initializing buildings indexes decoder");
                    return false;
                }
                return true;
            })) &&
        header.AddSectionHandler(12, H([this, kLambda](TSection s) {
                                     bool good = ReadDataProviderExceptions(*s);
                                     if (!good)
                                         SectionError(kLambda,
                                                      "Error reading data provider exceptions");
                                     return good;
                                 })) &&
        header.AddSectionHandler(13, H([this, kLambda](TSection s) {
                                     bool good =
                                         m_pStringReader && m_pStringReader->ReadAbbreviations(*s);
                                     if (!good)
                                         SectionError(kLambda, "Error reading abbreviations");
                                     return good;
                                 })) &&
        header.AddSectionHandler(14, H([this, kLambda](TSection s) {
                                     bool good = m_pBaseValues && m_pBaseValues->ReadPairs(*s);
                                     if (!good)
                                         SectionError(kLambda, "MBV not initialized!");
                                     return good;
                                 }));
    if (!ok)
        return false;
    return m_pStorage ? m_pStorage->RegisterHeaderSections(header) : true;
}

// --- section 2 ---

void CDBReader::FreeAdminCountries()
{
    m_AdminCountries.clear();
}

bool CDBReader::ReadAdminCountries(Stream& s)
{
    FreeAdminCountries();
    uint16 count = 0;
    if (!s.Read(count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        TAdminCountry c;
        if (s.Read(c.m_Iso, 3) != 3)
            return false;
        c.m_Iso[3] = 0;
        int32 id = 0;
        if (m_pLanguageUtils && m_pLanguageUtils->GetCountryId(&id, c.m_Iso))
            c.m_CountryId = static_cast<uint32>(id);
        if (!s.Read(c.m_Info))
            return false;
        if (c.m_Info) {
            uint32 subCount = 0;
            if (!ReadVarint(s, subCount) || !s.Read(c.m_Code))
                return false;
            c.m_SubCount = static_cast<int32>(subCount);
            for (uint32 e = 0; e < subCount; ++e) {
                uint8 fixed[9];
                uint8 byte = 0;
                uint32 v = 0;
                if (s.Read(fixed, 9) != 9 || !ReadVarint(s, v) || !s.Read(byte) ||
                    !ReadVarint(s, v) || !ReadVarint(s, v))
                    return false;
            }
        }
        if (!m_AdminCountries.push_back(c))
            return false;
    }
    return true;
}

uint32 CDBReader::GetEntryIdByIndex(uint32 n) const
{
    if (n == 0 || n > m_AdminCountries.size())
        return 0xFFFFFFFFu;
    return m_AdminCountries[n - 1].m_CountryId;
}

const char* CDBReader::GetAdminCountryIso(uint32 n) const
{
    if (n == 0 || n > m_AdminCountries.size())
        return nullptr;
    return m_AdminCountries[n - 1].m_Iso;
}

uint8 CDBReader::GetAdminCountryInfo(uint32 n) const
{
    if (n == 0 || n > m_AdminCountries.size())
        return 0;
    return m_AdminCountries[n - 1].m_Info;
}

bool CDBReader::GetAdminCountry(uint32 index, uint8* info, int32* code, const char** iso,
                                int32* subCount) const
{
    if (index >= m_AdminCountries.size())
        return false;
    const TAdminCountry& c = m_AdminCountries[index];
    if (iso)
        *iso = c.m_Iso;
    if (code)
        *code = c.m_Code;
    if (subCount)
        *subCount = c.m_SubCount;
    if (info)
        *info = c.m_Covered ? c.m_Info : 0;
    return true;
}

uint32 CDBReader::FindAdminCountryById(uint32 id) const
{
    for (uint64 i = 0; i < m_AdminCountries.size(); ++i)
        if (m_AdminCountries[i].m_CountryId == id)
            return static_cast<uint32>(i + 1);
    return 0;
}

uint32 CDBReader::FindAdminCountryByIso(const char* code) const
{
    if (!code)
        return 0;
    for (uint64 i = 0; i < m_AdminCountries.size(); ++i)
        if (std::strncmp(m_AdminCountries[i].m_Iso, code, 3) == 0)
            return static_cast<uint32>(i + 1);
    return 0;
}

const char* CDBReader::FindIsoByCode(uint32 code) const
{
    if (code == 0)
        return nullptr;
    for (uint64 i = 0; i < m_AdminCountries.size(); ++i)
        if (m_AdminCountries[i].m_Code == code)
            return m_AdminCountries[i].m_Iso;
    return nullptr;
}

void CDBReader::GetCoveredCountryIds(deque<uint32>& out) const
{
    for (uint64 i = 0; i < m_AdminCountries.size(); ++i)
        if (m_AdminCountries[i].m_Covered)
            out.push_back(m_AdminCountries[i].m_CountryId);
}

void CDBReader::SetCountryCovered(uint32 n, bool covered)
{
    if (n >= 1 && n <= m_AdminCountries.size())
        m_AdminCountries[n - 1].m_Covered = covered;
}

// --- section 9 ---

bool CDBReader::ReadTileIso(Stream& s)
{
    delete m_pTileIso;
    m_pTileIso = nullptr;
    if (!m_pBaseValues)
        return false;
    TTileIsoTable* table = new TTileIsoTable;
    if (!table)
        return false;
    m_pTileIso = table;
    uint32 n = 0, m = 0;
    if (!ReadVarint(s, n) || !ReadVarint(s, m))
        return false;
    // Each list takes at least one byte of the section: a larger N cannot be real.
    const uint64 remaining = static_cast<uint64>(s.GetSize() - s.Tell());
    if (n > remaining || m > remaining)
        return false;
    const uint64 capacity = uint64(m) + n;
    if (!table->m_Bytes.reserve(capacity) || !table->m_Ids.reserve(capacity) ||
        !table->m_ListStart.reserve(n))
        return false;
    const uint32 records = GetAdminCountryCount();
    uint32 references = 0;
    for (uint32 list = 0; list < n; ++list) {
        uint64 start = table->m_Bytes.size();
        table->m_ListStart.push_back(static_cast<uint32>(start));
        for (;;) {
            uint32 h = 0;
            if (!ReadVarint(s, h))
                return false;
            uint32 r = h >> 1;
            // More references than M announces would pass the reserved buffers.
            if (r > records || ++references > m)
                return false;
            uint8 byte = static_cast<uint8>(r & 0xFF);
            table->m_Bytes.push_back(byte);
            table->m_Ids.push_back(byte == 0 || byte > records ? 0xFFFFFFFFu
                                                               : GetEntryIdByIndex(byte));
            if (!(h & 1))
                break;
        }
        std::reverse(table->m_Bytes.data() + start, table->m_Bytes.data() + table->m_Bytes.size());
        table->m_Bytes.push_back(0);
        table->m_Ids.push_back(0);
    }
    const CMapBaseValues& mbv = *m_pBaseValues;
    int32 levels = mbv.SupportsFeature(11) ? 1 : int32(mbv.m_MaxLevel) - mbv.m_MinDataLevel + 1;
    table->m_DeepestLevel = mbv.m_MaxLevel;
    for (int32 l = 0; l < levels; ++l) {
        vector<TTileIsoTable::TEntry>* entries = new vector<TTileIsoTable::TEntry>;
        if (!entries || !table->m_Levels.push_back(entries)) {
            delete entries;
            return false;
        }
        uint32 k = 0;
        if (!ReadVarint(s, k) || k > static_cast<uint64>(s.GetSize() - s.Tell()) / 2 ||
            !entries->reserve(k))
            return false;
        uint32 key = 0;
        for (uint32 e = 0; e < k; ++e) {
            uint32 delta = 0, index = 0;
            if (!ReadVarint(s, delta) || !ReadVarint(s, index) || index >= n)
                return false;
            // Keys must ascend: the lookup is a binary search.
            if (e > 0 && (delta == 0 || key + delta < key))
                return false;
            key += delta;
            entries->push_back({static_cast<int32>(key), static_cast<int32>(index)});
        }
    }
    return true;
}

const uint8* CDBReader::FindCountryIndexesForTile(uint32 tileId) const
{
    if (!m_pTileIso)
        return nullptr;
    int32 list = m_pTileIso->FindList(tileId);
    if (list < 0)
        return nullptr;
    return m_pTileIso->m_Bytes.data() + m_pTileIso->m_ListStart[static_cast<uint64>(list)];
}

const uint32* CDBReader::FindMapForTile(uint32 tileId) const
{
    if (!m_pTileIso)
        return nullptr;
    int32 list = m_pTileIso->FindList(tileId);
    if (list < 0)
        return nullptr;
    return m_pTileIso->m_Ids.data() + m_pTileIso->m_ListStart[static_cast<uint64>(list)];
}

bool CDBReader::IsTileCovered(uint32 tileId) const
{
    const uint8* bytes = FindCountryIndexesForTile(tileId);
    if (!bytes)
        return false;
    for (; *bytes; ++bytes)
        if (*bytes <= m_AdminCountries.size() && m_AdminCountries[*bytes - 1u].m_Covered)
            return true;
    return false;
}

// --- section 12 ---

bool CDBReader::ReadDataProviderExceptions(Stream& s)
{
    delete m_pProviderExceptions;
    m_pProviderExceptions = new vector<TProviderException>;
    if (!m_pProviderExceptions)
        return false;
    uint32 count = 0;
    if (!ReadVarint(s, count) || count > static_cast<uint64>(s.GetSize() - s.Tell()) / 4 ||
        !m_pProviderExceptions->reserve(count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint8 b[4];
        if (s.Read(b, 4) != 4)
            return false;
        // Each of the three bytes counts as a signed 8-bit value.
        int32 key = (int32(int8_t(b[2])) * 256 + int8_t(b[1])) * 256 + int8_t(b[0]);
        m_pProviderExceptions->push_back({static_cast<uint32>(key), b[3]});
    }
    TProviderException* first = m_pProviderExceptions->data();
    std::stable_sort(
        first, first + m_pProviderExceptions->size(),
        [](const TProviderException& a, const TProviderException& b) { return a.m_Key < b.m_Key; });
    return true;
}

uint8 CDBReader::GetDataProvider(uint32 key) const
{
    uint8 format = m_pBaseValues ? static_cast<uint8>(m_pBaseValues->m_Format) : 0;
    if (!m_pProviderExceptions)
        return format;
    const TProviderException* first = m_pProviderExceptions->data();
    const TProviderException* last = first + m_pProviderExceptions->size();
    const TProviderException* it = std::lower_bound(
        first, last, key, [](const TProviderException& e, uint32 k) { return e.m_Key < k; });
    if (it == last || it->m_Key != key || it->m_Value == 15)
        return format;
    return it->m_Value;
}

// --- map version without reading the whole header ---

bool CDBReader::ExtractMapVersionFromHeader(const wchar16* headerPath, uint32* mapVersion)
{
    BinFile file;
    if (!file.Open(headerPath, FileRead)) {
        ZP_LOG(Log::Error, "<%s><%s> Error opening world map header (map version extraction)",
               "DBReader", "DBReader::CDBReader::ExtractMapVersionFromHeader");
        return false;
    }
    for (;;) {
        uint8 id = 0;
        uint32 length = 0;
        if (!file.Read(id) || !file.Read(length))
            return false;
        if (length == 0)
            continue;
        uint16 version = 0, revision = 0;
        if (!file.Read(version) || !file.Read(revision))
            return false;
        file.Close();
        *mapVersion = static_cast<uint32>(revision) << 16 | version;
        return true;
    }
}

} // namespace DBReader
