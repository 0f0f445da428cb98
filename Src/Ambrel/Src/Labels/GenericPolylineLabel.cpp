#include "Ambrel/Labels/GenericPolylineLabel.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Labels/Labeller.h"
#include "Ambrel/Labels/SymbolRenderer.h"
#include "Ambrel/RenderLayer.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace zp {

namespace {

constexpr float KPi = 3.14159265358979323846f;
constexpr float KFlipX = -0.1f;

float Angle(float dx, float dy)
{
    return std::atan2(dy, dx == 0.0f ? 1e-6f : dx);
}

float Ascent(NCLabeller* labeller)
{
    renderer::IFontRenderer* font = labeller ? labeller->GetFontRenderer() : nullptr;
    return font ? static_cast<float>(font->GetAscent()) : 0.0f;
}

bool Inside(const NCLabeller::TRect& r, const CGenericPolylineLabel::V2& p)
{
    return r.minX <= p.x && p.x < r.maxX && r.minY <= p.y && p.y < r.maxY;
}

int32 Round(float v)
{
    return DoubleToIntRound<int32>(v);
}

// The start moved by q toward the bottom of the text.
CGenericPolylineLabel::V2 TowardBottom(const CGenericPolylineLabel::V2& p,
                                       const CGenericPolylineLabel::V2& d, float q)
{
    if (d.x != 0.0f)
        return CGenericPolylineLabel::V2(p.x - q * d.y, p.y + q * d.x);
    return CGenericPolylineLabel::V2(d.y > 0.0f ? p.x - q : p.x + q, p.y);
}

} // namespace

CGenericPolylineLabel::CGenericPolylineLabel(const StringW& text)
{
    m_strText = text;
}

CGenericPolylineLabel::~CGenericPolylineLabel() = default;

void CGenericPolylineLabel::InvalidatePosition()
{
    ILabelItem::InvalidatePosition();
    m_geoPoints.clear();
    m_parts.clear();
    m_screen.clear();
    m_positions.clear();
    m_world.clear();
}

bool CGenericPolylineLabel::ResolveTextStyle(IRenderLayer*, renderer::TTextStyle&)
{
    return false;
}

float CGenericPolylineLabel::MeasureText(NCLabeller* labeller)
{
    const int32 length = static_cast<int32>(m_strText.GetLength());
    if (!m_advances.resize(static_cast<uint64>(length)))
        return m_textWidth = 0.0f;
    m_textWidth = labeller->MeasureText(m_strText.GetPtr(), length, m_advances.data());
    return m_textWidth;
}

