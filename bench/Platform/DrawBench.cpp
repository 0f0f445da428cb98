// Software drawing against cairo on the same 32-bit pixels: 1,000 wide polylines of 50 points
// (width 6, round caps and joins) through the wide-line rasteriser against cairo_stroke, and the
// 200 random polygons of the reference tests (3 to 40 points, both fill rules) through the scan
// converter in plain quality against cairo_fill without antialiasing; the same polygons
// antialiased through the 32-bit context against cairo's antialiased fill; and a scene of 5,000
// mixed primitives (antialiased polygons, hairlines, wide lines, ellipses) on 1024 x 1024 drawn
// by the 32- and 16-bit contexts against cairo drawing them on an ARGB32 image surface.

#include "Platform/Graphics/SoftDrawContext.h"
#include "Platform/Graphics/SoftDrawContext16.h"
#include "Platform/Graphics/SoftDrawContext24.h"
#include "Platform/Graphics/ThickLineEngine.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace zp;
using Point = DrawContext::Point;

constexpr int32 KLineSize = 1024;
constexpr int32 KPolySize = 512;

TThickLineData* s_work = nullptr;

bool SetUp()
{
    s_work = new TThickLineData;
    if (!s_work || !s_work->Init())
        return false;
    TThickLineData::SetProcessInstance(s_work);
    return true;
}

void TearDown()
{
    TThickLineData::SetProcessInstance(nullptr);
    delete s_work;
    s_work = nullptr;
}

zp::bench::BenchHooks s_hooks(SetUp, TearDown);

std::vector<std::vector<Point>> Polylines()
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32> start(0, KLineSize - 1), step(-25, 25);
    std::vector<std::vector<Point>> lines(1000);
    for (auto& line : lines) {
        Point p(start(rng), start(rng));
        for (int32 i = 0; i < 50; ++i) {
            line.push_back(p);
            p = Point(std::min(KLineSize - 1, std::max(0, p.x + step(rng))),
                      std::min(KLineSize - 1, std::max(0, p.y + step(rng))));
        }
    }
    return lines;
}

std::vector<std::vector<Point>> Polygons()
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32> count(3, 40), coord(0, KPolySize - 1);
    std::vector<std::vector<Point>> polygons(200);
    for (auto& pts : polygons) {
        const int32 n = count(rng);
        for (int32 i = 0; i < n; ++i)
            pts.push_back(Point(coord(rng), coord(rng)));
        pts.push_back(pts[0]);
    }
    return polygons;
}

