#pragma once

// Shared helpers of the math tests: element values from doubles, the element-type lists, and a
// fixture that runs with the platform started and the system log captured (for the texts of the
// runtime assertions).

#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Platform/Math/Fixed.h"
#include "Platform/Types.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace zptest {

template <typename T> T Val(double v)
{
    if constexpr (std::is_same<T, zp::Fixed16>::value)
        return zp::Fixed16(v);
    else
        return static_cast<T>(v);
}

template <typename T> double Dbl(T v)
{
    if constexpr (std::is_same<T, zp::Fixed16>::value)
        return v.ToDouble();
    else
        return static_cast<double>(v);
}

using Vec2Types =
    ::testing::Types<zp::int16, zp::uint16, zp::int32, float, double, zp::Fixed16, zp::int64>;
using Vec3Types = ::testing::Types<zp::int32, float, double>;

class MathAssertTest : public PlatformTest
{
protected:
    // Assertion lines that name the function and the expression.
    static size_t Asserts(const std::string& function, const std::string& expression)
    {
        size_t n = 0;
        for (const std::string& line : LinesWith("<RUNTIME ASSERTION><" + function + "> "))
            if (line.find("> " + expression + " ( ") != std::string::npos)
                ++n;
        return n;
    }
    static size_t AllAsserts() { return LinesWith("<RUNTIME ASSERTION>").size(); }
    static void ClearCaptureLines() { ClearCapture(); }
};

} // namespace zptest
