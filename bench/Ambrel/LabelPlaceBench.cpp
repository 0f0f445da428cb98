// LabelPlace: one frame of label placement at 1280 x 720: 5,000 point labels (boxes of 24..120 x
// 12..24 pixels, priorities 0..9) and 300 labels along polylines (three-segment screen lines, texts
// of 8..20 characters of a 10-pixel monospaced font). Ours: the labeller's full pass (sort, then
// each item visible and placed against the occupancy map; polyline labels lay their runs, test
// their margins and boxes and leave draw items). Peer "greedy": candidates sorted by priority and
// placed when their rectangles (the box, or the line's segment boxes) are free in a uniform-grid
// index. Both print their placed counts.
// LabelPlaceMoving: the pass while the camera moves (only the items placed in the last pass are
// tried, unsorted) against the full pass (peer "full-pass").

#include "Ambrel/GraphicComponent.h"
#include "Ambrel/Labels/GenericPolylineLabel.h"
#include "Ambrel/Labels/Labeller.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Platform/Utils/Platform.h"
#include "Renderer/TextRenderer.h"

#include "../peers/GreedyLabelPlacer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int KWidth = 1280, KHeight = 720, KPoints = 5000, KLines = 300, KAdvance = 10;

bool Started()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

zp::NCLabeller::TRect Box(int x0, int y0, int x1, int y1)
{
    zp::NCLabeller::TRect r;
    r.minX = x0, r.minY = y0, r.maxX = x1, r.maxY = y1;
    return r;
}

class MonoFont : public renderer::IFontRenderer
{
public:
    bool Init(renderer::IRenderer*) override { return true; }
    void UnloadFonts() override {}
    void SetPositionLimits(float, float, float) override {}
    void GetPositionLimits(float& a, float& b, float& c) const override { a = b = c = 0; }
    void SetScale(float) override {}
    float GetScale() const override { return 1.0f; }
    bool SetGlyphRenderMode(zp::int32, double, bool) override { return false; }
    zp::int32 GetRenderMode() const override { return 0; }
    void GetRenderModeParams(double& p, bool& f) const override { p = 0, f = false; }
    zp::int32 SetStyle(const renderer::TTextStyle& s) override
    {
        m_style = s;
        return 0;
    }
    const renderer::TTextStyle& GetStyle() const override { return m_style; }
    zp::int32 GetAscent() override { return 8; }
    zp::int32 GetDescent() override { return 2; }
    zp::int32 GetLineHeight() override { return 10; }
    zp::int32 MeasureText(const zp::wchar16*, zp::int32 count, zp::int32* advances) override
    {
        for (zp::int32 i = 0; advances && i < count; ++i)
            advances[i] = KAdvance;
        return count * KAdvance;
    }
    zp::int32 MeasureTextToWidth(const zp::wchar16*, zp::int32, zp::int32& n) override
    {
        n = 0;
        return 0;
    }
    void DisplayTextInRect(const zp::wchar16*, const float*, const float*) override {}
    bool DisplayText(const zp::wchar16*, const renderer::TTextTransform&, zp::int32) override
    {
        return true;
    }
    bool DisplayTextAt(const zp::wchar16*, const float*, const float*, zp::int32, float) override
    {
        return true;
    }

private:
    renderer::TTextStyle m_style;
};

class Component : public zp::IGraphicComponent
{
public:
    Component() : IGraphicComponent(nullptr, dp::TRect()) {}
    bool Upload() override { return true; }
    bool CreateBuffers() override { return true; }
    void Render(zp::int32) override {}
};

class PointLabel : public zp::ISelectableLabel
{
public:
    PointLabel(const zp::NCLabeller::TRect& box, zp::int32 priority)
        : m_box(box), m_priority(priority)
    {
    }
    bool IsVisible(zp::IRenderLayer*, zp::Camera*, zp::C3DCameraView*, zp::int32) override
    {
        return true;
    }
    bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller* labeller,
               zp::IRenderLayer*) override
    {
        if (labeller->TestRect(m_box))
            return false;
        labeller->MarkRect(m_box);
        return true;
    }
    zp::int32 GetPriority() override { return m_priority; }

private:
    zp::NCLabeller::TRect m_box;
    zp::int32 m_priority;
};

class LineLabel : public zp::CGenericPolylineLabel
{
public:
    LineLabel(const zp::StringW& text, zp::int32 priority)
        : CGenericPolylineLabel(text), m_priority(priority)
    {
    }
    const zp::int32* GetGeoPoints() override { return nullptr; }
    zp::int32 GetGeoPointCount(zp::vector<zp::int32>&, zp::vector<TPart>&, bool) override
    {
        return 0;
    }
    bool GetSplitedLabel(zp::NCLabeller* labeller, zp::C3DCameraView*, TPieces& pieces,
                         zp::int32 key, zp::IRenderLayer*) override
    {
        return PlaceFirst(labeller, pieces, key);
    }
    zp::int32 GetPriority() override { return m_priority; }

protected:
    bool ResolveTextStyle(zp::IRenderLayer*, renderer::TTextStyle& style) override
    {
        style.fillColor = 0xFF000000;
        style.pixelSize = 14;
        return true;
    }

private:
    zp::int32 m_priority;
};

class MotionView : public zp::C3DCameraView
{
public:
    using C3DCameraView::C3DCameraView;
    bool HasChangedWithin(zp::int32) override { return moving; }
    bool moving = false;
};