bool CGenericPolylineLabel::Place(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
                                  IRenderLayer* layer)
{
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    if (!font)
        return false;
    const int64 now = labeller->GetFrameTime();
    CAmbrelDataCameraSpecific* context = layer ? layer->m_pSceneContext : nullptr;
    if (context && context->GetLevel() < m_minZoom)
        return false;
    renderer::TTextStyle style;
    if (!ResolveTextStyle(layer, style))
        return false;
    const uint8 target = static_cast<uint8>(style.fillColor >> 24);
    font->SetStyle(style);
    if (MeasureText(labeller) == 0.0f)
        return false;
    const int32 key = 0;
    TPieces pieces;
    const bool split = GetSplitedLabel(labeller, view, pieces, key, layer);
    if (pieces.empty())
        return false;
    TPieces copy = pieces;
    if (TestPieceMargins(copy, labeller, camera, view) || !split)
        return false;
    if (context && context->HasElevation() && m_firstIndex >= 0 && m_lastIndex >= 0 && view &&
        camera) {
        for (int32 index : {m_firstIndex, m_lastIndex}) {
            if (index >= static_cast<int32>(m_world.size()))
                return false;
            bool inFront = false;
            const Vec2<double> s = view->WorldToScreen(m_world[index], &inFront);
            if (!context->IsPointVisible(s, m_world[index], view, camera->GetPosition()))
                return false;
        }
    }
    for (const TPiece& piece : pieces) {
        if (TestPieceBox(piece, labeller))
            return false;
    }
    // Fade.
    if (m_nFadeOutTime == -1)
        m_nFadeOutTime = now + CSymbolRenderer::KFadeOutMs;
    if (m_nFadeInTime == -1)
        m_nFadeInTime = now + CSymbolRenderer::KFadeInMs;
    bool fadingOut = IsFadingOut();
    uint8 alpha = target;
    const int64 reference = fadingOut ? m_nFadeOutTime : m_nFadeInTime;
    int64 resetTime = m_nFadeOutTime;
    if (!CSymbolRenderer::FadeLabelAlpha(fadingOut, now, reference, resetTime, alpha,
                                         labeller->GetRedrawRequest(), target)) {
        m_nFlags &= ~KFlagFadingOut;
        m_nFadeOutTime = resetTime;
        return false;
    }
    m_nFadeOutTime = resetTime;
    style.fillColor = (style.fillColor & 0x00FFFFFFu) | (static_cast<uint32>(alpha) << 24);
    style.outlineColor = (style.outlineColor & 0x00FFFFFFu) | (static_cast<uint32>(alpha) << 24);
    font->SetStyle(style);

    float box[4] = {1e30f, 1e30f, -1e30f, -1e30f};
    const wchar16* text = m_strText.GetPtr();
    for (const TPiece& piece : pieces) {
        const wchar16* pieceText = text + piece.first;
        if (!labeller->IsTextUnique(piece.start.x, piece.start.y, pieceText, key))
            return false;
        LabelDrawItem item;
        item.text = StringW(pieceText);
        item.x = piece.start.x;
        item.y = piece.start.y;
        item.direction[0] = piece.direction.x;
        item.direction[1] = piece.direction.y;
        item.count = piece.count;
        item.style = style;
        labeller->GetDrawList(0).push_back(item);
        MarkPieceBox(piece, labeller, box);
        labeller->AddText(piece.start.x, piece.start.y, pieceText, key);
    }
    if (alpha < target)
        labeller->RequestRedraw();
    m_SelectionRect[0] = DoubleToInt<int32>(box[0]);
    m_SelectionRect[1] = DoubleToInt<int32>(box[1]);
    m_SelectionRect[2] = DoubleToInt<int32>(box[2]);
    m_SelectionRect[3] = DoubleToInt<int32>(box[3]);
    return true;
}

bool CGenericPolylineLabel::LoadGeometry(vector<int32>& points, vector<TPart>& parts,
                                         bool firstLoad)
{
    const int32 n = GetGeoPointCount(points, parts, firstLoad);
    const int32* source = GetGeoPoints();
    if (!source || n <= 0)
        return false;
    int32 begin = 0;
    if (n == 2 && source[0] == source[2] && source[1] == source[3])
        begin = 1;
    for (int32 i = begin; i < n; ++i) {
        points.push_back(source[2 * i]);
        points.push_back(source[2 * i + 1]);
    }
    if (firstLoad) {
        TPart part;
        part.endVertex = static_cast<int16>(points.size() / 2 - 1);
        parts.push_back(part);
    }
    return true;
}

