#pragma once

// Byte builders for vector images in tests: headers, compact numbers, bodies, containers and
// zlib bodies, written from the stored format (not from the reader).

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zptest {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutFloat(Bytes& b, float f)
{
    uint32_t v;
    static_assert(sizeof v == sizeof f, "float is 32 bits");
    __builtin_memcpy(&v, &f, 4);
    PutU32(b, v);
}

inline void PutTag(Bytes& b, const std::string& tag)
{
    PutU32(b, static_cast<uint32_t>(tag.size()));
    b.insert(b.end(), tag.begin(), tag.end());
}

// A compact number of hundredths: two bytes from -16384 to 16383, else three.
inline void PutLite(Bytes& b, int32_t hundredths)
{
    if (hundredths >= -16384 && hundredths <= 16383) {
        const uint32_t v = 0x8000u | (static_cast<uint32_t>(hundredths) & 0x7FFF);
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
        return;
    }
    const uint32_t v = static_cast<uint32_t>(hundredths) & 0x7FFFFF;
    b.push_back(static_cast<uint8_t>(v >> 16));
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

inline Bytes V2Header(uint8_t kind, uint32_t version = 2)
{
    Bytes b;
    PutTag(b, "Quirth.cvg");
    PutU32(b, version);
    PutU32(b, 0);
    b.push_back(kind);
    return b;
}

// A body of the given size (hundredths for kinds 1 and 2) and operation bytes.
inline Bytes Body(uint8_t kind, int32_t width100, int32_t height100, const Bytes& ops)
{
    Bytes b;
    if (kind == 0) {
        PutFloat(b, static_cast<float>(width100) / 100.0f);
        PutFloat(b, static_cast<float>(height100) / 100.0f);
    } else {
        PutLite(b, width100);
        PutLite(b, height100);
    }
    b.insert(b.end(), ops.begin(), ops.end());
    return b;
}

// A whole image: header, then the body (for kind 2: declared size, zlib stream). A declared
// size of -1 means the body's own size.
inline Bytes Image(uint8_t kind, int32_t width100, int32_t height100, const Bytes& ops,
                   int64_t declared = -1)
{
    Bytes image = V2Header(kind);
    const Bytes body = Body(kind, width100, height100, ops);
    if (kind != 2) {
        image.insert(image.end(), body.begin(), body.end());
        return image;
    }
    uLongf packed = compressBound(body.size());
    Bytes z(packed);
    compress2(z.data(), &packed, body.data(), body.size(), 6);
    z.resize(packed);
    PutU32(image, static_cast<uint32_t>(declared < 0 ? static_cast<int64_t>(body.size()) : declared));
    image.insert(image.end(), z.begin(), z.end());
    return image;
}

inline Bytes V1Image(const std::string& tag, int32_t width100, int32_t height100, const Bytes& ops)
{
    Bytes image;
    PutTag(image, tag);
    const Bytes body = Body(1, width100, height100, ops);
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

// A version-2 container of the images.
inline Bytes Container(const std::vector<Bytes>& images)
{
    Bytes c;
    PutTag(c, "Quirth.mvg");
    PutU32(c, 2);
    PutU32(c, 0);
    PutU16(c, static_cast<uint16_t>(images.size()));
    uint32_t offset = static_cast<uint32_t>(c.size() + 8 * images.size());
    for (const Bytes& i : images) {
        PutU32(c, offset);
        PutU32(c, static_cast<uint32_t>(i.size()));
        offset += static_cast<uint32_t>(i.size());
    }
    for (const Bytes& i : images)
        c.insert(c.end(), i.begin(), i.end());
    return c;
}

// Operation bytes with numbers in the stream kind's encoding (0 plain floats, 1 compact).
struct Ops
{
    explicit Ops(uint8_t k) : kind(k) {}
    Ops& B(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Ops& U16(uint16_t v)
    {
        PutU16(b, v);
        return *this;
    }
    Ops& U32(uint32_t v)
    {
        PutU32(b, v);
        return *this;
    }
    Ops& N(double v)
    {
        if (kind == 0)
            PutFloat(b, static_cast<float>(v));
        else
            PutLite(b, static_cast<int32_t>(std::lround(v * 100)));
        return *this;
    }
    Ops& Pt(float x, float y)
    {
        PutFloat(b, x);
        PutFloat(b, y);
        return *this;
    }
    uint32_t At() const { return static_cast<uint32_t>(b.size()); }
    uint8_t kind;
    Bytes b;
};

} // namespace zptest
