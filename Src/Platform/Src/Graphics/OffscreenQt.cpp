// The Qt boundary of Offscreen: decoding JPEG and PNG through Qt's image reader. Pixels cross the boundary once, as 32-bit straight alpha
// (QImage::Format_ARGB32, whose bytes are B, G, R, A: a clrTypeBGR image), and are converted
// into the target's own depth and colour type by the offscreen's converter and blits.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace zp {

using namespace offscreen;

namespace {

// Copies a Qt image into an allocated offscreen of any depth from 8 bits up, clipped to the
// smaller size. 8-bit targets receive grey levels.
bool FromQImage(const QImage& image, Offscreen& target)
{
    if (image.isNull() || !target.m_Info.nWidth || !target.GetInfo().nHeight)
        return false;
    const int32 w = image.width() < target.GetWidth() ? image.width() : target.GetWidth();
    const int32 h = image.height() < target.GetHeight() ? image.height() : target.GetHeight();
    if (target.GetColorDepth() == clrDepth256) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        if (grey.isNull())
            return false;
        LockGuard lock(target);
        for (int32 y = 0; y < h; ++y)
            std::memcpy(target.GetImage() + static_cast<uint64>(y) * target.GetRowBytes(),
                        grey.constScanLine(y), static_cast<size_t>(w));
        return true;
    }
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return false;
    Offscreen view; // the Qt image's rows, lent and taken back below
    view.SetInfoAndBuffer(argb.bits(), argb.width(), argb.height(), clrDepthRGBA, clrTypeBGR, 4);
    bool ok;
    if (target.GetColorDepth() == clrDepth64k) {
        Offscreen packed;
        ok =
            packed.ConvertFrom(view, true, clrDepth64k, false, nullptr, target.GetColorType(), 4) &&
            target.Blit(0, 0, w, h, packed, 0, 0, 0);
    } else {
        ok = target.Blit(0, 0, w, h, view, 0, 0, 0);
    }
    view.Detach(false);
    return ok;
}

} // namespace

bool Offscreen::Decode(const char* format, const uint8* data, uint32 size, bool memory,
                       int32 colorDepth, uint16 align, uint16 colorType)
{
    Free();
    if (!data || size == 0 || size > 0x7fffffff)
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    const int32 depth = colorDepth ? colorDepth : clrDepthRGB;
    const bool allocated = memory
                               ? AllocImage(image.width(), image.height(), depth, colorType, align)
                               : AllocSysImage(image.width(), image.height(), depth);
    return allocated && FromQImage(image, *this);
}

bool Offscreen::DecodeJpeg(const uint8* data, uint32 size, bool memory, int32 colorDepth,
                           uint16 align, uint16 colorType)
{
    return Decode("JPG", data, size, memory, colorDepth, align, colorType);
}

bool Offscreen::DecodePng(const uint8* data, uint32 size, bool memory, int32 colorDepth,
                          uint16 align, uint16 colorType)
{
    return Decode("PNG", data, size, memory, colorDepth, align, colorType);
}

bool Offscreen::GetPngSize(const uint8* data, uint32 size, int32& width, int32& height)
{
    width = height = 0;
    if (!data || size == 0 || size > 0x7fffffff)
        return false;
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "PNG");
    const QSize s = reader.size();
    if (!s.isValid())
        return false;
    width = s.width();
    height = s.height();
    return true;
}

bool Offscreen::GetJpegSize(const uint8*, uint32, int32& width, int32& height)
{
    width = height = 0;
    return false;
}

} // namespace zp