void ThickPolyline_ours(benchmark::State& state)
{
    Offscreen image;
    if (!image.AllocImage(KLineSize, KLineSize, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    std::memset(image.GetImage(), 0, image.GetImageSize());
    _PThickLineEngine24 engine(&image);
    engine.Init();
    engine.SetClipRect(0, 0, KLineSize - 1, KLineSize - 1);
    const auto lines = Polylines();
    for (auto _ : state) {
        for (const auto& line : lines)
            engine.DrawPolyline(line.data(), 50, 6, 0xFF3060A0);
        benchmark::DoNotOptimize(image.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void ThickPolyline_cairo(benchmark::State& state)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KLineSize, KLineSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.63, 0.38, 0.19);
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto lines = Polylines();
    for (auto _ : state) {
        for (const auto& line : lines) {
            cairo_move_to(cr, line[0].x, line[0].y);
            for (size_t i = 1; i < line.size(); ++i)
                cairo_line_to(cr, line[i].x, line[i].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The smallest 32-bit context the converter needs: solid spans only.
class BenchContext32 : public SoftDrawContext
{
public:
    bool Create(int32 w, int32 h, bool) override
    {
        if (!AllocImage(w, h, 32, clrTypeBGR, 4) || !Setup())
            return false;
        m_bits = GetImage();
        return true;
    }
    bool Setup() override { return SetupBase(); }
    bool ApplySettings() override { return true; }
    bool SetTextureBrushEx(Offscreen*, bool, uint8, uint16, uint8) override { return false; }
    void MapColor(uint32&) override {}
    uint32 GetPixelValue(int32 x, int32 y) override { return *Word(x, y); }
    void PutPixelValue(int32 x, int32 y, uint32 c) override { *Word(x, y) = c; }
    void FillHSpan(int32 x, int32 y, int32 n, uint32 c) override
    {
        uint32* p = Word(x, y);
        for (int32 i = 0; i < n; ++i)
            p[i] = c;
    }
    void FillHSpanMasked(int32 x, int32 y, int32 n, uint32 c) override { FillHSpan(x, y, n, c); }
    void FillTextureSpan(int32, int32, int32, PTextureBrush*) override {}
    void FillVSpan(int32, int32, int32, uint32) override {}
    void FillRectSolid(const Rect&, uint32) override {}
    void DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                        const FillBrush&) override
    {
    }
    void Draft_DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                              const FillBrush&) override
    {
    }
    void DrawScanlineMaskedEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                              const FillBrush&) override
    {
    }
    _PThickLineEngine* GetThickLineDraw() override { return nullptr; }
    void ThinLine(const Point&, const Point&, uint32) override {}
    void ThinLineFast(const Point&, const Point&, uint32) override {}
    void DashedThinLineDepth(const Point&, const Point&, uint32, uint16, uint16, int32, int32,
                             int32&) override
    {
    }
    void DashedThinLine(const Point&, const Point&, uint32, int32, int32, int32&) override {}
    void ThinLineEx(const Point&, const Point&, uint32) override {}
    void Draft_ThinLineEx(const Point&, const Point&, uint32) override {}
    void ThickLine(const Point&, const Point&, int32, uint32, const Rect&, int32&) override {}
    void ThickLineEx(const Point&, const Point&, int32, uint32, const Rect&, int32&) override {}
    void Draft_ThickLineEx(const Point&, const Point&, int32, uint32) override {}
    bool Line(int32, int32, int32, int32) override { return false; }
    bool Polyline(const Point*, uint32) override { return false; }
    bool PolyPolyline(const Point*, const uint32*, uint32) override { return false; }
    bool Rectangle(int32, int32, int32, int32) override { return false; }
    bool Ellipse(int32, int32, int32, int32) override { return false; }
    bool Circle(int32, int32, int32) override { return false; }
    bool Polygon(const Point* p, uint32 n) override
    {
        FillBrush brush;
        brush.colour = GetBrushColor();
        return FillPolygonCore(p, n, &SoftDrawContext::FillSpanClipped,
                               &SoftDrawContext::FillBetweenEdges, brush, nullptr, nullptr);
    }
    bool PolyPolygon(const Point*, const uint32*, uint32) override { return false; }

private:
    uint32* Word(int32 x, int32 y)
    {
        return reinterpret_cast<uint32*>(m_bits + static_cast<size_t>(y) * m_nRowBytes) + x;
    }
    uint8* m_bits = nullptr; // a memory image: the pixels stay put
};

void FillPolygon_ours(benchmark::State& state)
{
    BenchContext32* dc = new BenchContext32;
    if (!dc || !dc->Create(KPolySize, KPolySize, true) || !dc->SaveState()) {
        delete dc;
        state.SkipWithError("allocation failed");
        return;
    }
    const auto polygons = Polygons();
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i) {
            dc->SetPolyFillMode(static_cast<int32>(i % 2));
            dc->SetBrush(bsSolid, 0xFF000000u | static_cast<uint32>(i * 0x10203));
            dc->Polygon(polygons[i].data(), static_cast<uint32>(polygons[i].size()));
        }
        benchmark::DoNotOptimize(dc->GetImage());
    }
    delete dc;
    state.SetItemsProcessed(state.iterations() * 200);
}

void FillPolygon_cairo(benchmark::State& state)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KPolySize, KPolySize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    const auto polygons = Polygons();
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i) {
            cairo_set_fill_rule(cr,
                                i % 2 == 0 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            const uint32 c = static_cast<uint32>(i * 0x10203);
            cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                 ((c >> 16) & 0xFF) / 255.0);
            for (const Point& p : polygons[i])
                cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 200);
}

void FillPolygonAA_ours(benchmark::State& state)
{
    SoftDrawContext32* dc = new SoftDrawContext32;
    if (!dc || !dc->Create(KPolySize, KPolySize, true) || !dc->SaveState()) {
        delete dc;
        state.SkipWithError("allocation failed");
        return;
    }
    dc->SetDrawQuality(dqAntialiased);
    dc->SetPen(psNull, 0, 0);
    const auto polygons = Polygons();
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i) {
            dc->SetPolyFillMode(static_cast<int32>(i % 2));
            dc->SetBrush(bsSolid, 0xFF000000u | static_cast<uint32>(i * 0x10203));
            dc->Polygon(polygons[i].data(), static_cast<uint32>(polygons[i].size()));
        }
        benchmark::DoNotOptimize(dc->GetImage());
    }
    delete dc;
    state.SetItemsProcessed(state.iterations() * 200);
}

void FillPolygonAA_cairo(benchmark::State& state)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KPolySize, KPolySize);
    cairo_t* cr = cairo_create(surface);
    const auto polygons = Polygons();
    for (auto _ : state) {
        for (size_t i = 0; i < polygons.size(); ++i) {
            cairo_set_fill_rule(cr,
                                i % 2 == 0 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            const uint32 c = static_cast<uint32>(i * 0x10203);
            cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                 ((c >> 16) & 0xFF) / 255.0);
            for (const Point& p : polygons[i])
                cairo_line_to(cr, p.x, p.y);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 200);
}

