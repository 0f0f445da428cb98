// Rotations: the public operations (checks and dispatch) and the bounds helpers. The kernels
// and point samplers are in OffscreenRotateKernels.cpp.

#include "Platform/Graphics/Offscreen.h"

#include "OffscreenSample.h"
#include "Platform/Math/DoubleToInt.h"

#include <algorithm>
#include <cmath>

namespace zp {

using namespace offscreen;

namespace {

bool TrueColour(int32 depth)
{
    return depth == clrDepthRGB || depth == clrDepthRGBA;
}

bool MatchingPair(int32 a, int32 b)
{
    return (a == b && (a == clrDepth256 || a == clrDepth64k)) || (TrueColour(a) && TrueColour(b));
}

bool Fail(int32 line)
{
    SetError(KErrUnsupported, line);
    return false;
}

// v / 1024 rounded half away from zero.
int64 Unscale1024(int64 v)
{
    return v >= 0 ? (v + 512) >> 10 : -((512 - v) >> 10);
}

} // namespace

void Offscreen::GetRotatedBounds(double cx, double cy, double sine, double cosine,
                                 const Offscreen& source, int32& left, int32& top, int32& width,
                                 int32& height) const
{
    const double hw = source.GetWidth() / 2.0, hh = source.GetHeight() / 2.0;
    const double xs[4] = {cx - hw, cx + hw, cx + hw, cx - hw};
    const double ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32 k = 0; k < 4; ++k) {
        const double x = cx + (xs[k] - cx) * cosine - (ys[k] - cy) * sine;
        const double y = cy + (xs[k] - cx) * sine + (ys[k] - cy) * cosine;
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    left = DoubleToIntRound<int32>(minX);
    top = DoubleToIntRound<int32>(minY);
    left = left < 1 ? 0 : left;
    top = top < 1 ? 0 : top;
    width = std::min(DoubleToIntRound<int32>(maxX - minX), GetWidth() - left);
    height = std::min(DoubleToIntRound<int32>(maxY - minY), GetHeight() - top);
}

void Offscreen::GetRotatedScaledBounds(int32 cx, int32 cy, double sine, double cosine, int32 hScale,
                                       int32 vScale, int32* rect) const
{
    const int64 W = static_cast<int64>(GetWidth()) * 1024,
                H = static_cast<int64>(GetHeight()) * 1024;
    const int64 l = cx - ((hScale * static_cast<int64>(cx)) >> 10);
    const int64 t = cy - ((vScale * static_cast<int64>(cy)) >> 10);
    const int64 r = cx + ((hScale * (W - cx)) >> 10);
    const int64 b = cy + ((vScale * (H - cy)) >> 10);
    const int64 C = DoubleToInt<int32>(cosine * 1024), S = DoubleToInt<int32>(sine * 1024);
    const int64 xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    int64 minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int32 k = 0; k < 4; ++k) {
        const int64 dx = xs[k] - cx, dy = ys[k] - cy;
        const int64 x = cx + Unscale1024(dx * C - dy * S);
        const int64 y = cy + Unscale1024(dy * C + dx * S);
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    minX = std::max<int64>(minX, 0);
    minY = std::max<int64>(minY, 0);
    maxX = std::min(maxX, W);
    maxY = std::min(maxY, H);
    if (minX >= maxX || minY >= maxY) {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return;
    }
    rect[0] = static_cast<int32>(minX >> 10);
    rect[1] = static_cast<int32>(minY >> 10);
    rect[2] = static_cast<int32>(maxX >> 10);
    rect[3] = static_cast<int32>(maxY >> 10);
}

bool Offscreen::RotateBlt(double cx, double cy, double angle, const Offscreen& source, int32 type)
{
    if (GetColorType() != source.GetColorType())
        return Fail(__LINE__);
    const int32 d = GetColorDepth(), s = source.GetColorDepth();
    if (!MatchingPair(d, s) || type < 0 || type > 2)
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    if (type == 0) {
        if (d == clrDepth256)
            RotateBlt_Nearest8(cx, cy, angle, source);
        else if (d == clrDepth64k)
            RotateBlt_Nearest16(cx, cy, angle, source);
        else
            RotateBlt_Nearest24(cx, cy, angle, source);
    } else {
        if (d == clrDepth256)
            RotateBlt_Filtered8(cx, cy, angle, source, type);
        else if (d == clrDepth64k)
            RotateBlt_Filtered16(cx, cy, angle, source, type);
        else
            RotateBlt_Filtered24(cx, cy, angle, source, type);
    }
    return true;
}

bool Offscreen::AlphaRotateBlt(int32 x, int32 y, double angle, const Offscreen& source, int32 type)
{
    if (source.GetColorDepth() != clrDepthRGBA)
        return Fail(__LINE__);
    const int32 d = GetColorDepth();
    if (d == clrDepth256 || TrueColour(d)) {
        ZP_ASSERT(false, "zp::Offscreen::AlphaRotateBlt");
        return false;
    }
    if (d != clrDepth64k)
        return Fail(__LINE__);
    if (type == 0)
        return false;
    if (type != 1)
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    AlphaRotateBlt_Bilinear16(x, y, angle, source);
    return true;
}

bool Offscreen::RotateScaleBlt(float hScale, float vScale, int32 cx, int32 cy, double angle,
                               const Offscreen& source, int32 type)
{
    if (GetColorType() != source.GetColorType() || GetWidth() != source.GetWidth() ||
        GetHeight() != source.GetHeight() || hScale == 0.0f || vScale == 0.0f)
        return Fail(__LINE__);
    // The kernel reads the source as 16-bit pixels and divides by the scales in 1/1024 units:
    // a source of another depth or a scale that truncates to 0 there is refused too.
    const int32 sh = DoubleToInt<int32>(static_cast<double>(hScale) * 1024.0);
    const int32 sv = DoubleToInt<int32>(static_cast<double>(vScale) * 1024.0);
    if (GetColorDepth() != clrDepth64k || source.GetColorDepth() != clrDepth64k || type != 1 ||
        sh == 0 || sv == 0)
        return Fail(__LINE__);
    if (!m_pData || !source.m_pData) {
        SetError(KErrNoPixels, __LINE__);
        return false;
    }
    RotateScaleBlt_Bilinear16(hScale, vScale, cx, cy, angle, source);
    return true;
}

} // namespace zp
