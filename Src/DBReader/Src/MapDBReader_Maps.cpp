// CDBReader: the map table of the installed regions' map headers and their covered countries.

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"

namespace DBReader {

using namespace zp;

void CDBReader::FreeMapTable()
{
    if (!m_pMapTable)
        return;
    for (TMapHeaderEntry* e : *m_pMapTable)
        delete e;
    delete m_pMapTable;
    m_pMapTable = nullptr;
}

bool CDBReader::LoadMapHeaders(const CInstalledMapsList& maps, int32 format, bool wideTail2)
{
    if (!m_pMapTable) {
        m_pMapTable = new vector<TMapHeaderEntry*>;
        if (!m_pMapTable)
            return false;
    }
    for (TMapHeaderEntry* e : *m_pMapTable)
        delete e;
    m_pMapTable->clear();
    m_pMapTable->reserve(maps.GetCount()); // a failure keeps the old capacity
    for (uint32 i = 0; i < maps.GetCount(); ++i) {
        TInstalledRegion* region = maps.GetRegion(i);
        TMapHeaderEntry* e = new TMapHeaderEntry;
        if (!e)
            return false;
        if (!m_pMapTable->push_back(e)) {
            delete e;
            return false;
        }
        e->m_Entry.m_Region = i;
        // A region without a map header has no tables (its entry stays empty) rather than a
        // header parsed from the start of the file.
        if (region->m_MapHeader.m_Size != 0 &&
            (!region->m_File.Seek(region->m_MapHeader.m_Offset, SeekFromStart) ||
             !ParseMapHeader(region->m_File, format, wideTail2, e->m_Entry)))
            return false;
        e->m_Entry.m_MinX = region->m_MinX;
        e->m_Entry.m_MinY = region->m_MinY;
        e->m_Entry.m_MaxX = region->m_MaxX;
        e->m_Entry.m_MaxY = region->m_MaxY;
        e->m_Countries.clear();
        for (uint16 c : region->m_CoveredCountries)
            if (!e->m_Countries.push_back(c))
                break;
    }
    return true;
}

bool CDBReader::MarkCoveredCountries(CInstalledMapsList& maps)
{
    uint32 records = GetAdminCountryCount();
    for (uint32 i = 0; i < maps.GetCount(); ++i) {
        TInstalledRegion* region = maps.GetRegion(i);
        if (!region->m_File.Seek(region->m_Countries.m_Offset, SeekFromStart))
            continue;
        region->m_CoveredCountries.clear();
        region->m_CountriesAllocFailed = false;
        uint32 n = region->m_Countries.m_Size;
        if (n <= 1)
            continue;
        for (uint32 k = 0; k < n / 2; ++k) {
            uint16 v = 0;
            if (!region->m_File.Read(v) || v >= records)
                break;
            SetCountryCovered(static_cast<uint32>(v) + 1, true);
            if (!region->m_CoveredCountries.push_back(v))
                region->m_CountriesAllocFailed = true;
        }
    }
    return true;
}

uint32 CDBReader::GetMapHeaderCount() const
{
    return m_pMapTable ? static_cast<uint32>(m_pMapTable->size()) : 0;
}

const TMapEntry& CDBReader::GetMapHeader(uint32 index) const
{
    return (*m_pMapTable)[index]->m_Entry;
}

const vector<uint16>& CDBReader::GetMapHeaderCountries(uint32 index) const
{
    return (*m_pMapTable)[index]->m_Countries;
}

} // namespace DBReader
