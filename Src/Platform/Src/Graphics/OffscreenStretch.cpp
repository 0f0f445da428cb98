// Scaled copies: the stand-alone clip procedures, the public stretch operations (clipping,
// checks and dispatch) and Scale. The kernels are in OffscreenStretchKernels.cpp.
//
// Beyond the destination clip, every operation keeps its reads inside the source: the kernels
// are given only the destination columns and rows whose source position (computed exactly as
// the kernel computes it) lies inside the source; the others are left as they were.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"

namespace zp {

using namespace offscreen;

namespace {

bool TrueColour(int32 depth)
{
    return depth == clrDepthRGB || depth == clrDepthRGBA;
}

// Positions of the float kernels (nearest, cubic, 8-bit bilinear): start + i x step in single
// precision. Of the fixed-point kernels: (start << 16) + i x trunc(step x 65536).
enum class Positions { Float, Fixed };

bool Inside(Positions kind, int32 start, float step, int32 i, int32 size)
{
    if (kind == Positions::Float) {
        const float p = static_cast<float>(i) * step + static_cast<float>(start);
        return p >= 0.0f && p < static_cast<float>(size);
    }
    const int64 s16 = DoubleToInt<int32>(static_cast<double>(step) * 65536.0);
    const int64 p = (static_cast<int64>(start) << 16) + i * s16;
    return p >= 0 && (p >> 16) < size;
}

// The run [first, end) of indices 0..n-1 whose position lies inside [0, size). Positions move
// monotonically with i, so the inside indices are one run.
void InsideRun(Positions kind, int32 start, float step, int32 n, int32 size, int32& first,
               int32& end)
{
    first = 0;
    while (first < n && !Inside(kind, start, step, first, size))
        ++first;
    end = first;
    while (end < n && Inside(kind, start, step, end, size))
        ++end;
}

// Scaled destination clip of the public operations, then the source cut for the kernel's
// position arithmetic. False when nothing is left.
bool ClipScaled(const Offscreen& dst, const Offscreen& src, int32 x, int32 y, int32 w, int32 h,
                int32 sx, int32 sy, int32 sw, int32 sh, Positions kind, bool wraps,
                Offscreen::StretchArgs& a)
{
    if (w <= 0 || h <= 0)
        return false;
    a.fx = static_cast<float>(sw) / static_cast<float>(w);
    a.fy = static_cast<float>(sh) / static_cast<float>(h);
    if (!Offscreen::ClipBlitRect(dst.GetWidth(), dst.GetHeight(), x, y, w, h, sx, sy, a.fx, a.fy))
        return false;
    a.dx = x;
    a.dy = y;
    a.w = w;
    a.h = h;
    a.sx = sx;
    a.sy = sy;
    if (wraps) {
        a.i0 = a.j0 = 0;
        a.i1 = w;
        a.j1 = h;
    } else {
        InsideRun(kind, sx, a.fx, w, src.GetWidth(), a.i0, a.i1);
        InsideRun(kind, sy, a.fy, h, src.GetHeight(), a.j0, a.j1);
    }
    return a.i0 < a.i1 && a.j0 < a.j1;
}

bool Fail(int32 line)
{
    SetError(KErrUnsupported, line);
    return false;
}

} // namespace

namespace {

// Cuts one axis of a blit to [0, limit): a start p before 0 moves the source start by shift(p).
template <class Shift>
bool ClipAxis(int32 limit, int32& p, int32& len, int32& src, Shift shift)
{
    if (p < 0) {
        len += p;
        if (len <= 0)
            return false;
        src -= shift(p);
        p = 0;
    }
    if (static_cast<int64>(p) + len > limit) {
        if (p >= limit)
            return false;
        len = limit - p;
    }
    return true;
}

} // namespace

bool Offscreen::ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h,
                             int32& sx, int32& sy)
{
    const auto same = [](int32 p) { return p; };
    return ClipAxis(width, x, w, sx, same) && ClipAxis(height, y, h, sy, same) && w > 0 && h > 0;
}

bool Offscreen::ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h,
                             int32& sx, int32& sy, float fx, float fy)
{
    // The source moves by the scaled amount of the cut.
    const auto byX = [fx](int32 p) {
        return DoubleToInt<int32>(static_cast<double>(static_cast<float>(p) * fx));
    };
    const auto byY = [fy](int32 p) {
        return DoubleToInt<int32>(static_cast<double>(static_cast<float>(p) * fy));
    };
    return ClipAxis(width, x, w, sx, byX) && ClipAxis(height, y, h, sy, byY) && w > 0 && h > 0;
}

bool Offscreen::ClipBlitRect(int32 width, int32 height, int32& x, int32& y, int32& w, int32& h)
{
    int32 sx = 0, sy = 0;
    return ClipBlitRect(width, height, x, y, w, h, sx, sy);
}

