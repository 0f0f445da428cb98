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

// A hand-written language table: 5 languages, at most 4 per string, texts of at most 12
// units, records of up to 66 bytes.
struct TLang
{
    const char* tag;
    int32_t variant;
};

// Numbers 1 to 5 (normalised when read: zho becomes cmn-CHN-Hans, cmn-ZZZ-Latn cmn-ZZZ-Hans).
// For a Korean reader zho grades 2 and so does cmn, with either variant.
const TLang kLangs[] = {{"deu-ZZZ-Latn", 0},
                        {"rus-ZZZ-Cyrl", 0},
                        {"zho-ZZZ-Hans", 0},
                        {"cmn-ZZZ-Latn", 256},
                        {"cmn-ZZZ-Latn", 0}};
constexpr uint32_t kL = 5, kLangBits = 3, kCountBits = 2, kMaxLength = 12;

inline Bytes LanguageTable()
{
    Writer w;
    w.U32(0).U16(kL).U16(4).U16(kMaxLength).U32(32).U32(0);
    for (const TLang& l : kLangs) {
        std::string t = l.tag;
        w.Raw(t.substr(0, 3))
            .U8(0)
            .Raw(t.substr(4, 3))
            .U8(0)
            .Raw(t.substr(8, 4))
            .U32(static_cast<uint32_t>(l.variant));
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const TLang& l : kLangs) {
            for (const char* c = l.tag; *c && *c != '-'; ++c)
                w.U16(static_cast<uint8_t>(*c));
            w.U16(0);
        }
    return w.b;
}

// Two literal dictionaries: one context, its only leaf the escape.
inline Bytes LiteralOtm()
{
    Writer w;
    for (int i = 0; i < 2; ++i)
        w.U32(1).U32(0).U16(1).U16(0xFFFB);
    return w.b;
}

} // namespace dbtest
