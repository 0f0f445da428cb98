// The easing dispatch and the camera's easing complement, against the closed forms of the
// curves worked out by hand.

#include "Ambrel/Scene/EasingDispatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct EaseCase
{
    double t;
    zp::EasingType type;
    double expected;
    double tolerance; // 0: exact
};

TEST(EasingDispatch, ValuesOfTheCurves)
{
    const EaseCase cases[] = {
        {0.5, zp::eQuadInOut, 0.5, 1e-15},
        {0.5, zp::eCubicInOut, 0.5, 1e-15},
        {0.5, zp::eCircInOut, 0.5, 1e-15},
        {0.0, zp::eExpoIn, 0.0, 0.0},
        {1.0, zp::eExpoOut, 1.0, 0.0},
        {0.25, zp::eBackIn, 0.0625 * (2.70158 * 0.25 - 1.70158), 1e-15},
        {0.25, zp::eQuadIn, 0.0625, 1e-15},
        {0.5, zp::eSineOut, std::sqrt(0.5), 1e-15},
        {0.3, zp::eLinear, 0.3, 0.0},
        {0.3, 31, 0.3, 0.0},
        {0.3, 1000, 0.3, 0.0},
        {1.7, 0xFFFFFFFFu, 1.7, 0.0}, // not clamped
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " t " << c.t);
        if (c.tolerance == 0.0)
            EXPECT_EQ(zp::Ease(c.t, c.type), c.expected);
        else
            EXPECT_NEAR(zp::Ease(c.t, c.type), c.expected, c.tolerance);
    }
    EXPECT_NEAR(zp::Ease(0.25, zp::eBackIn), -0.0641, 5e-5); // the back curve undershoots
    for (zp::EasingType type = 0; type <= 30; ++type) {
        EXPECT_NEAR(zp::Ease(0.0, type), 0.0, 1e-12) << type;
        EXPECT_NEAR(zp::Ease(1.0, type), 1.0, 1e-12) << type;
    }
}

TEST(EasingDispatch, ComplementClampsAndFallsBackToQuartic)
{
    const EaseCase cases[] = {
        {-0.5, zp::eQuadIn, 1.0, 0.0}, // 1 - curve(0)
        {1.5, zp::eQuadIn, 0.0, 0.0},  // 1 - curve(1)
        {0.5, zp::eQuadIn, 0.75, 0.0}, // 1 - 0.25
        {0.5, 31, 1.0 - 0.0625, 0.0},  // 1 - t^4 for types above 30
        {2.0, 31, 0.0, 0.0},           {-1.0, 1000, 1.0, 0.0},
        {0.5, zp::eLinear, 0.5, 0.0},  {std::nan(""), zp::eLinear, 1.0, 0.0}, // NaN counts as 0
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.t);
        EXPECT_EQ(zp::EasingComplement(c.t, c.type), c.expected);
    }
}

} // namespace