bool CGenericPolylineLabel::GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view,
                                            TPieces& pieces, int32 key, IRenderLayer* layer)
{
    m_screen.clear();
    if (!view)
        return false;
    if (m_geoPoints.empty()) {
        m_parts.clear();
        m_positions.clear();
        m_world.clear();
        if (!LoadGeometry(m_geoPoints, m_parts, true))
            return false;
        const bool elevation =
            layer && layer->m_pSceneContext && layer->m_pSceneContext->HasElevation();
        const TElevationSampler sampler = GetElevationSampler();
        for (uint64 i = 0; i + 1 < m_geoPoints.size(); i += 2) {
            const int32 position[2] = {m_geoPoints[i], m_geoPoints[i + 1]};
            const int32 e = elevation && sampler ? sampler(layer, position) : 0;
            if (e == KNoElevation)
                continue; // a vertex without elevation data is left out
            Vec3<double> p = layer && layer->m_pGlobe
                                 ? layer->m_pGlobe->GeoToCartesian(position[0], position[1])
                                 : GeoToUnitGlobe(position);
            const double f = 1.0 + e * KElevationFactor;
            p = Vec3<double>(p.x * f, p.y * f, p.z * f);
            m_world.push_back(p);
            bool inFront = false;
            const Vec2<double> s = view->WorldToScreen(p, &inFront);
            m_screen.push_back(V2(static_cast<float>(s.x), static_cast<float>(s.y)));
        }
        ComputePartsAndPositions();
        return PlaceFirst(labeller, pieces, key);
    }
    for (const Vec3<double>& p : m_world) {
        bool inFront = false;
        const Vec2<double> s = view->WorldToScreen(p, &inFront);
        if (!inFront)
            return false;
        m_screen.push_back(V2(static_cast<float>(s.x), static_cast<float>(s.y)));
    }
    LabelOccupancyMap* map = labeller->GetOccupancyMap();
    const uint32 hash = LabelOccupancyMap::TextHash(m_strText.GetPtr());
    if (map && (map->FindNearText(hash, DoubleToInt<int32>(m_spanStart.x),
                                  DoubleToInt<int32>(m_spanStart.y), true, key) ||
                map->FindNearText(hash, DoubleToInt<int32>(m_spanEnd.x),
                                  DoubleToInt<int32>(m_spanEnd.y), true, key)))
        return false;
    if (m_parts.empty())
        return false;
    ComputePartsAndPositions();
    return PlaceAgain(labeller, pieces, key);
}

void CGenericPolylineLabel::ComputePartsAndPositions()
{
    m_positions.clear();
    int32 previousEnd = 0;
    int32 running = 0;
    double start = 0.0;
    for (TPart& part : m_parts) {
        part.firstPosition = static_cast<int16>(running);
        part.length = PolylineLength(m_screen, previousEnd, part.endVertex);
        int32 k = part.copies;
        int32 pow = 1;
        while (pow * 2 <= k)
            pow *= 2;
        k = k <= 1 ? 0 : pow - 1;
        part.copies = static_cast<int16>(k);
        running += k > 1 ? k : 1;
        if (k == 0) {
            m_positions.push_back(static_cast<float>(start + part.length / 2.0));
        } else {
            const double step = m_textWidth + (part.length - k * m_textWidth) / k;
            for (int32 i = 0; i < k; ++i)
                m_positions.push_back(static_cast<float>(start + step / 2.0 + i * step));
        }
        start += part.length;
        previousEnd = part.endVertex;
    }
}

bool CGenericPolylineLabel::PlaceFirst(NCLabeller* labeller, TPieces& pieces, int32 key)
{
    if (!BuildSegments(m_segments, m_screen, 0.0f, m_firstIndex, m_lastIndex, labeller, false))
        return false;
    if (m_textWidth > m_segments.total)
        return false;
    V2 direction;
    float box[4];
    V2 start, end;
    if (SpanEnds(m_segments, 0.0f, m_textWidth, direction, box, &start, &end) != 0)
        return false;
    const float h = Ascent(labeller) * 0.5f;
    const NCLabeller::TRect view = labeller->GetViewRect();
    if (box[2] + h < view.minX || box[0] - h > view.maxX || box[3] + h < view.minY ||
        box[1] - h > view.maxY)
        return false;
    LabelOccupancyMap* map = labeller->GetOccupancyMap();
    const uint32 hash = LabelOccupancyMap::TextHash(m_strText.GetPtr());
    if (map &&
        (map->FindNearText(hash, DoubleToInt<int32>(start.x), DoubleToInt<int32>(start.y), true,
                           key) ||
         map->FindNearText(hash, DoubleToInt<int32>(end.x), DoubleToInt<int32>(end.y), true, key)))
        return false;
    m_spanStart = start;
    m_spanEnd = end;
    m_spanBox[0] = box[0] - h, m_spanBox[1] = box[1] - h;
    m_spanBox[2] = box[2] + h, m_spanBox[3] = box[3] + h;
    const bool flip = ShouldFlip(direction.x, false);
    ReverseSegments(m_segments, flip);
    auto mirrored = [this, flip](float o) {
        return flip ? m_segments.total - (o + m_textWidth) : o;
    };
    m_positionIndex = -1;
    float offset = mirrored(0.0f);
    bool laid = LayOutText(m_segments, offset, pieces, labeller) == KLaid;
    for (uint64 i = 0; !laid && i < m_positions.size(); ++i) {
        m_positionIndex = static_cast<int32>(i + 1);
        offset = mirrored(m_positions[i]);
        laid = LayOutText(m_segments, offset, pieces, labeller) == KLaid;
    }
    if (!laid || offset + m_textWidth > m_segments.total)
        return false;
    if (map) {
        map->AddText(hash, start.x, start.y, key);
        map->AddText(hash, end.x, end.y, key);
    }
    return true;
}

