// The thirty-one easing curves: their end points, midpoints and documented values.

#include "Platform/Math/Easing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zp;

TEST(Easing, EveryCurveRunsFromZeroToOne)
{
    for (uint32 i = 0; i < KEasingCurveCount; ++i) {
        EXPECT_NEAR(KEasingCurves[i](0.0), 0.0, 1e-15) << i;
        EXPECT_NEAR(KEasingCurves[i](1.0), 1.0, 1e-15) << i;
    }
    // The exponential and elastic curves answer the ends exactly.
    for (EasingCurve c : {EaseInExpo, EaseOutExpo, EaseInOutExpo, EaseInElastic, EaseOutElastic,
                          EaseInOutElastic}) {
        EXPECT_EQ(c(0.0), 0.0);
        EXPECT_EQ(c(1.0), 1.0);
    }
    EXPECT_EQ(KEasingCurves[0], &EaseLinear);
    EXPECT_EQ(KEasingCurves[16], &EaseInExpo);
    EXPECT_EQ(KEasingCurves[30], &EaseInOutBounce);
}

TEST(Easing, InOutCurvesPassHalfwayAtHalfTime)
{
    for (EasingCurve c :
         {EaseInOutQuad, EaseInOutCubic, EaseInOutQuart, EaseInOutQuint, EaseInOutSine,
          EaseInOutExpo, EaseInOutCirc, EaseInOutElastic, EaseInOutBack, EaseInOutBounce})
        EXPECT_NEAR(c(0.5), 0.5, 1e-12);
}

TEST(Easing, DocumentedValues)
{
    EXPECT_NEAR(EaseInBack(0.2), -0.0465, 1e-4);
    EXPECT_GT(EaseOutBack(0.8), 1.0);
    EXPECT_NEAR(EaseOutBounce(0.36363636363636365), 1.0, 1e-15); // already the second branch
    EXPECT_EQ(EaseOutBounce(1.0), 1.0);
    EXPECT_EQ(EaseInQuad(0.5), 0.25);
    EXPECT_EQ(EaseOutQuad(0.5), 0.75);
    EXPECT_NEAR(EaseInExpo(0.5), 1.0 / 32, 1e-15);
    EXPECT_TRUE(std::isnan(EaseInCirc(1.5))); // the root of a negative number, as the runtime gives
}
