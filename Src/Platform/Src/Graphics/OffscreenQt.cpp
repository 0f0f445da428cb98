// The Qt boundary of Offscreen: the smooth whole-image scale that icons use (decoding lives in
// ImageCodec.cpp). Pixels cross the boundary once, as 32-bit straight alpha
// (QImage::Format_ARGB32, whose bytes are B, G, R, A: a clrTypeBGR image), and are converted
// into the target's own depth and colour type by the offscreen's converter and blits.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenPrivate.h"

#include <QImage>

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

bool Offscreen::CopyScaled(const Offscreen& source, int32 filter)
{
    if (!m_pData || !source.m_pData || m_Info.nWidth < 1 || m_Info.nHeight < 1)
        return false;
    Offscreen wide; // the source as 32-bit B, G, R, A rows
    if (!wide.ConvertFrom(source, true, clrDepthRGBA, false, nullptr, clrTypeBGR, 4))
        return false;
    const QImage view(wide.GetImage(), wide.GetWidth(), wide.GetHeight(),
                      static_cast<int>(wide.GetRowBytes()), QImage::Format_ARGB32);
    return FromQImage(view.scaled(m_Info.nWidth, m_Info.nHeight, Qt::IgnoreAspectRatio,
                                  filter >= 5 ? Qt::SmoothTransformation : Qt::FastTransformation),
                      *this);
}

} // namespace zp
