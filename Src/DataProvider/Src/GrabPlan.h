#pragma once

// The offline grab's choice of tiles, over any enumeration of the tiles covering an area (the
// map reader's in the providers, a synthetic grid in tests).
//
// Only tiles of status 1 (in an installed map) are counted and collected. With a limit, the level
// goes down while the area holds more such tiles than the limit; level 0 never grabs.

#include "DataProvider/Tile.h"

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_vector.h"

namespace dp {

// (area, callback (tile id, total covering tiles) -> go on, level) -> whether all were visited.
using TTileEnum =
    zp::function<bool, const TRect&, const zp::function<bool, zp::uint32, zp::uint32>&, zp::uint32>;
// The status of a tile id.
using TTileStatus = zp::function<zp::int32, zp::uint32>;

// Steps level down until the area's status-1 tiles are at most maxTiles; count gets their
// number. False once level has gone down to 0.
bool ChooseGrabLevel(const TTileEnum& enumerate, const TTileStatus& status, const TRect& rect,
                     zp::uint32 maxTiles, zp::uint32& level, zp::uint32& count);
// The status-1 tiles of the level in enumeration order; the vector is reserved for count when
// limited, else for the total the enumeration reports.
void CollectGrabTiles(const TTileEnum& enumerate, const TTileStatus& status, const TRect& rect,
                      zp::uint32 level, bool limited, zp::uint32 count,
                      zp::vector<zp::uint64>& tiles);

} // namespace dp
