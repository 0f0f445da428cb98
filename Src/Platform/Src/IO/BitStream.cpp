// Bit streams, compact integers and varints.

#include "Platform/IO/BitStream.h"
#include "Platform/IO/Stream.h"

#include <cstring>

namespace zp {

namespace {

// Two's complement sign extension of the low bits of v.
int32 SignExtend(uint32 v, uint32 bits)
{
    uint32 shift = 32 - bits;
    return static_cast<int32>(v << shift) >> shift;
}

// Value of a 32-bit compact integer from its little-endian number of k + 1 bytes.
int32 CompactValue32(uint32 number, uint32 k, bool isSigned)
{
    uint32 v = number >> 2;
    return isSigned ? SignExtend(v, 8 * (k + 1) - 2) : static_cast<int32>(v);
}

int16 CompactValue16(uint32 number, uint32 k, bool isSigned)
{
    uint32 v = number >> 1;
    return static_cast<int16>(isSigned ? SignExtend(v, k ? 15 : 7) : static_cast<int32>(v));
}

// Extra bytes of a compact 16-bit value: 0, 1 or -1.
int32 CompactSize16(int32 value, bool isSigned)
{
    int32 k = CompactSize(static_cast<int16>(value), 1, isSigned);
    return k == 0 || k == 1 ? k : -1;
}

template <typename T> uint32 DecodeVar(const uint8* data, T* out, const uint8* end, uint32 maxBytes)
{
    uint64 value = 0;
    for (uint32 i = 0; i < maxBytes; ++i) {
        if (end && data + i >= end)
            break;
        uint8 b = data[i];
        value |= uint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *out = static_cast<T>(value);
            return i + 1;
        }
    }
    *out = static_cast<T>(value);
    return 0;
}

} // namespace

int32 CompactSize(int32 value, uint32 flagBits, bool isSigned)
{
    if (flagBits > 7)
        return -1;
    if (isSigned) {
        int64 d = int64(1) << (7 - flagBits);
        int64 v = value;
        for (int32 k = 0; k < 4; ++k, d <<= 8)
            if (v >= -d && v < d)
                return k;
        return -1;
    }
    uint64 d = uint64(1) << (8 - flagBits);
    uint64 v = static_cast<uint32>(value);
    for (int32 k = 0; k < 4; ++k, d <<= 8)
        if (v < d)
            return k;
    return -1;
}

// --- BitStream ---

BitStream::BitStream(Stream& stream, bool reading, void* buffer, uint64 size)
    : m_stream(&stream), m_bitState(reading ? kFetch : 0), m_reading(reading)
{
    if (buffer && size) {
        m_buffer = static_cast<uint8*>(buffer);
        m_bufferSize = size;
    }
    m_cursor = m_end = m_buffer;
}

BitStream::~BitStream()
{
    if (!m_reading) {
        bool ok = FlushPartial() && FlushBuffer();
        if (ok) {
            m_current = 0;
            m_bitState = 0;
        }
    }
    m_buffer = m_cursor = m_end = nullptr;
    m_bufferSize = 0;
}

bool BitStream::FetchByte()
{
    if (!m_buffer)
        return m_stream->Read(m_current);
    if (m_cursor == m_end) {
        uint64 got = m_stream->Read(m_buffer, m_bufferSize);
        if (got == 0)
            return false;
        m_cursor = m_buffer;
        m_end = m_buffer + got;
    }
    m_current = *m_cursor++;
    return true;
}

bool BitStream::ReadBit(uint8* out)
{
    if (!m_reading)
        return false;
    if (m_bitState == kFetch) {
        if (!FetchByte())
            return false;
        m_bitState = 1;
    }
    *out = m_current & static_cast<uint8>(m_bitState);
    m_bitState <<= 1;
    return true;
}

bool BitStream::ReadBits(uint8* out, uint64 count)
{
    if (!m_reading)
        return false;
    if (count)
        out[0] = 0;
    for (uint64 i = 0; i < count; ++i) {
        uint8 bit;
        if (!ReadBit(&bit))
            return false;
        if ((i & 7) == 0)
            out[i >> 3] = 0;
        if (bit)
            out[i >> 3] |= static_cast<uint8>(1u << (i & 7));
    }
    return true;
}

