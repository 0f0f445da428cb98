// Text drawing of the GPU text renderer: glyph quads through a transform, placement at a point
// along a direction with the style's alignment, and fitting into a rectangle.

#include "Renderer/TextRendererInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <hb-ft.h>

#include <cmath>
#include <cstring>

namespace renderer {

namespace {

const char* const KFunctionDisplay = "renderer::CFontRenderer::CFontRendererInternal::DisplayText_";
constexpr uint32 KTextFlags = EPF_Blend | EPF_AlphaTexture;
constexpr wchar16 KMarker = 7;

// A third row of three zero bit patterns makes the text flat (-0.0 does not).
bool IsFlat(const TTextTransform& t)
{
    uint32 bits[3];
    std::memcpy(bits, t.m + 6, sizeof bits);
    return (bits[0] | bits[1] | bits[2]) == 0;
}

uint16 TexCoord16(float s)
{
    const double v = double(s) * 65535.0 + 0.5;
    return uint16(v <= 0.0 ? 0 : v >= 65535.0 ? 65535 : zp::DoubleToInt<int32>(v));
}

// Rounded half away from zero. Positions beyond the promised limits stop at the 16-bit range
// instead of wrapping round to the other side of the screen.
int16 Short(float v)
{
    const int32 r = zp::DoubleToIntRound<int32>(double(v));
    return int16(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

template <class Quad> void PutColor(uint8* vertices, uint32 color)
{
    for (uint32 v = 0; v < 4; ++v)
        std::memcpy(vertices + v * Quad::KStride + Quad::KColOffset, &color, sizeof color);
}

// Writes position (P components of type T) and texture coordinates of vertex v.
template <class Quad, class T, uint32 P>
void PutVertex(uint8* vertices, uint32 v, const float* xyz, uint16 s, uint16 t)
{
    uint8* at = vertices + v * Quad::KStride;
    for (uint32 k = 0; k < P; ++k) {
        if constexpr (sizeof(T) == 2) {
            const int16 c = Short(xyz[k]);
            std::memcpy(at + k * 2, &c, 2);
        } else {
            std::memcpy(at + k * 4, &xyz[k], 4);
        }
    }
    std::memcpy(at + Quad::KTexOffset, &s, 2);
    std::memcpy(at + Quad::KTexOffset + 2, &t, 2);
}

} // namespace

uint32 CFontRenderer::CFontRendererInternal::ChooseFormat(bool flat) const
{
    const float unit = m_owner->m_unit, scale = m_owner->m_scale;
    const float minimum = m_owner->m_minimum, maximum = m_owner->m_maximum;
    const bool shortPositions =
        unit > 0.00001f && minimum * scale >= -32768.0f && maximum * scale <= 32767.0f &&
        minimum / (2.0f * unit) >= -32768.0f && maximum / (2.0f * unit) <= 32767.0f;
    return (shortPositions ? 0u : 1u) | (flat ? 0u : 2u);
}

void CFontRenderer::CFontRendererInternal::DrawQuad(uint32 format, bool outline,
                                                    const float corners[4],
                                                    const TextureCacheData& g, const float* m,
                                                    bool flat)
{
    uint8* bytes = m_quadBytes[format * 2 + (outline ? 1 : 0)];
    // (x0, y1), (x1, y1), (x0, y0), (x1, y0) with (s0, t1), (s1, t1), (s0, t0), (s1, t0).
    const float x[4] = {corners[0], corners[2], corners[0], corners[2]};
    const float y[4] = {corners[3], corners[3], corners[1], corners[1]};
    const uint16 s[4] = {TexCoord16(g.s0), TexCoord16(g.s1), TexCoord16(g.s0), TexCoord16(g.s1)};
    const uint16 t[4] = {TexCoord16(g.t1), TexCoord16(g.t1), TexCoord16(g.t0), TexCoord16(g.t0)};
    for (uint32 v = 0; v < 4; ++v) {
        float p[3];
        p[0] = m[0] * x[v] + m[1] * y[v] + m[2];
        p[1] = m[3] * x[v] + m[4] * y[v] + m[5];
        p[2] = flat ? 0.0f : m[6] * x[v] + m[7] * y[v] + m[8];
        switch (format) {
        case KFmt2S:
            PutVertex<TTextQuad2S, int16, 2>(bytes, v, p, s[v], t[v]);
            break;
        case KFmt2F:
            PutVertex<TTextQuad2F, float, 2>(bytes, v, p, s[v], t[v]);
            break;
        case KFmt3S:
            PutVertex<TTextQuad3S, int16, 3>(bytes, v, p, s[v], t[v]);
            break;
        default:
            PutVertex<TTextQuad3F, float, 3>(bytes, v, p, s[v], t[v]);
            break;
        }
    }
    const int side = outline ? 1 : 0;
    switch (format) {
    case KFmt2S:
        m_renderer->DrawTriangles(m_quad2S[side]);
        break;
    case KFmt2F:
        m_renderer->DrawTriangles(m_quad2F[side]);
        break;
    case KFmt3S:
        m_renderer->DrawTriangles(m_quad3S[side]);
        break;
    default:
        m_renderer->DrawTriangles(m_quad3F[side]);
        break;
    }
}

bool CFontRenderer::CFontRendererInternal::DisplayText_(const wchar16* text,
                                                        const TTextTransform& transform,
                                                        int32 maxGlyphs)
{
    if (!text || !m_atlas || !m_renderer)
        return false;
    const TTextStyle& style = m_owner->m_style;
    const float k = m_owner->m_scale * style.scale;
    const bool flat = IsFlat(transform);
    float m[9];
    for (int32 i = 0; i < 9; ++i)
        m[i] = transform.m[i] * ((i % 3) == 2 ? m_owner->m_scale : k);
    const uint32 format = ChooseFormat(flat);
    const bool outlineOn = style.outlineWidth > 0.0f;
    uint8* fillBytes = m_quadBytes[format * 2];
    uint8* outlineBytes = m_quadBytes[format * 2 + 1];
    switch (format) {
    case KFmt2S:
        PutColor<TTextQuad2S>(fillBytes, style.fillColor);
        if (outlineOn)
            PutColor<TTextQuad2S>(outlineBytes, style.outlineColor);
        break;
    case KFmt2F:
        PutColor<TTextQuad2F>(fillBytes, style.fillColor);
        if (outlineOn)
            PutColor<TTextQuad2F>(outlineBytes, style.outlineColor);
        break;
    case KFmt3S:
        PutColor<TTextQuad3S>(fillBytes, style.fillColor);
        if (outlineOn)
            PutColor<TTextQuad3S>(outlineBytes, style.outlineColor);
        break;
    default:
        PutColor<TTextQuad3F>(fillBytes, style.fillColor);
        if (outlineOn)
            PutColor<TTextQuad3F>(outlineBytes, style.outlineColor);
        break;
    }
    m_atlas->Bind();

    // The marked run: the text without its markers and the run's bounds [start, end).
    int32 start = -1, end = -1;
    const zp::StringW split = SplitMarkedSegment(text, start, end);
    const bool hasRun = start >= 0 && split.GetLength() > 0;
    const wchar16* str = hasRun ? split.GetPtr() : text;
    int32 length = 0;
    while (str[length])
        ++length;
    if (length == 0)
        return true;

    // The font of the whole text first; with several faces each character finds its own.
    bool mixed = false;
    TSizeEntry* textFont = ResolveStringStyle(str, length, &mixed);
    TSizeEntry* runFont = nullptr;
    TShapingData* shaping = nullptr;
    int32 shaped = 0;
    const int32 runLength = hasRun ? end - start : 0;
    if (runLength > 0) {
        int32 slot;
        runFont = ResolveStyle(str[start], slot);
        FT_Face face = GetFace(runFont);
        shaping = face ? GetShapingData(runFont->style) : nullptr;
        if (shaping) {
            if (runFont->size > 0 && face->size->metrics.y_ppem != uint32(runFont->size))
                FT_Set_Pixel_Sizes(face, 0, FT_UInt(runFont->size));
            FT_Set_Transform(face, nullptr, nullptr);
            // A shaping font made at another size keeps that size's scale until told.
            if (shaping->font)
                hb_ft_font_changed(shaping->font);
            if (Shape(*shaping, *this, face, str + start, runLength))
                shaped = int32(shaping->glyphInfos.size());
            else
                shaping = nullptr;
        }
    }
    int32 count = hasRun ? length - runLength + shaped : length;
    if (maxGlyphs > 0 && count > maxGlyphs)
        count = maxGlyphs;

    int64 penX = 0, penY = 0;
    int32 advanceX = 0, advanceY = 0;
    bool first = true;
    for (int32 item = 0; item < count; ++item) {
        const bool isShaped = hasRun && item >= start && item < start + shaped;
        uint32 code;
        TSizeEntry* font;
        float offsetX = 0.0f, offsetY = 0.0f;
        if (isShaped) {
            const int32 g = item - start;
            code = shaping->glyphInfos[g].codepoint;
            font = runFont;
            offsetX = float(shaping->glyphPositions[g].x_offset) / 64.0f;
            offsetY = float(shaping->glyphPositions[g].y_offset) / 64.0f;
        } else {
            const int32 at = hasRun && item >= start + shaped ? item - shaped + runLength : item;
            code = str[at];
            if (!hasRun && code == KMarker)
                continue; // a lone marker draws nothing and does not move the pen
            int32 slot;
            font = mixed ? ResolveStyle(wchar16(code), slot) : textFont;
        }
        if (!first) {
            penX += advanceX;
            penY -= advanceY;
        }
        first = false;
        const bool space = !isShaped && code == 32;
        const float px = float(penX) / 64.0f, py = float(penY) / 64.0f;
        for (int32 pass = outlineOn && !space ? 0 : 1; pass < 2; ++pass) {
            TextureCacheData g;
            if (LookupGlyph(code, font, pass == 0, isShaped, g) == KNone) {
                if (!isShaped) {
                    zp::System::Assert(false, "false", KFunctionDisplay, __FILE__, __LINE__);
                    return false;
                }
                continue;
            }
            if (pass == 1 && !isShaped) {
                advanceX = g.advanceX;
                advanceY = g.advanceY;
            }
            if (space)
                continue;
            const float left = float(g.left) + offsetX, top = float(g.top) + offsetY;
            const float corners[4] = {px + left - 0.5f, py - top - 0.5f,
                                      px + left + float(g.width) + 0.5f,
                                      py - top + float(g.rows) + 0.5f};
            DrawQuad(format, pass == 0, corners, g, m, flat);
        }
        if (isShaped) {
            const int32 g = item - start;
            advanceX = shaping->glyphPositions[g].x_advance;
            advanceY = shaping->glyphPositions[g].y_advance;
        }
    }
    return true;
}

// --- CFontRenderer drawing ---

bool CFontRenderer::DisplayText(const wchar16* text, const TTextTransform& transform,
                                int32 maxGlyphs)
{
    if (!m_internal || m_style.GetPixelSize() == 0 || m_style.scale == 0.0f)
        return false;
    m_renderer->Enable(KTextFlags);
    bool drawn = false;
    if (m_internal->SetFont())
        drawn = m_internal->DisplayText_(text, transform, maxGlyphs);
    m_renderer->Disable(KTextFlags);
    return drawn;
}

bool CFontRenderer::DisplayTextAt(const wchar16* text, const float* position,
                                  const float* direction, int32 maxGlyphs, float width)
{
    if (!m_internal || !text || !position || !direction || m_style.GetPixelSize() == 0 ||
        m_style.scale == 0.0f)
        return false;
    m_renderer->Enable(KTextFlags);
    bool drawn = false;
    if (m_internal->SetFont()) {
        if (width < 0.0f) {
            width = float(MeasureText(text, -1, nullptr)) * m_style.scale;
            // Measuring resolves faces per character: the ascent is the selected font's.
            m_internal->SetFont();
        }
        const float e = float(m_internal->CurrentEntry()->ascent) * m_style.scale;
        const float f = e / 2.0f, w = -width, g = w / 2.0f;
        float u = 0.0f, v = 0.0f;
        switch (m_style.GetAlignment()) {
        case 0:
            v = e;
            break;
        case 1:
            v = f;
            break;
        case 3:
            v = e, u = g;
            break;
        case 4:
            v = f, u = g;
            break;
        case 5:
            u = g;
            break;
        case 6:
            v = e, u = w;
            break;
        case 7:
            v = f, u = w;
            break;
        case 8:
            u = w;
            break;
        default:
            break;
        }
        const float dx = direction[0], dy = direction[1];
        TTextTransform& t = m_internal->ScratchTransform();
        t.m[0] = dx, t.m[1] = -dy, t.m[2] = position[0] + dx * u - dy * v;
        t.m[3] = dy, t.m[4] = dx, t.m[5] = position[1] + dy * u + dx * v;
        t.m[6] = t.m[7] = t.m[8] = 0.0f;
        // SetFont again: the measuring above may have moved the current face.
        if (m_internal->SetFont())
            drawn = m_internal->DisplayText_(text, t, maxGlyphs);
    }
    m_renderer->Disable(KTextFlags);
    return drawn;
}

void CFontRenderer::DisplayTextInRect(const wchar16* text, const float* p, const float* q)
{
    if (!m_internal || !text || !text[0] || !p || !q || m_style.GetPixelSize() == 0 ||
        m_style.scale == 0.0f)
        return;
    const float b = std::fabs(q[0] - p[0]), c = std::fabs(q[1] - p[1]);
    if (!(b > 0.1f) || !(c > 0.1f)) // also a corner that is not a number
        return;
    const TTextStyle kept = m_style;
    TTextStyle work = kept;
    work.pixelSize = (work.pixelSize & ~0xFFu) | 64u;
    work.alignment = (work.alignment & ~0xBu) | 4u;
    SetStyle(work);
    const float tw = float(MeasureText(text, -1, nullptr));
    const float th = float(GetAscent());
    int32 length = 0;
    while (text[length])
        ++length;
    const float a = th > 0.1f ? tw / th : float(length);
    int32 size;
    if (a > b / c)
        size = tw <= 0.1f ? 64 : zp::DoubleToInt<int32>(double(b / tw * 64.0f));
    else
        size = th <= 0.1f ? 64 : zp::DoubleToInt<int32>(double(c / th * 64.0f));
    // The size field holds 8 bits: a larger fit takes the largest size rather than wrapping
    // round to a small one.
    if (size > 255)
        size = 255;
    if (size < 0)
        size = 0;
    work.pixelSize = (work.pixelSize & ~0xFFu) | uint32(size);
    SetStyle(work);
    const float centre[2] = {(p[0] + q[0]) / 2.0f, (p[1] + q[1]) / 2.0f};
    const float direction[2] = {1.0f, 0.0f};
    DisplayTextAt(text, centre, direction, 0, -1.0f);
    SetStyle(kept);
}

} // namespace renderer