bool CGenericPolylineLabel::PlaceAgain(NCLabeller* labeller, TPieces& pieces, int32 key)
{
    if (!BuildSegments(m_segments, m_screen, 0.0f, m_firstIndex, m_lastIndex, labeller, false))
        return false;
    if (m_textWidth > m_segments.total)
        return false;
    float offset = 0.0f;
    if (m_positionIndex >= 0) {
        if (m_positions.empty()) {
            offset = static_cast<float>(m_positionIndex);
        } else {
            const int32 last = static_cast<int32>(m_positions.size()) - 1;
            offset = m_positions[m_positionIndex < last ? m_positionIndex : last];
        }
    }
    V2 direction;
    float box[4];
    V2 start, end;
    SpanEnds(m_segments, offset, offset + m_textWidth, direction, box, &start, &end);
    const float h = Ascent(labeller) * 0.5f;
    m_spanStart = start;
    m_spanEnd = end;
    m_spanBox[0] = box[0] - h, m_spanBox[1] = box[1] - h;
    m_spanBox[2] = box[2] + h, m_spanBox[3] = box[3] + h;
    const NCLabeller::TRect view = labeller->GetViewRect();
    if (m_spanBox[2] + h < view.minX || m_spanBox[0] - h > view.maxX ||
        m_spanBox[3] + h < view.minY || m_spanBox[1] - h > view.maxY)
        return false;
    if (ShouldFlip(direction.x, false)) {
        ReverseSegments(m_segments, true);
        offset = m_segments.total - (offset + m_textWidth);
    }
    if (LayOutText(m_segments, offset, pieces, labeller) != KLaid ||
        offset + m_textWidth > m_segments.total)
        return false;
    LabelOccupancyMap* map = labeller->GetOccupancyMap();
    if (map) {
        const uint32 hash = LabelOccupancyMap::TextHash(m_strText.GetPtr());
        map->AddText(hash, start.x, start.y, key);
        map->AddText(hash, end.x, end.y, key);
    }
    return true;
}

