#pragma once

// CFontRenderer::CFontRendererInternal: the glyph renderer of the GPU text renderer. Extends
// zp::FontRenderer with the alpha atlas, the glyph cache, the scratch glyph image and the eight
// 4-vertex quads (a fill and an outline quad for each of the four text vertex formats).
//
// Glyph cache key (64 bits): bits 0-31 the UTF-16 code or, for a shaped glyph, the glyph index;
// bits 32-39 the pixel size's low 8 bits; bits 40-46 the face; bit 47 the outline image; bit 63
// set when bits 0-31 hold a glyph index. The cache holds at most 4,117 glyphs (4,096 at load
// factor 0.8 gives 5,147 buckets), least recently used evicted first.
//
// Render thread only.

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/Graphics/FontEngineData.h"
#include "Renderer/TextRenderer.h"
#include "Renderer/TextureAtlas.h"
#include "Renderer/VertexLayout.h"

namespace renderer {

// One cached glyph image: atlas coordinates widened by half a texel, the glyph index, the
// logical bitmap size (the width divided by 3 in mode 1, the rows in mode 2), the bitmap's
// offsets from the pen and the advance (26.6).
struct TextureCacheData
{
    float s0 = 0.0f, t0 = 0.0f, s1 = 0.0f, t1 = 0.0f;
    uint32 glyphIndex = 0;
    uint16 width = 0;
    uint16 rows = 0;
    int16 top = 0;
    int16 left = 0;
    int32 advanceX = 0;
    int32 advanceY = 0;
};

// The text vertex formats: 2 or 3 short or float positions, normalized unsigned-short texture
// coordinates and normalized unsigned-byte colours.
using TTextQuad2S = PackedPolygon<2, KTypeShort, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0>;
using TTextQuad2F = PackedPolygon<2, KTypeFloat, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0>;
using TTextQuad3S = PackedPolygon<3, KTypeShort, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0>;
using TTextQuad3F = PackedPolygon<3, KTypeFloat, 0, 2, KTypeUShort, 1, 4, KTypeUByte, 1, 0, 0, 0>;

class CFontRenderer::CFontRendererInternal final : public zp::FontRenderer
{
public:
    using data_cache_type = zp::data_cache<TextureCacheData, int64>;
    static constexpr uint32 KCacheEntries = 4096;
    static constexpr float KCacheLoadFactor = 0.8f;
    // Format indices: bit 0 float positions, bit 1 three components.
    enum : uint32 { KFmt2S = 0, KFmt2F = 1, KFmt3S = 2, KFmt3F = 3 };

    CFontRendererInternal(IRenderer* renderer, CFontRenderer* owner);
    ~CFontRendererInternal() override;

    // Frees the last outline image, then the fonts, faces, stroker, library and shapers.
    void Unload() override;
    IRenderer* GetRenderer() const { return m_renderer; }

    // Releases any atlas and makes a new one initialised to an alpha 1024 x 1024; false when
    // none can be made.
    bool CreateAtlas();
    void ReleaseAtlas();
    ITextureAtlas* GetAtlas() const { return m_atlas; }
    void ClearCache();
    // Empties the cache and resets the atlas (when there is one).
    void InvalidateGlyphs();
    data_cache_type* GetCache() { return &m_cache; }
    bool HasCachedGlyph(int64 key) { return m_cache.HasKey(key); }

    // Selects the current size and face of the owner; false (logged) when they cannot be.
    bool SetFont();
    // Draws the text through the transform (pixels, pen at the origin); false when a glyph of
    // an unshaped character cannot be had (the glyphs drawn so far stay).
    bool DisplayText_(const wchar16* text, const TTextTransform& transform, int32 maxGlyphs);
    // The atlas texture with the glyph's entry in out, or KNone. code is a UTF-16 unit or, when
    // shaped, a glyph index.
    uint32 LookupGlyph(uint32 code, TSizeEntry* font, bool outline, bool shaped,
                       TextureCacheData& out);
    static int64 MakeKey(uint32 code, int32 size, int32 face, bool outline, bool shaped);
    // The stroke radius of the outline image for a pixel size, 26.6 units.
    static int32 OutlineRadius(int32 pixelSize);
    TTextTransform& ScratchTransform() { return m_scratchTransform; }
    // The vertex format of the transform under the owner's limits and scale.
    uint32 ChooseFormat(bool flat) const;

private:
    // Loads the glyph into the face's slot (fill: rendered; outline: stroked into m_stroked).
    bool LoadGlyph(FT_Face face, uint32 glyphIndex, bool outline, const FT_Bitmap*& bitmap,
                   int32& left, int32& top);
    bool EnsureScratch(uint64 bytes);
    // Writes the quad of one glyph pass into the polygon of the format and draws it.
    void DrawQuad(uint32 format, bool outline, const float corners[4], const TextureCacheData& g,
                  const float* m, bool flat);

    IRenderer* m_renderer;
    CFontRenderer* m_owner;
    ITextureAtlas* m_atlas = nullptr;
    data_cache_type m_cache;
    uint8* m_scratch = nullptr;
    uint64 m_scratchSize = 0;
    FT_Glyph m_stroked = nullptr; // the last outline image, freed at the next load
    uint8 m_quadBytes[8][80] = {};
    TTextQuad2S m_quad2S[2];
    TTextQuad2F m_quad2F[2];
    TTextQuad3S m_quad3S[2];
    TTextQuad3F m_quad3F[2];
    TTextTransform m_scratchTransform;
};

} // namespace renderer
