#pragma once

// Integer WGS coordinates: signed 32-bit longitude and latitude in units of 1/3,200,000 degree.
// Plain records; any thread.

#include "Platform/Types.h"

namespace zp {

constexpr int32 kWgsUnitsPerDegree = 3200000;

struct WgsPoint
{
    int32 x = 0; // longitude
    int32 y = 0; // latitude

    bool operator==(const WgsPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const WgsPoint& o) const { return !(*this == o); }

    // The stored 64-bit form: x in the low half, y in the high half.
    int64 ToInt64() const
    {
        return static_cast<int64>((static_cast<uint64>(static_cast<uint32>(y)) << 32) |
                                  static_cast<uint32>(x));
    }
    static WgsPoint FromInt64(int64 v)
    {
        WgsPoint p;
        p.x = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(v)));
        p.y = static_cast<int32>(static_cast<uint32>(static_cast<uint64>(v) >> 32));
        return p;
    }
};

// left <= right, top <= bottom (top is the smaller latitude). The empty rectangle has both
// corners at 2147483647. Stored as a 16-byte blob of the four values in this order.
struct WgsRect
{
    static constexpr int32 kEmpty = 2147483647;

    int32 left = kEmpty;
    int32 top = kEmpty;
    int32 right = kEmpty;
    int32 bottom = kEmpty;

    bool IsEmpty() const { return left == kEmpty && top == kEmpty; }
    bool operator==(const WgsRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const WgsRect& o) const { return !(*this == o); }
};

static_assert(sizeof(WgsPoint) == 8, "stored as two 32-bit values");
static_assert(sizeof(WgsRect) == 16, "stored as a 16-byte blob");

} // namespace zp
