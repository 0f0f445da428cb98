#pragma once

// The easing dispatch of camera and scene animations: Ease(t, type) picks one of the platform's
// 31 curves (KEasingCurves) by its EasingType; 0 and every value above 30 are linear. t is not
// clamped here.
//
// EasingComplement(x, type) is the one progress mapping of the camera's flight steps and of the
// scene's camera controller: x is clamped to [0, 1] giving t; types above 30 give 1 - t^4,
// others 1 - Ease(t, type). Flight steppers call it with 1 minus the elapsed fraction, so each
// curve runs as its mirror image.
//
// Pure functions; any thread.

#include "Platform/Types.h"

namespace zp {

using EasingType = uint32;

enum : EasingType {
    eLinear = 0,
    eQuadIn = 1,
    eQuadOut = 2,
    eQuadInOut = 3,
    eCubicIn = 4,
    eCubicOut = 5,
    eCubicInOut = 6,
    eQuartIn = 7,
    eQuartOut = 8,
    eQuartInOut = 9,
    eQuintIn = 10,
    eQuintOut = 11,
    eQuintInOut = 12,
    eSineIn = 13,
    eSineOut = 14,
    eSineInOut = 15,
    eExpoIn = 16,
    eExpoOut = 17,
    eExpoInOut = 18,
    eCircIn = 19,
    eCircOut = 20,
    eCircInOut = 21,
    eElasticIn = 22,
    eElasticOut = 23,
    eElasticInOut = 24,
    eBackIn = 25,
    eBackOut = 26,
    eBackInOut = 27,
    eBounceIn = 28,
    eBounceOut = 29,
    eBounceInOut = 30,
};

double Ease(double t, EasingType type);
double EasingComplement(double x, EasingType type);

} // namespace zp
