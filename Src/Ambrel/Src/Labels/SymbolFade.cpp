// The fade ramps of label items: alpha over the labeller's frame clock.

#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/Math/DoubleToInt.h"

namespace zp {

namespace {

// (elapsed / span) x target, clamped to 0 .. target and rounded half away from zero.
uint8 Ramp(int64 elapsed, int64 span, uint8 target)
{
    double a = static_cast<double>(elapsed) / static_cast<double>(span) * target;
    if (a < 0.0)
        a = 0.0;
    if (a > target)
        a = target;
    return static_cast<uint8>(DoubleToIntRound<int32>(a));
}

} // namespace

bool CSymbolRenderer::FadeLabelAlpha(bool& fadingOut, int64 now, int64 reference, int64& resetTime,
                                     uint8& alpha, bool* redraw, uint8 target)
{
    if (!fadingOut) {
        alpha = Ramp(now - reference, KFadeInMs, target);
        return true;
    }
    alpha = Ramp(reference - now, KFadeOutMs, target);
    if (alpha != 0) {
        if (redraw)
            *redraw = true;
        return true;
    }
    fadingOut = false;
    resetTime = -1;
    return false;
}

bool CSymbolRenderer::FadeInAlpha(int64& reference, int64 now, bool visible, uint8& alpha,
                                  uint8 target)
{
    if (!visible) {
        if (reference != -1)
            return false;
        reference = now;
        alpha = 0;
        return true;
    }
    if (reference == -1)
        return false;
    alpha = Ramp(now - reference, KFadeInMs, target);
    return true;
}

bool CSymbolRenderer::FadeOutAlpha(int64& reference, int64 now, bool visible, uint8& alpha,
                                   uint8 target)
{
    alpha = target;
    if (reference == -1) {
        if (!visible)
            return false;
        reference = now + KFadeOutMs;
    } else if (now - reference > KFadeOutMs) {
        reference = -1;
        return false;
    }
    alpha = Ramp(reference - now, KFadeOutMs, target);
    return true;
}

} // namespace zp
