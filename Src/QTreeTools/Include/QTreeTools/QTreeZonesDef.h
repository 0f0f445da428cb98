#pragma once

// The three tile-id operations a quad-tree zone table builds on, for one id type. A zone table
// derives from it and answers them for its own id layout.

namespace qttools {

template <class TId> class CQTreeZonesDef
{
public:
    virtual ~CQTreeZonesDef() = default;
    virtual TId BuildTileId(unsigned int column, unsigned int row, unsigned int level) const = 0;
    // false when id carries no level marker.
    virtual bool SplitTileId(TId id, unsigned int& column, unsigned int& row,
                             unsigned int& level) const = 0;
    // -1 when id carries no level marker.
    virtual int GetTileLevel(TId id) const = 0;
};

} // namespace qttools