bool Offscreen::StretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source, int32 sx,
                            int32 sy, int32 sw, int32 sh, int32 type)
{
    if (GetColorType() != source.GetColorType())
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    const bool small = (d == clrDepth256 && s == clrDepth256) || (d == clrDepth64k && s == d);
    if (!small && !(TrueColour(d) && TrueColour(s)))
        return Fail(__LINE__);
    if (small && (type < 0 || type > 2))
        return Fail(__LINE__);
    if (type < 0 || type >= 3) {
        // True colour only (checked above); the kernel itself refuses types outside 3 to 18.
        // The resampler maps whole rectangles: the scaled clip, then the source rectangle cut
        // to the source with the destination cut in proportion.
        if (w <= 0 || h <= 0)
            return false;
        StretchArgs a;
        a.fx = static_cast<float>(sw) / static_cast<float>(w);
        a.fy = static_cast<float>(sh) / static_cast<float>(h);
        if (!ClipBlitRect(GetWidth(), GetHeight(), x, y, w, h, sx, sy, a.fx, a.fy))
            return false;
        a.dx = x;
        a.dy = y;
        a.w = w;
        a.h = h;
        a.sx = sx;
        a.sy = sy;
        a.i0 = a.j0 = 0;
        a.i1 = w;
        a.j1 = h;
        return StretchBlit_Resample24(a, source, type);
    }
    const Positions kind = (type == 1 && d != clrDepth256) ? Positions::Fixed : Positions::Float;
    StretchArgs a;
    if (!ClipScaled(*this, source, x, y, w, h, sx, sy, sw, sh, kind, false, a))
        return false;
    if (d == clrDepth256) {
        if (type == 0)
            StretchBlit_Nearest8(a, source);
        else if (type == 1)
            StretchBlit_Bilinear8(a, source);
        else
            StretchBlit_Bicubic8(a, source);
    } else if (d == clrDepth64k) {
        if (type == 0)
            StretchBlit_Nearest16(a, source);
        else if (type == 1)
            StretchBlit_Bilinear16(a, source);
        else
            StretchBlit_Bicubic16(a, source);
    } else {
        if (type == 0)
            StretchBlit_Nearest24(a, source);
        else if (type == 1)
            StretchBlit_Bilinear24(a, source);
        else
            StretchBlit_Bicubic24(a, source);
    }
    return true;
}

bool Offscreen::AlphaStretchBlt(int32 x, int32 y, int32 w, int32 h, const Offscreen& source,
                                int32 sx, int32 sy, int32 sw, int32 sh, int32 type, float opacity)
{
    if (GetColorType() != source.GetColorType())
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    StretchArgs a;
    if (!ClipScaled(*this, source, x, y, w, h, sx, sy, sw, sh, Positions::Float, false, a))
        return false;
    if (!TrueColour(GetColorDepth()) || !TrueColour(source.GetColorDepth()) || type != 2)
        return Fail(__LINE__);
    return AlphaStretchBlt_Bicubic24(a, source, opacity);
}

bool Offscreen::MaskStretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source,
                                int32 sx, int32 sy, int32 sw, int32 sh, const Offscreen& mask)
{
    if (GetColorType() != source.GetColorType() || mask.GetColorDepth() != clrDepth256)
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData || !mask.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    StretchArgs a;
    if (!ClipScaled(*this, source, x, y, w, h, sx, sy, sw, sh, Positions::Fixed, false, a))
        return false;
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    if (d == clrDepth64k && s == clrDepth64k)
        MaskStretchBlit_Bilinear16(a, source, mask);
    else if (TrueColour(d) && TrueColour(s))
        MaskStretchBlit_Bilinear24(a, source, mask);
    else
        return Fail(__LINE__);
    return true;
}

bool Offscreen::TileStretchBlit(int32 x, int32 y, int32 w, int32 h, const Offscreen& source,
                                int32 sx, int32 sy, int32 sw, int32 sh, float hPhase, float vPhase,
                                int32 type)
{
    if (GetColorType() != source.GetColorType())
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    StretchArgs a;
    if (!ClipScaled(*this, source, x, y, w, h, sx, sy, sw, sh, Positions::Fixed, true, a))
        return false;
    if (GetColorDepth() != clrDepth64k || source.GetColorDepth() != clrDepth64k ||
        (type != 0 && type != 1))
        return Fail(__LINE__);
    TileStretchBlit_Bilinear16(a, source, hPhase, vPhase);
    return true;
}

bool Offscreen::Scale(float fx, float fy)
{
    if (!m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    Offscreen copy(*this);
    const int32 w = DoubleToIntRound<int32>(static_cast<double>(m_Info.nWidth) * fx);
    const int32 h = DoubleToIntRound<int32>(static_cast<double>(m_Info.nHeight) * fy);
    if (!copy.m_pData || !Resize(w, h))
        return false;
    return StretchBlit(0, 0, w, h, copy, 0, 0, copy.GetWidth(), copy.GetHeight(), 1);
}

} // namespace zp
