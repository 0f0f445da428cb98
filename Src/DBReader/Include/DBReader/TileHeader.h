#pragma once

// The header at offset 0 of every tile's data and the varints of the map files.
//
//   uint32 tile id | varint flags (bit n: section n present, n = 0..6) | per present section:
//   0..3 varint size | 4 region form: varint size, online form: uint32 offset, uint32 size |
//   5 varint size | 6 uint8 extra, varint size
//
// Sections follow the header back to back in the order 0..6; in the online form section 4 lies
// at its stored offset instead, so that it can be replaced in place. A header never needs more
// than kMaxTileHeaderSize bytes.
//
// Section contents: 0 strings, 3 nodes, 5 administrative areas, 6 links; 1, 2 and 4 are reached
// as raw tile bytes. Stateless; any thread.

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Types.h"

namespace zp {
class Stream;
}

namespace DBReader {

using zp::int32;
using zp::uint32;
using zp::uint8;

constexpr uint32 kMaxTileHeaderSize = 128;
constexpr uint32 kTileSections = 7;

struct TTileHeader
{
    uint32 m_uiID = 0;
    qttools::TTileRect m_Rect;
    uint32 m_Sizes[kTileSections] = {};
    uint8 m_Extra = 0;                   // the byte before section 6's size
    int32 m_Offsets[kTileSections] = {}; // from the start of the tile
    uint32 m_Flags = 0;
    uint8 m_Level = 0;

    bool HasSection(uint32 n) const { return (m_Flags >> n & 1) != 0; }
    // Writes the header in the online form (section 4 as two uint32, so its length never
    // changes when section 4 is replaced). False when a write fails.
    bool Write(zp::Stream& stream) const;
    // The bytes Write produces (at most kMaxTileHeaderSize); 0 when out is too small.
    uint32 Encode(uint8* out, uint32 capacity) const;
};

// Parses a header whose m_uiID is already set from the first size bytes of a tile. A stored id
// other than m_uiID is logged ("cmap region" or "online cache") and refused; a header that runs
// past size is refused silently.
bool ReadTileHeader(TTileHeader& header, const void* data, uint32 size, bool fromOnlineCache);

// Varints over a stream, one byte per read (ReadVarint: MapBaseValues.h).
bool SkipVarint(zp::Stream& stream);
bool WriteVarint(zp::Stream& stream, uint32 value);
// Varint at data[pos] (pos < size); advances pos. False when the bytes end first.
bool ReadVarint(const uint8* data, uint32 size, uint32& pos, uint32& value);

} // namespace DBReader
