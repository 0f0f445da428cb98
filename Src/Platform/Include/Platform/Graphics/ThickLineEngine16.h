#pragma once

// The wide-line engine's 16-bit target: runs of coverage 0 to 256 blended into 5-6-5 pixels.

#include "Platform/Graphics/ThickLineEngine.h"

namespace zp {

class _PThickLineEngine16 : public _PThickLineEngine
{
public:
    explicit _PThickLineEngine16(Offscreen* target) : _PThickLineEngine(target) {}
    // colour: a 16-bit context's mapped colour (opacity byte << 24 | the 5-6-5 value).
    void SetColor(uint32 colour) override;
    void FillSpan(int32 x, int32 y, int32 count, int32 coverage) override;
};

} // namespace zp
