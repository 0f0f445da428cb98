#pragma once

// The tiles of a foreign database (a feature source outside the map database, published as
// quadtree tiles by a server): their wire format, the records they decode into and the reads of
// attribute texts.
//
// Wire form (the core's struct decoder, CommBuffersIn.h): a main message in group framing (0x03
// ... end-group tag; further messages may follow and add to the same record):
//   tile     1 feature (repeated)   2 string pool (bytes)
//   feature  1 id (uint64)  2 type (sint32: 2 line, 4 area, else a point)  3 point (repeated)
//            4 keys, 5 values (packed uint64 offsets into the pool)  6 symbolParam (sint32,
//            default 1)  7 indices (packed, kept as uint16)  8 cutVertices (packed uint32)
//   point    1 x, 2 y (sint32): the first relative to the tile's north-west corner, each further
//            one to the point before it
// String pool: strings back to back, each a little-endian uint32 byte count and UTF-8 bytes;
// attribute offsets address the count.
//
// Threads: records are built by the provider's Process on a pool worker before the tile is
// published, then read on the render thread, which alone writes their labels.

#include "DataProvider/ValueExpression.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {
class StructDecoder;
class _CBMainStructDecoder;
} // namespace zp

namespace dp {

// What the foreign data tiles point to (the provider); no operations.
class CFdwDataSource
{
public:
    virtual ~CFdwDataSource() = default;

    class CFdwDataTile
    {
    public:
        struct TFdwFeature
        {
            zp::uint64 id = 0;
            zp::int32 type = 0;
            zp::int32 symbolParam = 1;
            zp::vector<zp::Vec2<zp::int32>> points;
            zp::vector<zp::uint16> indices;
            zp::vector<zp::uint32> cutVertices;
            zp::vector<zp::uint64> keys;
            zp::vector<zp::uint64> values;
        };

        // One decoded feature, shared by the sub-tiles' objects; points are absolute.
        class CFdwData : public TFdwFeature, public zp::zpAlloc
        {
        public:
            CFdwData() = default;
            // Every member, label and owner included (outline pieces).
            CFdwData(const CFdwData& other) = default;

            // One count-prefixed pool string at offset; true when out is non-empty. Offsets or
            // counts that run past the pool read as empty.
            bool ReadPoolString(zp::uint64 offset, zp::StringA& out) const;
            // The first non-empty value of an attribute named key (bytes, case counts).
            bool FindValue(zp::StringA& out, const zp::StringA& key) const;
            // The label from the expression (once it gives text); true.
            bool ComputeName(const zp::StringA& expression);
            // The label from the rules (once they give text); true.
            bool ComputeNameFromRules(const zp::vector<TLabelRule>& rules);

            zp::StringW label;
            CFdwDataTile* owner = nullptr;
        };

        explicit CFdwDataTile(zp::uint64 tileId, CFdwDataSource* source)
            : m_tileId(tileId), source(source)
        {
        }
        virtual ~CFdwDataTile() = default;

        zp::uint64 GetDataTileId() const { return m_tileId; }

        zp::uint64 m_tileId;
        zp::BinMem stringPool;
        zp::vector<zp::shared_ptr<CFdwData>> records;
        CFdwDataSource* source;
    };
};

using TFdwFeature = CFdwDataSource::CFdwDataTile::TFdwFeature;
using CFdwData = CFdwDataSource::CFdwDataTile::CFdwData;
using CFdwDataTile = CFdwDataSource::CFdwDataTile;

// A decoded tile body before its records are built.
struct TFdwTileDecode
{
    zp::BinMem stringPool;
    zp::vector<TFdwFeature> features;

    // A main decoder in group mode bound to target, with its own block allocator; null when
    // memory runs out. Decode with zp::StructDecoder::DecodeAll (2: complete).
    static zp::_CBMainStructDecoder* CreateDecoder(TFdwTileDecode& target);
    static void DestroyDecoder(zp::_CBMainStructDecoder* decoder);

    bool RegisterFieldDecoders(zp::StructDecoder& decoder) { return DescribeTile(decoder, *this); }
    static bool DescribeTile(zp::StructDecoder& decoder, TFdwTileDecode& tile);
    static bool DescribeFeature(zp::StructDecoder& decoder, TFdwFeature& feature);
    static bool DescribePoint(zp::StructDecoder& decoder, zp::Vec2<zp::int32>& point);
};

// Decodes a whole body into decoded; true when it was complete and well formed (what was
// decoded before a failure stays).
bool DecodeFdwTile(zp::BinMem& body, TFdwTileDecode& decoded);
// Fills the data tile's pool and records from the decoded body: features without points take
// no slot; the points become absolute (the first from the tile's north-west corner). A record
// that cannot be allocated is left out. The features' lists move into the records.
void BuildFdwRecords(CFdwDataTile& tile, TFdwTileDecode& decoded, zp::int32 left, zp::int32 top);

} // namespace dp
