#pragma once

// CustomIconData: the image of a map style's own symbol as an icon image source. A label item
// that finds such an image in its style copies the bytes into a memory stream and wraps them
// here; the icon subsystem holds it like any other image blob source, and the symbol renderer's
// atlas caches it under kind 30 and the id (two custom icons with one id share an atlas entry).
//
// Stream layout: byte 0 the icon type (1 JPEG, 2 PNG, 5 vector image), then the image bytes.
// An unknown type is logged ("Invalid icon type."); the blob then has no tag, fails to render,
// and the atlas shows its substitute icon.
//
// Threads: built by one thread, then only read (the blob is shared read-only).

#include "Platform/Graphics/BlobData.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

class CustomIconData : public IconBlobDataSource
{
public:
    // The kind byte of custom icon data.
    static constexpr uint8 KKind = 30;

    // Reads the whole stream from its start; the stream reference is released when the
    // constructor ends.
    CustomIconData(shared_ptr<Stream> stream, uint32 id);
    ~CustomIconData() override;

    uint8 GetSourceKind() const override { return KKind; }
    uint32 GetIdentifier() const override { return m_id; }
    // A new shared reference to the blob (never empty: an unreadable stream gives an empty blob).
    shared_ptr<BlobData> ProduceBlob() override { return m_blob; }

private:
    shared_ptr<BlobData> m_blob;
    uint32 m_id;
};

} // namespace zp
