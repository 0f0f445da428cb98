#pragma once

// The protobuf-wire records of the online tile protocol (framed 0x03 ... 0x04 like every main
// message of the struct coder): the information reply (dp::TInfo), the status part and the tile
// record of a tiles reply (dp::dec::TStatus, dp::dec::TData) and the foreign-data reply's entries
// (dp::online::TTilesData).
//
//   TInfo      1 dataset time in ms (version = time / 1000), 2 validity in s, 3 the dataset's
//              information block (kept as offset and length), 4 send-hashes flag
//   TStatus    1 reply time in ms (stamp = time / 1000; a stamp of 0 is invalid), 2 unused,
//              3 repeated ids of requested tiles that did not change
//   TData      1 tile id, 2 content hash (32 bytes), 3 payload (kept as offset and length, not
//              empty)
//   TTilesData entries of 1 tile id, 2 hash (at most 32 bytes), 3 data (bytes, may be empty)
//
// Every length is bounded by the bytes of the record: a field that claims more fails the decode.
// Offsets are positions in the stream that was decoded.
//
// Threads: free functions over the caller's streams; any thread.

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace dp {

struct TInfo
{
    zp::uint64 timeMs = 0;
    zp::uint32 validity = 0;
    zp::int64 blockOffset = 0;
    zp::uint32 blockSize = 0; // 0: the reply has no information block
    bool sendHashes = false;

    zp::uint32 GetVersion() const { return zp::uint32(timeMs / 1000); }
};

// Decodes one information reply from the stream's position; false when it does not decode.
bool DecodeInfo(zp::BinMem& reply, TInfo& out);

namespace dec {

constexpr zp::uint32 KHashSize = 32;

struct TStatus
{
    zp::uint64 timeMs = 0;
    zp::uint32 value2 = 0;
    zp::vector<zp::uint64> unchanged;

    zp::uint32 GetStamp() const { return zp::uint32(timeMs / 1000); }
};

// One status part; false when it does not decode or its stamp is 0 (a time below 1000 ms).
bool DecodeStatus(const zp::uint8* data, zp::uint32 length, TStatus& out);

struct TData
{
    zp::uint64 tileId = 0;
    zp::uint8 hash[KHashSize] = {};
    zp::int64 payloadOffset = 0;
    zp::uint32 payloadSize = 0;

    // The hash counts as present when its first 8 bytes are not all zero.
    bool HasHash() const;
};

// One tile record from the stream's position; false when it does not decode or its payload is
// missing or empty.
bool DecodeData(zp::BinMem& record, TData& out);
// Appends a record of the tile id, the hash (none: left out) and the payload.
bool EncodeData(zp::BinMem& out, zp::uint64 tileId, const zp::uint8* hash, const void* payload,
                zp::uint32 size);

} // namespace dec

namespace online {

struct TTileEntry
{
    zp::uint64 tileId = 0;
    zp::uint8 hash[dec::KHashSize] = {};
    bool hasHash = false;
    zp::int64 dataOffset = 0; // in the decoded stream
    zp::uint32 dataSize = 0;
};

// The foreign-data reply: entries in order. Valid when at least one entry decodes; decoding
// stops at the first entry that does not.
bool DecodeTilesData(zp::BinMem& reply, zp::vector<TTileEntry>& out);

} // namespace online
} // namespace dp
