// The GPU text renderer's life cycle, settings, metrics and font loading, and the glyph lookup
// of its internal glyph renderer (rasterise once, place in the atlas, remember in the cache).

#include "Renderer/TextRendererInternal.h"

#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace renderer {

namespace {
const char* const KFunctionSetFont = "renderer::CFontRenderer::CFontRendererInternal::SetFont";
const char* const KFunctionInit = "renderer::CFontRenderer::InitFontRenderer";
constexpr uint32 KAtlasSize = 1024;
} // namespace

// --- CFontRendererInternal ---

CFontRenderer::CFontRendererInternal::CFontRendererInternal(IRenderer* renderer,
                                                            CFontRenderer* owner)
    : m_renderer(renderer), m_owner(owner), m_cache(KCacheEntries, true, KCacheLoadFactor)
{
    // The four-vertex quads share the index list 0, 1, 2, 2, 1, 3.
    static const uint16 KIndices[6] = {0, 1, 2, 2, 1, 3};
    IPackedPolygon* quads[8] = {&m_quad2S[0], &m_quad2S[1], &m_quad2F[0], &m_quad2F[1],
                                &m_quad3S[0], &m_quad3S[1], &m_quad3F[0], &m_quad3F[1]};
    for (uint32 i = 0; i < 8; ++i) {
        quads[i]->vertexCount = 4;
        quads[i]->vertices = m_quadBytes[i];
        quads[i]->indexCount = 6;
        quads[i]->indices = KIndices;
    }
}

CFontRenderer::CFontRendererInternal::~CFontRendererInternal()
{
    ReleaseAtlas();
    zp::CoreFree(m_scratch);
    Unload();
}

void CFontRenderer::CFontRendererInternal::Unload()
{
    // The stroked image belongs to the FreeType library that the base releases.
    if (m_stroked) {
        FT_Done_Glyph(m_stroked);
        m_stroked = nullptr;
    }
    zp::FontRenderer::Unload();
}

bool CFontRenderer::CFontRendererInternal::CreateAtlas()
{
    ReleaseAtlas();
    if (!m_renderer || !m_renderer->CreateTextureAtlas(m_atlas) || !m_atlas)
        return false;
    return m_atlas->Init(EClr_A8, KAtlasSize, KAtlasSize);
}

void CFontRenderer::CFontRendererInternal::ReleaseAtlas()
{
    if (m_atlas)
        m_atlas->Release();
    m_atlas = nullptr;
}

void CFontRenderer::CFontRendererInternal::ClearCache()
{
    m_cache.clear();
}

void CFontRenderer::CFontRendererInternal::InvalidateGlyphs()
{
    ClearCache();
    if (m_atlas)
        m_atlas->Reset();
}

int64 CFontRenderer::CFontRendererInternal::MakeKey(uint32 code, int32 size, int32 face,
                                                    bool outline, bool shaped)
{
    uint64 key =
        uint64(code) | (uint64(uint32(size) & 0xFF) << 32) | (uint64(uint32(face) & 0x7F) << 40);
    if (outline)
        key |= uint64(1) << 47;
    if (shaped)
        key |= uint64(1) << 63;
    return int64(key);
}

int32 CFontRenderer::CFontRendererInternal::OutlineRadius(int32 pixelSize)
{
    const float r = float(pixelSize) * 0.05f;
    return zp::DoubleToIntRound<int32>(double(r > 0.8f ? r : 0.8f) * 64.0);
}

bool CFontRenderer::CFontRendererInternal::SetFont()
{
    const int32 size = m_owner->m_currentSize;
    const int32 variant = m_owner->m_currentVariant;
    const int32 face =
        (variant == 1 || variant == 2) && m_data && m_data->GetFace(variant) ? variant : 0;
    TSizeEntry* current = CurrentEntry();
    if (current && current->ready && current->size == size && current->style == face &&
        GetFace(current))
        return true;
    if (!GetGlyph(CurrentEntry(), size, face) || !GetFace(CurrentEntry())) {
        ZP_LOG(zp::Log::Error, "<%s> Failed to set font %d %d", KFunctionSetFont, int(size),
               int(face));
        CurrentEntry() = nullptr;
        return false;
    }
    return true;
}

bool CFontRenderer::CFontRendererInternal::EnsureScratch(uint64 bytes)
{
    if (bytes <= m_scratchSize)
        return true;
    uint8* grown = static_cast<uint8*>(zp::CoreAlloc(bytes));
    if (!grown)
        return false;
    zp::CoreFree(m_scratch);
    m_scratch = grown;
    m_scratchSize = bytes;
    return true;
}

