#pragma once

// The features of a geo tile: one overlay tile's message in the protobuf wire encoding, decoded by
// the platform's StructDecoder into a list of features.
//
// Message part: a run of groups, one per feature:
//   0x03 (start group), the feature's fields in any order, a tag of wire type 4 (end group)
// Feature fields:
//   1 varint      id (uint64)              5 packed varints  short values (16 bits each)
//   2 varint      code (zig-zag, 8 bits)   6 packed varints  keys (32 bits each)
//   3 message     box                      7 packed varints  values (32 bits each)
//   4 message     one serial point, appended per occurrence
//   8 message     position
// Box: fields 1-4, zig-zag 32-bit values sign-extended into the box's four int64.
// Serial point: 3 x and 4 y (zig-zag 32-bit, stored as double), 5 flag (unsigned, 8 bits).
// Point: 1 x and 2 y (zig-zag 32-bit, stored as double).
// Unregistered field numbers are skipped; a registered field with another wire type ends the
// decoding with an error. Points are delta-coded map coordinates, which the consumers add up.
//
// Overlay tile buffer, format version below 2.0: the message part only. From 2.0 on:
//   [uint64 LE A][A bytes: the extra part][uint64 LE B][B bytes: the message part]
//
// A list is filled by one decoding on one thread, read by its consumer, then cleared or released.

#include "Platform/IO/Stream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace tb {

using zp::int64;
using zp::int8;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::uint8;

struct TSerialPoint
{
    uint8 flag = 0;
    double x = 0.0;
    double y = 0.0;
};

// Four int64 in the order of the box message's fields 1 to 4; an empty box has its near edges at
// the far ends of the int32 range.
struct CBox
{
    int64 m_left = 2147483647;
    int64 m_top = -2147483648LL;
    int64 m_right = -2147483648LL;
    int64 m_bottom = 2147483647;
};

struct TGeoTileFeature
{
    uint64 id = 0;
    int8 code = 0;
    zp::vector<TSerialPoint> points;
    zp::vector<uint16> shortValues;
    CBox box;
    zp::Vec2<double> position;
    zp::vector<uint32> keys;
    zp::vector<uint32> values;
};

class TGeoTileDec : public zp::vector<TGeoTileFeature>
{
public:
    TGeoTileDec() = default;

    // Destroys every feature and frees the storage.
    void Release() { release(); }
    // Destroys every feature, keeping the storage.
    void Clear() { clear(); }

    // The top-level decoder's questions, once per group (see _CBMainStructDecoderRef).
    // Every group is decoded: the skip flag stays clear.
    bool OnStructBegin(bool& skip);
    // Appends a feature and registers fields 1 to 8 onto it; false (the decoding then fails)
    // when the feature could not be allocated, so no field is registered onto nothing.
    bool RegisterFields(zp::StructDecoder& decoder);
    // Every group is accepted.
    bool OnStructEnd(uint32 endTag);

    static bool RegisterBoxFields(zp::StructDecoder& decoder, CBox& box);
    static bool RegisterSerialPointFields(zp::StructDecoder& decoder, TSerialPoint& point);
    static bool RegisterPositionFields(zp::StructDecoder& decoder, zp::Vec2<double>& position);

    // The hook names the platform's main decoder calls.
    bool OnDecodeBegin(bool& skip) { return OnStructBegin(skip); }
    bool RegisterFieldDecoders(zp::StructDecoder& decoder) { return RegisterFields(decoder); }
    bool OnDecodeEnd() { return OnStructEnd(0); }
};

// The top-level decoder of a geo tile message, bound to a list.
using GeoTileDecoder = zp::_CBMainStructDecoderRef<TGeoTileDec>;

// Finds the parts of an overlay tile buffer by the overlay's format version (see above). From
// the start of the stream. Below 2.0: everything 0 but the message length (the stream's size),
// the stream left at its start. Otherwise: extra part at 0 (where A's length field stands; its
// bytes begin 8 further) with length A, message after B's length field with length B, the stream
// left at the message. False when the lengths cannot be read or do not fit in the stream (a
// truncated or corrupt buffer).
bool LocateTileParts(zp::Stream& stream, float formatVersion, int64& extraPosition,
                     uint64& extraLength, int64& messagePosition, uint64& messageLength);

} // namespace tb
