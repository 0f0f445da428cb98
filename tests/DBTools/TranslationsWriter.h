#pragma once

// Writes "Translations.proto" fixtures from the format's description (wire format by hand, raw
// deflate through zlib), independently of the reader under test.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dbtest {

using Bytes = std::string;

inline void Varint(Bytes& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}
inline void Tag(Bytes& out, uint32_t field, uint32_t wire) { Varint(out, (uint64_t(field) << 3) | wire); }
inline void Field(Bytes& out, uint32_t field, const Bytes& payload)
{
    Tag(out, field, 2);
    Varint(out, payload.size());
    out += payload;
}
inline void VarintField(Bytes& out, uint32_t field, uint64_t v)
{
    Tag(out, field, 0);
    Varint(out, v);
}
inline Bytes Packed(const std::vector<uint32_t>& values)
{
    Bytes b;
    for (uint32_t v : values)
        Varint(b, v);
    return b;
}

inline Bytes RawDeflate(const Bytes& in)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// UTF-16 units of a UTF-8 text (BMP and 4-byte sequences).
inline uint32_t Units(const std::string& s)
{
    uint32_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80)
            n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

struct Language
{
    std::string code;
    std::string name;
    std::vector<std::string> strings; // one per id
    std::vector<bool> translated;     // empty: no mask
    bool deflate = false;
    mutable bool deflated = false; // set by Build: the block went out deflated
    // Overrides for damaged fixtures (0: the true value).
    uint64_t strSize = 0;
    uint64_t resSize = 0;
    Bytes mask; // non-empty: used as the mask bytes as they are
};

struct Resource
{
    std::vector<uint32_t> ids;
    std::vector<Language> languages;
    std::vector<uint32_t> aliasIds, aliasTargets;
    bool withAliases = true;

    Bytes Build() const
    {
        Bytes top;
        Field(top, 1, Packed(ids));
        for (const Language& l : languages) {
            Bytes data;
            uint32_t units = 0;
            for (const std::string& s : l.strings) {
                data += s;
                data.push_back('\0');
                units += Units(s) + 1;
            }
            Bytes buffer;
            VarintField(buffer, 1, l.strSize ? l.strSize : data.size());
            VarintField(buffer, 2, l.resSize ? l.resSize : units);
            // Deflated only when smaller: a block as long as its data counts as not deflated.
            Bytes packed = l.deflate ? RawDeflate(data) : data;
            l.deflated = packed.size() < data.size();
            Field(buffer, 3, l.deflated ? packed : data);
            if (!l.mask.empty()) {
                Field(buffer, 4, l.mask);
            } else if (!l.translated.empty()) {
                std::vector<uint32_t> words((l.translated.size() + 31) / 32, 0);
                uint32_t set = 0;
                for (size_t i = 0; i < l.translated.size(); ++i)
                    if (l.translated[i]) {
                        words[i / 32] |= 1u << (i % 32);
                        ++set;
                    }
                Bytes mask;
                Varint(mask, 0);
                Varint(mask, words.size());
                Varint(mask, set);
                for (uint32_t w : words)
                    Varint(mask, w);
                Field(buffer, 4, mask);
            }
            Bytes record;
            Field(record, 1, l.code);
            Field(record, 2, l.name);
            Field(record, 3, buffer);
            Field(top, 2, record);
        }
        if (withAliases) {
            Bytes aliases;
            Field(aliases, 1, Packed(aliasIds));
            Field(aliases, 2, Packed(aliasTargets));
            Field(top, 3, aliases);
        }
        Bytes file;
        file.push_back('\x03');
        file += top;
        file.push_back('\x04');
        return file;
    }
};

} // namespace dbtest
