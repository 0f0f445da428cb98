// The layout of a symbol's name: word splitting and width balancing, character wrapping into at
// most three lines, and the nine places around the icon tried against the occupancy map.

#include "Ambrel/Labels/SymbolRenderer.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

constexpr wchar16 KSpace = ' ';
constexpr wchar16 KForcedBreak = 8;
constexpr int32 KDefaultMaxChars = 15;
constexpr int32 KShortWord = 3;
constexpr int32 KNoAnchor = 2147483647;

int32 Width(renderer::IFontRenderer* font, const wchar16* text, int32 count)
{
    return font && count > 0 ? font->MeasureText(text, count, nullptr) : 0;
}

// x0, y0 of a place around the icon (table of places 1..9).
bool PlaceOrigin(int32 place, double x, double y, double s, const float scale[2], double w,
                 double h, int32 k, double& x0, double& y0, uint8& alignment)
{
    const double hx = s * scale[0] / 2.0;
    const double hy = s * scale[1] / 2.0;
    const int32 half = k / 2;
    switch (place) {
    case 1:
        x0 = x - w / 2;
        y0 = y + hy;
        alignment = 5;
        break;
    case 2:
        x0 = x - w / 2;
        y0 = y - hy - h;
        alignment = 3;
        break;
    case 3:
        x0 = x + hx + half;
        y0 = y - h / 2;
        alignment = 1;
        break;
    case 4:
        x0 = x - hx - half - w;
        y0 = y - h / 2;
        alignment = 7;
        break;
    case 5:
        x0 = x + hx;
        y0 = y + hy;
        alignment = 2;
        break;
    case 6:
        x0 = x - hx - w;
        y0 = y - hy - h;
        alignment = 6;
        break;
    case 7:
        x0 = x - hx - w;
        y0 = y + hy;
        alignment = 8;
        break;
    case 8:
        x0 = x + hx;
        y0 = y - hy - h;
        alignment = 0;
        break;
    case 9:
        x0 = x - w / 2;
        y0 = y - h / 2;
        alignment = 4;
        break;
    default:
        return false;
    }
    return true;
}

} // namespace

int32 CSymbolRenderer::SplitNameWords(const StringW& name, vector<StringW>& words)
{
    const wchar16* text = name.GetPtr();
    const int32 length = static_cast<int32>(name.GetLength());
    const uint64 first = words.size();
    int32 start = -1;
    for (int32 i = 0; i <= length; ++i) {
        const bool delimiter = i == length || text[i] == KSpace || text[i] == ';';
        if (!delimiter) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0) {
            words.push_back(StringW(text + start, static_cast<uint32>(i - start)));
            start = -1;
        }
    }
    const int32 added = static_cast<int32>(words.size() - first);
    if (added == 2) {
        const uint32 a = words[first].GetLength();
        const uint32 b = words[first + 1].GetLength();
        if ((a < b ? a : b) <= static_cast<uint32>(KShortWord)) {
            words.erase(words.data() + first, words.data() + words.size());
            words.push_back(name);
            return 1;
        }
    }
    return added;
}

void CSymbolRenderer::BalanceNameMultipleLines(renderer::IFontRenderer* font, int32 totalWidth,
                                               vector<StringW>& wordList, int32 nWords,
                                               int32 maxWidth)
{
    ZP_ASSERT(wordList.size() == static_cast<uint64>(nWords),
              "zp::CSymbolRenderer::BalanceNameMultipleLines");
    const int32 count = static_cast<int32>(wordList.size());
    if (count == 0)
        return;
    int32 limit = maxWidth;
    if (limit == 0) {
        const int32 divisor = count < 3 ? 1 : (count < 5 ? 2 : 3);
        limit = DoubleToInt<int32>(totalWidth * 1.4 / divisor);
    }
    vector<StringW> lines;
    StringW line = wordList[0];
    int32 lineWidth = Width(font, line.GetPtr(), static_cast<int32>(line.GetLength()));
    for (int32 i = 1; i < count; ++i) {
        const StringW& word = wordList[i];
        const int32 chars = static_cast<int32>(word.GetLength());
        const int32 width = Width(font, word.GetPtr(), chars);
        if (chars <= KShortWord || lineWidth == 0 || lineWidth + width < limit) {
            if (line.GetLength() != 0)
                line.Append(u" ");
            line.Append(word.GetPtr());
            lineWidth += width;
            continue;
        }
        lines.push_back(line);
        line = word;
        lineWidth = width;
    }
    if (line.GetLength() != 0)
        lines.push_back(line);
    wordList.swap(lines);
}

