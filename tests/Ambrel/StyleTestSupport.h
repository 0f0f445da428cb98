#pragma once

// Small builders for style tests: wire bytes from readable pieces (the resource generator's wire
// helpers) and the decode of a body into a fresh root.

#include "Ambrel/StyleFormat.h"
#include "Wire.h"

#include "Platform/IO/MemStream.h"

#include <cstring>
#include <string>
#include <vector>

namespace styletest {

using resgen::Bytes;

inline Bytes DoubleField(uint32_t field, double v)
{
    Bytes out;
    resgen::Tag(out, field, 1);
    uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(v), "64-bit double");
    std::memcpy(&bits, &v, sizeof(v));
    for (int i = 0; i < 8; ++i)
        out.push_back(char((bits >> (8 * i)) & 0xFF));
    return out;
}

inline Bytes Varint(uint32_t field, uint64_t v)
{
    Bytes out;
    resgen::VarintField(out, field, v);
    return out;
}

inline Bytes Nested(uint32_t field, const Bytes& payload)
{
    Bytes out;
    resgen::Field(out, field, payload);
    return out;
}

// A whole style: 64 header bytes ("T39", kind, id) and the framed body.
inline Bytes StyleFile(const Bytes& topFields, uint32_t kind = 6, uint32_t id = 275)
{
    Bytes header = "T39";
    resgen::Fixed32(header, kind);
    resgen::Fixed32(header, id);
    header.resize(64, '\0');
    return header + resgen::Group(topFields);
}

// A stop list record (its stops under wire 1, easing under wire 2 when given) of stops whose
// value is the wire-2 field built by value(level, index).
template <class F> Bytes StopList(const std::vector<int>& levels, F value, int easing = -1)
{
    Bytes list;
    for (size_t i = 0; i < levels.size(); ++i)
        list += Nested(1, Varint(1, uint64_t(levels[i])) + value(i));
    if (easing >= 0)
        list += Varint(2, uint64_t(easing));
    return list;
}

// Decodes a whole style from its bytes; null when the decode fails.
inline zp::shared_ptr<zp::CStyleContainer> Decode(const Bytes& file)
{
    zp::TStyleSchema schema;
    if (!zp::BuildStyleSchema(schema))
        return nullptr;
    zp::BinMem stream(file.data(), file.size(), false);
    zp::shared_ptr<zp::CStyleContainer> root;
    if (!zp::DecodeStyle(stream, schema, root))
        return nullptr;
    return root;
}

// Decodes one record (group-framed) of schema into a fresh root; null when the decode fails.
inline zp::shared_ptr<zp::CStyleContainer> DecodeRecord(int32_t recordId, const Bytes& fields,
                                                        const zp::TStyleSchema& schema)
{
    zp::shared_ptr<zp::CStyleContainer> root = zp::CStyleContainer::Create();
    zp::TStyleMainDecoder* decoder = zp::CreateStyleDecoder(recordId, schema, root);
    if (!decoder)
        return nullptr;
    Bytes framed = resgen::Group(fields);
    zp::BinMem stream(framed.data(), framed.size(), false);
    const zp::int32 r = zp::StructDecoder::DecodeAll(*decoder, stream);
    delete decoder;
    return r == zp::CBDone ? root : nullptr;
}

inline std::string Narrow(const zp::StringW& s)
{
    const zp::StringA narrow(s);
    return narrow.GetPtr() ? std::string(narrow.GetPtr()) : std::string();
}

} // namespace styletest
