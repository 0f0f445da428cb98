#pragma once

// The elevation tile record and its two payload forms (namespace dp::elevation).
//
// Record (dp::dec::TData of OnlineRecords.h, protobuf wire form between the struct markers 3 and
// 4): field 1 the 64-bit tile id (varint), field 2 a 32-byte value carried unchanged, field 3 the
// payload (not empty).
// Written: 3; 8, id; 18, 32, value (only when its first eight bytes are not all zero); 26,
// length, payload (only when not empty); 4.
//
// Both payloads start with three zigzag LEB128 varints: N (samples per side), low and high
// (whole height units; readers multiply them by 32).
// - Compressed (downloaded): d0 as a zigzag varint, then a bit stream (lowest bit of each byte
//   first) of the N^2 - 1 further residuals as Rice codes of parameter k: q one-bits, a zero-bit,
//   k bits r (lowest first); g = q * 2^k + r; residual = zigzag decoding of g.
// - Internal (stored in the cache): the header, padding to byte 16, then N^2 int16 samples,
//   little-endian, row-major. A sample is (height + 432) * 2^A, A the level's precision shift.
//
// Levels 0 to 17 have parameters (below); records of deeper levels are refused.
// Stateless; any thread.

#include "Platform/IO/MemStream.h"
#include "Platform/Types.h"

namespace dp::elevation {

// Error codes recorded with main code 33 in the thread's last error.
constexpr zp::int32 KErrorMain = 33;
constexpr zp::int32 KErrorRecord = 1;  // the record is not a valid tile record
constexpr zp::int32 KErrorMemory = 2;  // the work block could not be allocated
constexpr zp::int32 KErrorPayload = 3; // the payload is short, malformed or of a level past 17

// Bytes of the internal payload's header (varints and padding).
constexpr zp::uint32 KHeaderBytes = 16;
// Height units are stored with this offset added (before the precision shift).
constexpr zp::int32 KHeightOffset = 432;
constexpr zp::int32 KDeepestLevel = 17;

struct TLevelParams
{
    zp::int32 shift = 0; // A: the sample precision shift
    zp::int32 rice = 0;  // k: the Rice parameter
};

// The parameters of a level 0 to 17; false for other levels.
bool GetLevelParams(zp::int32 level, TLevelParams& out);

// A decoded record: the payload points into the decoded bytes (not copied).
struct TRecord
{
    zp::uint64 tileId = 0;
    zp::uint8 value[32] = {};
    const zp::uint8* payload = nullptr;
    zp::uint64 payloadSize = 0;
};

// False when the bytes are not a record as the core's struct decoder reads it (OnlineRecords.h:
// a field running past the end, field 2 longer than 32 bytes, no payload).
bool DecodeRecord(const zp::uint8* data, zp::uint64 size, TRecord& out);
// Appends the record with the given payload to out; false when out cannot grow.
bool EncodeRecord(const TRecord& record, const zp::uint8* payload, zp::uint64 payloadSize,
                  zp::BinMem& out);

// Reads a zigzag LEB128 varint at data[pos], advancing pos. A varint cut short by end keeps the
// bits read so far and answers false; bits past the 64th are dropped.
bool ReadZigzag(const zp::uint8* data, zp::uint64 size, zp::uint64& pos, zp::int64& value);
bool WriteZigzag(zp::BinMem& out, zp::int64 value);

// Turns a downloaded record into the record to store (the internal payload). An empty record
// gives an empty one. 0 on success, else the sub-code (KErrorRecord, KErrorMemory,
// KErrorPayload); out is then left empty. Nothing is allocated before N has been checked
// against the payload's length.
zp::int32 RepackRecord(const zp::uint8* data, zp::uint64 size, zp::BinMem& out);

} // namespace dp::elevation