bool CFontRenderer::CFontRendererInternal::LoadGlyph(FT_Face face, uint32 glyphIndex, bool outline,
                                                     const FT_Bitmap*& bitmap, int32& left,
                                                     int32& top)
{
    const int32 mode = m_owner->m_renderMode;
    const FT_Int32 target = mode == 1   ? FT_LOAD_TARGET_LCD
                            : mode == 2 ? FT_LOAD_TARGET_LCD_V
                                        : FT_LOAD_TARGET_NORMAL;
    const FT_Render_Mode render = mode == 1   ? FT_RENDER_MODE_LCD
                                  : mode == 2 ? FT_RENDER_MODE_LCD_V
                                              : FT_RENDER_MODE_NORMAL;
    if (!outline) {
        if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_RENDER | target))
            return false;
        bitmap = &face->glyph->bitmap;
        left = face->glyph->bitmap_left;
        top = face->glyph->bitmap_top;
        return true;
    }
    FT_Stroker stroker = m_data ? m_data->stroker : nullptr;
    if (!stroker)
        return false;
    FT_Stroker_Set(stroker, OutlineRadius(int32(face->size->metrics.y_ppem)),
                   FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_IGNORE_TRANSFORM | target) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph))
        return false;
    if (FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) ||
        FT_Glyph_To_Bitmap(&glyph, render, nullptr, 1) || glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        FT_Done_Glyph(glyph);
        return false;
    }
    if (m_stroked)
        FT_Done_Glyph(m_stroked);
    m_stroked = glyph;
    const FT_BitmapGlyph image = reinterpret_cast<FT_BitmapGlyph>(glyph);
    bitmap = &image->bitmap;
    left = image->left;
    top = image->top;
    return true;
}

uint32 CFontRenderer::CFontRendererInternal::LookupGlyph(uint32 code, TSizeEntry* font,
                                                         bool outline, bool shaped,
                                                         TextureCacheData& out)
{
    FT_Face face = GetFace(font);
    if (!face || !m_atlas)
        return KNone;
    const int64 key = MakeKey(code, font->size, font->style, outline, shaped);
    if (!shaped) {
        if (auto* hit = m_cache.find(key, true)) {
            out = hit->value;
            return m_atlas->GetTextureId();
        }
    }
    uint32 glyphIndex = shaped ? code : FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        glyphIndex = FT_Get_Char_Index(face, '?');
    if (font->size > 0 && face->size->metrics.y_ppem != uint32(font->size))
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(font->size));
    const FT_Bitmap* bitmap = nullptr;
    int32 left = 0, top = 0;
    if (!LoadGlyph(face, glyphIndex, outline, bitmap, left, top))
        return KNone;
    if (shaped) {
        // Loaded every time, uploaded once.
        if (auto* hit = m_cache.find(key, true)) {
            out = hit->value;
            return m_atlas->GetTextureId();
        }
    }

    // The padded image: a transparent border of at least 2 pixels around the glyph, so that
    // linear sampling of the widened quad never reaches a neighbour.
    const uint32 width = bitmap->width, rows = bitmap->rows;
    const uint32 paddedW = ((width + 3) & ~3u) + 4;
    const uint32 paddedH = ((rows + 3) & ~3u) + 4;
    if (!EnsureScratch(uint64(paddedW) * paddedH))
        return KNone;
    std::memset(m_scratch, 0, uint64(paddedW) * paddedH);
    for (uint32 y = 0; y < rows && bitmap->buffer; ++y) {
        const uint8* from = bitmap->pitch >= 0
                                ? bitmap->buffer + uint64(y) * uint32(bitmap->pitch)
                                : bitmap->buffer + uint64(rows - 1 - y) * uint32(-bitmap->pitch);
        uint8* to = m_scratch + uint64(y + 2) * paddedW + 2;
        if (bitmap->pixel_mode == FT_PIXEL_MODE_MONO) {
            for (uint32 x = 0; x < width; ++x)
                to[x] = (from[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            std::memcpy(to, from, width);
        }
    }
    TAtlasImage image;
    image.width = paddedW;
    image.height = paddedH;
    image.pixels = m_scratch;
    image.left = 2;
    image.top = 2;
    image.right = int32(width) + 2;
    image.bottom = int32(rows) + 2;
    TAtlasCoords coords;
    bool reset = false;
    if (!m_atlas->AddImage(image, coords, reset, true))
        return KNone;
    if (reset)
        ClearCache(); // every cached coordinate pointed into the old content

    const int32 mode = m_owner->m_renderMode;
    const float w = float(m_atlas->GetWidth()), h = float(m_atlas->GetHeight());
    TextureCacheData data;
    data.s0 = coords.s0 - 0.5f / w;
    data.t0 = coords.t0 - 0.5f / h;
    data.s1 = coords.s1 + 0.5f / w;
    data.t1 = coords.t1 + 0.5f / h;
    data.glyphIndex = glyphIndex;
    data.width = uint16(mode == 1 ? width / 3 : width);
    data.rows = uint16(mode == 2 ? rows / 3 : rows);
    data.top = int16(top);
    data.left = int16(left);
    data.advanceX = int32(face->glyph->advance.x);
    data.advanceY = int32(face->glyph->advance.y);
    data_cache_type::_chunk_data* chunk = nullptr;
    m_cache.get(key, true, chunk);
    if (chunk)
        chunk->value = data;
    out = data;
    return m_atlas->GetTextureId();
}

// --- CFontRenderer ---

CFontRenderer::CFontRenderer() = default;

CFontRenderer::~CFontRenderer()
{
    if (m_renderer)
        m_renderer->UnregisterObserver(this);
    UnloadFonts();
    delete m_internal;
}

bool CFontRenderer::InitFontRenderer(zp::FontRenderer& glyphRenderer)
{
    zp::StringW path;
    if (!zp::System::FindFirstFile(u"Data\\Res\\Renderer\\Fonts2.chf", path))
        return false;
    zp::BinFile file;
    if (!file.Open(path.GetPtr(), zp::FileRead))
        return false;
    zp::StringW base = zp::Path::WithoutFileName(path.GetPtr());
    base.Append(u"Font.sys");
    if (!glyphRenderer.LoadFont(file, base.GetPtr(), 1, 1.0f)) {
        char* narrow = zp::Log::WideArg(base.GetPtr());
        ZP_LOG(zp::Log::Error, "<%s> Load font %s failed!", KFunctionInit, narrow ? narrow : "");
        zp::CoreFree(narrow);
        return false;
    }
    return true;
}

bool CFontRenderer::Init(IRenderer* renderer)
{
    if (!renderer)
        return false;
    if (m_renderer && m_renderer != renderer)
        m_renderer->UnregisterObserver(this);
    renderer->RegisterObserver(this);
    m_renderer = renderer;
    if (m_internal && m_internal->GetRenderer() != renderer) {
        delete m_internal;
        m_internal = nullptr;
    }
    if (!m_internal)
        m_internal = new CFontRendererInternal(renderer, this);
    if (!m_internal || !m_internal->GetCache()->IsValid())
        return false;
    m_internal->ClearCache();
    if (!m_internal->CreateAtlas())
        return false;
    if (!InitFontRenderer(*m_internal))
        return false;
    m_currentSize = 14;
    m_currentVariant = m_forceVariant ? 1 : 0;
    return true;
}

void CFontRenderer::UnloadFonts()
{
    if (!m_internal)
        return;
    m_internal->InvalidateGlyphs();
    m_internal->Unload();
}

zp::FontRenderer* CFontRenderer::GetGlyphRenderer()
{
    return m_internal;
}

uint32 CFontRenderer::GetTextureId() const
{
    return m_internal && m_internal->GetAtlas() ? m_internal->GetAtlas()->GetTextureId() : KNone;
}

void CFontRenderer::SetPositionLimits(float minimum, float maximum, float unit)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_unit = unit;
}