bool BitStream::ReadByte(uint8* out)
{
    m_bitState = kFetch;
    if (!FetchByte())
        return false;
    *out = m_current;
    return true;
}

bool BitStream::ReadBytes(void* out, uint64 n)
{
    uint8* dst = static_cast<uint8*>(out);
    if (n == 1)
        return ReadByte(dst);
    m_bitState = kFetch;
    if (!m_buffer)
        return m_stream->Read(dst, n) == n;
    return TakeBuffered(dst, n);
}

bool BitStream::TakeBuffered(uint8* dst, uint64 n)
{
    while (n) {
        if (m_cursor == m_end) {
            uint64 got = m_stream->Read(m_buffer, m_bufferSize);
            if (got == 0)
                return false;
            m_cursor = m_buffer;
            m_end = m_buffer + got;
        }
        uint64 take = static_cast<uint64>(m_end - m_cursor);
        if (take > n)
            take = n;
        if (dst) {
            std::memcpy(dst, m_cursor, take);
            dst += take;
        }
        m_cursor += take;
        n -= take;
    }
    return true;
}

bool BitStream::Skip(uint64 n)
{
    if (!m_reading)
        return false;
    m_bitState = kFetch;
    uint64 left = static_cast<uint64>(m_end - m_cursor);
    if (left < n) {
        m_cursor = m_end;
        return m_stream->Skip(static_cast<int64>(n - left));
    }
    m_cursor += n;
    return true;
}

bool BitStream::SkipBytes(uint64 n)
{
    if (n == 1) {
        uint8 b;
        return ReadByte(&b);
    }
    m_bitState = kFetch;
    if (!m_buffer)
        return m_stream->Skip(static_cast<int64>(n));
    return TakeBuffered(nullptr, n);
}

bool BitStream::ReturnUnread()
{
    if (m_cursor < m_end)
        return m_stream->Seek(-static_cast<int64>(m_end - m_cursor), SeekFromCurrent);
    return true;
}

bool BitStream::PutByte(uint8 byte)
{
    if (!m_buffer)
        return m_stream->Write(byte);
    if (m_cursor == m_buffer + m_bufferSize && !FlushBuffer())
        return false;
    *m_cursor++ = byte;
    return true;
}

bool BitStream::FlushPartial()
{
    if (m_bitState == 0)
        return true;
    if (!PutByte(m_current))
        return false;
    m_current = 0;
    m_bitState = 0;
    return true;
}

bool BitStream::FlushBuffer()
{
    uint64 n = static_cast<uint64>(m_cursor - m_buffer);
    if (n == 0)
        return true;
    if (m_stream->Write(m_buffer, n) != n)
        return false;
    m_cursor = m_buffer;
    return true;
}

bool BitStream::WriteBit(bool bit)
{
    if (m_reading)
        return false;
    if (m_bitState == 0)
        m_current = 0;
    if (bit)
        m_current |= static_cast<uint8>(1u << m_bitState);
    if (m_bitState == 7) {
        if (!PutByte(m_current))
            return false;
        m_current = 0;
        m_bitState = 0;
    } else {
        ++m_bitState;
    }
    return true;
}

bool BitStream::WriteBits(const uint8* data, uint64 count)
{
    if (m_reading)
        return false;
    for (uint64 i = 0; i < count; ++i)
        if (!WriteBit((data[i >> 3] >> (i & 7)) & 1))
            return false;
    return true;
}

bool BitStream::WriteBytes(const void* data, uint64 n)
{
    if (m_reading || !FlushPartial())
        return false;
    const uint8* src = static_cast<const uint8*>(data);
    if (!m_buffer)
        return m_stream->Write(src, n) == n;
    for (uint64 i = 0; i < n; ++i)
        if (!PutByte(src[i]))
            return false;
    return true;
}

bool BitStream::Flush()
{
    if (m_reading)
        return true;
    if (!FlushPartial() || !FlushBuffer())
        return false;
    m_current = 0;
    m_bitState = 0;
    return true;
}

