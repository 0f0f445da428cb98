#pragma once

// Packed encodings over a Stream: bit fields, compact integers and base-128 varints.
//
// Bit order: bits are taken and placed from bit 0 to bit 7 of each byte; a run of bits given as
// bytes is packed the same way, bit 0 of the first byte first.
//
// Compact integer, 32-bit: 1 to 4 bytes, little-endian number = (value << 2) | k, k = the count
// of bytes after the first (bits 0-1 of the first byte). Value widths 6, 14, 22, 30 bits; signed
// values are two's complement in that width.
// Compact integer, 16-bit: 1 or 2 bytes, number = (value << 1) | k; value widths 7 or 15 bits.
// Varint: 7-bit groups, least significant first, bit 7 set when another byte follows; zigzag
// maps v to (v << 1) ^ (v >> 31) (16-bit: >> 15) and back by (u >> 1) ^ -(u & 1).
// Varint readers refuse a varint longer than its type can hold (3 bytes for 16-bit values, 5 for
// 32-bit, 10 for 64-bit); the output then holds the groups read so far.
//
// BitStream reads or writes one Stream (not owned), optionally through a caller's block buffer
// (not owned). A writer must be flushed (Flush or the destructor) for its last bytes to reach the
// stream. One thread at a time.

#include "Platform/Types.h"

namespace zp {

class Stream;

class BitStream
{
public:
    // A reader (reading true) or a writer over stream; the buffer is used only when both buffer
    // and size are non-zero.
    BitStream(Stream& stream, bool reading, void* buffer = nullptr, uint64 size = 0);
    // A writer writes its partial byte and its buffered bytes.
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    bool IsReading() const { return m_reading; }

    // --- Reader ---
    // out is the current byte ANDed with the bit's mask (non-zero for a set bit).
    bool ReadBit(uint8* out);
    bool ReadBits(uint8* out, uint64 count);
    // Byte operations start at the next whole byte.
    bool ReadByte(uint8* out);
    bool ReadBytes(void* out, uint64 n);
    bool Skip(uint64 n);
    bool SkipBytes(uint64 n);
    void AlignRead() { m_bitState = kFetch; }
    // Seeks the stream back over read-ahead bytes so that it stands where the reader is.
    bool ReturnUnread();

    // --- Writer ---
    bool WriteBit(bool bit);
    bool WriteBits(const uint8* data, uint64 count);
    bool WriteBytes(const void* data, uint64 n);
    bool Flush();

    // Logical position: the stream's position corrected by the buffered bytes.
    int64 Tell() const;

    // --- Compact integers ---
    bool ReadCompactInt32(int32* out, bool isSigned);
    bool WriteCompactInt32(int32 value, bool isSigned);
    bool ReadCompactInt16(int16* out, bool isSigned);
    bool WriteCompactInt16(int32 value, bool isSigned);

    // --- Varints, byte-aligned (a partly used byte is dropped first) ---
    bool ReadVarUInt32(uint32* out);
    bool ReadVarUInt16(uint16* out);
    bool ReadVarSInt32(int32* out);
    bool ReadVarSInt16(int16* out);
    // --- Varints at any bit position ---
    bool ReadBitVarUInt32(uint32* out);
    bool ReadBitVarUInt16(uint16* out);
    bool ReadBitVarSInt32(int32* out);
    bool ReadBitVarSInt16(int16* out);
    bool WriteBitVarUInt32(uint32 value);
    bool WriteBitVarUInt16(uint16 value);
    bool WriteBitVarSInt32(int32 value);
    bool WriteBitVarSInt16(int16 value);

private:
    static constexpr int32 kFetch = 256; // reader: a new byte must be fetched first

    bool FetchByte();         // reader: next byte into m_current
    bool PutByte(uint8 byte); // writer: one byte to the buffer or the stream
    bool FlushPartial();      // writer: a partly filled current byte goes out
    bool FlushBuffer();       // writer: the buffered bytes go out
    // reader: n bytes through the buffer into dst (null dst: the bytes are skipped)
    bool TakeBuffered(uint8* dst, uint64 n);
    bool ReadBitByte(uint8* out);
    bool WriteBitByte(uint8 byte);
    template <typename T, int32 MaxBytes, bool Bits> bool ReadVar(T* out);
    template <typename T> bool WriteBitVar(T value);

    Stream* m_stream;
    uint8 m_current = 0;
    int32 m_bitState = 0;
    uint8* m_buffer = nullptr;
    uint64 m_bufferSize = 0;
    uint8* m_cursor = nullptr;
    uint8* m_end = nullptr;
    bool m_reading;
};

// Extra bytes (0 to 3) the value needs with flagBits flag bits in its first byte, or -1 when it
// does not fit in four bytes.
int32 CompactSize(int32 value, uint32 flagBits, bool isSigned);

// Compact integers straight on a stream.
bool WriteCompactInt32(Stream& stream, int32 value, bool isSigned);
bool ReadCompactInt32(Stream& stream, int32* out, bool isSigned);
bool SkipCompactInt32(Stream& stream);
bool WriteCompactInt16(Stream& stream, int32 value, bool isSigned);
bool ReadCompactInt16(Stream& stream, int16* out, bool isSigned);
bool SkipCompactInt16(Stream& stream);

// One varint at data; the bytes it took, or 0 when it runs longer than its type allows (5 bytes
// for 32-bit, 10 for 64-bit) or past end (when end is given).
uint32 DecodeVarUInt32(const uint8* data, uint32* out, const uint8* end = nullptr);
uint32 DecodeVarUInt64(const uint8* data, uint64* out, const uint8* end = nullptr);

inline uint32 ZigZagEncode32(int32 v)
{
    return (static_cast<uint32>(v) << 1) ^ static_cast<uint32>(v >> 31);
}
inline int32 ZigZagDecode32(uint32 u)
{
    return static_cast<int32>((u >> 1) ^ (0u - (u & 1)));
}
inline uint16 ZigZagEncode16(int16 v)
{
    return static_cast<uint16>((static_cast<uint16>(v) << 1) ^ static_cast<uint16>(v >> 15));
}
inline int16 ZigZagDecode16(uint16 u)
{
    return static_cast<int16>((u >> 1) ^ (0u - (u & 1)));
}
inline uint64 ZigZagEncode64(int64 v)
{
    return (static_cast<uint64>(v) << 1) ^ static_cast<uint64>(v >> 63);
}
inline int64 ZigZagDecode64(uint64 u)
{
    return static_cast<int64>((u >> 1) ^ (0ull - (u & 1)));
}

} // namespace zp