void CSymbolRenderer::WrapName(const StringW& name, int32 maxChars, TextLineBreaks& breaks)
{
    breaks = TextLineBreaks();
    const wchar16* text = name.GetPtr();
    const int32 length = static_cast<int32>(name.GetLength());
    int32 lineStart = 0;
    int32 lastSpace = -1; // the last space of the current line
    for (int32 i = 0; i < length; ++i) {
        const wchar16 c = text[i];
        if (c != KSpace && c != KForcedBreak)
            continue;
        if (i - lineStart <= maxChars && c != KForcedBreak) {
            lastSpace = i;
            continue;
        }
        if (breaks.count == TextLineBreaks::KMaxLines) {
            breaks.truncated = 1;
            return;
        }
        if (lastSpace >= 0 && c != KForcedBreak) {
            breaks.ends[breaks.count++] = lastSpace;
            lineStart = lastSpace + 1;
            lastSpace = i;
        } else {
            breaks.ends[breaks.count++] = i;
            lineStart = i + 1;
            lastSpace = -1;
        }
    }
    auto addLine = [&breaks](int32 end) {
        if (breaks.count == TextLineBreaks::KMaxLines)
            breaks.truncated = 1;
        else
            breaks.ends[breaks.count++] = end;
    };
    if (length - lineStart > maxChars) {
        int32 split = -1;
        for (int32 i = length - 1; i >= lineStart; --i) {
            if (text[i] == KSpace) {
                split = i;
                break;
            }
        }
        if (split >= 0) {
            addLine(split);
            addLine(length);
            return;
        }
    }
    if (length > lineStart)
        addLine(length);
}

void CSymbolRenderer::PlaceTextAroundIcon(renderer::IFontRenderer* font, float rect[4],
                                          const StringW& name, SymbolDrawParams& params,
                                          const LabelOccupancyMap* map, TextLineBreaks& breaks,
                                          ISelectableLabel* label, double margin,
                                          const float scale[2])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    const wchar16 kLetter[] = {'K', 0};
    const int32 k = Width(font, kLetter, 1);
    const int32 lineHeight = font ? font->GetLineHeight() : 0;
    const int32 maxChars = params.maxCharsPerLine > 0.0 ? DoubleToInt<int32>(params.maxCharsPerLine)
                                                        : KDefaultMaxChars;
    WrapName(name, maxChars, breaks);

    int32 longest = 0;
    for (int32 j = 0; j < breaks.count; ++j) {
        const int32 start = j == 0 ? 0 : breaks.ends[j - 1] + 1;
        const int32 chars = breaks.ends[j] - start;
        if (chars > longest)
            longest = chars;
    }
    const double w = static_cast<double>(k) * longest;
    const int32 lines = breaks.count < 3 ? breaks.count : 3;
    const double h = DoubleToInt<int32>(lines * (lineHeight + params.lineSpacing));

    const bool automatic = params.positionNumber == 0;
    const bool hasIcon = params.icon && params.icon->IsValid();
    int32 places[9];
    int32 placeCount = 0;
    if (!automatic) {
        places[placeCount++] = params.positionNumber;
    } else if (label && label->m_nPositionNumber >= 1 && label->m_nPositionNumber <= 8) {
        places[placeCount++] = label->m_nPositionNumber;
    } else {
        for (int32 p = 1; p <= 9; ++p)
            places[placeCount++] = p;
    }
    const bool ignore = params.ignoreAllCollisions || params.textIgnoresCollisions;
    for (int32 i = 0; i < placeCount; ++i) {
        const int32 place = places[i];
        if (automatic && place == 9 && hasIcon)
            continue; // an icon never has its name written over it in automatic mode
        double x0 = 0.0;
        double y0 = 0.0;
        uint8 alignment = 0;
        if (!PlaceOrigin(place, params.x, params.y, params.iconSize, scale, w, h, k, x0, y0,
                         alignment))
            continue;
        if (w == 0.0 || h == 0.0)
            continue;
        if (!ignore && map) {
            LabelOccupancyMap::TRect grown;
            grown.minX = DoubleToInt<int32>(x0 - margin);
            grown.minY = DoubleToInt<int32>(y0 - margin);
            grown.maxX = DoubleToInt<int32>(x0 + w + margin);
            grown.maxY = DoubleToInt<int32>(y0 + h + margin);
            if (map->TestRect(grown))
                continue;
        }
        params.positionNumber = place;
        if (automatic || place == 9)
            params.alignment = alignment;
        if (label)
            label->m_nPositionNumber = place;
        rect[0] = static_cast<float>(x0);
        rect[1] = static_cast<float>(y0);
        rect[2] = static_cast<float>(x0 + w);
        rect[3] = static_cast<float>(y0 + h);
        return;
    }
}