int64 BitStream::Tell() const
{
    int64 at = m_stream->Tell();
    if (m_reading)
        return at - (m_end - m_cursor);
    return at + (m_cursor - m_buffer);
}

bool BitStream::ReadCompactInt32(int32* out, bool isSigned)
{
    uint8 b;
    if (!ReadByte(&b))
        return false;
    uint32 k = b & 3;
    uint32 number = b;
    for (uint32 i = 1; i <= k; ++i) {
        if (!ReadByte(&b))
            return false;
        number |= uint32(b) << (8 * i);
    }
    *out = CompactValue32(number, k, isSigned);
    return true;
}

bool BitStream::WriteCompactInt32(int32 value, bool isSigned)
{
    int32 k = CompactSize(value, 2, isSigned);
    if (k < 0 || m_reading || !FlushPartial())
        return false;
    uint32 number = (static_cast<uint32>(value) << 2) | static_cast<uint32>(k);
    for (int32 i = 0; i <= k; ++i)
        if (!PutByte(static_cast<uint8>(number >> (8 * i))))
            return false;
    return true;
}

bool BitStream::ReadCompactInt16(int16* out, bool isSigned)
{
    uint8 b;
    if (!ReadByte(&b))
        return false;
    uint32 k = b & 1;
    uint32 number = b;
    if (k) {
        if (!ReadByte(&b))
            return false;
        number |= uint32(b) << 8;
    }
    *out = CompactValue16(number, k, isSigned);
    return true;
}

bool BitStream::WriteCompactInt16(int32 value, bool isSigned)
{
    int32 k = CompactSize16(value, isSigned);
    if (k < 0 || m_reading || !FlushPartial())
        return false;
    if (!PutByte(static_cast<uint8>((static_cast<uint32>(value) << 1) | static_cast<uint32>(k))))
        return false;
    return k == 0 || PutByte(static_cast<uint8>(static_cast<uint32>(value) >> 7));
}

bool BitStream::ReadBitByte(uint8* out)
{
    uint8 byte = 0;
    for (uint32 i = 0; i < 8; ++i) {
        uint8 bit;
        if (!ReadBit(&bit))
            return false;
        if (bit)
            byte |= static_cast<uint8>(1u << i);
    }
    *out = byte;
    return true;
}

bool BitStream::WriteBitByte(uint8 byte)
{
    for (uint32 i = 0; i < 8; ++i)
        if (!WriteBit((byte >> i) & 1))
            return false;
    return true;
}

template <typename T, int32 MaxBytes, bool Bits> bool BitStream::ReadVar(T* out)
{
    uint64 value = 0;
    for (int32 i = 0; i < MaxBytes; ++i) {
        uint8 b;
        bool ok = Bits ? ReadBitByte(&b) : ReadByte(&b);
        if (!ok)
            break;
        value |= uint64(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *out = static_cast<T>(value);
            return true;
        }
    }
    *out = static_cast<T>(value);
    return false;
}

template <typename T> bool BitStream::WriteBitVar(T value)
{
    if (m_reading)
        return false;
    uint64 v = value;
    do {
        uint8 byte = static_cast<uint8>(v & 0x7F);
        v >>= 7;
        if (v)
            byte |= 0x80;
        if (!WriteBitByte(byte))
            return false;
    } while (v);
    return true;
}

