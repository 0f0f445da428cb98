// Reading and rewriting the content file header.

#include "Platform/IO/File/ContentFileHeader.h"

#include "Platform/IO/Stream.h"

#include <cstring>

namespace zp {

namespace {

template <class T> void Put(uint8* p, T v)
{
    for (uint32 i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8>(static_cast<uint64>(v) >> (8 * i));
}

template <class T> T Get(const uint8* p)
{
    uint64 v = 0;
    for (uint32 i = 0; i < sizeof(T); ++i)
        v |= static_cast<uint64>(p[i]) << (8 * i);
    return static_cast<T>(v);
}

bool ReadAt(Stream& s, int64 offset, uint8 out[ContentFileHeader::kSize])
{
    return s.Seek(offset, SeekFromStart) &&
           s.Read(out, ContentFileHeader::kSize) == ContentFileHeader::kSize;
}

} // namespace

void ContentFileHeader::Encode(uint8 out[kSize]) const
{
    std::memset(out, 0, kSize);
    std::memcpy(out, "T39", 3);
    Put(out + 3, m_Kind);
    Put(out + 7, m_Id);
    Put(out + 11, static_cast<uint32>(m_Flags));
    Put(out + 15, m_VersionHigh);
    Put(out + 17, m_VersionLow);
    Put(out + 19, m_StoredSize);
    Put(out + 27, m_Extra);
    Put(out + 31, m_Extra2);
    Put(out + 33, m_Extra3);
}

bool ContentFileHeader::Decode(const uint8 in[kSize])
{
    if (std::memcmp(in, "T39", 3) != 0)
        return false;
    m_Kind = Get<uint32>(in + 3);
    m_Id = Get<uint32>(in + 7);
    m_Flags = static_cast<int32>(Get<uint32>(in + 11));
    m_VersionHigh = Get<uint16>(in + 15);
    m_VersionLow = Get<uint16>(in + 17);
    m_StoredSize = Get<uint64>(in + 19);
    m_Extra = Get<uint32>(in + 27);
    m_Extra2 = Get<uint16>(in + 31);
    m_Extra3 = Get<uint16>(in + 33);
    return true;
}

bool ContentFileHeader::Read(Stream& stream)
{
    int64 saved = stream.Tell();
    int64 fileSize = stream.GetSize();
    uint8 bytes[kSize];
    bool ok = fileSize >= 0 && ReadAt(stream, 0, bytes) && Decode(bytes);
    if (ok) {
        uint64 size = static_cast<uint64>(fileSize);
        if (size == m_StoredSize) {
            m_Flags |= kFlagComplete;
        } else {
            m_Flags &= ~kFlagComplete;
            ContentFileHeader second;
            if ((m_Flags & 1) == 0 && m_StoredSize < size &&
                m_StoredSize <= static_cast<uint64>(INT64_MAX) &&
                ReadAt(stream, static_cast<int64>(m_StoredSize), bytes) && second.Decode(bytes) &&
                (second.m_Flags & 1) != 0 && size - m_StoredSize == second.m_StoredSize) {
                m_VersionHigh = second.m_VersionHigh;
                m_VersionLow = second.m_VersionLow;
                m_Flags |= kFlagComplete;
            }
        }
    }
    if (saved >= 0)
        stream.Seek(saved, SeekFromStart);
    return ok;
}

bool ContentFileHeader::Write(Stream& stream) const
{
    uint8 bytes[kSize];
    Encode(bytes);
    return stream.Seek(0, SeekFromStart) && stream.Write(bytes, kSize) == kSize;
}

} // namespace zp
