#include "Renderer/TextureAtlas.h"

#include "Platform/Graphics/Offscreen.h"

#include <cstring>

namespace renderer {

bool CTextureAtlas::Init(uint32 format, uint32 width, uint32 height)
{
    m_format = format;
    m_width = width ? width : 512;
    m_height = height ? height : 512;
    m_texture = KNone;
    m_x = m_y = m_rowHeight = 0;
    m_imageCount = 0;
    return true;
}

void CTextureAtlas::Reset()
{
    if (m_renderer)
        m_renderer->FlushAllBatches();
    m_x = m_y = m_rowHeight = 0;
    m_imageCount = 0;
}

void CTextureAtlas::Bind()
{
    if (!m_renderer)
        return;
    if (m_texture == KNone) {
        const uint32 bits = GetColorFormatBits(m_format);
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return;
        // Zeroed pixels for the new texture, freed at once: no CPU copy is kept.
        zp::Offscreen zeros;
        if (!zeros.AllocImage(int32(m_width), int32(m_height), int32(bits), zp::clrTypeRGB, 4))
            return;
        uint8* bytes = zeros.GetImage();
        if (!bytes)
            return;
        std::memset(bytes, 0, zeros.GetImageSize());
        TTextureParams params;
        params.width = int32(m_width);
        params.height = int32(m_height);
        params.colorFormat = m_format;
        const void* faces[1] = {bytes};
        m_texture = m_renderer->CreateTextureFromPixels(params, faces);
        zeros.Free();
        if (m_texture == KNone)
            return;
    }
    m_renderer->SetActiveTexture(m_texture);
}

bool CTextureAtlas::AddImage(const TAtlasImage& image, TAtlasCoords& coords, bool& reset,
                             bool allowReset)
{
    for (;;) {
        coords = TAtlasCoords();
        reset = false;
        const uint32 w = image.width, h = image.height;
        if (!m_renderer || w > m_width || h > m_height)
            return false;
        if (m_x + w > m_width) {
            // No room left in the row: a new row below the tallest image of this one.
            m_y += m_rowHeight;
            m_x = 0;
            m_rowHeight = 0;
            continue;
        }
        if (m_y + h > m_height) {
            if (!allowReset)
                return false;
            Reset();
            const bool placed = AddImage(image, coords, reset, false);
            reset = true;
            return placed;
        }
        // Without a texture the upload would land in whatever texture is bound on the unit:
        // the image is refused and the atlas left as it was.
        Bind();
        if (m_texture == KNone)
            return false;
        if (h > m_rowHeight)
            m_rowHeight = h;
        TRect rect;
        rect.left = int32(m_x);
        rect.top = int32(m_y);
        rect.right = int32(m_x + w);
        rect.bottom = int32(m_y + h);
        m_renderer->UpdateTextureRegion(rect, m_format, image.pixels);
        const float fw = float(m_width), fh = float(m_height);
        if (image.left == 0 && image.top == 0 && image.right == 0 && image.bottom == 0) {
            coords.s0 = float(m_x) / fw;
            coords.t0 = float(m_y) / fh;
            coords.s1 = float(m_x + w) / fw;
            coords.t1 = float(m_y + h) / fh;
        } else {
            coords.s0 = float(int64(m_x) + image.left) / fw;
            coords.t0 = float(int64(m_y) + image.top) / fh;
            coords.s1 = float(int64(m_x) + image.right) / fw;
            coords.t1 = float(int64(m_y) + image.bottom) / fh;
        }
        m_x += w;
        ++m_imageCount;
        return true;
    }
}

} // namespace renderer
