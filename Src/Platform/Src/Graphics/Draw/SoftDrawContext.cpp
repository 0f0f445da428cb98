// The drawing interface's base implementations and the software context's states, pixels,
// rectangle fills, clipping and blits.

#include "Platform/Graphics/SoftDrawContext.h"

#include "SoftDrawPixelLock.h"

#include "Platform/Graphics/ThickLineEngine.h"
#include "Platform/Utils/System.h"

#include <cstdlib>

namespace zp {

using softdraw::PixelLock;

namespace {

const SoftDrawContext::DrawState s_defaultState;

// Cuts r to bounds. An empty result is an empty rectangle (inclusive: right below left), never
// the all-zero rectangle, which as an inclusive clip would still admit pixel (0, 0).
void ClipTo(DrawContext::Rect& r, const DrawContext::Rect& bounds, bool inclusive)
{
    const bool empty =
        inclusive ? (r.maxX < r.minX || r.maxY < r.minY) : (r.maxX <= r.minX || r.maxY <= r.minY);
    if (empty || !r.Intersect(bounds) ||
        (inclusive ? (r.maxX < r.minX || r.maxY < r.minY) : (r.maxX <= r.minX || r.maxY <= r.minY)))
        r = inclusive ? DrawContext::Rect(0, 0, -1, -1, false) : DrawContext::Rect();
}

} // namespace

// --- DrawContext base ----------------------------------------------------------------------------

void DrawContext::DrawTriangleStrip(const Point* points, uint32 count)
{
    if (!points || count <= 2)
        return;
    Line(points[0], points[1]);
    for (uint32 i = 1; i + 1 < count; ++i) {
        const Point tri[3] = {points[i - 1], points[i + 1], points[i]};
        if (!Polyline(tri, 3))
            break;
    }
}

void DrawContext::DrawTriangleFan(const Point* points, uint32 count)
{
    if (!points || count <= 2)
        return;
    Line(points[0], points[1]);
    for (uint32 i = 2; i < count; ++i) {
        const Point tri[3] = {points[0], points[i], points[i - 1]};
        if (!Polyline(tri, 3))
            break;
    }
}

bool DrawContext::StretchBlt(const Rect& dst, Offscreen& source, const Rect& src)
{
    const int32 w = std::abs(dst.maxX - dst.minX), h = std::abs(dst.maxY - dst.minY);
    return StretchBlt(dst.minX, dst.minY, w, h, source, src.minX, src.minY, w, h);
}

bool DrawContext::StretchBlt(const Point& dst, const Point& size, Offscreen& source,
                             const Point& src, const Point& srcSize)
{
    return StretchBlt(dst.x, dst.y, size.x, size.y, source, src.x, src.y, srcSize.x, srcSize.y);
}

bool DrawContext::StretchBlt(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx,
                             int32 sy, int32 sw, int32 sh)
{
    DeviceContext* dc = GetDeviceContext();
    if (!dc)
        return false;
    const bool ok = source.DrawTo(*dc, x, y, w, h, sx, sy, sw, sh);
    ReleaseDeviceContext(dc);
    return ok;
}

// --- Construction --------------------------------------------------------------------------------

SoftDrawContext::SoftDrawContext() = default;

SoftDrawContext::~SoftDrawContext()
{
    RestoreState(static_cast<int32>(m_States.size()));
}

void SoftDrawContext::Release()
{
    Offscreen::Free();
    RestoreState(static_cast<int32>(m_States.size()));
}

// --- Drawing states ------------------------------------------------------------------------------

SoftDrawContext::DrawState* SoftDrawContext::State(const char* function)
{
    if (!m_States.empty())
        return &m_States.back();
    if (!m_bReportedEmptyStack) {
        m_bReportedEmptyStack = true;
        System::Assert(false, "!m_States.empty()", function, __FILE__, __LINE__);
    }
    return nullptr;
}

const SoftDrawContext::DrawState& SoftDrawContext::Current() const
{
    return m_States.empty() ? s_defaultState : m_States.back();
}

bool SoftDrawContext::SaveState()
{
    if (m_States.capacity() == 0 && !m_States.reserve(10))
        return true;
    DrawState state;
    if (!m_States.empty()) {
        state = m_States.back();
        state.pTextureBrush = nullptr; // the brush object stays with the state below
    }
    m_States.push_back(state);
    return true;
}

bool SoftDrawContext::RestoreState(int32 count)
{
    for (int32 i = 0; i < count && !m_States.empty(); ++i) {
        delete m_States.back().pTextureBrush;
        m_States.pop_back();
    }
    return true;
}

bool SoftDrawContext::SetBrush(uint32 style, uint32 colour)
{
    System::Assert(style <= 1, "Style == bsSolid || Style == bsNull",
                   "zp::SoftDrawContext::SetBrush", __FILE__, __LINE__);
    DrawState* s = State("zp::SoftDrawContext::SetBrush");
    if (s) {
        s->BrushStyle = style;
        s->BrushColor = colour;
    }
    return true;
}

bool SoftDrawContext::SetTextureBrush(Offscreen* texture)
{
    return SetTextureBrushEx(texture, false, 0, 256, 0);
}

bool SoftDrawContext::SetPen(uint32 style, uint32 width, uint32 colour)
{
    System::Assert(style <= 3 && style != 2,
                   "Style == psSolid || Style == psDash || Style == psNull",
                   "zp::SoftDrawContext::SetPen", __FILE__, __LINE__);
    DrawState* s = State("zp::SoftDrawContext::SetPen");
    if (s) {
        s->PenStyle = style;
        s->PenWidth = width;
        s->PenColor = colour;
    }
    return true;
}

bool SoftDrawContext::SetAuxValue(uint32 value)
{
    if (DrawState* s = State("zp::SoftDrawContext::SetAuxValue"))
        s->AuxValue = value;
    return true;
}

bool SoftDrawContext::SetPolyFillMode(int32 mode)
{
    if (DrawState* s = State("zp::SoftDrawContext::SetPolyFillMode"))
        s->PolyFillMode = mode;
    return true;
}

bool SoftDrawContext::SetDrawQuality(int32 quality)
{
    m_nDrawQuality = quality;
    return true;
}

bool SoftDrawContext::SetStretchQuality(int32 value)
{
    m_nStretchQuality = value;
    return value != 0;
}

bool SoftDrawContext::SetOffscreen(Offscreen*)
{
    System::Assert(false, "false", "zp::SoftDrawContext::SetOffscreen", __FILE__, __LINE__);
    return false;
}

void SoftDrawContext::SetViewportOrg(const Point&)
{
    System::Assert(false, "false", "zp::SoftDrawContext::SetViewportOrg", __FILE__, __LINE__);
}

bool SoftDrawContext::TransparentBltFrom()
{
    System::Assert(false, "false", "zp::SoftDrawContext::TransparentBltFrom", __FILE__, __LINE__);
    return true;
}

PlatformBitmap* SoftDrawContext::GetSysOffscreen()
{
    HBitmap handle = GetBitmap();
    System::Assert(handle != nullptr, "m_hBitmap != nullptr", "zp::Offscreen::GetSysOffscreen",
                   __FILE__, __LINE__);
    return handle;
}

// --- Pixels --------------------------------------------------------------------------------------

void SoftDrawContext::CheckValid(const char* function) const
{
    const int32 depth = GetColorDepth();
    const bool valid = GetWidth() > 0 && GetHeight() > 0 &&
                       (IsSysOffscreen() || GetImage() != nullptr) &&
                       (depth == 8 || depth == 16 || depth >= 24);
    System::Assert(valid, "IsValid() && ( Is64kColor() || Is256Color() || IsTrueColor() )",
                   function, __FILE__, __LINE__);
}

uint32 SoftDrawContext::SetPixel(int32 x, int32 y, uint32 colour)
{
    CheckValid("zp::SoftDrawContext::SetPixel");
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
        return 0;
    PixelLock lock(*this);
    const uint32 previous = GetPixelValue(x, y);
    MapColor(colour);
    PutPixelValue(x, y, colour);
    return previous;
}

uint32 SoftDrawContext::GetPixel(int32 x, int32 y)
{
    CheckValid("zp::SoftDrawContext::GetPixel");
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight())
        return 0;
    PixelLock lock(*this);
    return GetPixelValue(x, y);
}