int32 CGenericPolylineLabel::LayOutText(TSegments& segments, float offset, TPieces& pieces,
                                        NCLabeller* labeller)
{
    const float q = Ascent(labeller) * 0.25f;
    const int32 length = static_cast<int32>(m_strText.GetLength());
    pieces.clear();
    pieces.reserve(static_cast<uint64>(length));
    const uint64 n = segments.items.size();
    if (n < 2 || length == 0)
        return KOutside;
    V2 pen(segments.items[0].dx, segments.items[0].dy);
    int32 c = 0;
    float turnSum = 0.0f;
    float previous = 0.0f;
    float e = offset;
    bool inside = false;
    V2 corner = pen;

    // Turn test, path test and append of one piece; KLaid to go on.
    auto add = [&](const V2& start, const V2& d, int32 count, float width) -> int32 {
        const float angle = Angle(d.x, d.y);
        if (!pieces.empty() && CheckTurn(angle, previous, turnSum))
            return KBlocked;
        const float ray[5] = {start.x, start.y, d.x, d.y, width};
        int32 flags = 0;
        if (labeller->TestPath(ray, 1, flags))
            return KBlocked;
        if (flags == 0)
            inside = true;
        TPiece piece;
        piece.first = c;
        piece.count = count;
        piece.start = TowardBottom(start, d, q);
        piece.direction = d;
        piece.width = width;
        // A run list that could not grow would leave characters out: the text is not laid.
        if (!pieces.push_back(piece))
            return KBlocked;
        previous = angle;
        c += count;
        return KLaid;
    };

    uint64 i = 1;
    while (i < n && c < length) {
        const TSegment& seg = segments.items[i];
        const V2 d(seg.dx, seg.dy);
        if (e > seg.length) {
            if (i + 1 == n)
                break;
            e -= seg.length;
            pen = V2(pen.x + seg.length * d.x, pen.y + seg.length * d.y);
            ++i;
            continue;
        }
        const int32 h = CountFitting(c, seg.length - e, length - c);
        const V2 runStart(pen.x + e * d.x, pen.y + e * d.y);
        V2 cursor = runStart;
        if (h > 0) {
            const float width = SumAdvances(c, h);
            const int32 r = add(runStart, d, h, width);
            if (r != KLaid)
                return r;
            if (c >= length)
                break;
            cursor = V2(runStart.x + width * d.x, runStart.y + width * d.y);
        }
        // Corner: one character as a chord to the following segment.
        const float v = m_advances[c];
        V2 segStart(pen.x + seg.length * d.x, pen.y + seg.length * d.y); // end of segment i
        uint64 j = i + 1;
        bool found = false;
        for (; j < n; ++j) {
            const TSegment& next = segments.items[j];
            const V2 segEnd(segStart.x + next.length * next.dx, segStart.y + next.length * next.dy);
            const float ex = segEnd.x - cursor.x, ey = segEnd.y - cursor.y;
            if (ex * ex + ey * ey >= v * v) {
                ChordPoint(cursor, v, segStart, segEnd, corner);
                found = true;
                break;
            }
            segStart = segEnd;
        }
        if (!found) {
            const float ex = segStart.x - cursor.x, ey = segStart.y - cursor.y;
            const float len = std::sqrt(ex * ex + ey * ey);
            const V2 dir = len > 0.0f ? V2(ex / len, ey / len) : V2(0.0f, 0.0f);
            const int32 r = add(cursor, dir, length - c, SumAdvances(c, length - c));
            if (r != KLaid)
                return r;
            break;
        }
        const float px = corner.x - cursor.x, py = corner.y - cursor.y;
        const float len = std::sqrt(px * px + py * py);
        const V2 dir = len > 0.0f ? V2(px / len, py / len) : V2(0.0f, 0.0f);
        const int32 r = add(cursor, dir, 1, len);
        if (r != KLaid)
            return r;
        // Go on from the segment that holds the corner point.
        pen = segStart;
        const float sx = corner.x - segStart.x, sy = corner.y - segStart.y;
        e = std::sqrt(sx * sx + sy * sy);
        i = j;
    }
    return inside ? KLaid : KOutside;
}

// ---- piece boxes and margins ----

namespace {

void PieceQuad(const CGenericPolylineLabel::TPiece& piece, NCLabeller* labeller,
               LabelOccupancyMap::TPoint out[5], float bounds[4])
{
    renderer::IFontRenderer* font = labeller->GetFontRenderer();
    const float a = font ? static_cast<float>(font->GetAscent()) : 0.0f;
    const float d = font ? static_cast<float>(font->GetDescent()) : 0.0f;
    const float dx = piece.direction.x, dy = piece.direction.y;
    const float nx = dy, ny = -dx; // toward the top of the text
    float p0x = piece.start.x - 0.5f * dx, p0y = piece.start.y - 0.5f * dy;
    if (dx != 0.0f) {
        p0x += -0.5f * dy;
        p0y += 0.5f * dx;
    } else {
        p0x += dy > 0.0f ? -0.5f : 0.5f;
    }
    const float w = piece.width + 1.0f;
    const float p1x = p0x + w * dx, p1y = p0y + w * dy;
    const float t = a + d;
    const float xs[4] = {p0x - d * nx, p1x - d * nx, p1x + t * nx, p0x + t * nx};
    const float ys[4] = {p0y - d * ny, p1y - d * ny, p1y + t * ny, p0y + t * ny};
    bounds[0] = bounds[1] = 1e30f;
    bounds[2] = bounds[3] = -1e30f;
    for (int32 i = 0; i < 4; ++i) {
        out[i] = LabelOccupancyMap::TPoint(Round(xs[i]), Round(ys[i]));
        bounds[0] = std::fmin(bounds[0], float(out[i].x));
        bounds[1] = std::fmin(bounds[1], float(out[i].y));
        bounds[2] = std::fmax(bounds[2], float(out[i].x));
        bounds[3] = std::fmax(bounds[3], float(out[i].y));
    }
    out[4] = out[0];
}

} // namespace

