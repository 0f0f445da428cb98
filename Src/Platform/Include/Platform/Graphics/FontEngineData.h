#pragma once

// The FreeType and HarfBuzz objects behind a loaded FontRenderer. Only renderers (and the GPU
// text renderer that derives from FontRenderer) reach into them, on the renderer's thread.

#include "Platform/Graphics/FontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H
#include FT_MODULE_H
#include <hb.h>

namespace zp {

class BinFile;

struct TFontBuffer
{
    uint8* data = nullptr;
    uint64 size = 0;
};

struct TFTData : public zpAlloc
{
    FT_Library library = nullptr;
    FT_Face* faces = nullptr;                       // 7 entries, null for missing styles
    FT_Matrix transform = {0x10000, 0, 0, 0x10000}; // 16.16, set by text drawing
    FT_MemoryRec_ memory = {};                      // callbacks into the core heap
    FT_Stroker stroker = nullptr;
    FontRenderer::TShapingData** shaping = nullptr; // 7 entries, created on first use
    FT_StreamRec* streams = nullptr;                // 7 records for faces read on demand
    TFontBuffer* buffers = nullptr;                 // 7 buffers for faces read into memory

    // Loads one style's face: on demand from a writable file, else read into memory.
    bool LoadFont(const wchar16* path, int32 style);
    FT_Face GetFace(int32 style) const
    {
        return faces && style >= 0 && style < FontRenderer::KStyleCount ? faces[style] : nullptr;
    }
};

struct FontRenderer::TShapingData : public zpAlloc
{
    StringW visualText;
    vector<hb_glyph_info_t> glyphInfos;
    vector<hb_glyph_position_t> glyphPositions;
    hb_font_t* font = nullptr;
};

} // namespace zp
