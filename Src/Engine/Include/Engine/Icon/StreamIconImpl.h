#pragma once

// icon::StreamIconImpl: an icon made from image bytes (BMP 0, JPEG 1, PNG 2, TGA 4 decoded at once
// into a 32-bit bitmap; a vector image 5 kept undecoded) or from a bitmap. Its uid is kind 9 with the
// CRC-32 of the bytes (or of the bitmap's pixel buffer), so equal images give equal icons. An
// image that does not decode leaves an icon that renders -15; another type gives an icon
// without uid. Copies share the bytes and the bitmap.
//
// The lazy form holds no image at all, only a stream-info record: two keys, two values, the
// natural size and a fetch function that fills a memory stream with the image bytes from those
// four values. Each render fetches the bytes afresh and draws them through a temporary stream
// icon of the same type; the uid is the low 32 bits of the first key.
//
// Threads: one thread at a time per object; the shared bitmap's channel-order conversion happens
// once, on the first render into a target of the other order.

#include "Engine/Icon/IconBase.h"

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace icon {

class StreamIconImpl : public IAspectRatioIcon
{
public:
    // Fills the stream with the image bytes for (key1, value1, key2, value2); false when it
    // cannot. Called on the rendering thread.
    using TFetch = zp::function<bool, zp::BinMem&, zp::uint64, zp::uint32, zp::uint64, zp::uint32>;

    struct TStreamInfo : public zp::zpAlloc
    {
        zp::uint64 key1 = 0;
        zp::uint32 value1 = 0;
        zp::uint64 key2 = 0;
        zp::uint32 value2 = 0;
        zp::int32 width = 0;
        zp::int32 height = 0;
        TFetch fetch;
    };

    StreamIconImpl(zp::int32 type, const void* data, zp::uint32 size);
    explicit StreamIconImpl(const zp::Offscreen& bitmap);
    // The lazy form: nothing is fetched or decoded until the first render.
    StreamIconImpl(zp::int32 type, zp::uint64 key1, zp::uint32 value1, zp::uint64 key2,
                   zp::uint32 value2, zp::int32 width, zp::int32 height, const TFetch& fetch);
    StreamIconImpl(const StreamIconImpl& other)
        : IAspectRatioIcon(other), m_bytes(other.m_bytes), m_bitmap(other.m_bitmap),
          m_info(other.m_info), m_type(other.m_type), m_uid(other.m_uid)
    {
    }
    StreamIconImpl& operator=(const StreamIconImpl&) = delete;

    zp::int32 GetType() const { return m_type; }
    // The image bytes (null for an icon made from a bitmap or whose image did not decode).
    const zp::shared_ptr<zp::BinMem>& GetBytes() const { return m_bytes; }
    // The stream-info record of the lazy form, else null.
    const zp::shared_ptr<TStreamInfo>& GetStreamInfo() const { return m_info; }

    int32_t GetUid() const override { return m_uid; }
    // The other's aspect ratio, and its image when it is a stream icon.
    void Assign(const tev::IIcon& other) override;
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override;
    tev::TIconSize GetSize() const override;
    tev::IIcon* Clone() const override { return new StreamIconImpl(*this); }
    StreamIconImpl* AsStreamIcon() override { return this; }

private:
    zp::shared_ptr<zp::BinMem> m_bytes;
    zp::shared_ptr<zp::Offscreen> m_bitmap;
    zp::shared_ptr<TStreamInfo> m_info;
    zp::int32 m_type = -1;
    int32_t m_uid = -1;
};

} // namespace icon
