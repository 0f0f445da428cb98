// Tile headers and varints.

#include "DBReader/TileHeader.h"

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

bool ReadVarint(const uint8* data, uint32 size, uint32& pos, uint32& value)
{
    value = 0;
    for (uint32 shift = 0; pos < size; shift += 7) {
        uint8 b = data[pos++];
        if (shift < 32)
            value |= static_cast<uint32>(b & 0x7F) << shift;
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

bool SkipVarint(Stream& stream)
{
    uint32 ignored = 0;
    return ReadVarint(stream, ignored);
}

bool WriteVarint(Stream& stream, uint32 value)
{
    while (value > 127) {
        if (!stream.Write(static_cast<uint8>(value | 0x80)))
            return false;
        value >>= 7;
    }
    return stream.Write(static_cast<uint8>(value));
}

namespace {

bool ReadU32(const uint8* data, uint32 size, uint32& pos, uint32& value)
{
    if (size - pos < 4 || pos > size)
        return false;
    value = static_cast<uint32>(data[pos]) | static_cast<uint32>(data[pos + 1]) << 8 |
            static_cast<uint32>(data[pos + 2]) << 16 | static_cast<uint32>(data[pos + 3]) << 24;
    pos += 4;
    return true;
}

uint32 PutVarint(uint8* out, uint32 value)
{
    uint32 n = 0;
    while (value > 127) {
        out[n++] = static_cast<uint8>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<uint8>(value);
    return n;
}

uint32 PutU32(uint8* out, uint32 value)
{
    for (uint32 i = 0; i < 4; ++i)
        out[i] = static_cast<uint8>(value >> (8 * i));
    return 4;
}

} // namespace

bool ReadTileHeader(TTileHeader& header, const void* data, uint32 size, bool fromOnlineCache)
{
    const uint8* p = static_cast<const uint8*>(data);
    uint32 pos = 0;
    uint32 id = 0;
    if (!ReadU32(p, size, pos, id))
        return false;
    if (id != header.m_uiID) {
        ZP_LOG(Log::Error,
               "<%s><%s> Invalid grid index TileData.m_uiID(%u) != nTileGridId(%u) ( from %s )",
               "DBReader", "DBReader::CDBReader::ReadTileHeader", header.m_uiID, id,
               fromOnlineCache ? "online cache" : "cmap region");
        return false;
    }
    uint32 flags = 0;
    if (!ReadVarint(p, size, pos, flags))
        return false;
    header.m_Flags = flags;
    if (flags == 0)
        return true;
    uint32 stored4 = 0;
    for (uint32 n = 0; n < kTileSections; ++n) {
        header.m_Sizes[n] = 0;
        if ((flags >> n & 1) == 0)
            continue;
        if (n == 4 && fromOnlineCache) {
            if (!ReadU32(p, size, pos, stored4) || !ReadU32(p, size, pos, header.m_Sizes[4]))
                return false;
            continue;
        }
        if (n == 6) {
            if (pos >= size)
                return false;
            header.m_Extra = p[pos++];
        }
        if (!ReadVarint(p, size, pos, header.m_Sizes[n]))
            return false;
    }
    uint32 at = pos;
    for (uint32 n = 0; n < kTileSections; ++n) {
        if (n == 4 && fromOnlineCache) {
            header.m_Offsets[4] = static_cast<int32>(stored4);
            continue;
        }
        header.m_Offsets[n] = static_cast<int32>(at);
        at += header.m_Sizes[n];
    }
    return true;
}

uint32 TTileHeader::Encode(uint8* out, uint32 capacity) const
{
    uint8 buf[kMaxTileHeaderSize];
    uint32 n = PutU32(buf, m_uiID);
    n += PutVarint(buf + n, m_Flags);
    if (m_Flags != 0)
        for (uint32 s = 0; s < kTileSections; ++s) {
            if (!HasSection(s))
                continue;
            if (s == 4) {
                n += PutU32(buf + n, static_cast<uint32>(m_Offsets[4]));
                n += PutU32(buf + n, m_Sizes[4]);
                continue;
            }
            if (s == 6)
                buf[n++] = m_Extra;
            n += PutVarint(buf + n, m_Sizes[s]);
        }
    if (n > capacity)
        return 0;
    for (uint32 i = 0; i < n; ++i)
        out[i] = buf[i];
    return n;
}

bool TTileHeader::Write(Stream& stream) const
{
    uint8 buf[kMaxTileHeaderSize];
    uint32 n = Encode(buf, sizeof(buf));
    return n > 0 && stream.Write(buf, n) == n;
}

} // namespace DBReader
