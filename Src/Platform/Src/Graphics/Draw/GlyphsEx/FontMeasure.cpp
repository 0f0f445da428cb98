// Measuring: cached advances and extents per size entry, and MeasureText over plain strings and
// strings with one marked (shaped) segment.

#include "Platform/Graphics/FontEngineData.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <cstring>

namespace zp {

namespace {

void SyncSize(FT_Face face, int32 size)
{
    if (size > 0 && face->size->metrics.y_ppem != size)
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
}

} // namespace

int32 FontRenderer::GetAdvance(TSizeEntry* entry, uint16 ch, int32 glyphIndex)
{
    FT_Face face = GetFace(entry);
    if (!face)
        return -1;
    // Glyph indices beyond the table (none with a well-formed face) are measured every time.
    // A page holds 512 advances; behind them, 64 bytes of "measured" bits tell a measured 0
    // (combining marks) from a value not computed yet, so marks are not loaded on every use.
    const uint64 page = static_cast<uint64>(glyphIndex) >> 9;
    uint8* cached = nullptr;
    uint8* known = nullptr;
    uint8 bit = 0;
    if (glyphIndex >= 0 && page < entry->advancePages.size()) {
        uint8*& p = entry->advancePages[page];
        if (!p) {
            p = static_cast<uint8*>(CoreCalloc(KPageSize + KPageSize / 8, 1));
            if (!p)
                return 0;
        }
        const int32 at = glyphIndex & (KPageSize - 1);
        cached = p + at;
        if (*cached != 0)
            return *cached;
        known = p + KPageSize + (at >> 3);
        bit = static_cast<uint8>(1u << (at & 7));
        if (*known & bit)
            return 0;
    }
    SyncSize(face, entry->size);
    if (FT_Load_Char(face, ch, FT_LOAD_IGNORE_TRANSFORM) != 0)
        return -1;
    const FT_Vector& v = face->glyph->advance;
    int32 advance;
    if (v.y != 0) {
        const float x = static_cast<float>(v.x) * 0.015625f;
        const float y = static_cast<float>(v.y) * 0.015625f;
        advance = DoubleToIntRound<int32>(std::sqrt(x * x + y * y));
    } else {
        advance = static_cast<int32>((v.x + 32) >> 6);
    }
    // The cache holds 8 bits: 256 pixels and more are measured each time.
    if (cached && advance > 0 && advance < 256)
        *cached = static_cast<uint8>(advance);
    else if (known && advance == 0)
        *known |= bit;
    return advance;
}

// (top, bottom) of the glyph's bitmap in pixels above the baseline; false when it cannot be
// loaded or the table cannot be had.
int32 FontRenderer::GetExtents(TSizeEntry* entry, FT_Face face, uint16 ch, int32 glyphIndex,
                               int16& top, int16& bottom)
{
    if (entry->extentPages.size() != entry->advancePages.size() &&
        !entry->extentPages.resize(entry->advancePages.size())) {
        entry->extentPages.clear_alloc_failed();
        return 0;
    }
    const uint64 page = static_cast<uint64>(glyphIndex) >> 9;
    int16* cached = nullptr;
    if (glyphIndex >= 0 && page < entry->extentPages.size()) {
        int16*& p = entry->extentPages[page];
        if (!p) {
            p = static_cast<int16*>(CoreCalloc(KPageSize * 2, sizeof(int16)));
            if (!p)
                return 0;
        }
        cached = p + 2 * (glyphIndex & (KPageSize - 1));
        if (cached[0] != 0) {
            top = cached[0];
            bottom = cached[1];
            return 1;
        }
    }
    SyncSize(face, entry->size);
    if (FT_Load_Char(face, ch, FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_RENDER) != 0)
        return 0;
    const FT_GlyphSlot g = face->glyph;
    top = static_cast<int16>(g->bitmap_top);
    bottom = static_cast<int16>(g->bitmap_top - static_cast<int32>(g->bitmap.rows));
    if (cached) {
        cached[0] = top;
        cached[1] = bottom;
    }
    return 1;
}

int32 FontRenderer::MeasureText(const wchar16* text, int32 maxChars, int32 maxWidth,
                                int32* fitCount, int32* advances, int32* top, int32* bottom)
{
    if (!text)
        return 0;
    int32 segStart = -1, segEnd = -1;
    const StringW split = SplitMarkedSegment(text, segStart, segEnd);
    const bool hasSegment = segStart >= 0;
    const wchar16* str = text;
    int32 length;
    if (!hasSegment) {
        length = maxChars;
        if (length < 0)
            for (length = 0; text[length]; ++length) {
            }
    } else {
        str = split.GetPtr();
        length = static_cast<int32>(split.GetLength());
        if (maxChars > segStart) {
            --maxChars;
            if (maxChars == 0) {
                if (advances)
                    advances[0] = 0;
                return 0;
            }
        }
    }
    const bool wantExtents = top || bottom;
    int16 extTop = 0, extBottom = 0;
    if (wantExtents && hasSegment) {
        extTop = static_cast<int16>(m_current ? m_current->ascent : -1);
        extBottom = static_cast<int16>(m_current ? m_current->descent : -1);
    }
    bool mixed = false;
    TSizeEntry* entry = ResolveStringStyle(str, length, &mixed);
    FT_Face face = GetFace(entry);
    if (fitCount)
        *fitCount = length;
    if (!entry)
        return 0;

    int32 items = length;
    int32 shaped = 0;
    const int32 segLength = hasSegment ? segEnd - segStart : 0;
    TShapingData* data = nullptr;
    if (hasSegment) {
        int32 slot;
        TSizeEntry* segEntry = segLength == 0 ? m_current : ResolveStyle(str[segStart], slot);
        FT_Face segFace = GetFace(segEntry);
        data = segFace ? GetShapingData(segEntry->style) : nullptr;
        if (!data)
            return 0;
        FT_Set_Transform(segFace, nullptr, nullptr);
        if (!Shape(*data, *this, segFace, str + segStart, segLength))
            return 0;
        shaped = static_cast<int32>(data->glyphPositions.size());
        items = length - segLength + shaped;
        if (maxChars > 0 && items > maxChars)
            items = maxChars;
        if (!mixed) {
            entry = segEntry;
            face = segFace;
        }
        GetGlyph(m_current, entry->size, entry->style);
    }

    int32 total = 0;
    bool fitDecided = false;
    bool extentsSet = hasSegment;
    for (int32 i = 0; i < items; ++i) {
        int32 count = 0;
        if (hasSegment && i >= segStart && i < segStart + shaped) {
            count = data->glyphPositions[i - segStart].x_advance >> 6;
            total += count;
            if (advances)
                advances[i] = count;
            continue;
        }
        const wchar16 ch =
            hasSegment && i >= segStart + shaped ? str[i + segLength - shaped] : str[i];
        if (!hasSegment && ch == 0x0007) {
            if (advances)
                advances[i] = 0;
            continue;
        }
        TSizeEntry* e = entry;
        FT_Face f = face;
        if (mixed) {
            int32 slot;
            e = ResolveStyle(ch, slot);
            f = GetFace(e);
        }
        const int32 glyphIndex = f ? static_cast<int32>(FT_Get_Char_Index(f, ch)) : 0;
        if (f && !IsNonSpacingMark(ch)) {
            count = GetAdvance(e, ch, glyphIndex);
            total += count;
            if (wantExtents) {
                int16 t = 0, b = 0;
                if (!GetExtents(e, f, ch, glyphIndex, t, b))
                    return 0;
                if (!extentsSet) {
                    extTop = t;
                    extBottom = b;
                    extentsSet = true;
                } else {
                    if (t > extTop)
                        extTop = t;
                    if (b < extBottom)
                        extBottom = b;
                }
            }
        }
        if (advances)
            advances[i] = count;
        if (fitCount && !fitDecided && total > maxWidth) {
            *fitCount = i;
            fitDecided = true;
        }
    }
    if (wantExtents && extentsSet) {
        if (top)
            *top = extTop;
        if (bottom)
            *bottom = extBottom;
    }
    return total;
}

} // namespace zp
