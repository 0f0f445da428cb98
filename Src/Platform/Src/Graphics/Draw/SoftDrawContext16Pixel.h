#pragma once

// Pixel writes of the 16-bit context (5-6-5, channels expanded with zero low bits) and the dash
// counter of its dashed lines.

#include "Platform/Types.h"

namespace zp {
namespace softdraw16 {

inline bool IsOpaque(uint32 mapped)
{
    const uint32 a = mapped >> 24;
    return a == 0 || a == 255;
}

// Per channel (top 5, middle 6, low 5 bits): out8 = (c8 x cw + p8 x pw) >> shift.
inline uint16 Mix(uint32 pixel, uint32 colour, uint32 cw, uint32 pw, uint32 shift)
{
    const uint32 t =
        ((((colour >> 11) & 31) << 3) * cw + (((pixel >> 11) & 31) << 3) * pw) >> shift;
    const uint32 m = ((((colour >> 5) & 63) << 2) * cw + (((pixel >> 5) & 63) << 2) * pw) >> shift;
    const uint32 l = (((colour & 31) << 3) * cw + ((pixel & 31) << 3) * pw) >> shift;
    return static_cast<uint16>((t >> 3) << 11 | (m >> 2) << 5 | (l >> 3));
}

// Opacity rule: opaque stores, translucent blends with the 8-bit weight.
inline void Blend(uint16* p, uint32 mapped)
{
    const uint32 a = mapped >> 24;
    if (a == 0 || a == 255)
        *p = static_cast<uint16>(mapped);
    else
        *p = Mix(*p, mapped, a, 255 - a, 8);
}

// Coverage rule: weight 0 to 1024 (clamped), scaled by a translucent colour's opacity.
inline void Cover(uint16* p, uint32 mapped, int64 weight)
{
    uint32 w = weight <= 0 ? 0 : weight >= 1024 ? 1024 : static_cast<uint32>(weight);
    const uint32 a = mapped >> 24;
    if (a != 0 && a != 255)
        w = (w * a) >> 8;
    *p = Mix(*p, mapped, w, 1024 - w, 10);
}

// Coverage without the opacity scaling (the antialiased wide line's side pixels).
inline void CoverPlain(uint16* p, uint32 mapped, int64 weight)
{
    const uint32 w = weight <= 0 ? 0 : weight >= 1024 ? 1024 : static_cast<uint32>(weight);
    *p = Mix(*p, mapped, w, 1024 - w, 10);
}

// One dashed walk: Step() tells whether the current pixel step is drawn; Store() writes the
// state back for the next segment.
class Dasher
{
public:
    Dasher(int32 on, int32 off, int32 state) : m_on(on), m_off(off)
    {
        if (state > 0) {
            m_dash = state;
            m_gap = off;
        } else if (state < 0) {
            m_dash = 0;
            m_gap = -static_cast<int64>(state);
        } else {
            m_dash = on;
            m_gap = off;
        }
    }
    bool Step()
    {
        if (m_dash > 0) {
            --m_dash;
            return true;
        }
        if (m_gap > 0) {
            --m_gap;
            return false;
        }
        m_dash = m_on - 1;
        m_gap = m_off;
        return true;
    }
    void Store(int32& state) const
    {
        state = m_dash > 0 ? static_cast<int32>(m_dash + 1) : static_cast<int32>(-(m_gap + 1));
    }

private:
    int64 m_on, m_off;
    int64 m_dash = 0, m_gap = 0;
};

} // namespace softdraw16
} // namespace zp
