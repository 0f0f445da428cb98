#pragma once

// Guarded canvases of the 24- and 32-bit software contexts: the image has a border of KGuard
// pixels of the sentinel colour around the clip rectangle, which no drawing may touch.

#include "DrawTestSupport.h"

#include "Platform/Graphics/SoftDrawContext24.h"

#include <memory>
#include <string>

namespace zptest {

// What a spying context recorded.
struct SpyLog
{
    std::vector<std::string> m_calls;
    std::vector<zp::DrawContext::Point> m_polygon; // the last Polygon's points
    int m_scanlines = 0;
};

// A 24- or 32-bit context that records the primitives the dispatch calls and forwards them.
template <class Base> class Spy : public Base, public SpyLog
{
public:
    using Point = zp::DrawContext::Point;
    using Rect = zp::DrawContext::Rect;

    void ThinLineFast(const Point& a, const Point& b, zp::uint32 c) override
    {
        m_calls.push_back("ThinLineFast");
        Base::ThinLineFast(a, b, c);
    }
    void ThinLineEx(const Point& a, const Point& b, zp::uint32 c) override
    {
        m_calls.push_back("ThinLineEx");
        Base::ThinLineEx(a, b, c);
    }
    void ThickLine(const Point& a, const Point& b, zp::int32 h, zp::uint32 c, const Rect& r,
                   zp::int32& m) override
    {
        m_calls.push_back("ThickLine h" + std::to_string(h));
        Base::ThickLine(a, b, h, c, r, m);
    }
    void ThickLineEx(const Point& a, const Point& b, zp::int32 h, zp::uint32 c, const Rect& r,
                     zp::int32& m) override
    {
        m_calls.push_back("ThickLineEx h" + std::to_string(h));
        Base::ThickLineEx(a, b, h, c, r, m);
    }
    void DrawScanlineEx(const typename Base::ActiveEdge& l, const typename Base::ActiveEdge& r,
                        zp::int32 y, const Rect& b, const typename Base::FillBrush& f) override
    {
        ++m_scanlines;
        Base::DrawScanlineEx(l, r, y, b, f);
    }
    bool Polygon(const Point* p, zp::uint32 n) override
    {
        m_polygon.assign(p, p + n);
        return Base::Polygon(p, n);
    }
};

// One guarded context of either depth; colours compared through GetPixel (opacity byte 255).
class Canvas24
{
public:
    explicit Canvas24(int depth)
    {
        if (depth == 32) {
            auto* dc = new Spy<zp::SoftDrawContext32>();
            m_dc.reset(dc);
            m_log = dc;
        } else {
            auto* dc = new Spy<zp::SoftDrawContext24>();
            m_dc.reset(dc);
            m_log = dc;
        }
    }
    zp::SoftDrawContext24& Dc() { return *m_dc; }
    SpyLog& Spied() { return *m_log; }

    bool Create(zp::int32 w, zp::int32 h, zp::uint32 background)
    {
        if (!m_dc->Create(w + 2 * KGuard, h + 2 * KGuard, true) || !m_dc->SaveState())
            return false;
        m_dc->FillSolidRect(nullptr, KSentinel);
        Clear(background);
        m_clip = zp::DrawContext::Rect(KGuard, KGuard, KGuard + w - 1, KGuard + h - 1, false);
        m_dc->SetClipRect(&m_clip);
        m_clipped = true;
        return true;
    }
    void Clear(zp::uint32 background)
    {
        const zp::DrawContext::Rect inner(KGuard, KGuard, m_dc->GetWidth() - KGuard,
                                          m_dc->GetHeight() - KGuard, false);
        m_dc->SetClipRect(nullptr);
        m_dc->FillSolidRect(&inner, background);
        if (m_clipped)
            m_dc->SetClipRect(&m_clip);
    }
    // Colour at inner coordinates (red low), opacity byte 255.
    zp::uint32 At(zp::int32 x, zp::int32 y) { return m_dc->GetPixel(x + KGuard, y + KGuard); }
    int GuardDamage()
    {
        int damaged = 0;
        const zp::int32 w = m_dc->GetWidth(), h = m_dc->GetHeight();
        for (zp::int32 y = 0; y < h; ++y)
            for (zp::int32 x = 0; x < w; ++x) {
                const bool inner = x >= KGuard && x < w - KGuard && y >= KGuard && y < h - KGuard;
                if (!inner && m_dc->GetPixel(x, y) != (KSentinel | 0xFF000000))
                    ++damaged;
            }
        return damaged;
    }

private:
    std::unique_ptr<zp::SoftDrawContext24> m_dc;
    SpyLog* m_log = nullptr;
    zp::DrawContext::Rect m_clip;
    bool m_clipped = false;
};

inline zp::DrawContext::Point G(zp::int32 x, zp::int32 y)
{
    return zp::DrawContext::Point(x + KGuard, y + KGuard);
}

} // namespace zptest
