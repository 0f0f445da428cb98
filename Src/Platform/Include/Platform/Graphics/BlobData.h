#pragma once

// Encoded image bytes with their tag (the encoding), as image sources hand them out (through
// shared_ptr), and the abstract source of icon images.
//
// Threads: a blob is filled by one thread and then only read; sharing it read-only is safe.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/HeapBuffer.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class Stream;

class BlobData : public zpAlloc
{
public:
    // Tags: the encoding of the bytes as the icon code reads it.
    enum : uint32 {
        KKindVector = 16684,
        KKindJpeg = 25540,
        KKindPng = 33244,
    };

    BlobData() = default;
    // With adopt the blob takes data, a memory-manager block of size bytes, as its own; without
    // it the bytes are copied (null data or size 0 are reported as "data && size != 0").
    BlobData(const uint8* data, uint64 size, uint32 tag, bool adopt);
    BlobData(const BlobData&) = delete;
    BlobData& operator=(const BlobData&) = delete;

    // Reads size bytes from the stream's position, replacing any bytes held (a filled blob is
    // reported as "m_Data.empty()"). True only when all size bytes arrived.
    bool SetData(Stream& stream, uint64 size);
    bool SetData(const uint8* data, uint64 size);
    // Frees the bytes held, then owns the given memory-manager block.
    void Attach(uint8* data, uint64 size);

    const uint8* GetData() const { return m_Data.GetData(); }
    uint32 GetSize() const { return static_cast<uint32>(m_Data.GetSize()); }
    uint32 GetTag() const { return m_tag; }
    void SetTag(uint32 tag) { m_tag = tag; }

private:
    HeapBuffer m_Data;
    uint32 m_tag = 0;
};

// Produces the encoded bytes of one icon when they are needed.
class IconBlobDataSource
{
public:
    virtual ~IconBlobDataSource() = default;
    // 8 bits fixed by each kind of source: 0, 10, 30, 40, 50 or 60.
    virtual uint8 GetSourceKind() const = 0;
    virtual uint32 GetIdentifier() const = 0;
    // Empty when the source has no image.
    virtual shared_ptr<BlobData> ProduceBlob() = 0;

    // Kind in bits 56-63, identifier in bits 0-31, zeros between.
    uint64 GetSourceKey() const
    {
        return (static_cast<uint64>(GetSourceKind()) << 56) | GetIdentifier();
    }
};

} // namespace zp
