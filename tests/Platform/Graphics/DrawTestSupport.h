#pragma once

// Shared helpers of the drawing tests: a 32-bit software context whose pixel primitives are the
// plainest possible (one pixel at a time, so the tests exercise the base and the converter, not
// a kernel), the process's wide-line work area, and a guard band: the image has a border of
// KGuard pixels of a sentinel colour around the clip, which no drawing may touch.

#include "OffscreenTestSupport.h"

#include "Platform/Graphics/SoftDrawContext.h"
#include "Platform/Graphics/ThickLineEngine.h"

#include <string>
#include <vector>

namespace zptest {

constexpr zp::int32 KGuard = 16;
constexpr zp::uint32 KSentinel = 0xFF5A3C1E;

// 32 bits, bytes R, G, B, A: a colour value is the pixel's little-endian word.
class TestDrawContext32 : public zp::SoftDrawContext
{
public:
    TestDrawContext32() : m_engine(this) {}

    // Records of the line operations (DrawTriangleStrip and DrawTriangleFan draw through them).
    std::vector<std::string> m_calls;

    bool Create(zp::int32 width, zp::int32 height, bool) override
    {
        Release();
        if (!AllocImage(width, height, 32, zp::clrTypeRGB, 4))
            return false;
        return Setup();
    }
    bool Setup() override
    {
        m_engine.Init();
        return SetupBase();
    }
    bool ApplySettings() override { return true; }
    bool SetTextureBrushEx(zp::Offscreen*, bool, zp::uint8, zp::uint16, zp::uint8) override
    {
        return false;
    }
    void MapColor(zp::uint32&) override {}
    zp::uint32 GetPixelValue(zp::int32 x, zp::int32 y) override { return *Word(x, y); }
    void PutPixelValue(zp::int32 x, zp::int32 y, zp::uint32 mapped) override
    {
        *Word(x, y) = mapped;
    }
    void FillHSpan(zp::int32 x, zp::int32 y, zp::int32 length, zp::uint32 mapped) override
    {
        for (zp::int32 i = 0; i < length; ++i)
            *Word(x + i, y) = mapped;
    }
    void FillHSpanMasked(zp::int32 x, zp::int32 y, zp::int32 length, zp::uint32 mapped) override
    {
        for (zp::int32 i = 0; i < length; ++i) {
            if (m_pMask->GetImage()[y * m_pMask->GetRowBytes() + x + i] == m_nMaskKey)
                *Word(x + i, y) = mapped;
        }
    }
    void FillTextureSpan(zp::int32 x, zp::int32 y, zp::int32 length, PTextureBrush*) override
    {
        FillHSpan(x, y, length, 0xFF00FF00);
    }
    void FillVSpan(zp::int32 x, zp::int32 y, zp::int32 length, zp::uint32 mapped) override
    {
        for (zp::int32 i = 0; i < length; ++i)
            *Word(x, y + i) = mapped;
    }
    void FillRectSolid(const Rect& r, zp::uint32 mapped) override
    {
        for (zp::int32 y = r.minY; y < r.maxY; ++y)
            FillHSpan(r.minX, y, r.maxX - r.minX, mapped);
    }
    // The tests' antialiased pair callback is the plain one: the converter is under test here.
    void DrawScanlineEx(const ActiveEdge& l, const ActiveEdge& r, zp::int32 y, const Rect& b,
                        const FillBrush& brush) override
    {
        FillBetweenEdges(l, r, y, b, brush);
    }
    void Draft_DrawScanlineEx(const ActiveEdge& l, const ActiveEdge& r, zp::int32 y, const Rect& b,
                              const FillBrush& brush) override
    {
        FillBetweenEdges(l, r, y, b, brush);
    }
    void DrawScanlineMaskedEx(const ActiveEdge& l, const ActiveEdge& r, zp::int32 y, const Rect& b,
                              const FillBrush& brush) override
    {
        FillBetweenEdges(l, r, y, b, brush);
    }
    zp::_PThickLineEngine* GetThickLineDraw() override { return &m_engine; }
    // The line primitives are not under test with this context.
    void ThinLine(const Point&, const Point&, zp::uint32) override {}
    void ThinLineFast(const Point&, const Point&, zp::uint32) override {}
    void DashedThinLineDepth(const Point&, const Point&, zp::uint32, zp::uint16, zp::uint16,
                             zp::int32, zp::int32, zp::int32&) override
    {
    }
    void DashedThinLine(const Point&, const Point&, zp::uint32, zp::int32, zp::int32,
                        zp::int32&) override
    {
    }
    void ThinLineEx(const Point&, const Point&, zp::uint32) override {}
    void Draft_ThinLineEx(const Point&, const Point&, zp::uint32) override {}
    void ThickLine(const Point&, const Point&, zp::int32, zp::uint32, const Rect&,
                   zp::int32&) override
    {
    }
    void ThickLineEx(const Point&, const Point&, zp::int32, zp::uint32, const Rect&,
                     zp::int32&) override
    {
    }
    void Draft_ThickLineEx(const Point&, const Point&, zp::int32, zp::uint32) override {}