void CGenericPolylineLabel::MarkPieceBox(const TPiece& piece, NCLabeller* labeller, float box[4])
{
    LabelOccupancyMap::TPoint quad[5];
    float b[4];
    PieceQuad(piece, labeller, quad, b);
    box[0] = std::fmin(box[0], b[0]);
    box[1] = std::fmin(box[1], b[1]);
    box[2] = std::fmax(box[2], b[2]);
    box[3] = std::fmax(box[3], b[3]);
    labeller->MarkPolygon(quad, 5);
}

bool CGenericPolylineLabel::TestPieceBox(const TPiece& piece, NCLabeller* labeller)
{
    LabelOccupancyMap::TPoint quad[5];
    float b[4];
    PieceQuad(piece, labeller, quad, b);
    NCLabeller::TRect r;
    r.minX = DoubleToInt<int32>(b[0]);
    r.minY = DoubleToInt<int32>(b[1]);
    r.maxX = DoubleToInt<int32>(b[2]);
    r.maxY = DoubleToInt<int32>(b[3]);
    return labeller->TestRect(r);
}

bool CGenericPolylineLabel::TestPieceMargins(TPieces& pieces, NCLabeller* labeller, Camera* camera,
                                             C3DCameraView* view)
{
    bool blocked = false;
    if (view && camera) {
        Vec3<double> centre;
        double radius = 1.0;
        view->GetGlobeUnderCamera(centre, radius);
        for (const TPiece& piece : pieces) {
            Vec3<double> p;
            view->ScreenToGlobe(p, DoubleToInt<int32>(piece.start.x),
                                DoubleToInt<int32>(piece.start.y), centre, radius);
            if (!view->IsPointInFrustum(p)) {
                pieces.clear();
                return false;
            }
        }
    }
    blocked = MarginsBlocked(pieces, labeller);
    pieces.clear();
    return blocked;
}

bool CGenericPolylineLabel::MarginsBlocked(const TPieces& pieces, NCLabeller* labeller) const
{
    const int32 margin = m_nPlacementRank != 0 ? KMarginPlaced : KMarginNew;
    const NCLabeller::TRect view = labeller->GetViewRect();
    for (const TPiece& piece : pieces) {
        const int32 x0 = DoubleToInt<int32>(piece.start.x);
        const int32 y0 = DoubleToInt<int32>(piece.start.y);
        const int32 x1 = DoubleToInt<int32>(piece.start.x + piece.width * piece.direction.x);
        const int32 y1 = DoubleToInt<int32>(piece.start.y + piece.width * piece.direction.y);
        NCLabeller::TRect r;
        r.minX = (x0 < x1 ? x0 : x1) - margin;
        r.maxX = (x0 < x1 ? x1 : x0) + margin;
        r.minY = (y0 < y1 ? y0 : y1) - margin;
        r.maxY = (y0 < y1 ? y1 : y0) + margin;
        r.minX = r.minX < view.minX ? view.minX : r.minX;
        r.minY = r.minY < view.minY ? view.minY : r.minY;
        r.maxX = r.maxX > view.maxX ? view.maxX : r.maxX;
        r.maxY = r.maxY > view.maxY ? view.maxY : r.maxY;
        if (labeller->TestRect(r))
            return true;
    }
    return false;
}

