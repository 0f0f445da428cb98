#pragma once

// Support of the foreign database tests: a small writer of the tile wire form, and a provider
// whose tiles are never outdated unless the test says so.

#include "DataProvider/ForeignDatabaseProvider.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fdwtest {

using Bytes = std::vector<uint8_t>;

inline void Varint(Bytes& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}
inline uint64_t ZigZag(int64_t v)
{
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}
inline void Tag(Bytes& out, uint32_t field, uint32_t wire)
{
    Varint(out, uint64_t(field) << 3 | wire);
}
inline void Blob(Bytes& out, uint32_t field, const Bytes& bytes)
{
    Tag(out, field, 2);
    Varint(out, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}
inline void Packed(Bytes& out, uint32_t field, const std::vector<uint64_t>& values)
{
    if (values.empty())
        return;
    Bytes inner;
    for (uint64_t v : values)
        Varint(inner, v);
    Blob(out, field, inner);
}

struct Feature
{
    uint64_t id = 0;
    int32_t type = 0;
    bool hasType = false;
    int32_t symbolParam = 1;
    bool hasParam = false;
    std::vector<std::pair<int32_t, int32_t>> points; // delta-coded, as written
    std::vector<uint64_t> keys, values, indices, cuts;
};

inline Bytes EncodeFeature(const Feature& f)
{
    Bytes out;
    if (f.id) {
        Tag(out, 1, 0);
        Varint(out, f.id);
    }
    if (f.hasType) {
        Tag(out, 2, 0);
        Varint(out, ZigZag(f.type));
    }
    for (const auto& p : f.points) {
        Bytes point;
        Tag(point, 1, 0);
        Varint(point, ZigZag(p.first));
        Tag(point, 2, 0);
        Varint(point, ZigZag(p.second));
        Blob(out, 3, point);
    }
    Packed(out, 4, f.keys);
    Packed(out, 5, f.values);
    if (f.hasParam) {
        Tag(out, 6, 0);
        Varint(out, ZigZag(f.symbolParam));
    }
    Packed(out, 7, f.indices);
    Packed(out, 8, f.cuts);
    return out;
}

// A string pool of the given strings; offsets receives each string's offset.
inline Bytes Pool(const std::vector<std::string>& strings, std::vector<uint64_t>* offsets = nullptr)
{
    Bytes out;
    for (const std::string& s : strings) {
        if (offsets)
            offsets->push_back(out.size());
        const uint32_t n = uint32_t(s.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(n >> (8 * i)));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// One main message: 0x03, the features, the pool (when any), 0x04.
inline Bytes EncodeTile(const std::vector<Feature>& features, const Bytes& pool = Bytes())
{
    Bytes out{0x03};
    for (const Feature& f : features)
        Blob(out, 1, EncodeFeature(f));
    if (!pool.empty())
        Blob(out, 2, pool);
    out.push_back(0x04);
    return out;
}

// A feature whose absolute points are pts (delta-coded from the corner (left, top)).
inline Feature Absolute(int32_t type, const std::vector<std::pair<int32_t, int32_t>>& pts,
                        int32_t left, int32_t top)
{
    Feature f;
    f.type = type;
    f.hasType = true;
    int32_t px = left, py = top;
    for (const auto& p : pts) {
        f.points.push_back({int32_t(uint32_t(p.first) - uint32_t(px)),
                            int32_t(uint32_t(p.second) - uint32_t(py))});
        px = p.first;
        py = p.second;
    }
    return f;
}

class TestFdwProvider : public dp::CForeignDatabaseProvider
{
public:
    bool IsTileOutdated(const TTilePtr&) override { return m_outdated; }
    bool m_outdated = false;
};

} // namespace fdwtest
