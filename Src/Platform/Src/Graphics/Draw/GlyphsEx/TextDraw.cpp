// Text drawing into offscreen bitmaps of 16, 24 and 32 bits and the three glyph blends.
//
// Blending one covered pixel (coverage h, colour bytes c0 c1 c2 and alpha a): alpha 0 or 255 is
// the opaque regime, X' = (c h + X (255 - h)) >> 8; alpha 1..254 the translucent one with
// m = h a and t = 65025 - m, X' = (c m + X t) >> 16. Integer arithmetic only.

#include "Platform/Graphics/FontEngineData.h"
#include "Platform/Graphics/Offscreen.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// Intersection of the clip with the target, so that no blend writes outside the pixels.
Rect ClampClip(const Offscreen& target, const Rect& clip)
{
    Rect r = clip;
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > target.GetWidth())
        r.right = target.GetWidth();
    if (r.bottom > target.GetHeight())
        r.bottom = target.GetHeight();
    return r;
}

// Calls pixel(p, h) for every covered pixel of the glyph rectangle inside the clip, p pointing
// at the pixel's first byte. Coverage is read for every pixel of the rectangle in row order.
template <class F>
void ForEachCovered(const uint8* coverage, Offscreen& target, const Rect& clipIn, const Rect& glyph,
                    uint32 bytesPerPixel, F pixel)
{
    const Rect clip = ClampClip(target, clipIn);
    uint8* const bits = target.GetImage();
    const uint32 stride = target.GetRowBytes();
    if (!bits || !coverage)
        return;
    for (int32 y = glyph.top; y < glyph.bottom; ++y) {
        const bool rowInside = y >= clip.top && y < clip.bottom;
        for (int32 x = glyph.left; x < glyph.right; ++x) {
            const uint32 h = *coverage++;
            if (h == 0 || !rowInside || x < clip.left || x >= clip.right)
                continue;
            pixel(bits + static_cast<uint64>(y) * stride + static_cast<uint64>(x) * bytesPerPixel,
                  h);
        }
    }
}

bool Opaque(uint8 alpha)
{
    return alpha == 0 || alpha == 255;
}

} // namespace

