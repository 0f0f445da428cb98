// Software drawing against cairo on the same 32-bit pixels: 1,000 wide polylines of 50 points
// (width 6, round caps and joins) through the wide-line rasteriser against cairo_stroke, and the
// 200 random polygons of the reference tests (3 to 40 points, both fill rules) through the scan
// converter in plain quality against cairo_fill without antialiasing.

#include "Platform/Graphics/SoftDrawContext.h"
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

} // namespace

BENCHMARK(ThickPolyline_ours)->Name("ThickPolyline:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ThickPolyline_cairo)->Name("ThickPolyline:cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygon_ours)->Name("FillPolygon:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FillPolygon_cairo)->Name("FillPolygon:cairo")->Unit(benchmark::kMillisecond);