void CSymbolRenderer::GetAlignmentAnchor(int32 code, double point[2], const float rect[4])
{
    if (code < 0 || code > 8) {
        point[0] = point[1] = KNoAnchor;
        return;
    }
    const int32 column = code / 3;
    const int32 row = code % 3;
    point[0] = column == 0 ? rect[0] : (column == 1 ? (rect[0] + rect[2]) / 2.0 : rect[2]);
    point[1] = row == 0 ? rect[1] : (row == 1 ? (rect[1] + rect[3]) / 2.0 : rect[3]);
}

bool CSymbolRenderer::GetIconTextPos(int32 position, const float point[2], float dx, float dy,
                                     float out[2], uint8& alignment)
{
    static const int8 KTable[9][3] = {{0, 1, 3},  {0, -1, 5}, {1, 0, 1},   {-1, 0, 7}, {-1, 1, 0},
                                      {1, -1, 8}, {1, 1, 6},  {-1, -1, 2}, {0, 0, 4}};
    if (position < 1 || position > 9) {
        ZP_ASSERT(false, "zp::CSymbolRenderer::GetIconTextPos");
        return false;
    }
    const int8* row = KTable[position - 1];
    out[0] = point[0] + row[0] * dx;
    out[1] = point[1] + row[1] * dy;
    alignment = static_cast<uint8>(row[2]);
    return true;
}