bool SoftDrawContext::MoveTo(int32 x, int32 y)
{
    m_CurrentPos = Point(x, y);
    return true;
}

bool SoftDrawContext::LineTo(int32 x, int32 y)
{
    return Line(m_CurrentPos.x, m_CurrentPos.y, x, y);
}

// --- Rectangle fills -----------------------------------------------------------------------------

bool SoftDrawContext::FillRect(int32 left, int32 top, int32 right, int32 bottom)
{
    CheckValid("zp::SoftDrawContext::FillRect");
    const DrawState* s = State("zp::SoftDrawContext::FillRect");
    if (!s || s->BrushStyle == bsNull)
        return true;
    // Normalised before clipping: an inverted rectangle covers the same pixels as its
    // normalised form (the clip's intersection assumes ordered bounds).
    Rect r(left, top, right, bottom, true);
    if (!r.Intersect(m_FillClipRect))
        return true;
    if (r.maxX <= r.minX || r.maxY <= r.minY)
        return true;
    PixelLock lock(*this);
    uint32 colour = s->BrushColor;
    MapColor(colour);
    FillRectSolid(r, colour);
    return true;
}

bool SoftDrawContext::FillSolidRect(const Rect* rect, uint32 colour)
{
    CheckValid("zp::SoftDrawContext::FillSolidRect");
    Rect r = m_FillClipRect;
    if (rect) {
        r = Rect(rect->minX, rect->minY, rect->maxX, rect->maxY, true);
        if (!r.Intersect(m_FillClipRect))
            return true;
    }
    if (r.maxX <= r.minX || r.maxY <= r.minY)
        return true;
    PixelLock lock(*this);
    MapColor(colour);
    FillRectSolid(r, colour);
    return true;
}

