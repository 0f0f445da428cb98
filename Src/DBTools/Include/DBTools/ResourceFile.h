#pragma once

// The open file of a resource that serves its images (and, for the map scheme, its translations)
// lazily, and the image sources that read from it.
//
// The file has one read position. Every seek-and-read sequence on it is made under its lock, so
// readers on the render, search and main threads each get the bytes at the offset they sought.
// The lock is re-entrant for its holder.
//
// An image record in a resource file is a varint byte length followed by that many bytes; it is
// referenced by the 32-bit file position of its length (0xFFFFFFFF: no image).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/BlobData.h"
#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Utils/ThreadSync.h"

namespace dbtools {

class CResourceFile : public zp::zpAlloc
{
public:
    zp::BinFile m_stream;
    zp::ThreadSync m_lock; // held from every seek to the end of its reads

    // Reads the image record at position into a new blob tagged tag: empty when position is
    // 0xFFFFFFFF, a seek or read fails, or the record's length runs past the end of the file.
    // Takes the lock.
    zp::shared_ptr<zp::BlobData> ReadImage(zp::uint32 position, zp::uint32 tag);
    // The same for the caller that holds the lock: the record's bytes into out (no tag).
    bool ReadImageBytes(zp::uint32 position, zp::BinMem& out);
};

// An image source over one record of a resource file. Its position is set by the reader that
// makes it (relocated once while the file is being read) and fixed afterwards.
class CResourceImageSource : public zp::IconBlobDataSource
{
public:
    // Asserts "m_file" when file is empty (the source then yields no image).
    CResourceImageSource(zp::uint8 kind, zp::uint32 position,
                         const zp::shared_ptr<CResourceFile>& file);

    zp::uint8 GetSourceKind() const override { return m_kind; }
    zp::uint32 GetIdentifier() const override { return m_position; }
    // A new blob per call, tagged as a vector image (16684), or as PNG or JPEG when the bytes
    // carry that signature; nothing is cached.
    zp::shared_ptr<zp::BlobData> ProduceBlob() override;

    // Reader only, before the source is shared: adds base (32-bit, wrapping). "No image" stays
    // so: shifted, it would name some other image.
    void Relocate(zp::uint32 base)
    {
        if (m_position != 0xFFFFFFFFu)
            m_position += base;
    }

private:
    zp::uint8 m_kind;
    zp::uint32 m_position;
    zp::shared_ptr<CResourceFile> m_file;
};

} // namespace dbtools
