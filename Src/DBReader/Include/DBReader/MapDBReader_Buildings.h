#pragma once

// Building records: closed outlines of a tile's building section with optional roof
// triangulations and edge skips (pairs of outline edges that the outline runs along twice), read
// through the two Huffman tables of the world header's buildings section
// (CDBReader::LoadTileBuildings). Arrays come from the caller's record allocator, zero-filled.
//
// Coordinates are integer WGS units (1/3,200,000 degree); outline points are relative to the
// building's envelope corner (x0, y0). A roof index is 2 v + 1 for outline position v.

#include "Platform/Math/WgsTypes.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint8;

struct TDrawBuilding
{
    virtual ~TDrawBuilding() = default;
    int32 m_Envelope[4] = {0, 0, 0, 0}; // x0, y0, x1, y1
};

struct TOutlineDrawBuilding : TDrawBuilding
{
    zp::WgsPoint* m_pPoints = nullptr; // the last point repeats the first
    uint16 m_usPointCount = 0;         // closing point included
    uint16* m_pIndices = nullptr;      // roof indices 2 v + 1, or null
    uint16 m_usIndexCount = 0;
    uint16 m_usSpare = 0;
    uint32 m_uiAttributes = 0;
    uint16* m_pEdgeSkips = nullptr; // outline positions (pairs in the first encoding), or null
    uint16 m_usEdgeSkipCount = 0;
};

// The consumer of a load. No virtual destructor: the reader never deletes it.
class IBuildingsProvider
{
public:
    virtual bool Reserve(uint32 count) = 0;
    // A fresh record (empty envelope), null when the consumer is full.
    virtual TOutlineDrawBuilding* NewBuilding() = 0;
    // *encoding: 1 for the second encoding of the section, else 0.
    virtual void SetEncoding(const uint8* encoding) = 0;
    virtual uint8 GetEncoding() = 0;

protected:
    ~IBuildingsProvider() = default;
};

} // namespace DBReader