// --- Creation and set-up -------------------------------------------------------------------------

bool SoftDrawContext::PTiledTextureBrush::Init(Offscreen* texture, uint8 alpha, uint16 scale,
                                               uint8 option, uint8 option2)
{
    m_pTexture = texture;
    m_nRowBytes = static_cast<int32>(texture->GetRowBytes());
    m_nBytesPerPixel = texture->GetColorDepth() / 8;
    m_nWidth = texture->GetWidth();
    m_nHeight = texture->GetHeight();
    m_Alpha = alpha;
    m_Scale = scale;
    m_Option = option;
    m_Option2 = option2;
    m_pPixels = nullptr;
    return true;
}

bool SoftDrawContext::PTiledTextureBrush::Begin(const Point*)
{
    if (!m_pTexture)
        return false;
    if (m_pTexture->IsSysOffscreen() && !m_pTexture->IsLocked())
        m_pTexture->Lock();
    m_pPixels = m_pTexture->GetImage();
    return m_pPixels != nullptr;
}

bool SoftDrawContext::CreateImage(int32 width, int32 height, bool memory, int32 depth)
{
    Release();
    const bool ok = memory ? AllocImage(width, height, depth, clrTypeBGR, 4)
                           : AllocSysImage(width, height, depth);
    return ok && Setup();
}

bool SoftDrawContext::ApplySettings()
{
    Lock();
    SetDrawQuality(m_nDrawQuality);
    Unlock();
    return true;
}

// --- Clipping ------------------------------------------------------------------------------------

bool SoftDrawContext::SetupBase()
{
    m_ClipRect = Rect(0, 0, GetWidth() - 1, GetHeight() - 1, false);
    m_FillClipRect = Rect(0, 0, GetWidth(), GetHeight(), false);
    m_nRowBytes = static_cast<int32>(GetRowBytes());
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect.minX, m_ClipRect.minY, m_ClipRect.maxX, m_ClipRect.maxY);
    return true;
}

