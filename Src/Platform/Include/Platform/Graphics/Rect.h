#pragma once

// A pixel rectangle of the graphics layer: left and top inclusive, right and bottom exclusive.

#include "Platform/Types.h"

namespace zp {

struct Rect
{
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

} // namespace zp
