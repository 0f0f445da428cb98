// The easing curves. In the in-out forms u = 2t; the exponential and elastic curves answer
// t = 0 and t = 1 exactly by explicit cases.

#include "Platform/Math/Easing.h"

#include <cmath>

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KTwoPi = 6.283185307179586;
constexpr double KBack = 1.70158; // overshoot of the back curves
constexpr double KBackPlusOne = 2.70158;
constexpr double KBackInOut = 2.5949095; // 1.70158 * 1.525, for the in-out form
constexpr double KBackInOutPlusOne = 3.5949095;
constexpr double KElasticPeriod = 0.4;
constexpr double KElasticShift = 0.1;

// Powers through the runtime's pow, as the curves are defined.
double Pow3(double v)
{
    return std::pow(v, 3.0);
}
double Pow4(double v)
{
    return std::pow(v, 4.0);
}
double Pow5(double v)
{
    return std::pow(v, 5.0);
}
double ElasticSin(double v)
{
    return std::sin((v - KElasticShift) * KTwoPi / KElasticPeriod);
}
} // namespace

double EaseLinear(double t)
{
    return t;
}
double EaseInQuad(double t)
{
    return t * t;
}
double EaseOutQuad(double t)
{
    return (2.0 - t) * t;
}
double EaseInOutQuad(double t)
{
    const double u = 2.0 * t;
    return u < 1.0 ? 0.5 * u * u : -0.5 * ((u - 3.0) * (u - 1.0) - 1.0);
}
double EaseInCubic(double t)
{
    return Pow3(t);
}
double EaseOutCubic(double t)
{
    return Pow3(t - 1.0) + 1.0;
}
double EaseInOutCubic(double t)
{
    const double u = 2.0 * t;
    return u < 1.0 ? 0.5 * Pow3(u) : 0.5 * (Pow3(u - 2.0) + 2.0);
}
double EaseInQuart(double t)
{
    return Pow4(t);
}
double EaseOutQuart(double t)
{
    return 1.0 - Pow4(t - 1.0);
}
double EaseInOutQuart(double t)
{
    const double u = 2.0 * t;
    return u < 1.0 ? 0.5 * Pow4(u) : -0.5 * (Pow4(u - 2.0) - 2.0);
}
double EaseInQuint(double t)
{
    return Pow5(t);
}
double EaseOutQuint(double t)
{
    return Pow5(t - 1.0) + 1.0;
}
double EaseInOutQuint(double t)
{
    const double u = 2.0 * t;
    return u < 1.0 ? 0.5 * Pow5(u) : 0.5 * (Pow5(u - 2.0) + 2.0);
}
double EaseInSine(double t)
{
    return 1.0 - std::cos(t * KPi / 2.0);
}
double EaseOutSine(double t)
{
    return std::sin(t * KPi / 2.0);
}
double EaseInOutSine(double t)
{
    return 0.5 * (1.0 - std::cos(t * KPi));
}
double EaseInExpo(double t)
{
    return t == 0.0 ? 0.0 : std::pow(1024.0, t - 1.0);
}
double EaseOutExpo(double t)
{
    return t == 1.0 ? 1.0 : 1.0 - std::pow(2.0, -10.0 * t);
}
double EaseInOutExpo(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    const double u = 2.0 * t;
    return u < 1.0 ? 0.5 * std::pow(1024.0, u - 1.0)
                   : 0.5 * (2.0 - std::pow(2.0, -10.0 * (u - 1.0)));
}
double EaseInCirc(double t)
{
    return 1.0 - std::sqrt(1.0 - t * t);
}
double EaseOutCirc(double t)
{
    return std::sqrt(1.0 - (t - 1.0) * (t - 1.0));
}
double EaseInOutCirc(double t)
{
    const double u = 2.0 * t;
    return u < 1.0 ? -0.5 * (std::sqrt(1.0 - u * u) - 1.0)
                   : 0.5 * (std::sqrt(1.0 - (u - 2.0) * (u - 2.0)) + 1.0);
}
double EaseInElastic(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    return -(std::pow(2.0, 10.0 * (t - 1.0)) * ElasticSin(t - 1.0));
}
double EaseOutElastic(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    return std::pow(2.0, -10.0 * t) * ElasticSin(t) + 1.0;
}
double EaseInOutElastic(double t)
{
    if (t == 0.0)
        return 0.0;
    if (t == 1.0)
        return 1.0;
    const double a = 2.0 * t - 1.0;
    const double b = ElasticSin(a);
    return 2.0 * t < 1.0 ? -0.5 * std::pow(2.0, 10.0 * a) * b
                         : 0.5 * std::pow(2.0, -10.0 * a) * b + 1.0;
}
double EaseInBack(double t)
{
    return t * t * (KBackPlusOne * t - KBack);
}
double EaseOutBack(double t)
{
    const double v = t - 1.0;
    return v * v * (KBackPlusOne * v + KBack) + 1.0;
}
double EaseInOutBack(double t)
{
    const double u = 2.0 * t;
    if (u < 1.0)
        return 0.5 * u * u * (KBackInOutPlusOne * u - KBackInOut);
    const double v = u - 2.0;
    return 0.5 * (v * v * (KBackInOutPlusOne * v + KBackInOut) + 2.0);
}
double EaseOutBounce(double t)
{
    // Breakpoints 1/2.75, 2/2.75 and 2.5/2.75.
    if (t < 0.36363636363636365)
        return 7.5625 * t * t;
    if (t < 0.7272727272727273) {
        const double v = t - 0.5454545454545454;
        return 7.5625 * v * v + 0.75;
    }
    if (t < 0.9090909090909091) {
        const double v = t - 0.8181818181818182;
        return 7.5625 * v * v + 0.9375;
    }
    const double v = t - 0.9545454545454546;
    return 7.5625 * v * v + 0.984375;
}
double EaseInBounce(double t)
{
    return 1.0 - EaseOutBounce(1.0 - t);
}
double EaseInOutBounce(double t)
{
    const double u = 2.0 * t;
    return t < 0.5 ? 0.5 * (1.0 - EaseOutBounce(1.0 - u)) : 0.5 * EaseOutBounce(u - 1.0) + 0.5;
}

const EasingCurve KEasingCurves[KEasingCurveCount] = {
    EaseLinear,       EaseInQuad,  EaseOutQuad,  EaseInOutQuad,  EaseInCubic,   EaseOutCubic,
    EaseInOutCubic,   EaseInQuart, EaseOutQuart, EaseInOutQuart, EaseInQuint,   EaseOutQuint,
    EaseInOutQuint,   EaseInSine,  EaseOutSine,  EaseInOutSine,  EaseInExpo,    EaseOutExpo,
    EaseInOutExpo,    EaseInCirc,  EaseOutCirc,  EaseInOutCirc,  EaseInElastic, EaseOutElastic,
    EaseInOutElastic, EaseInBack,  EaseOutBack,  EaseInOutBack,  EaseInBounce,  EaseOutBounce,
    EaseInOutBounce};

} // namespace zp
