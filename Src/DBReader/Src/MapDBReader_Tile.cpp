// CDBReader: the raw read of the map database by data kind and tile headers from storage.

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"
#include "DBReader/Storage/Client/QTreeZones.h"
#include "DBReader/Storage/Client/ZonesCache.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace DBReader {

using namespace zp;

namespace {

// Narrows [offset, offset + size) to a section of length sectionSize; false when nothing of it
// lies inside.
bool ClipTo(uint64 sectionSize, uint32 offset, uint32& size)
{
    if (offset >= sectionSize)
        return false;
    if (size > sectionSize - offset)
        size = static_cast<uint32>(sectionSize - offset);
    return size > 0;
}

} // namespace

TTileHeader* CDBReader::GetTileHeader(uint32 tileId, TTileHeader* header, bool* found,
                                      const TReaderCustomization& customization)
{
    *header = TTileHeader();
    header->m_uiID = tileId;
    int32 level = qttools::GetTileLevel(tileId);
    header->m_Level = static_cast<uint8>(level < 0 ? 0 : level);
    if (m_pBaseValues)
        qttools::TileIdToRect(m_pBaseValues->m_LevelTileSizes, tileId, header->m_Rect);
    uint8 bytes[kMaxTileHeaderSize];
    TReadResult result;
    int32 got = ReadMapData(tileId, 0, bytes, sizeof(bytes), KMapDataTile, customization, &result);
    if (got <= 0) {
        *found = false;
        return header;
    }
    *found = true;
    return ReadTileHeader(*header, bytes, static_cast<uint32>(got), result.m_Source == 0) ? header
                                                                                          : nullptr;
}

int32 CDBReader::ReadMapData(uint32 id, uint32 offset, void* buffer, uint32 size,
                             TMapDataTypes type, const TReaderCustomization& customization,
                             TReadResult* result)
{
    switch (type) {
    case KMapDataLinks:
    case KMapDataUFComposed:
    case KMapDataNodes:
    case KMapDataStrings:
    case KMapDataTail2:
    case KMapDataLevelTable5:
    case KMapDataLevelTable6:
    case KMapDataAdminAreas:
    case KMapDataTile:
    case KMapDataTail3:
    case KMapDataLevelTable1:
    case KMapDataLevelTable2:
    case KMapDataLevelTable3:
    case KMapDataLevelTable4:
    case KMapDataTail1:
        break;
    default:
        ZP_ASSERT(false, "DBReader::CDBReader::ReadMapData");
        return -1;
    }
    if (!m_pStorage)
        return 0;
    TStorageLock lock(*this);
    uint32 location = 0;
    uint32 file = 0;
    uint64 base = 0;
    uint64 limit = 0xFFFFFFFFull; // the section's size, past which nothing is read
    int32 section = -1;
    bool uf = type == KMapDataUFComposed;
    if (type == KMapDataLinks && m_pBaseValues &&
        qttools::GetTileLevel(id) ==
            static_cast<int32>(m_pBaseValues->m_MaxLevel) - m_pBaseValues->m_UFLevelShift)
        uf = true;
    switch (type) {
    case KMapDataLinks:
        section = uf ? -1 : 6;
        break;
    case KMapDataUFComposed:
        break;
    case KMapDataNodes:
        section = 3;
        break;
    case KMapDataStrings:
        section = 0;
        break;
    case KMapDataAdminAreas:
        section = 5;
        break;
    case KMapDataTile:
        break;
    case KMapDataTail2:
    case KMapDataLevelTable5:
    case KMapDataLevelTable6:
    case KMapDataTail3:
    case KMapDataLevelTable1:
    case KMapDataLevelTable2:
    case KMapDataLevelTable3:
    case KMapDataLevelTable4:
    case KMapDataTail1: {
        CInstalledMapsList* maps = m_pStorage->GetInstalledMaps();
        TInstalledRegion* region = maps ? maps->GetRegion(id) : nullptr;
        if (!region || id >= GetMapHeaderCount())
            return -1;
        const TMapEntry& e = GetMapHeader(id);
        uint64 start = 0;
        switch (type) {
        case KMapDataLevelTable1:
        case KMapDataLevelTable2:
        case KMapDataLevelTable3:
        case KMapDataLevelTable4:
            start = e.m_Tables[type - KMapDataLevelTable1].m_Start;
            limit = e.m_Tables[type - KMapDataLevelTable1].m_Total;
            break;
        case KMapDataLevelTable5:
            start = e.m_Tables[4].m_Start;
            limit = e.m_Tables[4].m_Total;
            break;
        case KMapDataLevelTable6:
            start = e.m_Table6.m_Start;
            limit = e.m_Table6.m_Total;
            break;
        case KMapDataTail1:
            start = e.m_Tail1Start;
            limit = e.m_Tail1Size;
            break;
        case KMapDataTail2:
            start = e.m_Tail2Start;
            limit = e.m_Tail2Size;
            break;
        default: // tail 3 runs to the end of the file
            start = e.m_Tail3Start;
            break;
        }
        location = m_pStorage->GetMapFilesLocation();
        file = id;
        base = static_cast<uint64>(region->m_MapHeader.m_Offset) + start;
        break;
    }
    default:
        return -1;
    }
    if (uf) {
        uint32 table = size & 3;
        size >>= 2;
        // the manager has two tables; other indexes name nothing
        if (table > 1)
            return -1;
        uint32 region = 0;
        if (!FindUFRegion(table, id, &region))
            return 0;
        location = m_pStorage->GetMapFilesLocation();
        file = region;
        base = 0;
    } else if (type == KMapDataTile || section >= 0) {
        if (section >= 0) {
            TTileHeader stored;
            const TTileHeader* h = nullptr;
            bool found = false;
            if (customization.m_pTileAccess) {
                lock.Unlock();
                h = customization.m_pTileAccess->GetTileHeader(id, &found, customization.m_Context);
                lock.Lock();
            } else {
                h = GetTileHeader(id, &stored, &found, customization);
            }
            if (!found)
                return 0;
            if (!h)
                return -1;
            if (!h->HasSection(static_cast<uint32>(section)))
                return 0;
            base = static_cast<uint32>(h->m_Offsets[section]);
            limit = h->m_Sizes[section];
        }
        uint32 index = 0;
        location = m_pStorage->GetZones().GetZoneKey(id, &index);
        if (location == kNoOffset)
            return 0;
        file = index;
    }
    if (!ClipTo(limit, offset, size) || base + offset > 0xFFFFFFFFull)
        return 0;
    uint32 got = m_pStorage->ReadData(location, file, static_cast<uint32>(base + offset), buffer,
                                      size, true);
    if (result && got > 0)
        result->m_Source = m_pStorage->GetLastTileSource();
    else if (result)
        result->m_Source = 3;
    return static_cast<int32>(got);
}

} // namespace DBReader