void CFontRenderer::GetPositionLimits(float& minimum, float& maximum, float& unit) const
{
    minimum = m_minimum;
    maximum = m_maximum;
    unit = m_unit;
}

bool CFontRenderer::SetGlyphRenderMode(int32 mode, double parameter, bool forceVariant)
{
    if (mode == m_renderMode && parameter == m_renderModeParameter &&
        forceVariant == m_forceVariant)
        return false;
    m_renderMode = mode;
    m_renderModeParameter = parameter;
    m_forceVariant = forceVariant;
    if (m_internal)
        m_internal->InvalidateGlyphs();
    return true;
}

void CFontRenderer::GetRenderModeParams(double& parameter, bool& forceVariant) const
{
    parameter = m_renderModeParameter;
    forceVariant = m_forceVariant;
}

int32 CFontRenderer::SetStyle(const TTextStyle& style)
{
    m_style = style;
    m_currentSize = int32(style.GetPixelSize());
    m_currentVariant = m_forceVariant ? 1 : style.GetVariant();
    return m_currentVariant;
}

int32 CFontRenderer::GetAscent()
{
    if (!m_internal || !m_internal->SetFont())
        return -1;
    return m_internal->CurrentEntry()->ascent;
}

int32 CFontRenderer::GetDescent()
{
    if (!m_internal || !m_internal->SetFont())
        return -1;
    return m_internal->CurrentEntry()->descent;
}

int32 CFontRenderer::GetLineHeight()
{
    if (!m_internal || !m_internal->SetFont())
        return -2;
    return m_internal->CurrentEntry()->ascent + m_internal->CurrentEntry()->descent;
}

int32 CFontRenderer::MeasureText(const wchar16* text, int32 count, int32* advances)
{
    if (!m_internal || !text || !m_internal->SetFont())
        return 0;
    return m_internal->zp::FontRenderer::MeasureText(text, count, 0x7FFFFFFF, nullptr, advances,
                                                     nullptr, nullptr);
}

int32 CFontRenderer::MeasureTextToWidth(const wchar16* text, int32 widthLimit, int32& count)
{
    count = 0;
    if (!m_internal || !text || !m_internal->SetFont())
        return 0;
    return m_internal->zp::FontRenderer::MeasureText(text, -1, widthLimit, &count, nullptr, nullptr,
                                                     nullptr);
}

void CFontRenderer::OnResourcesReleased()
{
    if (!m_internal)
        return;
    // The old texture name is void: a new atlas (its texture made at the first glyph).
    m_internal->CreateAtlas();
    m_internal->ClearCache();
}

} // namespace renderer