// One primitive of the mixed scene: kind 0 a polygon of 5 points, 1 a hairline, 2 a line of
// width 4, 3 an ellipse in the box of its first two points.
struct ScenePrimitive
{
    int32 kind;
    uint32 colour;
    Point pts[6];
};

constexpr int32 KSceneSize = 1024;
constexpr int32 KScenePrimitives = 5000;

std::vector<ScenePrimitive> Scene()
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int32> at(0, KSceneSize - 1), near(-40, 40);
    std::vector<ScenePrimitive> scene(KScenePrimitives);
    for (int32 i = 0; i < KScenePrimitives; ++i) {
        ScenePrimitive& p = scene[i];
        p.kind = i % 4;
        p.colour = 0xFF000000u | static_cast<uint32>(rng() & 0xFFFFFF);
        const Point c(at(rng), at(rng));
        for (int32 k = 0; k < 5; ++k)
            p.pts[k] = Point(c.x + near(rng), c.y + near(rng));
        p.pts[5] = p.pts[0];
        if (p.kind == 3)
            p.pts[1] =
                Point(p.pts[0].x + 4 + std::abs(near(rng)), p.pts[0].y + 4 + std::abs(near(rng)));
    }
    return scene;
}

template <class Context> void SceneOurs(benchmark::State& state)
{
    Context* dc = new Context;
    if (!dc || !dc->Create(KSceneSize, KSceneSize, true) || !dc->SaveState()) {
        delete dc;
        state.SkipWithError("allocation failed");
        return;
    }
    dc->SetDrawQuality(dqAntialiased);
    const auto scene = Scene();
    for (auto _ : state) {
        for (const ScenePrimitive& p : scene) {
            switch (p.kind) {
            case 0:
                dc->SetPen(psNull, 0, 0);
                dc->SetBrush(bsSolid, p.colour);
                dc->Polygon(p.pts, 6);
                break;
            case 1:
            case 2:
                dc->SetPen(psSolid, p.kind == 1 ? 0 : 4, p.colour);
                dc->Polyline(p.pts, 5);
                break;
            default:
                dc->SetPen(psNull, 0, 0);
                dc->SetBrush(bsSolid, p.colour);
                dc->Ellipse(p.pts[0], p.pts[1]);
            }
        }
        benchmark::DoNotOptimize(dc->GetImage());
    }
    delete dc;
    state.SetItemsProcessed(state.iterations() * KScenePrimitives);
}

void SceneCairo(benchmark::State& state)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KSceneSize, KSceneSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const auto scene = Scene();
    for (auto _ : state) {
        for (const ScenePrimitive& p : scene) {
            cairo_set_source_rgb(cr, (p.colour & 0xFF) / 255.0, ((p.colour >> 8) & 0xFF) / 255.0,
                                 ((p.colour >> 16) & 0xFF) / 255.0);
            switch (p.kind) {
            case 0:
                for (const Point& q : p.pts)
                    cairo_line_to(cr, q.x, q.y);
                cairo_close_path(cr);
                cairo_fill(cr);
                break;
            case 1:
            case 2:
                cairo_set_line_width(cr, p.kind == 1 ? 1.0 : 4.0);
                for (int32 k = 0; k < 5; ++k)
                    cairo_line_to(cr, p.pts[k].x + 0.5, p.pts[k].y + 0.5);
                cairo_stroke(cr);
                break;
            default:
                cairo_save(cr);
                cairo_translate(cr, (p.pts[0].x + p.pts[1].x) / 2.0,
                                (p.pts[0].y + p.pts[1].y) / 2.0);
                cairo_scale(cr, (p.pts[1].x - p.pts[0].x) / 2.0, (p.pts[1].y - p.pts[0].y) / 2.0);
                cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
                cairo_restore(cr);
                cairo_fill(cr);
            }
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * KScenePrimitives);
}

} // namespace

BENCHMARK(ThickPolyline_ours)->Name("ThickPolyline:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ThickPolyline_cairo)->Name("ThickPolyline:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygon_ours)->Name("FillPolygon:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygon_cairo)->Name("FillPolygon:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygonAA_ours)->Name("FillPolygonAA:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygonAA_cairo)->Name("FillPolygonAA:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOurs<SoftDrawContext32>)->Name("Context32Scene:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneCairo)->Name("Context32Scene:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneOurs<SoftDrawContext16>)->Name("Context16Scene:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SceneCairo)->Name("Context16Scene:cairo")->Unit(benchmark::kMillisecond);
