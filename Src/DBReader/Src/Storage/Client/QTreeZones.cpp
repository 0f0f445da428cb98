// The zone table: bands, zone keys and tile indexes inside zones.

#include "DBReader/Storage/Client/QTreeZones.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Utils/System.h"

namespace DBReader {

namespace {

// Tiles of levels first..last under one tile of the first level: sum of 4^k, k = 0..last-first.
uint32 TilesPerZone(uint32 first, uint32 last)
{
    if (last < first)
        return 0;
    return ((1u << (2 * (last - first + 1))) - 1) / 3;
}

} // namespace

bool CQTreeZones::Init(uint32 maxLevel, uint32 lowLevel)
{
    if (maxLevel < 6 || maxLevel > qttools::kMaxLevel32) {
        ZP_ASSERT(false, "DBReader::CQTreeZones::Init");
        return false;
    }
    if (lowLevel < 1)
        lowLevel = 1;
    if (lowLevel > 6)
        lowLevel = 6;
    m_MaxLevel = maxLevel;
    m_Bands[KBandDeep] = {6, maxLevel, TilesPerZone(6, maxLevel)};
    m_Bands[KBandMiddle] = {lowLevel, 5, TilesPerZone(lowLevel, 5)};
    m_Bands[KBandSpare] = {0, 0, 1};
    m_Bands[KBandTop] = {0, lowLevel - 1, TilesPerZone(0, lowLevel - 1)};
    m_MaxTilesPerZone = 0;
    for (const TBand& b : m_Bands)
        if (b.m_TilesPerZone > m_MaxTilesPerZone)
            m_MaxTilesPerZone = b.m_TilesPerZone;
    return true;
}

unsigned int CQTreeZones::BuildTileId(unsigned int column, unsigned int row,
                                      unsigned int level) const
{
    return qttools::MakeTileId(column, row, level);
}

bool CQTreeZones::SplitTileId(unsigned int id, unsigned int& column, unsigned int& row,
                              unsigned int& level) const
{
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId(id, xy))
        return false;
    column = xy.column;
    row = xy.row;
    level = xy.level;
    return true;
}

int CQTreeZones::GetTileLevel(unsigned int id) const
{
    return qttools::GetTileLevel(id);
}

const CQTreeZones::TBand& CQTreeZones::GetBand(uint32 level) const
{
    if (level >= m_Bands[KBandDeep].m_FirstLevel)
        return m_Bands[KBandDeep];
    if (level <= m_Bands[KBandTop].m_LastLevel)
        return m_Bands[KBandTop];
    if (level < m_Bands[KBandMiddle].m_FirstLevel)
        return m_Bands[KBandSpare];
    return m_Bands[KBandMiddle];
}

uint32 CQTreeZones::GetZoneKey(uint32 tileId, uint32* tileIndex) const
{
    uint32 column = 0, row = 0, level = 0;
    if (m_MaxLevel == 0 || !SplitTileId(tileId, column, row, level) || level > m_MaxLevel)
        return 0xFFFFFFFF;
    const TBand& band = GetBand(level);
    uint32 s = level - band.m_FirstLevel;
    if (tileIndex) {
        uint32 f = 1u << s;
        // the tiles of the deeper levels under the zone come first
        uint32 base = (((1u << (2 * (band.m_LastLevel - level))) - 1) / 3) << (2 * (s + 1));
        *tileIndex = base + f * (row & (f - 1)) + (column & (f - 1));
    }
    return BuildTileId(column >> s, row >> s, band.m_FirstLevel);
}

uint32 CQTreeZones::GetTilesInZone(uint32 zoneKey) const
{
    int32 level = GetTileLevel(zoneKey);
    if (level < 0 || m_MaxLevel == 0)
        return 0;
    const TBand& band = GetBand(static_cast<uint32>(level));
    return band.m_FirstLevel == static_cast<uint32>(level) ? band.m_TilesPerZone : 0;
}

uint32 CQTreeZones::GetTileIdInZone(uint32 zoneKey, uint32 tileIndex) const
{
    uint32 column = 0, row = 0, first = 0;
    if (!SplitTileId(zoneKey, column, row, first) || tileIndex >= GetTilesInZone(zoneKey))
        return 0xFFFFFFFF;
    uint32 e = GetBand(first).m_LastLevel - first;
    while (tileIndex >= (1u << (2 * e))) {
        tileIndex -= 1u << (2 * e);
        --e;
    }
    uint32 f = 1u << e;
    return BuildTileId((column << e) + tileIndex % f, (row << e) + tileIndex / f, first + e);
}

} // namespace DBReader
