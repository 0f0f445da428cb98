// Vector images against cairo: 1,000 icon-sized images from the vector image writer
// (make_cvg_bench.py, one container) drawn to 64 x 64 through the renderer's fitted drawing, and
// the same quantised scenes drawn straight with the cairo C API into the same pixels (surface,
// context, canvas fill, scale, rectangle fills).
// CvgPaths: 500 path-heavy images (four closed three-curve paths each, gradient fills, black
// strokes) through the renderer, against the same scenes issued straight to cairo.

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/IO/MemStream.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zp;

constexpr int32 KSide = 64;

struct Rect
{
    double x, y, w, h;
    uint32 color;
    double opacity;
};

struct Scene
{
    double width, height;
    std::vector<Rect> rects;
};

std::vector<uint8_t> s_container;
std::vector<std::pair<uint32, uint32>> s_images; // offset and size in the container
std::vector<Scene> s_scenes;

struct PathShape
{
    double gradient[4];
    uint32 from, to;
    double points[20]; // move point, then three curves of six numbers
};

struct PathScene
{
    double width, height;
    std::vector<PathShape> paths;
};

std::vector<uint8_t> s_pathContainer;
std::vector<std::pair<uint32, uint32>> s_pathImages;
std::vector<PathScene> s_pathScenes;

uint32 U32(const uint8_t* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// A version-2 container: tag (4 + 10), version and reserved (8), count (2), directory.
bool ReadContainer(const char* path, std::vector<uint8_t>& container,
                   std::vector<std::pair<uint32, uint32>>& images)
{
    std::ifstream mvg(path, std::ios::binary);
    container.assign(std::istreambuf_iterator<char>(mvg), std::istreambuf_iterator<char>());
    if (container.size() < 24)
        return false;
    const uint32 count = container[22] | (container[23] << 8);
    for (uint32 i = 0; i < count; ++i) {
        const uint8_t* entry = container.data() + 24 + 8 * i;
        images.emplace_back(U32(entry), U32(entry + 4));
    }
    return true;
}

bool ReadPathScenes()
{
    std::ifstream txt(TARVUNE_CVG_BENCH "_paths.txt");
    PathScene scene;
    size_t n = 0;
    while (txt >> scene.width >> scene.height >> n) {
        scene.paths.resize(n);
        for (PathShape& p : scene.paths) {
            std::string from, to;
            txt >> p.gradient[0] >> p.gradient[1] >> p.gradient[2] >> p.gradient[3] >> from >> to;
            p.from = static_cast<uint32>(std::stoul(from, nullptr, 16));
            p.to = static_cast<uint32>(std::stoul(to, nullptr, 16));
            for (double& v : p.points)
                txt >> v;
        }
        s_pathScenes.push_back(scene);
    }
    return s_pathScenes.size() == 500;
}

bool SetUp()
{
    if (!ReadContainer(TARVUNE_CVG_BENCH ".mvg", s_container, s_images) ||
        !ReadContainer(TARVUNE_CVG_BENCH "_paths.mvg", s_pathContainer, s_pathImages) ||
        !ReadPathScenes() || s_pathImages.size() != 500)
        return false;
    std::ifstream txt(TARVUNE_CVG_BENCH ".txt");
    Scene scene;
    size_t n = 0;
    while (txt >> scene.width >> scene.height >> n) {
        scene.rects.resize(n);
        for (Rect& r : scene.rects) {
            std::string hex;
            txt >> r.x >> r.y >> r.w >> r.h >> hex >> r.opacity;
            r.color = static_cast<uint32>(std::stoul(hex, nullptr, 16));
        }
        s_scenes.push_back(scene);
    }
    return s_images.size() == 1000 && s_scenes.size() == 1000 &&
           VectorImageRenderer::GetCurrent() != nullptr;
}

zp::bench::BenchHooks s_hooks(SetUp);

void DrawAll(benchmark::State& state, const std::vector<uint8_t>& container,
             const std::vector<std::pair<uint32, uint32>>& images)
{
    VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
    Offscreen target;
    if (!target.AllocImage(KSide, KSide, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (auto _ : state) {
        for (const auto& image : images) {
            BinMem stream(container.data() + image.first, image.second, false);
            if (!renderer->DrawFitted(stream, target, KSide, KSide, false)) {
                state.SkipWithError("drawing failed");
                return;
            }
        }
        benchmark::DoNotOptimize(target.GetImage());
    }
}

void CvgRender_ours(benchmark::State& state)
{
    DrawAll(state, s_container, s_images);
}

void CvgPaths_ours(benchmark::State& state)
{
    DrawAll(state, s_pathContainer, s_pathImages);
}

void SetRgb(cairo_pattern_t* pattern, double offset, uint32 c)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1.0);
}

void CvgPaths_cairo(benchmark::State& state)
{
    std::vector<uint32> pixels(KSide * KSide);
    for (auto _ : state) {
        for (const PathScene& scene : s_pathScenes) {
            std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                    CAIRO_FORMAT_ARGB32, KSide, KSide, KSide * 4);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, KSide / scene.width, KSide / scene.height);
            for (const PathShape& p : scene.paths) {
                const double* v = p.points;
                cairo_move_to(cr, v[0], v[1]);
                for (int k = 0; k < 3; ++k) {
                    const double* c = v + 2 + 6 * k;
                    cairo_curve_to(cr, c[0], c[1], c[2], c[3], c[4], c[5]);
                }
                cairo_close_path(cr);
                cairo_pattern_t* g = cairo_pattern_create_linear(p.gradient[0], p.gradient[1],
                                                                 p.gradient[2], p.gradient[3]);
                SetRgb(g, 0.0, p.from);
                SetRgb(g, 1.0, p.to);
                cairo_set_source(cr, g);
                cairo_pattern_destroy(g);
                cairo_fill_preserve(cr);
                cairo_set_line_width(cr, 1.0);
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
                cairo_stroke(cr);
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

void CvgRender_cairo(benchmark::State& state)
{
    std::vector<uint32> pixels(KSide * KSide);
    for (auto _ : state) {
        for (const Scene& scene : s_scenes) {
            std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
            cairo_surface_t* surface =
                cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                    CAIRO_FORMAT_ARGB32, KSide, KSide, KSide * 4);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, KSide / scene.width, KSide / scene.height);
            for (const Rect& r : scene.rects) {
                cairo_set_source_rgba(cr, ((r.color >> 16) & 0xFF) / 255.0,
                                      ((r.color >> 8) & 0xFF) / 255.0, (r.color & 0xFF) / 255.0,
                                      r.opacity);
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
                cairo_fill(cr);
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(CvgRender_ours)->Name("CvgRender:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CvgRender_cairo)->Name("CvgRender:cairo-direct")->Unit(benchmark::kMillisecond);
BENCHMARK(CvgPaths_ours)->Name("CvgPaths:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(CvgPaths_cairo)->Name("CvgPaths:cairo-direct")->Unit(benchmark::kMillisecond);