    // Line operations: recorded only.
    bool Line(zp::int32 x1, zp::int32 y1, zp::int32 x2, zp::int32 y2) override
    {
        m_calls.push_back(Seg(x1, y1, x2, y2));
        return true;
    }
    bool Polyline(const Point* p, zp::uint32 n) override
    {
        for (zp::uint32 i = 0; i + 1 < n; ++i)
            m_calls.push_back(Seg(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y));
        return true;
    }
    bool PolyPolyline(const Point*, const zp::uint32*, zp::uint32) override { return true; }
    bool Rectangle(zp::int32, zp::int32, zp::int32, zp::int32) override { return true; }
    bool Ellipse(zp::int32, zp::int32, zp::int32, zp::int32) override { return true; }
    bool Circle(zp::int32, zp::int32, zp::int32) override { return true; }
    // Polygons through the converter with the plain span and pair callbacks (or the texture
    // ones when the state's brush style is the texture style).
    bool Polygon(const Point* p, zp::uint32 n) override
    {
        FillBrush brush;
        brush.colour = GetBrushColor();
        if (GetBrushStyle() == zp::bsTexture) {
            brush.texture = m_States.empty() ? nullptr : m_States.back().pTextureBrush;
            return FillPolygonCore(p, n, &SoftDrawContext::FillTextureSpanClipped,
                                   &SoftDrawContext::FillTextureBetweenEdges, brush, nullptr,
                                   nullptr);
        }
        return FillPolygonCore(p, n, &SoftDrawContext::FillSpanClipped,
                               &SoftDrawContext::FillBetweenEdges, brush, nullptr, nullptr);
    }
    bool PolyPolygon(const Point* p, const zp::uint32* counts, zp::uint32 n) override
    {
        FillBrush brush;
        brush.colour = GetBrushColor();
        return FillPolyPolygonCore(p, counts, n, &SoftDrawContext::FillSpanClipped,
                                   &SoftDrawContext::FillBetweenEdges, brush);
    }

    // Guarded canvas: inner w x h at (KGuard, KGuard), sentinel around, clip on the inner area.
    bool CreateGuarded(zp::int32 w, zp::int32 h, zp::uint32 background)
    {
        if (!Create(w + 2 * KGuard, h + 2 * KGuard, true))
            return false;
        FillSolidRect(nullptr, KSentinel);
        const Rect inner(KGuard, KGuard, KGuard + w, KGuard + h, false);
        FillSolidRect(&inner, background);
        const Rect clip(KGuard, KGuard, KGuard + w - 1, KGuard + h - 1, false);
        SetClipRect(&clip);
        return true;
    }
    // Paints the inner area directly (the fill clip of a set clip rectangle stops one pixel
    // short of its right and bottom bounds).
    void ClearInner(zp::uint32 background)
    {
        for (zp::int32 y = KGuard; y < GetHeight() - KGuard; ++y)
            for (zp::int32 x = KGuard; x < GetWidth() - KGuard; ++x)
                *Word(x, y) = background;
    }
    // Pixels of the guard band that are no longer the sentinel.
    int GuardDamage()
    {
        int damaged = 0;
        for (zp::int32 y = 0; y < GetHeight(); ++y) {
            for (zp::int32 x = 0; x < GetWidth(); ++x) {
                const bool inner = x >= KGuard && x < GetWidth() - KGuard && y >= KGuard &&
                                   y < GetHeight() - KGuard;
                if (!inner && *Word(x, y) != KSentinel)
                    ++damaged;
            }
        }
        return damaged;
    }
    zp::uint32* Word(zp::int32 x, zp::int32 y)
    {
        return reinterpret_cast<zp::uint32*>(GetImage() + static_cast<size_t>(y) * GetRowBytes() +
                                             static_cast<size_t>(x) * 4);
    }
    zp::uint32 At(zp::int32 x, zp::int32 y) { return *Word(x, y); } // raw, no clipping
    zp::Offscreen* MaskPtr() { return m_pMask; }

private:
    static std::string Seg(zp::int32 x1, zp::int32 y1, zp::int32 x2, zp::int32 y2)
    {
        return std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
               std::to_string(y2);
    }
    zp::_PThickLineEngine24 m_engine;
};

// Each test with the platform started and the process's wide-line work area attached.
class DrawTest : public OffscreenTest
{
protected:
    void SetUp() override
    {
        OffscreenTest::SetUp();
        ASSERT_TRUE(m_work.Init());
        zp::TThickLineData::SetProcessInstance(&m_work);
    }
    void TearDown() override
    {
        zp::TThickLineData::SetProcessInstance(nullptr);
        m_work.Free();
        OffscreenTest::TearDown();
    }
    zp::TThickLineData m_work;
};

} // namespace zptest
