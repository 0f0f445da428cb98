#pragma once

// Header files assembled in a test from sections: the writer's own sections (parsed out of its
// fixture) mixed with hand-written ones.

#include <cstdint>
#include <string>
#include <vector>

namespace dbtest {

using Bytes = std::vector<uint8_t>;

struct TSection
{
    uint8_t id;
    Bytes payload;
};

inline std::vector<TSection> ParseSections(const Bytes& file)
{
    std::vector<TSection> out;
    size_t pos = 0;
    while (pos + 5 <= file.size()) {
        uint32_t length = uint32_t(file[pos + 1]) | uint32_t(file[pos + 2]) << 8 |
                          uint32_t(file[pos + 3]) << 16 | uint32_t(file[pos + 4]) << 24;
        out.push_back({file[pos], Bytes(file.begin() + long(pos) + 5,
                                        file.begin() + long(pos) + 5 + long(length))});
        pos += 5 + length;
    }
    return out;
}

inline Bytes BuildHeader(const std::vector<TSection>& sections)
{
    Bytes out;
    for (const TSection& s : sections) {
        out.push_back(s.id);
        uint32_t n = static_cast<uint32_t>(s.payload.size());
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(n >> (8 * i)));
        out.insert(out.end(), s.payload.begin(), s.payload.end());
    }
    return out;
}

inline const TSection* FindSection(const std::vector<TSection>& sections, uint8_t id)
{
    for (const TSection& s : sections)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Little-endian and varint appenders for hand-written payloads.
struct Writer
{
    Bytes b;
    Writer& U8(uint32_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Writer& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    Writer& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    Writer& Var(uint64_t v)
    {
        do {
            uint8_t g = v & 0x7F;
            v >>= 7;
            U8(v ? g | 0x80 : g);
        } while (v);
        return *this;
    }
    Writer& Raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

// Bits least significant first.
struct BitWriter
{
    Bytes b;
    size_t n = 0;
    BitWriter& Bit(uint32_t v)
    {
        if (n % 8 == 0)
            b.push_back(0);
        if (v & 1)
            b.back() |= static_cast<uint8_t>(1u << (n % 8));
        ++n;
        return *this;
    }
    BitWriter& Field(uint64_t v, uint32_t width)
    {
        for (uint32_t i = 0; i < width; ++i)
            Bit(static_cast<uint32_t>(v >> i));
        return *this;
    }
};

} // namespace dbtest
