// System offscreens. No system graphics device interface exists here: a platform bitmap is a
// pixel block of the device-independent layout (clrTypeBGR, rows aligned to 4 bytes, top-down)
// or a wrapper over a caller's QImage, which also stands in for a device context so that system
// images can be shown and read back.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <new>

namespace zp {

using namespace offscreen;

// ---------------------------------------------------------------------------------------------
// PlatformBitmap

HBitmap PlatformBitmap::Create(int32 width, int32 height, int32 depth)
{
    if (width < 0 || height < 0 || depth <= 0 || depth > 32)
        return nullptr;
    const uint64 stride = (static_cast<uint64>(width) * static_cast<uint64>(depth) + 31) / 32 * 4;
    const uint64 size = stride * static_cast<uint64>(height);
    if (size > 0x7FFFFFFFu)
        return nullptr;
    PlatformBitmap* bitmap = new (std::nothrow) PlatformBitmap();
    if (!bitmap)
        return nullptr;
    // The pixels live outside the memory manager, like a platform bitmap's; a failed attempt is
    // tried once more (where a system heap could be compacted first).
    void* bits = std::malloc(size ? size : 1);
    if (!bits)
        bits = std::malloc(size ? size : 1);
    if (!bits) {
        delete bitmap;
        return nullptr;
    }
    bitmap->m_width = width;
    bitmap->m_height = height;
    bitmap->m_depth = depth;
    bitmap->m_bits = static_cast<uint8*>(bits);
    bitmap->m_counted = static_cast<int64>(size);
    if (MemMgr* mgr = MemMgr::GetInstance())
        mgr->Account(bitmap->m_counted);
    else
        bitmap->m_counted = 0;
    return bitmap;
}

HBitmap PlatformBitmap::Wrap(QImage* image)
{
    if (!image ||
        (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32))
        return nullptr;
    PlatformBitmap* bitmap = new (std::nothrow) PlatformBitmap();
    if (!bitmap)
        return nullptr;
    bitmap->m_image = image;
    return bitmap;
}

void PlatformBitmap::Delete(HBitmap handle)
{
    if (!handle)
        return;
    if (!handle->m_image) {
        std::free(handle->m_bits);
        // Only what Create added is taken back, so wrapped or foreign handles never drive the
        // live-bytes figure below what was counted.
        if (handle->m_counted)
            if (MemMgr* mgr = MemMgr::GetInstance())
                mgr->Account(-handle->m_counted);
    }
    delete handle;
}

bool PlatformBitmap::Describe(HBitmap handle, int32& width, int32& height, int32& depth,
                              uint8*& bits)
{
    if (!handle)
        return false;
    if (handle->m_image) {
        if (handle->m_image->isNull())
            return false;
        width = handle->m_image->width();
        height = handle->m_image->height();
        depth = 32;
        bits = handle->m_image->bits();
        return true;
    }
    width = handle->m_width;
    height = handle->m_height;
    depth = handle->m_depth;
    bits = handle->m_bits;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Offscreen over platform bitmaps

bool Offscreen::AllocSysImage(int32 width, int32 height, int32 depth)
{
    if (m_hBitmap && m_Info.nWidth == width && m_Info.nHeight == height &&
        m_Info.ColorDepth == depth)
        return true;
    Free();
    if (!m_Info.Set(width, height, depth, clrTypeBGR, 4, true))
        return false;
    HBitmap bitmap = PlatformBitmap::Create(width, height, depth);
    if (!bitmap) {
        SetError(KErrPlatform, __LINE__);
        return false;
    }
    int32 w, h, d;
    uint8* bits = nullptr;
    PlatformBitmap::Describe(bitmap, w, h, d, bits);
    m_hBitmap = bitmap;
    m_pData = bits;
    return true;
}

bool Offscreen::AttachHandle(HBitmap handle)
{
    int32 width = 0, height = 0, depth = 0;
    uint8* bits = nullptr;
    if (!PlatformBitmap::Describe(handle, width, height, depth, bits))
        return false;
    if (!m_Info.Set(width, height, depth, clrTypeBGR, 4, true))
        return false;
    m_pData = bits;
    m_hBitmap = handle;
    return true;
}

Offscreen::Offscreen(HBitmap handle)
{
    const bool ok = AttachHandle(handle);
    ZP_ASSERT(ok, "zp::Offscreen::Offscreen");
    if (!ok) {
        m_Info.FreeTables();
        m_Info.Clear();
    }
}

bool Offscreen::Attach(HBitmap handle)
{
    m_TransparentColor = 0;
    return AttachHandle(handle);
}

bool Offscreen::CreateFromBitmap(HBitmap handle, int32 depth, bool memory)
{
    Free();
    int32 width = 0, height = 0, bpp = 0;
    uint8* bits = nullptr;
    if (!PlatformBitmap::Describe(handle, width, height, bpp, bits) || height == 0)
        return false;
    // A view of the bitmap's rows (not owned), converted into this image.
    Offscreen view;
    view.SetInfoAndBuffer(bits, width, height < 0 ? -height : height, bpp, clrTypeBGR, 4);
    const bool ok = ConvertFrom(view, memory, depth, false, nullptr, clrTypeBGR, 4);
    view.Detach(false);
    return ok;
}

namespace {

// A QImage over a BGR image aligned to 4 of 16, 24 or 32 bits (no copy).
QImage ViewOf(const uint8* bits, const Offscreen& image)
{
    QImage::Format format = QImage::Format_Invalid;
    switch (image.GetColorDepth()) {
    case clrDepth64k:
        format = QImage::Format_RGB16;
        break;
    case clrDepthRGB:
        format = QImage::Format_BGR888;
        break;
    case clrDepthRGBA:
        format = QImage::Format_RGB32; // the device path ignores alpha
        break;
    default:
        return QImage();
    }
    return QImage(bits, image.GetWidth(), image.GetHeight(), static_cast<int>(image.GetRowBytes()),
                  format);
}

} // namespace

bool Offscreen::DrawTo(const DeviceContext& context, int32 x, int32 y, int32 w, int32 h, int32 sx,
                       int32 sy, int32 sw, int32 sh)
{
    if (w <= 0)
        w = m_Info.nWidth - x;
    if (h <= 0)
        h = m_Info.nHeight - y;
    if (sw <= 0)
        sw = m_Info.nWidth - sx;
    if (sh <= 0)
        sh = m_Info.nHeight - sy;
    if (!context.image || context.image->isNull() || !m_pData)
        return false;
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return true; // nothing to transfer
    // The device path takes BGR rows aligned to 4 of 16, 24 or 32 bits; anything else is
    // copied first (palette depths widen to 32 bits).
    const int32 depth = m_Info.ColorDepth;
    const bool direct = depth >= clrDepth64k && GetAlign() == 4 && GetColorType() == clrTypeBGR;
    Offscreen temporary;
    const Offscreen* shown = this;
    if (!direct) {
        const int32 tdepth = depth < clrDepth64k ? clrDepthRGBA : depth;
        if (!temporary.ConvertFrom(*this, true, tdepth, false, nullptr, clrTypeBGR, 4))
            return false;
        shown = &temporary;
    }
    LockGuard lock(*shown);
    const QImage source = ViewOf(shown->GetImage(), *shown);
    if (source.isNull())
        return false;
    QPainter painter(context.image);
    if (!painter.isActive())
        return false;
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(x, y, w, h), source, QRect(sx, sy, sw, sh));
    return true;
}

} // namespace zp
