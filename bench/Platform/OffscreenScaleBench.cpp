// Scaled and turned copies against their peers on the same pixels: the 16.16 bilinear stretch
// (1024² to 1536², 32 bits) against pixman's bilinear filter, the resampler's Lanczos-3 against
// pixman's separable convolution (Lanczos-3 reconstruction, impulse sampling, PAD borders), and
// a bilinear 30-degree turn of 1024² against QPainter's smooth transform on a QImage.

#include "Platform/Graphics/Offscreen.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace zp;

constexpr int32 KSource = 1024;
constexpr int32 KTarget = 1536;
constexpr int32 KTurnTarget = 1420; // holds a 1024² square turned by 30 degrees
constexpr double KAngle = 30.0 * 3.14159265358979323846 / 180.0;

// A photo-like 32-bit image: gradients and noise (every byte varies, so no kernel can skip).
bool MakeSource(Offscreen& image)
{
    if (!image.AllocImage(KSource, KSource, 32, clrTypeBGR, 4))
        return false;
    std::mt19937 rng(5);
    for (int32 y = 0; y < KSource; ++y) {
        uint8* p = image.GetImage() + static_cast<size_t>(y) * image.GetRowBytes();
        for (int32 x = 0; x < KSource; ++x, p += 4) {
            p[0] = static_cast<uint8>(x / 4 + (rng() & 15));
            p[1] = static_cast<uint8>(y / 4 + (rng() & 15));
            p[2] = static_cast<uint8>((x + y) / 8 + (rng() & 15));
            p[3] = 255;
        }
    }
    return true;
}

void Stretch_ours(benchmark::State& state, int32 type)
{
    Offscreen src, dst;
    if (!MakeSource(src) || !dst.AllocImage(KTarget, KTarget, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (auto _ : state) {
        if (!dst.StretchBlit(0, 0, KTarget, KTarget, src, 0, 0, KSource, KSource, type))
            state.SkipWithError("stretch failed");
        benchmark::DoNotOptimize(dst.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * KTarget * KTarget);
}

void Stretch_pixman(benchmark::State& state, bool lanczos)
{
    Offscreen src;
    std::vector<uint32> dst(static_cast<size_t>(KTarget) * KTarget);
    if (!MakeSource(src)) {
        state.SkipWithError("allocation failed");
        return;
    }
    const double f = double(KSource) / KTarget;
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, KSource, KSource,
                                                 reinterpret_cast<uint32_t*>(src.GetImage()),
                                                 static_cast<int>(src.GetRowBytes()));
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(f), pixman_double_to_fixed(f));
    pixman_fixed_t* params = nullptr;
    int n = 0;
    if (lanczos) {
        params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(f), pixman_double_to_fixed(f), PIXMAN_KERNEL_LANCZOS3,
            PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 4, 4);
        pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    } else {
        pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_set_transform(s, &t);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    pixman_image_t* d =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, KTarget, KTarget, dst.data(), KTarget * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, KTarget, KTarget);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(d);
    pixman_image_unref(s);
    free(params);
    state.SetItemsProcessed(state.iterations() * KTarget * KTarget);
}

void StretchBilinear_ours(benchmark::State& state)
{
    Stretch_ours(state, 1);
}
void StretchBilinear_pixman(benchmark::State& state)
{
    Stretch_pixman(state, false);
}
void StretchLanczos3_ours(benchmark::State& state)
{
    Stretch_ours(state, 8); // the resampler's filter 5
}
void StretchLanczos3_pixman(benchmark::State& state)
{
    Stretch_pixman(state, true);
}

void Rotate_ours(benchmark::State& state)
{
    Offscreen src, dst;
    if (!MakeSource(src) || !dst.AllocImage(KTurnTarget, KTurnTarget, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (auto _ : state) {
        dst.RotateBlt(KTurnTarget / 2, KTurnTarget / 2, KAngle, src, 1);
        benchmark::DoNotOptimize(dst.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * KSource * KSource);
}

void Rotate_QPainter(benchmark::State& state)
{
    Offscreen src;
    if (!MakeSource(src)) {
        state.SkipWithError("allocation failed");
        return;
    }
    const QImage view(src.GetImage(), KSource, KSource, static_cast<int>(src.GetRowBytes()),
                      QImage::Format_RGB32);
    QImage dst(KTurnTarget, KTurnTarget, QImage::Format_RGB32);
    dst.fill(0);
    QTransform t; // the same samples as ours (see the rotation tests)
    t.translate(KTurnTarget / 2 + 0.5, KTurnTarget / 2 + 0.5);
    t.rotate(30.0);
    t.translate(-(KSource / 2 + 0.5), -(KSource / 2 + 0.5));
    for (auto _ : state) {
        QPainter p(&dst);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(t);
        p.drawImage(0, 0, view);
        p.end();
        benchmark::DoNotOptimize(dst.bits());
    }
    state.SetItemsProcessed(state.iterations() * KSource * KSource);
}

} // namespace

BENCHMARK(StretchBilinear_ours)->Name("StretchBilinear:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StretchBilinear_pixman)->Name("StretchBilinear:pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(StretchLanczos3_ours)->Name("StretchLanczos3:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StretchLanczos3_pixman)->Name("StretchLanczos3:pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate_ours)->Name("RotateBilinear:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate_QPainter)->Name("RotateBilinear:QPainter")->Unit(benchmark::kMillisecond);
