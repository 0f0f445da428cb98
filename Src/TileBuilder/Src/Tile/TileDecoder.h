#pragma once

// One geo tile of an overlay tile package as a GeoJSON feature collection (namespace tb).
//
// Geo tile stream: 5 bytes not read; then the header, one group-framed message whose field 3
// (length-delimited) holds the feature block: group-framed feature messages (DBReader's
// GeoTileDec). Field 1 and 4 of the header are varints, field 2 packed bytes; none is used here.
// Coordinates are deltas in 1/3,200,000 degree: the first point from the tile's smallest corner,
// every further point from the one before. Attributes are key and value offsets into the string
// pools of the overlay's info stream (InfoDecoder).
//
// Threads: any, one call per set of streams.

#include "Platform/IO/Stream.h"
#include "Platform/Types.h"

namespace tb {

// Writes every feature with at least one point as a Point at its first point, with its id and
// its translated attributes as properties, at out's current position. True when at least one
// feature was written; false writes nothing. The tile stream is left after the feature block
// and shortened to the block's end; the info stream where the overlay info decode stopped.
bool DecodeTileToGeojson(zp::Stream& out, zp::Stream& info, zp::uint32 tileId, zp::Stream& tile);

} // namespace tb
