// CSymbolRenderer::PlaceSymbol: a point symbol's icon and name placed against the labeller's
// occupancy, faded over the frame clock and left in the labeller's draw lists.

#include "Ambrel/Labels/SymbolRenderer.h"

#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Labels/Labeller.h"
#include "Ambrel/RenderLayer.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/DoubleToInt.h"

#include <atomic>

namespace zp {

namespace {

constexpr uint32 KPinUids[] = {6008, 6034, 6035, 6036, 6073, 6074, 6075, 54003};
constexpr int32 KPinKind = 2;
constexpr wchar16 KSpace = ' ';
constexpr wchar16 KForcedBreak = 8;

int32 RoundHalfAway(double v)
{
    return DoubleToIntRound<int32>(v);
}

bool HasArea(const float r[4])
{
    return r[2] - r[0] != 0.0f && r[3] - r[1] != 0.0f;
}

LabelOccupancyMap::TRect Grown(const float r[4], double margin)
{
    LabelOccupancyMap::TRect out;
    out.minX = DoubleToInt<int32>(r[0] - margin);
    out.minY = DoubleToInt<int32>(r[1] - margin);
    out.maxX = DoubleToInt<int32>(r[2] + margin);
    out.maxY = DoubleToInt<int32>(r[3] + margin);
    return out;
}

LabelOccupancyMap::TRect Truncated(const float r[4])
{
    return Grown(r, 0.0);
}

uint32 WithAlpha(uint32 colour, uint8 alpha)
{
    return (colour & 0x00FFFFFFu) | (static_cast<uint32>(alpha) << 24);
}

// A fresh text item of the label placer.
LabelDrawItem TextItem(const renderer::TTextStyle& style)
{
    LabelDrawItem item;
    item.style = style;
    return item;
}

std::atomic<CSymbolRenderer::TBuiltInIcon> g_builtInIcons{nullptr};

shared_ptr<tev::IIcon> BuiltInIcon(int32 uid)
{
    const CSymbolRenderer::TBuiltInIcon factory = g_builtInIcons.load();
    return shared_ptr<tev::IIcon>(factory ? factory(uid) : nullptr);
}

std::atomic<CSymbolRenderer::TSchemeIcon> g_schemeIcons{nullptr};

// An icon that claims to be invalid counts as none.
bool SchemeIcon(shared_ptr<tev::IIcon>& out, uint32 kind, uint32 main, uint32 sub)
{
    const CSymbolRenderer::TSchemeIcon source = g_schemeIcons.load();
    shared_ptr<tev::IIcon> icon(source ? source(kind, main, sub) : nullptr);
    if (!icon || !icon->IsValid())
        return false;
    out = icon;
    return true;
}

} // namespace

void CSymbolRenderer::SetBuiltInIcons(TBuiltInIcon factory)
{
    g_builtInIcons.store(factory);
}

void CSymbolRenderer::SetSchemeIcons(TSchemeIcon source)
{
    g_schemeIcons.store(source);
}

bool CSymbolRenderer::GetNodeIcon(shared_ptr<tev::IIcon>& icon, uint32 category,
                                  uint32 mainCategory, uint32 subcategory)
{
    icon = shared_ptr<tev::IIcon>();
    return SchemeIcon(icon, KSchemeChainIcon, category, 0) ||
           SchemeIcon(icon, KSchemePoiIcon, mainCategory, subcategory);
}

bool CSymbolRenderer::GetCategoryIcon(shared_ptr<tev::IIcon>& icon, uint32 category)
{
    icon = shared_ptr<tev::IIcon>();
    return SchemeIcon(icon, KSchemeSettlementIcon, category, 0);
}

void CSymbolRenderer::PlaceGroupBubble(float rect[4], const StringW& count, const float point[2],
                                       const SymbolDrawParams& params, NCLabeller* labeller)
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    if (!font)
        return;
    renderer::TTextStyle style = font->GetStyle();
    style.fillColor = WithAlpha(0xFF000000u, params.alpha);
    style.outlineColor = WithAlpha(0xFFFFFFFFu, params.alpha);
    style.outlineWidth = 1.0f;
    style.pixelSize = static_cast<uint32>(DoubleToInt<int32>(params.fontSize));
    style.alignment = (style.alignment & ~0xFu) | 4u;
    font->SetStyle(style);
    const int32 width =
        font->MeasureText(count.GetPtr(), static_cast<int32>(count.GetLength()), nullptr);
    const int32 halfWidth = width / 2;
    const int32 halfHeight = font->GetLineHeight() / 2;
    int32 e = halfWidth > halfHeight ? halfWidth : halfHeight;
    e += RoundHalfAway(e * 0.3);
    const float square[4] = {static_cast<float>(RoundHalfAway(point[0] - e)),
                             static_cast<float>(RoundHalfAway(point[1] - e)),
                             static_cast<float>(RoundHalfAway(point[0] + e)),
                             static_cast<float>(RoundHalfAway(point[1] + e))};
    int32 vx = 0, vy = 0, vw = 0, vh = 0;
    if (labeller->GetRenderer()) {
        labeller->GetRenderer()->GetViewport(vx, vy, vw, vh);
    } else {
        const NCLabeller::TRect r = labeller->GetViewRect();
        vx = r.minX, vy = r.minY, vw = r.maxX - r.minX, vh = r.maxY - r.minY;
    }
    if (square[0] < vx || square[1] < vy || square[2] > vx + vw || square[3] > vy + vh)
        return;
    LabelDrawItem bubble;
    bubble.icon = BuiltInIcon(KBubbleIcon);
    bubble.colour = WithAlpha(0x00FFFFFFu, params.alpha);
    bubble.reserved = e;
    for (int32 i = 0; i < 4; ++i)
        bubble.rect[i] = square[i];
    labeller->GetDrawList(params.iconIgnoresCollisions ? 2 : 0).push_back(bubble);
    LabelDrawItem text = TextItem(style);
    text.text = count;
    text.x = point[0];
    text.y = point[1];
    const bool anyIgnores = params.iconIgnoresCollisions || params.textIgnoresCollisions;
    labeller->GetDrawList(anyIgnores ? 2 : 0).push_back(text);
    for (int32 i = 0; i < 4; ++i)
        rect[i] = square[i];
}

