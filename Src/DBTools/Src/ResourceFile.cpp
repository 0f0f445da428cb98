#include "DBTools/ResourceFile.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/System.h"

#include <cstring>

using namespace zp;

namespace dbtools {

namespace {

constexpr uint32 kNoImage = 0xFFFFFFFFu;

// The length of the record at the stream's position: 7 bits per byte, least significant group
// first, the shift taken modulo 32; the first byte below 0x80 ends it. A length whose bytes would
// run past the end of the file is refused, so a damaged length never asks for a huge blob.
bool ReadRecordLength(Stream& stream, uint32& length)
{
    length = 0;
    uint32 shift = 0;
    for (uint32 count = 0; count < 10; ++count) {
        uint8 b = 0;
        if (!stream.Read(b))
            return false;
        length += static_cast<uint32>(b & 0x7F) << (shift % 32);
        shift += 7;
        if (b < 0x80) {
            const int64 left = stream.GetSize() - stream.Tell();
            return left >= 0 && uint64(length) <= uint64(left);
        }
    }
    return false;
}

} // namespace

shared_ptr<BlobData> CResourceFile::ReadImage(uint32 position, uint32 tag)
{
    if (position == kNoImage)
        return shared_ptr<BlobData>();
    shared_ptr<BlobData> blob = make_shared<BlobData>();
    if (!blob)
        return blob;
    ScopedLock hold(m_lock);
    uint32 length = 0;
    if (!m_stream.Seek(position, SeekFromStart) || !ReadRecordLength(m_stream, length))
        return shared_ptr<BlobData>();
    // A record of length 0 is an empty image, handed out empty (no bytes to read).
    if (length != 0 && !blob->SetData(m_stream, length))
        return shared_ptr<BlobData>();
    blob->SetTag(tag);
    return blob;
}

bool CResourceFile::ReadImageBytes(uint32 position, BinMem& out)
{
    uint32 length = 0;
    if (position == kNoImage || !m_stream.Seek(position, SeekFromStart) ||
        !ReadRecordLength(m_stream, length) || !out.SetSize(0))
        return false;
    return length == 0 || out.CopyFrom(m_stream, m_stream.Tell(), 0, length);
}

CResourceImageSource::CResourceImageSource(uint8 kind, uint32 position,
                                           const shared_ptr<CResourceFile>& file)
    : m_kind(kind), m_position(position), m_file(file)
{
    ZP_ASSERT(m_file, "dbtools::CResourceImageSource::CResourceImageSource");
}

shared_ptr<BlobData> CResourceImageSource::ProduceBlob()
{
    if (!m_file)
        return shared_ptr<BlobData>();
    shared_ptr<BlobData> blob = m_file->ReadImage(m_position, BlobData::KKindVector);
    // Raster images (the placeholders of the default set) carry their own signature; tagged as
    // vector images they could never be drawn.
    if (blob && blob->GetSize() >= 8) {
        static const uint8 kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        static const uint8 kJpeg[3] = {0xFF, 0xD8, 0xFF};
        if (std::memcmp(blob->GetData(), kPng, 8) == 0)
            blob->SetTag(BlobData::KKindPng);
        else if (std::memcmp(blob->GetData(), kJpeg, 3) == 0)
            blob->SetTag(BlobData::KKindJpeg);
    }
    return blob;
}

} // namespace dbtools
