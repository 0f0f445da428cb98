// Vector images against cairo: 1,000 icon-sized images from the vector image writer
// (make_cvg_bench.py, one container) drawn to 64 x 64 through the renderer's fitted drawing, and
// the same quantised scenes drawn straight with the cairo C API into the same pixels (surface,
// context, canvas fill, scale, rectangle fills).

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

uint32 U32(const uint8_t* p)
{
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

bool SetUp()
{
    std::ifstream mvg(TARVUNE_CVG_BENCH ".mvg", std::ios::binary);
    s_container.assign(std::istreambuf_iterator<char>(mvg), std::istreambuf_iterator<char>());
    // Version-2 container: tag (4 + 10), version and reserved (8), count (2), directory.
    if (s_container.size() < 24)
        return false;
    const uint32 count = s_container[22] | (s_container[23] << 8);
    for (uint32 i = 0; i < count; ++i) {
        const uint8_t* entry = s_container.data() + 24 + 8 * i;
        s_images.emplace_back(U32(entry), U32(entry + 4));
    }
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

void CvgRender_ours(benchmark::State& state)
{
    VectorImageRenderer* renderer = VectorImageRenderer::GetCurrent();
    Offscreen target;
    if (!target.AllocImage(KSide, KSide, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (auto _ : state) {
        for (const auto& image : s_images) {
            BinMem stream(s_container.data() + image.first, image.second, false);
            if (!renderer->DrawFitted(stream, target, KSide, KSide, false)) {
                state.SkipWithError("drawing failed");
                return;
            }
        }
        benchmark::DoNotOptimize(target.GetImage());
    }
}

void CvgRender_cairo(benchmark::State& state)
{
    std::vector<uint32> pixels(KSide * KSide);
    for (auto _ : state) {
        for (const Scene& scene : s_scenes) {
            std::fill(pixels.begin(), pixels.end(), 0x00FFFFFFu);
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, KSide,
                KSide, KSide * 4);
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
