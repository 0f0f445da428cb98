#pragma once

// A small encoder of elevation tile records for the tests and the fuzz corpus, written from the
// format's description (not from the decoder): the tile record's wire form, zigzag LEB128
// varints, residuals by first-row, first-column and interior prediction in 16-bit arithmetic,
// Rice codes with the lowest bit of each byte first.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace elevtest {

using std::size_t;

using Bytes = std::vector<uint8_t>;

inline void Varint(Bytes& out, uint64_t v)
{
    for (;;) {
        out.push_back(uint8_t((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
        if (v < 0x80)
            return;
        v >>= 7;
    }
}
inline void Zigzag(Bytes& out, int64_t v)
{
    Varint(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
}

// Precision shift and Rice parameter of levels 0 to 17, from the format's table.
inline int Shift(int level)
{
    return level >= 11 ? 2 : level == 10 ? 1 : 0;
}
inline int Rice(int level)
{
    static const int k[18] = {5, 5, 5, 5, 5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1};
    return k[level];
}

// Bits appended lowest first in each byte.
struct BitWriter
{
    Bytes bytes;
    int used = 8;
    void Bit(int b)
    {
        if (used == 8) {
            bytes.push_back(0);
            used = 0;
        }
        if (b)
            bytes.back() |= uint8_t(1 << used);
        ++used;
    }
    void Rice(uint32_t g, int k)
    {
        for (uint32_t q = g >> k; q > 0; --q)
            Bit(1);
        Bit(0);
        for (int i = 0; i < k; ++i)
            Bit(int(g >> i) & 1);
    }
};

// The compressed payload of residuals d (row-major, N x N) with header N, low, high.
inline Bytes PayloadFromResiduals(int64_t n, int64_t low, int64_t high,
                                  const std::vector<int32_t>& d, int k)
{
    Bytes out;
    Zigzag(out, n);
    Zigzag(out, low);
    Zigzag(out, high);
    if (d.empty())
        return out;
    Zigzag(out, d[0]);
    BitWriter bits;
    for (size_t i = 1; i < d.size(); ++i)
        bits.Rice((uint32_t(d[i]) << 1) ^ uint32_t(d[i] >> 31), k);
    out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
    return out;
}

// Residuals of stored samples s (values (height + 432) * 2^A), as the predictor defines them.
inline std::vector<int32_t> Residuals(const std::vector<uint16_t>& s, int n, int shift)
{
    std::vector<int32_t> d(s.size());
    auto at = [&](int r, int c) { return int(s[size_t(r * n + c)]); };
    auto wrap = [](int v) { return int32_t(int16_t(uint16_t(v))); };
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            int predicted;
            if (r == 0 && c == 0)
                predicted = 432 << shift;
            else if (r == 0)
                predicted = c == 1 ? at(0, 0) : 2 * at(0, c - 1) - at(0, c - 2);
            else if (c == 0)
                predicted = r == 1 ? at(0, 0) : 2 * at(r - 1, 0) - at(r - 2, 0);
            else
                predicted = at(r, c - 1) + at(r - 1, c) - at(r - 1, c - 1);
            d[size_t(r * n + c)] = wrap(at(r, c) - predicted);
        }
    return d;
}

// The tile record: 3, field 1, optional field 2 (32 bytes), optional field 3, 4.
inline Bytes Record(uint64_t tileId, const Bytes& payload, const Bytes* value = nullptr)
{
    Bytes out{3, 8};
    Varint(out, tileId);
    if (value) {
        out.push_back(18);
        out.push_back(uint8_t(value->size()));
        out.insert(out.end(), value->begin(), value->end());
    }
    if (!payload.empty()) {
        out.push_back(26);
        Varint(out, payload.size());
        out.insert(out.end(), payload.begin(), payload.end());
    }
    out.push_back(4);
    return out;
}

// An internal (stored) payload: header, padding to 16, samples little-endian.
inline Bytes InternalPayload(int64_t n, int64_t low, int64_t high,
                             const std::vector<int16_t>& samples)
{
    Bytes out;
    Zigzag(out, n);
    Zigzag(out, low);
    Zigzag(out, high);
    out.resize(16, 0);
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return out;
}

} // namespace elevtest
