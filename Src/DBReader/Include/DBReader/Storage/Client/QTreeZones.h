#pragma once

// CQTreeZones: the quad-tree cut into zones. A zone is one tile at the first level of a level
// band together with every tile below it down to the band's last level; its key is that top
// tile's 32-bit id. Bands (lowLevel clamped to 1..6, maxLevel 6..12):
//
//   deep    levels 6 .. maxLevel        one zone per level-6 tile
//   middle  levels lowLevel .. 5        one zone per level-lowLevel tile (empty when lowLevel 6)
//   top     levels 0 .. lowLevel - 1    the level-0 tiles (one zone each)
//
// Inside a zone the deepest level comes first, row-major from the zone's top-left corner, then
// each shallower level, the zone's own top tile last (index tiles - 1).
//
// Filled by Init, read-only afterwards: any thread may then call the lookups.

#include "QTreeTools/QTreeZonesDef.h"

#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::uint32;

class CQTreeZones : public qttools::CQTreeZonesDef<unsigned int>
{
public:
    // Shift basis of the read caches' key layout and the map files' location key.
    static constexpr uint32 kBits = 12;

    struct TBand
    {
        uint32 m_FirstLevel = 0;
        uint32 m_LastLevel = 0;
        uint32 m_TilesPerZone = 0;
    };
    enum TBandIndex : int32 { KBandDeep = 0, KBandMiddle = 1, KBandSpare = 2, KBandTop = 3 };

    // false (with the assertion "false") for maxLevel below 6 or above 12; lowLevel below 1 is
    // taken as 1, above 6 as 6.
    bool Init(uint32 maxLevel, uint32 lowLevel);

    unsigned int BuildTileId(unsigned int column, unsigned int row,
                             unsigned int level) const override;
    bool SplitTileId(unsigned int id, unsigned int& column, unsigned int& row,
                     unsigned int& level) const override;
    int GetTileLevel(unsigned int id) const override;

    // The band record of a tile level.
    const TBand& GetBand(uint32 level) const;
    // The zone key of a tile and (when asked) its index inside the zone; 0xFFFFFFFF for a value
    // that is no tile id or lies below maxLevel.
    uint32 GetZoneKey(uint32 tileId, uint32* tileIndex) const;
    // The tile at an index of a zone; 0xFFFFFFFF for an index outside the zone.
    uint32 GetTileIdInZone(uint32 zoneKey, uint32 tileIndex) const;
    // Tiles of the zone that a key names (0 for a key that is no zone's).
    uint32 GetTilesInZone(uint32 zoneKey) const;
    uint32 GetMaxTilesPerZone() const { return m_MaxTilesPerZone; }
    uint32 GetMaxLevel() const { return m_MaxLevel; }
    uint32 GetBits() const { return kBits; }

private:
    TBand m_Bands[4];
    uint32 m_MaxTilesPerZone = 0;
    uint32 m_MaxLevel = 0;
};

} // namespace DBReader