bool BitStream::ReadVarUInt32(uint32* out)
{
    return ReadVar<uint32, 5, false>(out);
}
bool BitStream::ReadVarUInt16(uint16* out)
{
    return ReadVar<uint16, 3, false>(out);
}
bool BitStream::ReadVarSInt32(int32* out)
{
    uint32 u = 0;
    bool ok = ReadVar<uint32, 5, false>(&u);
    *out = ZigZagDecode32(u);
    return ok;
}
bool BitStream::ReadVarSInt16(int16* out)
{
    uint16 u = 0;
    bool ok = ReadVar<uint16, 3, false>(&u);
    *out = ZigZagDecode16(u);
    return ok;
}
bool BitStream::ReadBitVarUInt32(uint32* out)
{
    return m_reading && ReadVar<uint32, 5, true>(out);
}
bool BitStream::ReadBitVarUInt16(uint16* out)
{
    return m_reading && ReadVar<uint16, 3, true>(out);
}
bool BitStream::ReadBitVarSInt32(int32* out)
{
    uint32 u = 0;
    if (!m_reading)
        return false;
    bool ok = ReadVar<uint32, 5, true>(&u);
    *out = ZigZagDecode32(u);
    return ok;
}
bool BitStream::ReadBitVarSInt16(int16* out)
{
    uint16 u = 0;
    if (!m_reading)
        return false;
    bool ok = ReadVar<uint16, 3, true>(&u);
    *out = ZigZagDecode16(u);
    return ok;
}
bool BitStream::WriteBitVarUInt32(uint32 value)
{
    return WriteBitVar(value);
}
bool BitStream::WriteBitVarUInt16(uint16 value)
{
    return WriteBitVar(value);
}
bool BitStream::WriteBitVarSInt32(int32 value)
{
    return WriteBitVar(ZigZagEncode32(value));
}
bool BitStream::WriteBitVarSInt16(int16 value)
{
    return WriteBitVar(ZigZagEncode16(value));
}

// --- Compact integers straight on a stream ---

bool WriteCompactInt32(Stream& stream, int32 value, bool isSigned)
{
    int32 k = CompactSize(value, 2, isSigned);
    if (k < 0)
        return false;
    uint32 number = (static_cast<uint32>(value) << 2) | static_cast<uint32>(k);
    uint8 bytes[4];
    for (int32 i = 0; i <= k; ++i)
        bytes[i] = static_cast<uint8>(number >> (8 * i));
    uint64 n = static_cast<uint64>(k) + 1;
    return stream.Write(bytes, n) == n;
}

bool ReadCompactInt32(Stream& stream, int32* out, bool isSigned)
{
    *out = 0;
    uint8 first;
    if (!stream.Read(first))
        return false;
    uint32 k = first & 3;
    uint8 bytes[4] = {first, 0, 0, 0};
    if (k && stream.Read(bytes + 1, k) != k)
        return false;
    uint32 number =
        bytes[0] | (uint32(bytes[1]) << 8) | (uint32(bytes[2]) << 16) | (uint32(bytes[3]) << 24);
    *out = CompactValue32(number, k, isSigned);
    return true;
}

bool SkipCompactInt32(Stream& stream)
{
    uint8 first;
    if (!stream.Read(first))
        return false;
    return (first & 3) == 0 || stream.Skip(first & 3);
}

bool WriteCompactInt16(Stream& stream, int32 value, bool isSigned)
{
    int32 k = CompactSize16(value, isSigned);
    if (k < 0)
        return false;
    uint8 bytes[2] = {static_cast<uint8>((static_cast<uint32>(value) << 1) | uint32(k)),
                      static_cast<uint8>(static_cast<uint32>(value) >> 7)};
    uint64 n = static_cast<uint64>(k) + 1;
    return stream.Write(bytes, n) == n;
}

bool ReadCompactInt16(Stream& stream, int16* out, bool isSigned)
{
    *out = 0;
    uint8 first;
    if (!stream.Read(first))
        return false;
    uint32 k = first & 1;
    uint32 number = first;
    if (k) {
        uint8 second;
        if (!stream.Read(second))
            return false;
        number |= uint32(second) << 8;
    }
    *out = CompactValue16(number, k, isSigned);
    return true;
}

bool SkipCompactInt16(Stream& stream)
{
    uint8 first;
    if (!stream.Read(first))
        return false;
    return (first & 1) == 0 || stream.Skip(1);
}

uint32 DecodeVarUInt32(const uint8* data, uint32* out, const uint8* end)
{
    return DecodeVar(data, out, end, 5);
}

uint32 DecodeVarUInt64(const uint8* data, uint64* out, const uint8* end)
{
    return DecodeVar(data, out, end, 10);
}

} // namespace zp
