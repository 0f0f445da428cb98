#pragma once

// Encoded image bytes with their kind, as image sources hand them out (through shared_ptr), and
// the abstract source of icon images.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

namespace zp {

class BlobData : public zpAlloc
{
public:
    // Image kinds.
    enum : int32 {
        KKindVector = 16684,
        KKindJpeg = 25540,
        KKindPng = 33244,
    };

    BlobData() = default;
    // A copy of the bytes (the blob owns it) or, with copy false, a view the caller keeps alive.
    BlobData(const uint8* data, uint32 size, int32 kind, bool copy);
    ~BlobData();
    BlobData(const BlobData&) = delete;
    BlobData& operator=(const BlobData&) = delete;

    const uint8* GetData() const { return m_data; }
    uint32 GetSize() const { return m_size; }
    int32 GetKind() const { return m_kind; }

private:
    const uint8* m_data = nullptr;
    uint32 m_size = 0;
    int32 m_kind = 0;
    bool m_owned = false;
};

// Produces the encoded bytes of one icon when they are needed.
class IconBlobDataSource
{
public:
    virtual ~IconBlobDataSource() = default;
    // 8 bits: e.g. 60 for country-resource icons, 40 for weather icons.
    virtual uint8 GetSourceKind() const = 0;
    virtual uint32 GetIdentifier() const = 0;
    // Empty when the source has no image.
    virtual shared_ptr<BlobData> ProduceBlob() = 0;
};

} // namespace zp
