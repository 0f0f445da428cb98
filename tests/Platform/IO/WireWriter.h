#pragma once

// A tiny protobuf-wire writer for building decoder inputs from readable descriptions in tests.

#include "Platform/Types.h"

#include <cstring>
#include <string>
#include <vector>

namespace zptest {

struct Wire
{
    std::vector<zp::uint8> b;

    Wire& Byte(zp::uint8 v)
    {
        b.push_back(v);
        return *this;
    }
    Wire& Varint(zp::uint64 v)
    {
        while (v >= 0x80) {
            b.push_back(static_cast<zp::uint8>(v | 0x80));
            v >>= 7;
        }
        b.push_back(static_cast<zp::uint8>(v));
        return *this;
    }
    Wire& Tag(zp::uint32 field, zp::uint32 wire) { return Varint(zp::uint64(field) << 3 | wire); }
    Wire& Begin() { return Byte(0x03); }
    Wire& End() { return Byte(0x04); }
    Wire& U(zp::uint32 field, zp::uint64 v) { return Tag(field, 0).Varint(v); }
    Wire& Z(zp::uint32 field, zp::int64 v)
    {
        return Tag(field, 0).Varint((static_cast<zp::uint64>(v) << 1) ^
                                    static_cast<zp::uint64>(v >> 63));
    }
    Wire& F32(zp::uint32 field, float v)
    {
        Tag(field, 5);
        return Raw(&v, 4);
    }
    Wire& F64(zp::uint32 field, double v)
    {
        Tag(field, 1);
        return Raw(&v, 8);
    }
    Wire& Len(zp::uint32 field, const std::vector<zp::uint8>& payload)
    {
        Tag(field, 2).Varint(payload.size());
        b.insert(b.end(), payload.begin(), payload.end());
        return *this;
    }
    Wire& Len(zp::uint32 field, const Wire& nested) { return Len(field, nested.b); }
    Wire& Str(zp::uint32 field, const std::string& s)
    {
        return Len(field, std::vector<zp::uint8>(s.begin(), s.end()));
    }
    Wire& Raw(const void* p, size_t n)
    {
        const zp::uint8* u = static_cast<const zp::uint8*>(p);
        b.insert(b.end(), u, u + n);
        return *this;
    }
    Wire& Append(const Wire& other)
    {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
};

} // namespace zptest