int32 CSymbolRenderer::GetIconAnchorKind(int32 uid)
{
    for (uint32 pin : KPinUids) {
        if (static_cast<uint32>(uid) == pin)
            return KPinKind;
    }
    return 0;
}

bool CSymbolRenderer::PlaceSymbol(SymbolDrawParams& params, ISelectableLabel* label,
                                  NCLabeller* labeller, IRenderLayer* layer, Camera* camera,
                                  C3DCameraView* view, bool together, bool fade,
                                  const float anchorRect[4])
{
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    if (!font)
        return false;
    // 1. The text.
    if (params.textCase == 1)
        label->m_strText.MakeLower();
    else if (params.textCase == 2)
        label->m_strText.MakeUpper();
    const StringW& text = params.ownText.GetLength() != 0 ? params.ownText : label->m_strText;
    const int32 length = static_cast<int32>(text.GetLength());

    // 2. The style for measuring.
    const bool anchored = anchorRect && anchorRect[2] - anchorRect[0] != 0.0f &&
                          anchorRect[3] - anchorRect[1] != 0.0f;
    const int32 fontSize = DoubleToInt<int32>(params.fontSize);
    renderer::TTextStyle style = font->GetStyle();
    style.pixelSize = static_cast<uint32>(fontSize);
    style.outlineWidth = static_cast<float>(params.haloWidth);
    style.scale = 1.0f;
    style.alignment = params.alignment;
    style.variant = anchored ? 1 : params.styleVariant;
    style.fillColor = 0;
    style.outlineColor = 0;
    font->SetStyle(style);
    params.compactMargins = label->m_nCompactMargins != 0 ? 1 : 0;
    params.fadingOut = label->IsFadingOut() ? 1 : 0;

    // 3. The name's width, cached in the label by font size (a size change measures again).
    const bool measured = params.showText && length != 0;
    int32 textWidth = 0;
    int32 lineHeight = 0;
    if (measured) {
        if (fontSize == 0)
            return false;
        const bool own = params.ownText.GetLength() != 0;
        if (!own && label->m_nMeasuredFontSize == fontSize && label->m_nMeasuredWidth >= 0) {
            textWidth = label->m_nMeasuredWidth;
        } else {
            textWidth = font->MeasureText(text.GetPtr(), length, nullptr);
            if (!own) {
                label->m_nMeasuredFontSize = fontSize;
                label->m_nMeasuredWidth = textWidth;
            }
        }
        if (anchored) {
            const wchar16 eights[] = {'8', '8', 0};
            const int32 w88 = font->MeasureText(eights, 2, nullptr);
            if (w88 > textWidth)
                textWidth = w88;
        }
        lineHeight = font->GetLineHeight();
    }

    // 4-5. Icon and pin.
    const bool hasIcon = params.icon && params.icon->IsValid();
    if (!hasIcon)
        params.positionNumber = 9;
    const bool pin = hasIcon && GetIconAnchorKind(params.icon->GetUid()) == KPinKind;
    const double y = params.y;
    if (!anchored && pin) {
        label->m_nFlags =
            (label->m_nFlags & ~ILabelItem::KAnchorMask) | ILabelItem::KAnchorStanding;
        params.y = y - params.iconSize / 2.0;
    }

    // Margins from the resolution.
    const int32 unit = RoundHalfAway(labeller->GetDpi() / 25.4) + 2;
    const bool compact = label->m_nCompactMargins != 0;
    const double iconMargin =
        params.iconMargin > 0.0 ? params.iconMargin : (compact ? unit : 2.5 * unit);
    const double textMargin =
        params.textMargin > 0.0 ? params.textMargin : (compact ? 2.0 * unit : 5.0 * unit);

    // 6. The name around the icon.
    float scale[2] = {1.0f, 1.0f};
    label->GetScaleFactors(scale);
    float textRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TextLineBreaks breaks;
    if (measured) {
        PlaceTextAroundIcon(font, textRect, text, params, labeller->GetOccupancyMap(), breaks,
                            label, textMargin, scale);
    }
    params.y = y;

    // 7. The icon rectangle.
    float iconRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!anchored && hasIcon) {
        const double half = params.iconSize / 2.0;
        double x0 = params.x - half, x1 = params.x + half;
        double y0 = pin ? y - params.iconSize : y - half;
        double y1 = pin ? y : y + half;
        const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        const double hw = (x1 - x0) / 2.0 * scale[0], hh = (y1 - y0) / 2.0 * scale[1];
        iconRect[0] = static_cast<float>(cx - hw);
        iconRect[1] = static_cast<float>(cy - hh);
        iconRect[2] = static_cast<float>(cx + hw);
        iconRect[3] = static_cast<float>(cy + hh);
    } else if (anchored && together && HasArea(textRect)) {
        const double tw = textRect[2] - textRect[0];
        const double l = tw > textWidth ? tw : textWidth;
        const double h = textRect[3] - textRect[1];
        iconRect[0] = static_cast<float>(params.x - l / 2 - anchorRect[0] * l);
        iconRect[2] = static_cast<float>(params.x + l / 2 + (1.0 - anchorRect[2]) * l);
        if (!pin) {
            iconRect[1] = static_cast<float>(y - h / 2 - anchorRect[1] * h);
            iconRect[3] = static_cast<float>(y + h / 2 + (1.0 - anchorRect[3]) * h);
        } else {
            iconRect[3] = static_cast<float>(y);
            iconRect[1] = static_cast<float>(y - h - anchorRect[1] * h - (1.0 - anchorRect[3]) * h);
            label->m_nFlags =
                (label->m_nFlags & ~ILabelItem::KAnchorMask) | ILabelItem::KAnchorStanding;
        }
    }

    // 8. Collision rectangles, then the drawn rectangles moved by their offsets.
    const bool iconArea = HasArea(iconRect);
    const bool textArea = HasArea(textRect);
    const LabelOccupancyMap::TRect iconCollision = Grown(iconRect, iconMargin);
    const LabelOccupancyMap::TRect textCollision = Grown(textRect, textMargin);
    const float iox = static_cast<float>(params.iconOffset[0] + params.iconOffset2[0]);
    const float ioy = static_cast<float>(params.iconOffset[1] + params.iconOffset2[1]);
    const float tox = static_cast<float>(params.textOffset[0] + params.textOffset2[0]);
    const float toy = static_cast<float>(params.textOffset[1] + params.textOffset2[1]);
    if (iconArea) {
        iconRect[0] += iox, iconRect[2] += iox, iconRect[1] += ioy, iconRect[3] += ioy;
    }
    if (textArea) {
        textRect[0] += tox, textRect[2] += tox, textRect[1] += toy, textRect[3] += toy;
    }

    // 9-10. Free icon, free name.
    const bool iconFree = params.ignoreAllCollisions || params.iconIgnoresCollisions ||
                          (iconArea && !labeller->TestRect(iconCollision));
    bool placedIcon = iconFree && hasIcon;
    bool placedText = measured && (params.ignoreAllCollisions || params.textIgnoresCollisions ||
                                   (textArea && !labeller->TestRect(textCollision)));
    if (placedText && params.checkDuplicateText)
        placedText = labeller->IsTextUnique(params.x, params.y, text.GetPtr(), 0);

    // 11. Terrain in front of the symbol.
    CAmbrelDataCameraSpecific* context = layer ? layer->m_pSceneContext : nullptr;
    if (context && context->HasElevation() && camera) {
        const Vec3<double> eye = camera->GetPosition();
        if (placedIcon) {
            const Vec2<double> c((iconRect[0] + iconRect[2]) / 2.0,
                                 (iconRect[1] + iconRect[3]) / 2.0);
            placedIcon = context->IsPointVisible(c, label->m_vWorldPos, view, eye);
            placedText = placedIcon;
        } else if (placedText) {
            const Vec2<double> c((textRect[0] + textRect[2]) / 2.0,
                                 (textRect[1] + textRect[3]) / 2.0);
            placedText = context->IsPointVisible(c, label->m_vWorldPos, view, eye);
        }
    }

    // 12. What must be there.
    if (together) {
        if (!placedIcon || !placedText)
            return false;
    } else if (hasIcon ? !placedIcon : !placedText) {
        return false;
    }
    if ((params.textRequired && !placedText) || (params.iconRequired && !placedIcon))
        return false;

    // 13. Fade.
    const uint8 target = params.alpha;
    uint8 alpha = target;
    if (fade) {
        const int64 now = labeller->GetFrameTime();
        if (label->m_nFadeOutTime == -1)
            label->m_nFadeOutTime = now + KFadeOutMs;
        if (label->m_nFadeInTime == -1)
            label->m_nFadeInTime = now + KFadeInMs;
        // The label's own stamps and flag stay as they are: a faded-out symbol is simply not
        // drawn.
        bool fadingOut = label->IsFadingOut();
        const int64 reference = fadingOut ? label->m_nFadeOutTime : label->m_nFadeInTime;
        int64 unused = reference;
        if (!FadeLabelAlpha(fadingOut, now, reference, unused, alpha, labeller->GetRedrawRequest(),
                            target))
            return false;
        params.alpha = alpha;
    }
    params.currentAlpha = alpha;

    // 14. The style for drawing.
    style = font->GetStyle();
    params.textColour = WithAlpha(params.textColour, alpha);
    params.haloColour = WithAlpha(params.haloColour, alpha);
    style.fillColor = params.textColour;
    style.outlineColor = params.haloColour;
    style.pixelSize = static_cast<uint32>(fontSize);
    style.alignment = params.alignment;
    font->SetStyle(style);

    const bool anyIgnores = params.iconIgnoresCollisions || params.textIgnoresCollisions;
    // 15. The icon.
    if (placedIcon) {
        LabelDrawItem item;
        item.colour = WithAlpha(0x00FFFFFFu, alpha);
        item.reserved = DoubleToInt<int32>(params.iconSize);
        if (params.iconBehindText && textArea) {
            const float tw = textRect[2] - textRect[0], th = textRect[3] - textRect[1];
            const float half = (tw > th ? tw : th) * 0.5f + 2.0f;
            const float cx = (textRect[0] + textRect[2]) / 2, cy = (textRect[1] + textRect[3]) / 2;
            item.rect[0] = cx - half, item.rect[1] = cy - half;
            item.rect[2] = cx + half, item.rect[3] = cy + half;
        } else {
            for (int32 i = 0; i < 4; ++i)
                item.rect[i] = iconRect[i];
        }
        item.icon = shared_ptr<tev::IIcon>(params.icon->Clone());
        labeller->GetDrawList(anyIgnores ? 2 : 0).push_back(item);
        if (!params.iconIgnoresCollisions)
            labeller->MarkRect(Truncated(item.rect));
        label->m_nIconSize = static_cast<int64>(params.iconSize);
        if (label->IsSelectable())
            label->m_nSelectionSize = static_cast<uint32>(params.iconSize);
        if (alpha < target)
            labeller->RequestRedraw();
    }

    // 16-17. The name, one item per line.
    if (!placedText)
        return placedIcon;
    vector<LabelDrawItem>& list = labeller->GetDrawList(anyIgnores ? 2 : 0);
    const uint64 firstLine = list.size();
    float uni[4] = {textRect[0], textRect[1], textRect[0], textRect[1]};
    const wchar16* chars = text.GetPtr();
    int32 start = 0;
    const double lineStep = lineHeight;
    for (int32 j = 0; j < breaks.count; ++j) {
        while (start < length && (chars[start] == KSpace || chars[start] == KForcedBreak))
            ++start;
        const int32 end = breaks.ends[j];
        float box[4] = {
            textRect[0], static_cast<float>(textRect[1] + j * lineStep), textRect[2],
            static_cast<float>(textRect[1] + j * lineStep + lineHeight + params.lineSpacing)};
        LabelDrawItem item = TextItem(style);
        if (label->m_bHighlighted) {
            item.style.fillColor = KHighlightText;
            item.style.outlineColor = KHighlightHalo;
        }
        if (end > start)
            item.text = StringW(chars + start, static_cast<uint32>(end - start));
        const bool last = j == breaks.count - 1;
        if (last && breaks.truncated) {
            const uint32 n = item.text.GetLength();
            const uint32 keep = n > 3 ? n - 3 : 0;
            item.text.Truncate(keep);
            item.text.Append(u"...");
        }
        double anchor[2];
        GetAlignmentAnchor(params.alignment, anchor, box);
        item.x = anchor[0];
        item.y = anchor[1];
        list.push_back(item);
        if (box[2] > uni[2])
            uni[2] = box[2];
        if (box[3] > uni[3])
            uni[3] = box[3];
        start = end + 1;
    }
    // 18. Descenders below the lines; a background box goes before the lines.
    uni[3] += static_cast<float>(font->GetDescent()) * breaks.count;
    if (params.textBackground != 0) {
        uni[3] += static_cast<float>(font->GetDescent());
        LabelDrawItem background;
        background.icon = BuiltInIcon(KTextBoxIcon);
        background.colour = WithAlpha(params.textBackground, alpha);
        for (int32 i = 0; i < 4; ++i)
            background.rect[i] = uni[i];
        list.insert(list.data() + firstLine, background);
    }

    // 19. Redraw, the recorded rectangle, the occupancy and the text index.
    if (alpha < target)
        labeller->RequestRedraw();
    label->m_SelectionRect[0] = DoubleToInt<int32>(uni[0]);
    label->m_SelectionRect[1] = DoubleToInt<int32>(uni[1]);
    label->m_SelectionRect[2] = DoubleToInt<int32>(uni[2]);
    label->m_SelectionRect[3] = DoubleToInt<int32>(uni[3]);
    if (!params.textIgnoresCollisions) {
        labeller->MarkRect(Truncated(uni));
        labeller->AddText(params.x, params.y, text.GetPtr(), 0);
    }
    return true;
}

} // namespace zp
