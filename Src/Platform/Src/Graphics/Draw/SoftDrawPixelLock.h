#pragma once

// PixelLock: the software contexts' scope guard around pixel work.

#include "Platform/Graphics/Offscreen.h"

namespace zp {
namespace softdraw {

// Brackets pixel work with the offscreen's lock count; unlocks on every way out.
class PixelLock
{
public:
    explicit PixelLock(const Offscreen& image) : m_image(image) { m_image.Lock(); }
    ~PixelLock() { m_image.Unlock(); }
    PixelLock(const PixelLock&) = delete;
    PixelLock& operator=(const PixelLock&) = delete;

private:
    const Offscreen& m_image;
};

} // namespace softdraw
} // namespace zp