bool SoftDrawContext::GetClipRect(Rect& out)
{
    out = m_ClipRect;
    return true;
}

bool SoftDrawContext::SetClipRect(const Rect* r)
{
    if (!r) {
        m_ClipRect = Rect(0, 0, GetWidth() - 1, GetHeight() - 1, false);
        m_FillClipRect = Rect(0, 0, GetWidth(), GetHeight(), false);
    } else {
        m_ClipRect = *r;
        m_FillClipRect = *r;
        ClipTo(m_ClipRect, Rect(0, 0, GetWidth() - 1, GetHeight() - 1, false), true);
        ClipTo(m_FillClipRect, Rect(0, 0, GetWidth(), GetHeight(), false), false);
    }
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect.minX, m_ClipRect.minY, m_ClipRect.maxX, m_ClipRect.maxY);
    return true;
}

bool SoftDrawContext::IntersectClipRect(const Rect& r)
{
    if (r.maxX == r.minX || r.maxY == r.minY)
        return false;
    ClipTo(m_ClipRect, r, true);
    ClipTo(m_FillClipRect, r, false);
    // The wide-line engine follows the narrower clip too, so no wide line leaves it.
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect.minX, m_ClipRect.minY, m_ClipRect.maxX, m_ClipRect.maxY);
    return true;
}

bool SoftDrawContext::RectVisible(const Rect& r)
{
    if (r.maxX == r.minX || r.maxY == r.minY)
        return false;
    return r.minX <= m_FillClipRect.maxX && m_FillClipRect.minX <= r.maxX &&
           r.minY <= m_FillClipRect.maxY && m_FillClipRect.minY <= r.maxY;
}

bool SoftDrawContext::PtVisible(const Point& p)
{
    return m_FillClipRect.minX <= p.x && p.x < m_FillClipRect.maxX && m_FillClipRect.minY <= p.y &&
           p.y < m_FillClipRect.maxY;
}

// --- Blits, mask, resizing -----------------------------------------------------------------------

bool SoftDrawContext::StretchBlt(const Rect& dst, Offscreen& source, const Rect& src)
{
    return StretchBlt(dst.minX, dst.minY, std::abs(dst.maxX - dst.minX),
                      std::abs(dst.maxY - dst.minY), source, src.minX, src.minY,
                      std::abs(src.maxX - src.minX), std::abs(src.maxY - src.minY));
}

bool SoftDrawContext::StretchBlt(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx,
                                 int32 sy, int32 sw, int32 sh)
{
    if (w == sw && h == sh)
        return Offscreen::Blit(x, y, w, h, source, sx, sy, 0);
    return Offscreen::StretchBlit(x, y, w, h, source, sx, sy, sw, sh,
                                  m_nStretchQuality == 1 ? 1 : 0);
}

void SoftDrawContext::SetMask(Offscreen* mask, uint8 key)
{
    m_pMask = mask;
    if (!mask)
        return;
    System::Assert(mask->GetColorDepth() == clrDepth256,
                   "m_pMask->GetColorDepth() == Offscreen::clrDepth256",
                   "zp::SoftDrawContext::SetMask", __FILE__, __LINE__);
    m_nMaskKey = key;
    m_nMaskRowBytes = static_cast<int32>(mask->GetRowBytes());
}

bool SoftDrawContext::Resize(int32 width, int32 height)
{
    if (!Offscreen::Resize(width, height))
        return false;
    m_FillClipRect = Rect(0, 0, width, height, false);
    m_ClipRect = Rect(0, 0, width - 1, height - 1, false);
    if (_PThickLineEngine* engine = GetThickLineDraw())
        engine->SetClipRect(m_ClipRect.minX, m_ClipRect.minY, m_ClipRect.maxX, m_ClipRect.maxY);
    m_nRowBytes = static_cast<int32>(GetRowBytes());
    ApplySettings();
    return true;
}

} // namespace zp