// The scene of both sides, made once.
struct Scene
{
    Scene()
    {
        Started();
        std::mt19937 rng(73);
        std::uniform_int_distribution<int> x(0, KWidth - 1), y(0, KHeight - 1), w(24, 120),
            h(12, 24), prio(0, 9), chars(8, 20), len(60, 160), turn(-30, 30);
        for (int i = 0; i < KPoints; ++i) {
            const int x0 = x(rng), y0 = y(rng);
            points.push_back({prio(rng), {x0, y0, x0 + w(rng), y0 + h(rng)}});
        }
        for (int i = 0; i < KLines; ++i) {
            Line line;
            line.priority = prio(rng);
            line.chars = chars(rng);
            float px = float(x(rng)), py = float(y(rng));
            float angle = float(turn(rng)) * 3.14159265f / 180.0f;
            line.points.push_back(zp::CGenericPolylineLabel::V2(px, py));
            for (int s = 0; s < 3; ++s) {
                const float l = float(len(rng));
                px += l * std::cos(angle);
                py += l * std::sin(angle);
                line.points.push_back(zp::CGenericPolylineLabel::V2(px, py));
                angle += float(turn(rng)) * 3.14159265f / 180.0f;
            }
            lines.push_back(line);
        }
    }
    struct Point
    {
        int priority;
        benchpeers::GridRectIndex::Rect box;
    };
    struct Line
    {
        int priority;
        int chars;
        std::vector<zp::CGenericPolylineLabel::V2> points;
    };
    std::vector<Point> points;
    std::vector<Line> lines;
};

const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// Our side: a labeller with the scene's items in one holder.
struct Ours
{
    Ours()
    {
        const Scene& scene = TheScene();
        labeller.Init(nullptr, &font, Box(0, 0, KWidth, KHeight), 160, 1);
        component = zp::make_shared<Component>();
        holder = labeller.FindOrAddHolder(component);
        for (const Scene::Point& p : scene.points)
            holder->AddItem(
                new PointLabel(Box(p.box.x0, p.box.y0, p.box.x1, p.box.y1), p.priority));
        for (const Scene::Line& l : scene.lines) {
            std::u16string text(size_t(l.chars), u'a');
            LineLabel* label = new LineLabel(zp::StringW(text.c_str()), l.priority);
            for (const auto& v : l.points)
                label->m_screen.push_back(v);
            holder->AddItem(label);
        }
        camera = zp::make_shared<zp::Camera>();
        view = std::make_unique<MotionView>(camera);
    }
    // A collection cycle (the collectors' work, not timed), then one pass.
    void Collect()
    {
        labeller.BeginCollect();
        for (zp::ILabelItem* item : holder->GetItems())
            labeller.SubmitLabel(item, holder);
    }
    void FullPass()
    {
        Collect();
        Pass();
    }
    void Pass()
    {
        labeller.Place(view.get(), camera.get());
        for (zp::uint32 i = 0; i < zp::NCLabeller::KDrawLists; ++i)
            labeller.GetDrawList(i).clear();
    }
    MonoFont font;
    zp::NCLabeller labeller;
    zp::shared_ptr<Component> component;
    zp::LabelHolder* holder = nullptr;
    zp::shared_ptr<zp::Camera> camera;
    std::unique_ptr<MotionView> view;
};

void LabelPlace_ours(benchmark::State& state)
{
    Ours ours;
    for (auto _ : state) {
        state.PauseTiming();
        ours.Collect();
        state.ResumeTiming();
        ours.Pass();
    }
    state.counters["placed"] = double(ours.labeller.GetPlacedLabels().size());
}

void LabelPlace_greedy(benchmark::State& state)
{
    const Scene& scene = TheScene();
    benchpeers::GreedyLabelPlacer placer(KWidth, KHeight);
    for (const Scene::Point& p : scene.points)
        placer.Add({p.priority, {p.box}});
    for (const Scene::Line& l : scene.lines) {
        benchpeers::GreedyLabelPlacer::Candidate c;
        c.priority = l.priority;
        for (size_t i = 0; i + 1 < l.points.size(); ++i) {
            const auto& a = l.points[i];
            const auto& b = l.points[i + 1];
            c.boxes.push_back({int(std::fmin(a.x, b.x)), int(std::fmin(a.y, b.y)) - 8,
                               int(std::fmax(a.x, b.x)) + 1, int(std::fmax(a.y, b.y)) + 8});
        }
        placer.Add(c);
    }
    int32_t placed = 0;
    for (auto _ : state) {
        placed = placer.PlaceAll();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

void LabelPlaceMoving_ours(benchmark::State& state)
{
    Ours ours;
    ours.FullPass(); // the last full pass placed these
    ours.view->moving = true;
    for (auto _ : state)
        ours.Pass();
    state.counters["placed"] = double(ours.labeller.GetPlacedLabels().size());
}

void LabelPlaceMoving_full(benchmark::State& state)
{
    Ours ours;
    for (auto _ : state) {
        state.PauseTiming();
        ours.Collect();
        state.ResumeTiming();
        ours.Pass();
    }
    state.counters["placed"] = double(ours.labeller.GetPlacedLabels().size());
}

} // namespace

BENCHMARK(LabelPlace_ours)->Name("LabelPlace:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelPlace_greedy)->Name("LabelPlace:greedy")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelPlaceMoving_ours)->Name("LabelPlaceMoving:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelPlaceMoving_full)->Name("LabelPlaceMoving:full-pass")->Unit(benchmark::kMillisecond);
