#pragma once

// The platform's vector-image renderer as the rest of the core sees it: the natural size of a
// vector image read from a stream, and its drawing into an Offscreen, scaled or fitted.
//
// An interface: the graphics subsystem implements it (over cairo) and installs its instance
// with SetCurrent when the platform starts; until then GetCurrent answers null and vector
// images cannot be drawn. Install and withdraw on the main thread while nothing draws.

#include "Platform/Types.h"

namespace zp {

class Offscreen;
class Stream;

class VectorImageRenderer
{
public:
    virtual ~VectorImageRenderer() = default;

    virtual bool GetNaturalSize(Stream& image, float& width, float& height) = 0;
    // Scale factors in x and y, then an offset in target pixels.
    virtual bool Draw(Stream& image, Offscreen& target, float scaleX, float scaleY, float offsetX,
                      float offsetY, bool systemBitmap) = 0;
    virtual bool DrawFitted(Stream& image, Offscreen& target, int32 width, int32 height,
                            bool systemBitmap) = 0;

    static VectorImageRenderer* GetCurrent();
    static void SetCurrent(VectorImageRenderer* renderer);
};

} // namespace zp
