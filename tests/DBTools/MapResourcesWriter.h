#pragma once

// Protobuf-wire fixtures of the map scheme and country resources, written by the tests from
// readable descriptions (an independent writer: it does not share code with the readers).

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace maptest {

using Bytes = std::string;

inline Bytes Varint(uint64_t v)
{
    Bytes out;
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
    return out;
}
inline Bytes Tag(uint32_t field, uint32_t wire)
{
    return Varint((uint64_t(field) << 3) | wire);
}
inline Bytes Len(uint32_t field, const Bytes& payload)
{
    return Tag(field, 2) + Varint(payload.size()) + payload;
}
inline Bytes U(uint32_t field, uint64_t v)
{
    return Tag(field, 0) + Varint(v);
}
inline Bytes F(uint32_t field, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Bytes b = Tag(field, 5);
    for (int i = 0; i < 4; ++i)
        b.push_back(char((bits >> (8 * i)) & 0xFF));
    return b;
}
inline Bytes Group(const Bytes& fields)
{
    return "\x03" + fields + "\x04";
}
inline Bytes Packed(const std::vector<uint64_t>& values)
{
    Bytes b;
    for (uint64_t v : values)
        b += Varint(v);
    return b;
}
// Raw DEFLATE (window bits -15), or the zlib-wrapped form.
inline Bytes Deflate(const Bytes& in, bool zlibWrapped = false)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, zlibWrapped ? 15 : -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(in.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
inline Bytes Texts(const std::vector<std::string>& texts)
{
    Bytes b;
    for (const std::string& t : texts)
        b += t + '\0';
    return b;
}
inline bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// --- map scheme ---

// A translations entry: language, deflated texts, size hint.
inline Bytes SchemeLanguage(const std::string& tag, const std::vector<std::string>& texts,
                            bool zlibWrapped = false)
{
    return Group(Len(1, tag) + Len(2, Deflate(Texts(texts), zlibWrapped)) + U(3, 64));
}
inline Bytes LabelList(uint32_t id, const Bytes& extra = Bytes())
{
    return Len(1, U(1, id) + extra);
}
inline Bytes LabelIcon(uint32_t icon, float size)
{
    return U(1, icon) + F(2, size);
}
inline Bytes LabelText(uint32_t colour, uint32_t outline, float size)
{
    return U(1, colour) + U(2, outline) + F(3, size);
}
inline Bytes MapSchemeFile(const Bytes& topFields)
{
    return "tv_mapscheme" + Group(topFields);
}
// An image record: its varint length and bytes.
inline Bytes Image(const Bytes& bytes)
{
    return Varint(bytes.size()) + bytes;
}

// --- countries ---

inline Bytes Country(const std::string& iso3, const std::string& iso2, const Bytes& extra = Bytes())
{
    return Len(1, Len(1, iso3) + Len(2, iso2) + extra);
}
// A names block entry: name, NUL, variants (key, name).
inline Bytes NameEntry(const std::string& name,
                       const std::vector<std::pair<uint8_t, std::string>>& variants = {})
{
    Bytes b = name + '\0';
    b.push_back(char(variants.size()));
    for (const auto& v : variants)
        b += char(v.first) + v.second + '\0';
    return b;
}
inline Bytes NamesMessage(const std::string& tag, const Bytes& block)
{
    return Group(Len(1, tag) + Len(2, block) + U(3, 40));
}
inline Bytes CountriesFile(const Bytes& rootFields)
{
    return "cdrs" + Group(rootFields);
}

} // namespace maptest
