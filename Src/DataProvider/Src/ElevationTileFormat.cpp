// The elevation tile record, its compressed payload and the repacking into the internal form.

#include "DataProvider/ElevationTileFormat.h"

#include "DataProvider/OnlineRecords.h"

#include "Platform/Alloc/MemMgr.h"
#include "QTreeTools/QTreeIdOps.h"

#include <cstring>

namespace dp::elevation {

namespace {

bool ReadVarint(const zp::uint8* data, zp::uint64 size, zp::uint64& pos, zp::uint64& value)
{
    value = 0;
    for (zp::uint32 shift = 0; pos < size; shift += 7) {
        const zp::uint8 byte = data[pos++];
        if (shift < 64)
            value |= zp::uint64(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

bool WriteVarint(zp::BinMem& out, zp::uint64 value)
{
    zp::uint8 bytes[10];
    zp::uint32 n = 0;
    do {
        bytes[n] = zp::uint8((value & 0x7F) | (value >= 0x80 ? 0x80 : 0));
        value >>= 7;
        ++n;
    } while (value != 0);
    return out.Write(bytes, n) == n;
}

// Reads the bits of the residual stream, lowest bit of each byte first; never reads past end.
class CBitReader
{
public:
    CBitReader(const zp::uint8* data, zp::uint64 size) : m_data(data), m_size(size) {}

    // The Rice code of parameter k (at most 31); false when the stream ends inside it or its
    // value would not fit 32 bits.
    bool ReadRice(zp::uint32 k, zp::uint32& value)
    {
        Refill();
        // Fast path: the whole code is buffered.
        const zp::uint64 inverted = ~m_acc;
        zp::uint32 ones = inverted == 0 ? 64u : zp::uint32(__builtin_ctzll(inverted));
        if (ones + 1 + k <= m_bits) {
            const zp::uint64 rest = ((m_acc >> ones) >> 1) & ((zp::uint64(1) << k) - 1);
            value = zp::uint32((zp::uint64(ones) << k) | rest);
            Drop(ones + 1 + k);
            return true;
        }
        zp::uint64 run = 0;
        for (;;) {
            if (m_bits == 0)
                return false;
            ones = (~m_acc) == 0 ? 64u : zp::uint32(__builtin_ctzll(~m_acc));
            if (ones < m_bits) {
                run += ones;
                Drop(ones + 1);
                break;
            }
            run += m_bits;
            Drop(m_bits);
            if ((run << k) > 0xFFFFFFFFull)
                return false;
            Refill();
        }
        if ((run << k) > 0xFFFFFFFFull)
            return false;
        Refill();
        if (m_bits < k)
            return false;
        const zp::uint64 rest = m_acc & ((zp::uint64(1) << k) - 1);
        Drop(k);
        value = zp::uint32((run << k) | rest);
        return true;
    }

private:
    // Bits above m_bits may already hold the stream's next bits: OR-ing them again is harmless.
    void Refill()
    {
        if (m_bits <= 56 && m_size - m_pos >= 8) {
            zp::uint64 word;
            std::memcpy(&word, m_data + m_pos, sizeof(word));
            m_acc |= word << m_bits;
            const zp::uint32 bytes = (63 - m_bits) >> 3;
            m_pos += bytes;
            m_bits += bytes * 8;
            return;
        }
        while (m_bits <= 56 && m_pos < m_size) {
            m_acc |= zp::uint64(m_data[m_pos++]) << m_bits;
            m_bits += 8;
        }
    }
    void Drop(zp::uint32 n)
    {
        m_acc = n >= 64 ? 0 : m_acc >> n;
        m_bits -= n;
    }

    const zp::uint8* m_data;
    zp::uint64 m_size;
    zp::uint64 m_pos = 0;
    zp::uint64 m_acc = 0;
    zp::uint32 m_bits = 0;
};

// Frees the work block on every exit.
struct TBlock
{
    explicit TBlock(zp::uint64 size) : m_ptr(zp::CoreAlloc(size)) {}
    ~TBlock() { zp::CoreFree(m_ptr); }
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;
    void* m_ptr;
};

// Largest N accepted before its square is formed: more samples than any payload can carry.
constexpr zp::int64 KMaxSide = 1 << 24;

} // namespace

bool GetLevelParams(zp::int32 level, TLevelParams& out)
{
    // Indexed by level 0 to 17: A, and k = max(0, B + A - C).
    static const zp::int8 KShift[18] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2};
    static const zp::int8 KRice[18] = {5, 5, 5, 5, 5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1};
    if (level < 0 || level > KDeepestLevel)
        return false;
    out.shift = KShift[level];
    out.rice = KRice[level];
    return true;
}

bool ReadZigzag(const zp::uint8* data, zp::uint64 size, zp::uint64& pos, zp::int64& value)
{
    zp::uint64 raw = 0;
    const bool whole = ReadVarint(data, size, pos, raw);
    value = zp::int64(raw >> 1) ^ -zp::int64(raw & 1);
    return whole;
}

bool WriteZigzag(zp::BinMem& out, zp::int64 value)
{
    return WriteVarint(out, (zp::uint64(value) << 1) ^ zp::uint64(value >> 63));
}

bool DecodeRecord(const zp::uint8* data, zp::uint64 size, TRecord& out)
{
    out = TRecord();
    if (size == 0 || size > 0xFFFFFFFFull)
        return false;
    zp::BinMem record(data, size, false);
    dec::TData decoded;
    if (!dec::DecodeData(record, decoded) || decoded.payloadOffset < 0 ||
        zp::uint64(decoded.payloadOffset) + decoded.payloadSize > size)
        return false;
    out.tileId = decoded.tileId;
    std::memcpy(out.value, decoded.hash, sizeof(out.value));
    out.payload = data + decoded.payloadOffset;
    out.payloadSize = decoded.payloadSize;
    return true;
}

bool EncodeRecord(const TRecord& record, const zp::uint8* payload, zp::uint64 payloadSize,
                  zp::BinMem& out)
{
    if (payloadSize > 0xFFFFFFFFull)
        return false;
    bool hasValue = false;
    for (zp::uint32 i = 0; i < 8; ++i)
        hasValue = hasValue || record.value[i] != 0;
    return dec::EncodeData(out, record.tileId, hasValue ? record.value : nullptr, payload,
                           zp::uint32(payloadSize));
}

zp::int32 RepackRecord(const zp::uint8* data, zp::uint64 size, zp::BinMem& out)
{
    out.SetSize(0);
    if (size == 0)
        return 0;
    TRecord record;
    if (!DecodeRecord(data, size, record))
        return KErrorRecord;
    TLevelParams params;
    const zp::int32 level = qttools::GetTileLevel64(record.tileId);
    if (!GetLevelParams(level, params))
        return KErrorPayload;

    const zp::uint8* payload = record.payload;
    const zp::uint64 payloadSize = record.payloadSize;
    zp::uint64 pos = 0;
    zp::int64 side = 0, low = 0, high = 0;
    if (!ReadZigzag(payload, payloadSize, pos, side) ||
        !ReadZigzag(payload, payloadSize, pos, low) || !ReadZigzag(payload, payloadSize, pos, high))
        return KErrorPayload;
    // d0 takes a byte at least; each further residual k + 1 bits at least.
    if (side < 2 || side > KMaxSide || pos >= payloadSize)
        return KErrorPayload;
    const zp::uint64 count = zp::uint64(side) * zp::uint64(side);
    const zp::uint64 needBits = (count - 1) * zp::uint64(params.rice + 1);
    if (needBits > (payloadSize - pos - 1) * 8)
        return KErrorPayload;

    // One block: the residuals, then the output's header and samples.
    const zp::uint64 outBytes = KHeaderBytes + 2 * count;
    TBlock block(4 * count + (outBytes > 16384 ? outBytes : 16384));
    if (!block.m_ptr)
        return KErrorMemory;
    zp::int32* residuals = static_cast<zp::int32*>(block.m_ptr);
    zp::uint8* output = reinterpret_cast<zp::uint8*>(residuals + count);

    zp::int64 first = 0;
    if (!ReadZigzag(payload, payloadSize, pos, first))
        return KErrorPayload;
    residuals[0] = zp::int32(zp::uint32(zp::uint64(first)));
    CBitReader bits(payload + pos, payloadSize - pos);
    const zp::uint32 k = zp::uint32(params.rice);
    for (zp::uint64 i = 1; i < count; ++i) {
        zp::uint32 g = 0;
        if (!bits.ReadRice(k, g))
            return KErrorPayload;
        residuals[i] = zp::int32(g >> 1) ^ -zp::int32(g & 1);
    }

    // The samples, in 16-bit arithmetic that wraps.
    const zp::uint64 n = zp::uint64(side);
    zp::uint16* s = reinterpret_cast<zp::uint16*>(output + KHeaderBytes);
    auto d = [&](zp::uint64 at) { return zp::uint16(zp::uint32(residuals[at])); };
    s[0] = zp::uint16(d(0) + zp::uint16(KHeightOffset << params.shift));
    s[1] = zp::uint16(s[0] + d(1));
    for (zp::uint64 c = 2; c < n; ++c)
        s[c] = zp::uint16(2 * s[c - 1] - s[c - 2] + d(c));
    s[n] = zp::uint16(s[0] + d(n));
    for (zp::uint64 r = 2; r < n; ++r)
        s[r * n] = zp::uint16(2 * s[(r - 1) * n] - s[(r - 2) * n] + d(r * n));
    for (zp::uint64 r = 1; r < n; ++r)
        for (zp::uint64 c = 1; c < n; ++c) {
            const zp::uint64 at = r * n + c;
            s[at] = zp::uint16(s[at - 1] + s[at - n] - s[at - n - 1] + d(at));
        }
    // Little-endian on disk: the host order here.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are stored little-endian");

    // Header values too wide for the 16 header bytes cannot be stored.
    zp::BinMem header(zp::uint64(32), 32);
    if (!WriteZigzag(header, side) || !WriteZigzag(header, low) || !WriteZigzag(header, high) ||
        header.GetSize() > zp::int64(KHeaderBytes))
        return KErrorPayload;
    std::memset(output, 0, KHeaderBytes);
    std::memcpy(output, header.GetData(), zp::uint64(header.GetSize()));

    if (!EncodeRecord(record, output, outBytes, out)) {
        out.SetSize(0);
        return KErrorMemory;
    }
    return 0;
}

} // namespace dp::elevation
