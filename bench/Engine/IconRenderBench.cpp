// "IconRender": 100,000 built-in icons of the generated Icon.db rendered into 48 x 48 bitmaps
// through the icon service and its render cache (ours: icon::Service::RenderIcon) against
// decoding the same PNG bytes with QImage and scaling them to 48 x 48 every time ("QImage").

#include "BenchMain.h"

#include "Engine/Icon/IconService.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRenders = 100000;
constexpr int kSide = 48;

class Bitmap : public tev::IBitmap
{
public:
    Bitmap() : m_pixels(size_t(kSide * kSide), 0) {}
    int32_t GetPixelFormat() const override { return 3; }
    void* GetPixels() override { return m_pixels.data(); }
    tev::TBitmapSize GetSize() const override { return {kSide, kSide}; }
    std::vector<uint32_t> m_pixels;
};

std::unique_ptr<icon::Service> g_service;
std::vector<zp::int32> g_uids;
std::vector<QByteArray> g_pngs;
std::string g_rw;

void BM_IconRenderOurs(benchmark::State& state)
{
    Bitmap target;
    for (auto _ : state) {
        zp::uint64 sum = 0;
        for (int i = 0; i < kRenders; ++i) {
            sum += zp::uint64(g_service->RenderIcon(g_uids[size_t(i) % g_uids.size()], target));
            sum += target.m_pixels[size_t(i) % target.m_pixels.size()];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_IconRenderQImage(benchmark::State& state)
{
    for (auto _ : state) {
        zp::uint64 sum = 0;
        for (int i = 0; i < kRenders; ++i) {
            const QByteArray& png = g_pngs[size_t(i) % g_pngs.size()];
            QImage image;
            image.loadFromData(png, "PNG");
            const QImage scaled = image.scaled(kSide, kSide, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
            sum += scaled.pixel(i % kSide, 0);
        }
        benchmark::DoNotOptimize(sum);
    }
}

bool SetUp()
{
    g_service.reset(new icon::Service());
    const QString ro = QString(TARVUNE_RESOURCE_DIR) + "/Data/Res/Icon.db";
    g_rw = "/tmp/tarvune-iconbench-" + std::to_string(::getpid()) + ".db";
    std::remove(g_rw.c_str());
    const QString rw = QString::fromStdString(g_rw);
    if (g_service->GetDB().Open(reinterpret_cast<const zp::wchar16*>(ro.utf16()), true) != 0 ||
        g_service->GetDB().Open(reinterpret_cast<const zp::wchar16*>(rw.utf16()), false) != 0)
        return false;
    for (zp::uint32 i = 0; i < zp::uint32(g_service->GetIconCount()); ++i) {
        const zp::int32 uid = g_service->GetDB().GetUidAt(i);
        zp::BinMem bytes;
        zp::int32 type = -1;
        if (!g_service->GetDB().GetImage(uid, bytes, type) || type != icon::DB::KTypePNG)
            continue;
        g_uids.push_back(uid);
        g_pngs.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), int(bytes.GetSize()));
    }
    return !g_uids.empty();
}

void TearDown()
{
    g_service.reset();
    std::remove(g_rw.c_str());
}

zp::bench::BenchHooks g_hooks(&SetUp, &TearDown);

} // namespace

BENCHMARK(BM_IconRenderOurs)->Name("IconRender:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconRenderQImage)->Name("IconRender:QImage")->Unit(benchmark::kMillisecond);
