// Offscreen kernels against pixman on the same pixels: AlphaBlt of straight-alpha 32-bit images
// against OVER of their premultiplied copies, and the 24-to-32-bit conversion against pixman's
// SRC from r8g8b8 to a8r8g8b8 (both B, G, R byte orders, so no channel exchange on either side).

#include "Platform/Graphics/Offscreen.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <random>
#include <vector>

namespace {

using namespace zp;

void Randomise(uint8* p, size_t n, uint32 seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<uint8>(rng());
}

constexpr int32 KBlendSize = 1024;
constexpr int32 KConvertSize = 4096;

void Blend_ours(benchmark::State& state)
{
    Offscreen src, dst;
    if (!src.AllocImage(KBlendSize, KBlendSize, 32, clrTypeBGR, 4) ||
        !dst.AllocImage(KBlendSize, KBlendSize, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    Randomise(src.GetImage(), src.GetImageSize(), 1);
    Randomise(dst.GetImage(), dst.GetImageSize(), 2);
    for (auto _ : state) {
        dst.AlphaBlt(0, 0, KBlendSize, KBlendSize, src, 0, 0, 1.0f);
        benchmark::DoNotOptimize(dst.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * KBlendSize * KBlendSize);
}

void Blend_pixman(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(KBlendSize) * KBlendSize;
    std::vector<uint32> src(n), dst(n);
    Randomise(reinterpret_cast<uint8*>(src.data()), n * 4, 1);
    Randomise(reinterpret_cast<uint8*>(dst.data()), n * 4, 2);
    for (uint32& p : src) { // premultiplied copies of the same straight pixels
        const uint32 a = p >> 24;
        uint32 q = a << 24;
        for (int k = 0; k < 3; ++k)
            q |= ((((p >> (8 * k)) & 0xFF) * a + 127) / 255) << (8 * k);
        p = q;
    }
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, KBlendSize, KBlendSize,
                                                 src.data(), KBlendSize * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, KBlendSize, KBlendSize,
                                                 dst.data(), KBlendSize * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, KBlendSize,
                                 KBlendSize);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * KBlendSize * KBlendSize);
}

void Convert_ours(benchmark::State& state)
{
    Offscreen src, dst;
    if (!src.AllocImage(KConvertSize, KConvertSize, 24, clrTypeBGR, 4) ||
        !dst.AllocImage(KConvertSize, KConvertSize, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    Randomise(src.GetImage(), src.GetImageSize(), 3);
    for (auto _ : state) {
        // the destination matches, so it is reused and only converted
        if (!dst.ConvertFrom(src, true, 32, false, nullptr, clrTypeBGR, 4))
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(dst.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * KConvertSize * KConvertSize);
}

void Convert_pixman(benchmark::State& state)
{
    const int32 stride24 = (KConvertSize * 3 + 3) / 4 * 4;
    std::vector<uint32> src(static_cast<size_t>(stride24 / 4) * KConvertSize);
    std::vector<uint32> dst(static_cast<size_t>(KConvertSize) * KConvertSize);
    Randomise(reinterpret_cast<uint8*>(src.data()), src.size() * 4, 3);
    pixman_image_t* s =
        pixman_image_create_bits(PIXMAN_r8g8b8, KConvertSize, KConvertSize, src.data(), stride24);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, KConvertSize, KConvertSize,
                                                 dst.data(), KConvertSize * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, KConvertSize,
                                 KConvertSize);
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    state.SetItemsProcessed(state.iterations() * KConvertSize * KConvertSize);
}

} // namespace

BENCHMARK(Blend_ours)->Name("OffscreenBlend:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Blend_pixman)->Name("OffscreenBlend:pixman")->Unit(benchmark::kMillisecond);
BENCHMARK(Convert_ours)->Name("OffscreenConvert:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Convert_pixman)->Name("OffscreenConvert:pixman")->Unit(benchmark::kMillisecond);
