#pragma once

// Easing curves of camera and view animations: each maps the elapsed fraction t of an animation
// (normally 0..1) to the fraction of the way covered. Thirty-one curves in a fixed order; the
// camera picks one by its index (KEasingCurves[index]). Double precision throughout; t outside
// 0..1 gives what the formulas give (NaN from the roots of the circular curves).
// Pure functions; any thread.

#include "Platform/Types.h"

namespace zp {

double EaseLinear(double t);
double EaseInQuad(double t);
double EaseOutQuad(double t);
double EaseInOutQuad(double t);
double EaseInCubic(double t);
double EaseOutCubic(double t);
double EaseInOutCubic(double t);
double EaseInQuart(double t);
double EaseOutQuart(double t);
double EaseInOutQuart(double t);
double EaseInQuint(double t);
double EaseOutQuint(double t);
double EaseInOutQuint(double t);
double EaseInSine(double t);
double EaseOutSine(double t);
double EaseInOutSine(double t);
double EaseInExpo(double t);
double EaseOutExpo(double t);
double EaseInOutExpo(double t);
double EaseInCirc(double t);
double EaseOutCirc(double t);
double EaseInOutCirc(double t);
double EaseInElastic(double t);
double EaseOutElastic(double t);
double EaseInOutElastic(double t);
double EaseInBack(double t);
double EaseOutBack(double t);
double EaseInOutBack(double t);
double EaseInBounce(double t);
double EaseOutBounce(double t);
double EaseInOutBounce(double t);

using EasingCurve = double (*)(double);
constexpr uint32 KEasingCurveCount = 31;
// The curves by their index, 0 (linear) to 30 (in-out bounce).
extern const EasingCurve KEasingCurves[KEasingCurveCount];

} // namespace zp
