#pragma once

// A seeded 512 x 512 tile of polylines (full widths 1-12 px, round caps, casings 2 px wider
// than the inner line from 3 px up) and star-shaped polygons, drawn two ways: through the
// primitive buffers and renderers into the current GL target, and by cairo into an ARGB32
// image. Coordinates are integer units, 64 per pixel, y up from the tile's lower-left corner;
// cairo's rows run down, so its y is flipped. Shared by the reference image test and the
// "TileLines" benchmark.

#include "Ambrel/MapTexture.h"
#include "Ambrel/PrimitivesRenderer.h"

#include "Platform/Graphics/Offscreen.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace tiletest {

using P = zp::CMarginPointsCreator::TPoint;

constexpr int KTile = 512;
constexpr int KUnits = 64; // units per pixel: a width w of the buffers is w pixels wide
constexpr zp::uint32 KPolygonColor = 0xFFFF0000u; // blue (red in the low byte)
constexpr zp::uint32 KCasingColor = 0xFF0000FFu;  // red
constexpr zp::uint32 KInnerColor = 0xFF00FF00u;   // green

struct TLine
{
    std::vector<P> points;
    float outer = 0.0f, inner = 0.0f; // full widths in pixels; inner 0: no casing
};

struct TScene
{
    std::vector<TLine> lines;
    std::vector<std::vector<P>> polygons; // closed rings (last point = first)
};

// Lines turn by at most 40 degrees at each point, so every join is a miter on both sides.
inline TScene MakeScene(unsigned seed, int lines = 200, int polygons = 100)
{
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng);
    };
    TScene s;
    const double kPi = 3.14159265358979323846;
    for (int i = 0; i < polygons; ++i) {
        const double cx = uni(48, KTile - 48), cy = uni(48, KTile - 48), r = uni(10, 40);
        const int n = 5 + int(rng() % 5);
        std::vector<P> ring;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * kPi * (k + uni(0.1, 0.9)) / n;
            const double rr = r * uni(0.6, 1.0);
            ring.push_back({int(std::lround((cx + rr * std::cos(a)) * KUnits)),
                            int(std::lround((cy + rr * std::sin(a)) * KUnits))});
        }
        ring.push_back(ring.front());
        s.polygons.push_back(ring);
    }
    while (int(s.lines.size()) < lines) {
        TLine l;
        double x = uni(40, KTile - 40), y = uni(40, KTile - 40), heading = uni(0, 2 * kPi);
        l.points.push_back({int(std::lround(x * KUnits)), int(std::lround(y * KUnits))});
        const int segments = 2 + int(rng() % 5);
        for (int k = 0; k < segments; ++k) {
            heading += uni(-40, 40) * kPi / 180.0;
            const double len = uni(20, 70);
            const double nx = x + len * std::cos(heading), ny = y + len * std::sin(heading);
            if (nx < 16.0 || ny < 16.0 || nx > KTile - 16.0 || ny > KTile - 16.0)
                break; // the line ends rather than fold back at the tile's edge
            x = nx;
            y = ny;
            const P p = {int(std::lround(x * KUnits)), int(std::lround(y * KUnits))};
            if (p.x != l.points.back().x || p.y != l.points.back().y)
                l.points.push_back(p);
        }
        if (l.points.size() < 2)
            continue;
        l.outer = float(uni(1.0, 12.0));
        l.inner = l.outer >= 3.0f ? l.outer - 2.0f : 0.0f;
        s.lines.push_back(l);
    }
    return s;
}

// A cap image laid out as the map texture expects: eleven half-disc pieces on rows up to 24
// (antialiased), opaque rows 24 and below across every piece. Alpha in the lowest byte.
inline bool DrawCapImage(const char* name, zp::uint32, zp::Offscreen& target)
{
    if (std::strncmp(name, "links_", 6) != 0)
        return false;
    const int W = 320, H = 32;
    if (!target.AllocImage(W, H, 32, zp::clrTypeBGR, 4))
        return false;
    std::memset(target.GetImage(), 0, target.GetImageSize());
    const int widths[11] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
    int x0 = 234;
    for (int i = 0; i < 11; ++i) {
        if (i > 0)
            x0 -= widths[i];
        const int d = widths[i];
        const double cx = x0 + d / 2.0, r = d / 2.0;
        for (int y = 0; y < H; ++y) {
            zp::uint8* row = target.GetImage() + size_t(y) * target.GetRowBytes();
            for (int x = x0; x < x0 + d; ++x) {
                double c = 1.0;
                if (y < 24) {
                    const double dx = x + 0.5 - cx, dy = y + 0.5 - 24.0;
                    c = std::min(1.0, std::max(0.0, r - std::sqrt(dx * dx + dy * dy) + 0.5));
                }
                const zp::uint8 v = zp::uint8(std::lround(c * 255));
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = v;
            }
        }
    }
    return true;
}

