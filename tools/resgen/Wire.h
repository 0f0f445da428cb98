#pragma once

// Protobuf-wire bytes as the engine's struct decoder reads them: varint tags (field number x 8 +
// wire type), varints, length-delimited blocks, little-endian fixed values, and the top-level
// group frame (the byte 3, the fields, the byte 4). Host-tool code: plain standard containers.

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

using Bytes = std::string;

inline void Varint(Bytes& out, uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char(v | 0x80));
        v >>= 7;
    }
    out.push_back(char(v));
}

inline void Tag(Bytes& out, uint32_t field, uint32_t wire)
{
    Varint(out, (uint64_t(field) << 3) | wire);
}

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

inline void Fixed32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

inline void Fixed16(Bytes& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

inline Bytes Packed(const std::vector<uint32_t>& values)
{
    Bytes b;
    for (uint32_t v : values)
        Varint(b, v);
    return b;
}

inline Bytes Group(const Bytes& fields)
{
    return "\x03" + fields + "\x04";
}

// Raw DEFLATE (RFC 1951, no zlib or gzip header) of in.
Bytes RawDeflate(const Bytes& in);

} // namespace resgen
