// BlendColors, which the traffic colours are mixed with: per byte a + (b - a) x percent / 100,
// truncated toward zero, alpha from the first colour.

#include "Platform/Graphics/Offscreen.h"

#include <gtest/gtest.h>

using zp::BlendColors;
using zp::uint32;

TEST(BlendColors, Table)
{
    struct Case
    {
        uint32 first, second, percent, want;
    };
    const Case cases[] = {
        {0x000000FF, 0x0000FF00, 50, 0x00007F80}, // 255 - 127.5 truncates toward zero to 128
        {0xAA0000FF, 0x0000FF00, 0, 0xAA0000FF},  {0xAA0000FF, 0x11FFFF00, 100, 0xAAFFFF00},
        {0x00000010, 0x00000000, 33, 0x0000000B}, // 16 - 5.28 -> 16 - 5
        {0xFF102030, 0x00302010, 25, 0xFF182028},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendColors(c.first, c.second, c.percent), c.want) << std::hex << c.first;
}
