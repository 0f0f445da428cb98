// The wide-line engine's 16-bit pixel writer.

#include "Platform/Graphics/ThickLineEngine16.h"

namespace zp {

void _PThickLineEngine16::SetColor(uint32 colour)
{
    m_packed = colour & 0xFFFF;
    m_alpha = static_cast<uint8>(colour >> 24);
    m_translucent = m_alpha != 0 && m_alpha != 255;
    // The channels expanded to 8 bits (low bits zero): top, middle and low field.
    m_c0 = static_cast<uint8>((m_packed >> 11) << 3);
    m_c1 = static_cast<uint8>(((m_packed >> 5) & 63) << 2);
    m_c2 = static_cast<uint8>((m_packed & 31) << 3);
}

void _PThickLineEngine16::FillSpan(int32 x, int32 y, int32 count, int32 coverage)
{
    if (count <= 0 || !m_pBits || m_bytesPerPixel != 2)
        return;
    uint16* p = reinterpret_cast<uint16*>(m_pBits + static_cast<int64>(y) * m_rowBytes) + x;
    if (coverage == 256 && !m_translucent) {
        for (int32 i = 0; i < count; ++i)
            p[i] = static_cast<uint16>(m_packed);
        return;
    }
    const uint32 c = m_translucent ? (static_cast<uint32>(coverage) * m_alpha) >> 8
                                   : static_cast<uint32>(coverage);
    const uint32 inv = 256 - c;
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = p[i];
        const uint32 t = ((((v >> 11) << 3) * inv + m_c0 * c) >> 8) >> 3;
        const uint32 m = (((((v >> 5) & 63) << 2) * inv + m_c1 * c) >> 8) >> 2;
        const uint32 l = ((((v & 31) << 3) * inv + m_c2 * c) >> 8) >> 3;
        p[i] = static_cast<uint16>(t << 11 | m << 5 | l);
    }
}

} // namespace zp
