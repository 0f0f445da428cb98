#pragma once

// Offscreen: a bitmap of the graphics layer (width, height, bits per pixel, rows aligned to a
// byte multiple) that icons and the renderers draw into.
//
// This is the part icons need today: the pixel buffer, whole and scaled copies, and JPEG and
// PNG decoding through Qt's image reader. The graphics subsystem completes it (draw contexts,
// system bitmaps, pixel operations) behind the same members.
//
// Pixel layouts: 8 bits grey, 16 bits RGB565, 24 bits RGB888 (bytes R, G, B), 32 bits ARGB
// premultiplied in native 32-bit words. Threads: one thread at a time.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

class Offscreen : public zpAlloc
{
public:
    enum : int32 {
        clrDepth64k = 16,
        clrDepthRGB = 24,
        clrDepthRGBA = 32,
    };

    Offscreen() = default;
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // A cleared bitmap; rows padded to rowAlign bytes (0 counts as 4). False for an empty size,
    // an unknown depth or a failed allocation (the bitmap is then empty).
    bool Create(int32 width, int32 height, int32 colorDepth, uint16 rowAlign = 4,
                uint16 layoutFlag = 0);
    void Release();

    int32 GetWidth() const { return m_width; }
    int32 GetHeight() const { return m_height; }
    int32 GetColorDepth() const { return m_colorDepth; }
    uint16 GetRowAlign() const { return m_rowAlign; }
    uint16 GetLayoutFlag() const { return m_layoutFlag; }
    bool HasSystemBitmap() const { return m_systemBitmap; }
    uint8* GetBits() const { return m_bits; }
    uint32 GetStride() const { return m_stride; }

    // The whole source to this bitmap's origin (clipped to the smaller size), converting depth.
    bool Copy(const Offscreen& source);
    // The whole source scaled to the whole of this bitmap; filter 5 (and above) is smooth,
    // lower filters take the nearest pixel.
    bool CopyScaled(const Offscreen& source, int32 filter);

    // Decoding from memory into this bitmap (replacing it). A colour depth of 0 means 24 bits.
    bool DecodeJpeg(const uint8* data, uint32 size, bool noSystemBitmap, int32 colorDepth,
                    uint16 rowAlign, uint16 layoutFlag);
    bool DecodePng(const uint8* data, uint32 size, bool noSystemBitmap, int32 colorDepth,
                   uint16 rowAlign, uint16 layoutFlag);
    static bool GetPngSize(const uint8* data, uint32 size, int32& width, int32& height);
    // No JPEG size query on this platform: always false.
    static bool GetJpegSize(const uint8* data, uint32 size, int32& width, int32& height);

private:
    bool Decode(const char* format, const uint8* data, uint32 size, int32 colorDepth,
                uint16 rowAlign, uint16 layoutFlag);

    int32 m_width = 0;
    int32 m_height = 0;
    int32 m_colorDepth = 0;
    uint16 m_rowAlign = 4;
    uint16 m_layoutFlag = 0;
    bool m_systemBitmap = false;
    uint8* m_bits = nullptr;
    uint32 m_stride = 0;
};

} // namespace zp