bool FontRenderer::IsNonSpacingMark(wchar16 c)
{
    if (c <= 0x0590)
        return false;
    static const uint16 KRanges[][2] = {
        {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
        {0x0610, 0x0615}, {0x064B, 0x065E}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
        {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x07A6, 0x07B0}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
        {0x0E47, 0x0E4E}, {0xD80E, 0xD80E}, {0xFB1E, 0xFB1E}};
    for (const auto& r : KRanges)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

void FontRenderer::GetColourBytes(uint32 colour, uint16 colorType, uint8 out[4])
{
    const uint8 red = static_cast<uint8>(colour);
    const uint8 green = static_cast<uint8>(colour >> 8);
    const uint8 blue = static_cast<uint8>(colour >> 16);
    out[0] = colorType == clrTypeBGR ? blue : red;
    out[1] = green;
    out[2] = colorType == clrTypeBGR ? red : blue;
    out[3] = static_cast<uint8>(colour >> 24);
}

void FontRenderer::GetHaloOffsets(int32 w, float c, float s, int32 a[2], int32 b[2])
{
    if (w == 0) {
        a[0] = a[1] = b[0] = b[1] = 0;
    } else if (c == 1.0f) {
        a[0] = w, a[1] = 0, b[0] = 0, b[1] = w;
    } else if (c == 0.0f) {
        a[0] = 0, a[1] = w, b[0] = -w, b[1] = 0;
    } else {
        a[0] = DoubleToIntRound<int32>(static_cast<double>(w * c));
        a[1] = DoubleToIntRound<int32>(static_cast<double>(w * s));
        b[0] = DoubleToIntRound<int32>(static_cast<double>(-s * w));
        b[1] = DoubleToIntRound<int32>(static_cast<double>(w * c));
    }
}

void FontRenderer::BlendChar16(const uint8* coverage, Offscreen& target, const Rect& clip,
                               const Rect& glyph, const uint8 colour[4])
{
    System::Assert(target.GetColorDepth() == clrDepth64k,
                   "dstOffscreen.GetColorDepth() == Offscreen::clrDepth64k",
                   "zp::FontRenderer::BlendChar16", __FILE__, __LINE__);
    if (target.GetColorDepth() != 16)
        return; // another layout: writing 2-byte pixels would be wrong or out of bounds
    const uint32 c0 = colour[0], c1 = colour[1], c2 = colour[2], a = colour[3];
    const bool opaque = Opaque(colour[3]);
    ForEachCovered(coverage, target, clip, glyph, 2, [&](uint8* p8, uint32 h) {
        uint16* p = reinterpret_cast<uint16*>(p8);
        const uint32 v = *p;
        const uint32 H = (v >> 8) & 0xF8, M = (v >> 3) & 0xFC, L = (v << 3) & 0xF8;
        uint32 h2, m2, l2;
        if (opaque) {
            h2 = (c2 * h + H * (255 - h)) >> 8;
            m2 = (c1 * h + M * (255 - h)) >> 8;
            l2 = (c0 * h + L * (255 - h)) >> 8;
        } else {
            const uint32 m = h * a, t = 65025 - m;
            h2 = (c2 * m + H * t) >> 16;
            m2 = (c1 * m + M * t) >> 16;
            l2 = (c0 * m + L * t) >> 16;
        }
        *p = static_cast<uint16>(((h2 & 0xF8) << 8) | ((m2 & 0xFC) << 3) | (l2 >> 3));
    });
}

void FontRenderer::BlendChar24(const uint8* coverage, Offscreen& target, const Rect& clip,
                               const Rect& glyph, const uint8 colour[4])
{
    System::Assert(target.GetColorDepth() >= clrDepthRGB,
                   "dstOffscreen.GetColorDepth() >= Offscreen::clrDepthRGB",
                   "zp::FontRenderer::BlendChar24", __FILE__, __LINE__);
    if (target.GetColorDepth() != 24 && target.GetColorDepth() != 32)
        return;
    const uint32 bpp = target.GetColorDepth() / 8;
    const uint32 a = colour[3];
    if (Opaque(colour[3])) {
        ForEachCovered(coverage, target, clip, glyph, bpp, [&](uint8* p, uint32 h) {
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8>((colour[k] * h + p[k] * (255 - h)) >> 8);
            if (bpp == 4)
                p[3] = p[3] != 0 ? static_cast<uint8>((a * h + p[3] * (255 - h)) >> 8)
                                 : static_cast<uint8>(a);
        });
    } else {
        ForEachCovered(coverage, target, clip, glyph, bpp, [&](uint8* p, uint32 h) {
            const uint32 m = h * a, t = 65025 - m;
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8>((colour[k] * m + p[k] * t) >> 16);
            if (bpp == 4)
                p[3] = p[3] != 0 ? static_cast<uint8>((a * m + p[3] * t) >> 16)
                                 : static_cast<uint8>(m >> 8);
        });
    }
}

void FontRenderer::BlendChar24Ex(const uint8* coverage, Offscreen& target, const Rect& clip,
                                 const Rect& glyph, const uint8 colour[4])
{
    System::Assert(target.GetColorDepth() >= clrDepthRGB,
                   "dstOffscreen.GetColorDepth() >= Offscreen::clrDepthRGB",
                   "zp::FontRenderer::BlendChar24Ex", __FILE__, __LINE__);
    if (target.GetColorDepth() != 24 && target.GetColorDepth() != 32)
        return;
    const uint32 bpp = target.GetColorDepth() / 8;
    const uint32 a = colour[3];
    ForEachCovered(coverage, target, clip, glyph, bpp, [&](uint8* p, uint32 h) {
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
        if (bpp == 4)
            p[3] = static_cast<uint8>((a * h) >> 8);
    });
}

bool FontRenderer::DrawText(const wchar16* text, int32 x, int32 y, int32 reserved, float cosAngle,
                            float sinAngle, Offscreen& target, uint32 textColour, int32 haloWidth,
                            uint32 haloColour, const Rect& clipArg, bool replaceColour)
{
    (void)reserved;
    if (!text)
        return false;
    int32 segStart = -1, segEnd = -1;
    const StringW split = SplitMarkedSegment(text, segStart, segEnd);
    const wchar16* str = split.GetLength() > 0 ? split.GetPtr() : text;

    uint8 colour[4], halo[4];
    GetColourBytes(textColour, target.GetColorType(), colour);
    GetColourBytes(haloColour, target.GetColorType(), halo);
    int32 offA[2], offB[2];
    GetHaloOffsets(haloWidth, cosAngle, sinAngle, offA, offB);

    void (*blend)(const uint8*, Offscreen&, const Rect&, const Rect&, const uint8*);
    const int32 depth = target.GetColorDepth();
    if (depth == clrDepth64k)
        blend = BlendChar16;
    else if (depth < clrDepthRGB || depth > clrDepthRGBA)
        return false;
    else
        blend = replaceColour ? BlendChar24Ex : BlendChar24;

    target.Lock();
    struct TUnlock
    {
        Offscreen& t;
        ~TUnlock() { t.Unlock(); }
    } unlock{target};

    const int32 height = target.GetHeight();
    Rect clip;
    clip.right = target.GetWidth();
    clip.bottom = height;
    if (!clipArg.IsNull()) {
        clip.left = clipArg.left > clip.left ? clipArg.left : clip.left;
        clip.top = clipArg.top > clip.top ? clipArg.top : clip.top;
        clip.right = clipArg.right < clip.right ? clipArg.right : clip.right;
        clip.bottom = clipArg.bottom < clip.bottom ? clipArg.bottom : clip.bottom;
    }
    FT_Vector pen;
    pen.x = static_cast<FT_Pos>(x) * 64;
    pen.y = static_cast<FT_Pos>(height - y) * 64;
    if (!m_data)
        return false;
    FT_Matrix& matrix = m_data->transform;
    matrix.xx = matrix.yy = DoubleToInt<int32>(static_cast<double>(cosAngle) * 65536.0);
    matrix.xy = DoubleToInt<int32>(-static_cast<double>(sinAngle) * 65536.0);
    matrix.yx = -matrix.xy;

    vector<uint8> packed; // coverage rows repacked when FreeType pads them
    int32 deferred = 0, firstDeferred = -1;
    bool backAtMarks = false;
    FT_Vector baseHalf = {0, 0};
    for (int32 i = 0; str[i];) {
        const wchar16 ch = str[i];
        int32 slot;
        TSizeEntry* entry = ResolveStyle(ch, slot);
        FT_Face face = GetFace(entry);
        if (!face)
            return false;
        const bool nonSpacing = IsNonSpacingMark(ch);
        const bool rtlMark = nonSpacing && IsRTLChar(ch);
        if (rtlMark && !backAtMarks) {
            // Marks that come before their base in visual order: drawn once the base is known.
            if (deferred == 0)
                firstDeferred = i;
            ++deferred;
            ++i;
            continue;
        }
        if (!rtlMark && backAtMarks) {
            // The base again, after its marks: it was drawn already; finish its advance.
            pen.x += baseHalf.x;
            pen.y += baseHalf.y;
            deferred = 0;
            backAtMarks = false;
            ++i;
            continue;
        }
        if (entry->size > 0 && face->size->metrics.y_ppem != entry->size)
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(entry->size));
        FT_Set_Transform(face, &matrix, &pen);
        const FT_Int32 flags = ch == u' ' ? FT_LOAD_DEFAULT : FT_LOAD_RENDER;
        if (FT_Load_Char(face, ch, flags) != 0)
            return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bitmap = g->bitmap;
        Rect rect;
        rect.left = g->bitmap_left;
        rect.top = height - g->bitmap_top;
        rect.right = rect.left + static_cast<int32>(bitmap.width);
        rect.bottom = rect.top + static_cast<int32>(bitmap.rows);
        const bool touches = clip.right >= rect.left && rect.right >= clip.left &&
                             clip.bottom >= rect.top && rect.bottom >= clip.top;
        if (touches && bitmap.buffer && bitmap.width > 0 && bitmap.rows > 0 &&
            bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const uint8* coverage = bitmap.buffer;
            if (bitmap.pitch != static_cast<int>(bitmap.width)) {
                if (!packed.resize(static_cast<uint64>(bitmap.width) * bitmap.rows))
                    return false;
                for (uint32 row = 0; row < bitmap.rows; ++row) {
                    const uint8* from =
                        bitmap.pitch > 0 ? bitmap.buffer + row * bitmap.pitch
                                         : bitmap.buffer + (bitmap.rows - 1 - row) * -bitmap.pitch;
                    for (uint32 col = 0; col < bitmap.width; ++col)
                        packed[row * bitmap.width + col] = from[col];
                }
                coverage = packed.data();
            }
            if (haloWidth != 0) {
                const int32 shifts[4][2] = {{-offA[0], -offA[1]},
                                            {offA[0], offA[1]},
                                            {-offB[0], -offB[1]},
                                            {offB[0], offB[1]}};
                for (const auto& d : shifts) {
                    Rect shifted = rect;
                    shifted.left += d[0];
                    shifted.right += d[0];
                    shifted.top += d[1];
                    shifted.bottom += d[1];
                    blend(coverage, target, clip, shifted, halo);
                }
            }
            blend(coverage, target, clip, rect, colour);
        }
        if (!nonSpacing) {
            if (deferred > 0) {
                // Half way through the base: go back and draw its marks from here.
                baseHalf.x = g->advance.x >> 1;
                baseHalf.y = g->advance.y >> 1;
                pen.x += baseHalf.x;
                pen.y += baseHalf.y;
                i = firstDeferred;
                backAtMarks = true;
                continue;
            }
            pen.x += g->advance.x;
            pen.y += g->advance.y;
        }
        ++i;
    }
    return true;
}

} // namespace zp
