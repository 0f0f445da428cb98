// The easing dispatch over the platform's curve table.

#include "Ambrel/Scene/EasingDispatch.h"

#include "Platform/Math/Easing.h"

namespace zp {

double Ease(double t, EasingType type)
{
    if (type >= KEasingCurveCount)
        return t;
    return KEasingCurves[type](t);
}

double EasingComplement(double x, EasingType type)
{
    // Also maps NaN to 0: the comparisons fail and t keeps the lower bound.
    double t = 0.0;
    if (x > 1.0)
        t = 1.0;
    else if (x > 0.0)
        t = x;
    if (type >= KEasingCurveCount)
        return 1.0 - t * t * t * t;
    return 1.0 - Ease(t, type);
}

} // namespace zp