// ---- geometry helpers ----

bool CGenericPolylineLabel::BuildSegments(TSegments& segments, const vector<V2>& polyline,
                                          float threshold, int32& first, int32& last,
                                          NCLabeller* labeller, bool inView)
{
    segments.items.clear();
    segments.total = 0.0f;
    const int32 n = static_cast<int32>(polyline.size());
    if (n < 2)
        return false;
    segments.items.reserve(static_cast<uint64>(n));
    auto append = [&segments](const V2& a, const V2& b) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        TSegment s;
        s.dx = dx / len;
        s.dy = dy / len;
        s.length = len;
        if (segments.items.push_back(s))
            segments.total += len;
    };
    auto length = [](const V2& a, const V2& b) {
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    };
    const NCLabeller::TRect view = labeller ? labeller->GetViewRect() : NCLabeller::TRect();
    if (threshold == 0.0f) {
        for (int32 i = 0; i < n; ++i) {
            if (inView && !Inside(view, polyline[i]))
                continue;
            if (segments.items.empty()) {
                first = i;
                TSegment s;
                s.dx = polyline[i].x;
                s.dy = polyline[i].y;
                segments.items.push_back(s);
            }
            if (i + 1 < n && length(polyline[i], polyline[i + 1]) > 0.0f) {
                append(polyline[i], polyline[i + 1]);
                last = i + 1;
            }
        }
        return true;
    }
    TSegment s;
    s.dx = polyline[0].x;
    s.dy = polyline[0].y;
    segments.items.push_back(s);
    first = 0;
    int32 kept = 0;
    for (int32 i = 1; i < n; ++i) {
        const float len = length(polyline[kept], polyline[i]);
        if (len == 0.0f)
            continue;
        if (i + 1 < n) {
            const float nextLen = length(polyline[i], polyline[i + 1]);
            if (nextLen > 0.0f) {
                const float ux = (polyline[i].x - polyline[kept].x) / len;
                const float uy = (polyline[i].y - polyline[kept].y) / len;
                const float vx = (polyline[i + 1].x - polyline[i].x) / nextLen;
                const float vy = (polyline[i + 1].y - polyline[i].y) / nextLen;
                const float diff = std::sqrt((ux - vx) * (ux - vx) + (uy - vy) * (uy - vy));
                if (threshold > len * diff)
                    continue;
            }
        }
        append(polyline[kept], polyline[i]);
        kept = i;
        last = i;
    }
    return true;
}

void CGenericPolylineLabel::ReverseSegments(TSegments& segments, bool flag)
{
    const uint64 n = segments.items.size();
    if (!flag || n < 2)
        return;
    float x = segments.items[0].dx, y = segments.items[0].dy;
    for (uint64 i = 1; i < n; ++i) {
        x += segments.items[i].length * segments.items[i].dx;
        y += segments.items[i].length * segments.items[i].dy;
        segments.items[i].dx = -segments.items[i].dx;
        segments.items[i].dy = -segments.items[i].dy;
    }
    segments.items[0].dx = x;
    segments.items[0].dy = y;
    for (uint64 a = 1, b = n - 1; a < b; ++a, --b) {
        const TSegment t = segments.items[a];
        segments.items[a] = segments.items[b];
        segments.items[b] = t;
    }
}