// Buffers of the scene (lines with outer width in [minWidth, maxWidth)).
struct TGlTile
{
    zp::PrimitiveBufferPolyLine lines;
    zp::PrimitiveBufferPolygon polygons;
};

inline void BuildTile(const TScene& s, const zp::CMarginPointsCreator& mpc,
                      const zp::CMapTexture& tex, TGlTile& t, bool withPolygons, float minWidth,
                      float maxWidth)
{
    t.lines.SetMarginPointsCreator(&mpc);
    t.lines.Init(-1, -1, nullptr);
    t.polygons.SetMarginPointsCreator(&mpc);
    t.polygons.Init(-1, -1, nullptr);
    const int rect[4] = {0, 0, KTile * KUnits, KTile * KUnits};
    t.polygons.SetOrigin(rect);
    zp::TPrimitiveDesc d;
    for (const TLine& l : s.lines) {
        if (l.outer < minWidth || l.outer >= maxWidth)
            continue;
        d.points.clear();
        for (const P& p : l.points)
            d.points.push_back(p);
        d.width1 = l.outer;
        d.width2 = l.inner;
        d.color2 = KCasingColor;
        d.color1 = KInnerColor;
        d.SetTextureCoords(&tex);
        t.lines.AddPolyLineToBuffer(d, false, nullptr, zp::PrimitiveBufferPolyLine::KBand, &tex);
    }
    if (withPolygons) {
        zp::TPrimitiveDesc pd(2);
        pd.polygonColor = KPolygonColor;
        for (const auto& ring : s.polygons) {
            pd.points.clear();
            for (const P& p : ring)
                pd.points.push_back(p);
            t.polygons.AddPolygon(pd, &tex, rect, {0, 0}, false);
        }
    }
    t.lines.Finish();
}

// Draws the uploaded tile: polygons, then every casing (set 0), then every inner line (set 1).
inline void DrawTile(renderer::IRenderer* rnd, zp::PrimitivesRenderer& primitives,
                     zp::CMapTexture& tex, TGlTile& t)
{
    if (t.polygons.GetVertexBuffer(0) != renderer::KNone)
        primitives.RenderPrimitiveBuffer(t.polygons);
    const float s = 2.0f / float(KTile * KUnits);
    const float m0[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    rnd->LoadMatrix(0, m0);
    rnd->LoadMatrix(1, id);
    for (int set = 0; set < 2; ++set) {
        tex.Bind(rnd, zp::CMapTexture::KRoundCaps);
        primitives.GetPolyLineRenderer().SelectSet(set);
        primitives.RenderPrimitiveBuffer(t.lines);
    }
    primitives.GetPolyLineRenderer().SelectSet(0);
}

// The same geometry by cairo on black, into an ARGB32 surface of the tile's size.
inline void DrawCairo(cairo_t* cr, const TScene& s, bool withPolygons, float minWidth,
                      float maxWidth)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    auto path = [&](const std::vector<P>& pts) {
        cairo_new_path(cr);
        for (const P& p : pts)
            cairo_line_to(cr, double(p.x) / KUnits, KTile - double(p.y) / KUnits);
    };
    if (withPolygons) {
        cairo_set_source_rgb(cr, 0, 0, 1);
        for (const auto& ring : s.polygons) {
            path(ring);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_set_source_rgb(cr, pass == 0 ? 1 : 0, pass == 0 ? 0 : 1, 0);
        for (const TLine& l : s.lines) {
            if (l.outer < minWidth || l.outer >= maxWidth)
                continue;
            const float w = pass == 0 ? l.outer : l.inner;
            if (w <= 0.0f)
                continue;
            path(l.points);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        }
    }
}

} // namespace tiletest