int32 CSymbolRenderer::LayOutIconTextLines(renderer::IFontRenderer* font, const int32 viewport[4],
                                           const StringW& name, SymbolDrawParams& params,
                                           const float iconRect[4], float bounds[4],
                                           const LabelOccupancyMap* map, float lineWidths[5],
                                           float lineRects[5][4], bool draw)
{
    constexpr int32 KMaxLines = 5;
    if (!font)
        return 0;
    StringW text = name;
    if (params.textCase == 1)
        text.MakeLower();
    else if (params.textCase == 2)
        text.MakeUpper();
    vector<StringW> lines;
    const int32 words = SplitNameWords(text, lines);
    if (words >= 2) {
        const int32 total =
            font->MeasureText(text.GetPtr(), static_cast<int32>(text.GetLength()), nullptr);
        BalanceNameMultipleLines(font, total, lines, words,
                                 DoubleToInt<int32>(params.maxCharsPerLine));
    }
    const int32 count = static_cast<int32>(lines.size());
    if (count > KMaxLines || count == 0)
        return 0;
    for (int32 j = 0; j < count; ++j) {
        lineWidths[j] = 0.0f;
        lineRects[j][0] = lineRects[j][1] = lineRects[j][2] = lineRects[j][3] = 0.0f;
    }
    const double cx = (iconRect[0] + iconRect[2]) / 2.0, cy = (iconRect[1] + iconRect[3]) / 2.0;
    const double hw = (iconRect[2] - iconRect[0]) / 2.0, hh = (iconRect[3] - iconRect[1]) / 2.0;
    const double a = font->GetAscent();
    double sx = 0.0, sy = 0.0;
    switch (params.positionNumber) {
    case 1:
        sx = cx, sy = cy + (hh + a);
        break;
    case 2:
        sx = cx, sy = cy - (hh + a);
        break;
    case 3:
        sx = cx + hw, sy = cy;
        break;
    case 4:
        sx = cx - hw, sy = cy;
        break;
    case 5:
        sx = cx - hw, sy = cy + (hh + a);
        break;
    case 6:
        sx = cx + hw, sy = cy - (hh + a);
        break;
    case 7:
        sx = cx + hw, sy = cy + (hh + a);
        break;
    case 8:
        sx = cx - hw, sy = cy - (hh + a);
        break;
    case 9:
        sx = cx, sy = cy;
        break;
    default:
        ZP_ASSERT(false, "zp::CSymbolRenderer::GetIconTextPos");
        break;
    }
    const int32 lineHeight = font->GetLineHeight();
    double y = sy;
    for (int32 j = 0; j < count; ++j) {
        const int32 w =
            font->MeasureText(lines[j].GetPtr(), static_cast<int32>(lines[j].GetLength()), nullptr);
        lineWidths[j] = static_cast<float>(w);
        float* r = lineRects[j];
        r[0] = static_cast<float>(sx - w / 2.0);
        r[1] = static_cast<float>(y);
        r[2] = static_cast<float>(sx + w / 2.0);
        r[3] = static_cast<float>(y + lineHeight);
        if (r[0] < viewport[0] || r[1] < viewport[1] || r[2] > viewport[0] + viewport[2] ||
            r[3] > viewport[1] + viewport[3])
            return 0;
        if (map) {
            LabelOccupancyMap::TRect t;
            t.minX = DoubleToInt<int32>(r[0]);
            t.minY = DoubleToInt<int32>(r[1]);
            t.maxX = DoubleToInt<int32>(r[2]);
            t.maxY = DoubleToInt<int32>(r[3]);
            if (map->TestRect(t))
                return 0;
        }
        y += a + lineHeight / 2.0;
    }
    bounds[0] = lineRects[0][0], bounds[1] = lineRects[0][1];
    bounds[2] = lineRects[0][2], bounds[3] = lineRects[0][3];
    for (int32 j = 1; j < count; ++j) {
        bounds[0] = lineRects[j][0] < bounds[0] ? lineRects[j][0] : bounds[0];
        bounds[2] = lineRects[j][2] > bounds[2] ? lineRects[j][2] : bounds[2];
        bounds[3] = lineRects[j][3] > bounds[3] ? lineRects[j][3] : bounds[3];
    }
    if (draw) {
        const double alpha = params.alphaOverride != 255.0 ? params.alphaOverride : params.alpha;
        auto scaled = [alpha](uint32 colour) {
            const uint32 a8 = colour >> 24;
            const uint32 out = static_cast<uint32>(DoubleToIntRound<int32>(a8 * alpha / 255.0));
            return (colour & 0x00FFFFFFu) | ((out > 255 ? 255 : out) << 24);
        };
        renderer::TTextStyle style = font->GetStyle();
        style.fillColor = scaled(params.textColour);
        style.outlineColor = scaled(params.haloColour);
        if (params.haloWidth != 0.0)
            style.outlineWidth = static_cast<float>(params.haloWidth);
        style.pixelSize = static_cast<uint32>(DoubleToInt<int32>(params.fontSize));
        style.alignment = params.alignment;
        font->SetStyle(style);
        const float direction[2] = {1.0f, 0.0f};
        for (int32 j = 0; j < count; ++j) {
            const float at[2] = {lineRects[j][0] + params.textOffset[0],
                                 lineRects[j][1] + params.textOffset[1]};
            font->DisplayTextAt(lines[j].GetPtr(), at, direction, 0, -1.0f);
        }
    }
    return params.positionNumber;
}

int32 CSymbolRenderer::GetIconTextPos(const StringW& name, SymbolDrawParams& params,
                                      const float iconRect[4], float bounds[4],
                                      const LabelOccupancyMap* map, int32)
{
    renderer::IFontRenderer* font =
        m_screenRenderer ? m_screenRenderer->GetFontRenderer() : nullptr;
    int32 viewport[4] = {0, 0, 0, 0};
    if (m_renderer)
        m_renderer->GetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    return LayOutIconTextLines(font, viewport, name, params, iconRect, bounds, map, m_lineWidths,
                               m_lineRects, true);
}

} // namespace zp