int32 CGenericPolylineLabel::SpanEnds(const TSegments& segments, float s, float e, V2& direction,
                                      float box[4], V2* startOut, V2* endOut)
{
    const uint64 n = segments.items.size();
    V2 pen = n ? V2(segments.items[0].dx, segments.items[0].dy) : V2(0.0f, 0.0f);
    V2 a = pen, b = pen;
    bool haveA = false, haveB = false;
    float walked = 0.0f;
    box[0] = box[1] = 1e30f;
    box[2] = box[3] = -1e30f;
    auto grow = [box](const V2& p) {
        box[0] = std::fmin(box[0], p.x);
        box[1] = std::fmin(box[1], p.y);
        box[2] = std::fmax(box[2], p.x);
        box[3] = std::fmax(box[3], p.y);
    };
    if (s <= 0.0f) {
        a = pen;
        haveA = true;
        grow(a);
    }
    for (uint64 i = 1; i < n && !haveB; ++i) {
        const TSegment& seg = segments.items[i];
        const V2 end(pen.x + seg.length * seg.dx, pen.y + seg.length * seg.dy);
        if (!haveA && walked + seg.length >= s) {
            const float t = s - walked;
            a = V2(pen.x + t * seg.dx, pen.y + t * seg.dy);
            haveA = true;
            grow(a);
        }
        if (haveA && walked + seg.length >= e) {
            const float t = e - walked;
            b = V2(pen.x + t * seg.dx, pen.y + t * seg.dy);
            haveB = true;
            grow(b);
            break;
        }
        if (haveA)
            grow(end);
        walked += seg.length;
        pen = end;
    }
    if (!haveA)
        a = pen;
    if (!haveB)
        b = pen;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    direction = len > 0.0f ? V2(dx / len, dy / len) : V2(0.0f, 0.0f);
    if (startOut)
        *startOut = a;
    if (endOut)
        *endOut = b;
    return haveA && haveB ? 0 : 1;
}

float CGenericPolylineLabel::PolylineLength(const vector<V2>& polyline, int32 from, int32 to)
{
    const int32 n = static_cast<int32>(polyline.size());
    const int32 a = from > 0 ? from : 0;
    const int32 b = to < n - 1 ? to : n - 1;
    float sum = 0.0f;
    for (int32 i = a; i < b; ++i) {
        const float dx = polyline[i + 1].x - polyline[i].x;
        const float dy = polyline[i + 1].y - polyline[i].y;
        sum += std::sqrt(dx * dx + dy * dy);
    }
    return sum;
}

void CGenericPolylineLabel::ChordPoint(const V2& centre, float radius, const V2& a, const V2& b,
                                       V2& out)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double fx = a.x - centre.x, fy = a.y - centre.y;
    const double dd = dx * dx + dy * dy;
    if (dd <= 1e-7)
        return;
    const double bb = 2.0 * (fx * dx + fy * dy);
    const double disc = bb * bb - 4.0 * dd * (fx * fx + fy * fy - double(radius) * radius);
    if (disc < 0.0)
        return;
    const double t = disc == 0.0 ? -bb / (2.0 * dd) : (std::sqrt(disc) - bb) / (2.0 * dd);
    out = V2(static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy));
}

int32 CGenericPolylineLabel::CountFitting(int32 index, float length, int32 count) const
{
    const int32 n = static_cast<int32>(m_advances.size());
    if (count <= 0 || index < 0 || index >= n)
        return 0;
    float sum = 0.0f;
    int32 fitting = 0;
    for (int32 i = index; i < n && fitting < count; ++i) {
        sum += m_advances[i];
        if (sum > length)
            break;
        ++fitting;
    }
    return fitting;
}

float CGenericPolylineLabel::SumAdvances(int32 index, int32 count) const
{
    float sum = 0.0f;
    const int32 n = static_cast<int32>(m_advances.size());
    for (int32 i = index; i < index + count && i < n; ++i)
        sum += m_advances[i];
    return sum;
}

bool CGenericPolylineLabel::CheckTurn(float angle, float previous, float& turnSum)
{
    float delta = angle - previous;
    if (delta <= -KPi)
        delta += 2.0f * KPi;
    else if (delta > KPi)
        delta -= 2.0f * KPi;
    turnSum += delta;
    return std::fabs(delta) > KMaxTurn || std::fabs(turnSum) > KMaxTurnSum;
}

bool CGenericPolylineLabel::ShouldFlip(float directionX, bool flipped)
{
    return directionX < KFlipX || (flipped && directionX == KFlipX);
}

void CGenericPolylineLabel::OffsetAlongNormal(const V2& direction, V2& point, float t)
{
    if (direction.x == 0.0f) {
        point.x += direction.y > 0.0f ? t : -t;
        return;
    }
    point.x += t * direction.y;
    point.y -= t * direction.x;
}

} // namespace zp
