// Image input against Qt on the same bytes: a 2048 x 2048 PNG decoded through Offscreen::LoadPNG
// into a 32-bit offscreen against QImage::loadFromData alone (our cost above Qt's is the copy
// into the offscreen), and a 2048 x 2048 24-bit TGA file read by our reader against QImageReader
// with the TGA plugin of qt5-image-formats-plugins (a bench-only package). That plugin reads
// only uncompressed files with the TGA 2.0 footer, so the peer case uses one; the run-length
// encoded file of the same size is measured for our reader alone (LoadTgaRle).

#include "BenchMain.h"

#include "Platform/Graphics/Offscreen.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace zp;

constexpr int32 KSize = 2048;

QByteArray g_png;
QTemporaryDir* g_folder = nullptr;
QString g_tgaPath;
QString g_tgaRlePath;

// Smooth gradients with a little noise: a PNG of realistic size for map imagery.
QByteArray MakePng()
{
    QImage image(KSize, KSize, QImage::Format_ARGB32);
    std::mt19937 rng(7);
    for (int32 y = 0; y < KSize; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32 x = 0; x < KSize; ++x)
            row[x] = qRgba(x / 8, y / 8, (x + y) / 16 + static_cast<int>(rng() & 7), 255 - x / 16);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 24 bits, bottom-up; type 2 (raw) or 10: runs of 1 to 64 equal pixels between raw packets of
// up to 16.
QByteArray MakeTga(bool rle)
{
    QByteArray b(18, '\0');
    b[2] = rle ? 10 : 2;
    b[12] = static_cast<char>(KSize & 0xFF);
    b[13] = static_cast<char>(KSize >> 8);
    b[14] = static_cast<char>(KSize & 0xFF);
    b[15] = static_cast<char>(KSize >> 8);
    b[16] = 24;
    std::mt19937 rng(9);
    for (int32 y = 0; y < KSize; ++y) {
        int32 x = 0;
        while (x < KSize) {
            const bool run = rle && (rng() & 3) != 0;
            int32 n = run ? 1 + static_cast<int32>(rng() % 64) : 1 + static_cast<int32>(rng() % 16);
            if (n > KSize - x)
                n = KSize - x;
            if (rle)
                b.append(static_cast<char>(run ? 0x80 | (n - 1) : n - 1));
            for (int32 k = 0; k < (run ? 1 : n); ++k)
                for (int c = 0; c < 3; ++c)
                    b.append(static_cast<char>(rng()));
            x += n;
        }
    }
    // The TGA 2.0 footer (no extension or developer area), which Qt's plugin requires.
    b.append(QByteArray(8, '\0'));
    b.append("TRUEVISION-XFILE.", 17);
    b.append('\0');
    return b;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SetUp()
{
    g_png = MakePng();
    g_folder = new QTemporaryDir();
    g_tgaPath = g_folder->filePath("bench.tga");
    g_tgaRlePath = g_folder->filePath("bench-rle.tga");
    return !g_png.isEmpty() && g_folder->isValid() && WriteFile(g_tgaPath, MakeTga(false)) &&
           WriteFile(g_tgaRlePath, MakeTga(true));
}

void TearDown()
{
    delete g_folder;
    g_folder = nullptr;
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

void DecodePng_ours(benchmark::State& state)
{
    const auto* data = reinterpret_cast<const uint8*>(g_png.constData());
    for (auto _ : state) {
        Offscreen image;
        if (!image.LoadPNG(data, static_cast<uint32>(g_png.size()), true, 32, clrTypeBGR, 4)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(image.GetImage());
    }
}

void DecodePng_QImage(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image;
        if (!image.loadFromData(g_png, "PNG")) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void LoadTga(benchmark::State& state, const QString& file)
{
    const std::u16string path = file.toStdU16String();
    for (auto _ : state) {
        Offscreen image;
        if (!image.LoadTGA(path.c_str(), true, 32, clrTypeBGR, 4)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(image.GetImage());
    }
}

void LoadTga_ours(benchmark::State& state)
{
    LoadTga(state, g_tgaPath);
}

void LoadTgaRle_ours(benchmark::State& state)
{
    LoadTga(state, g_tgaRlePath);
}

void LoadTga_QImageReader(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(g_tgaPath, "tga");
        const QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError("no TGA plugin (qt5-image-formats-plugins)");
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(DecodePng_ours)->Name("DecodePng:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePng_QImage)->Name("DecodePng:QImage")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTga_ours)->Name("LoadTga:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTga_QImageReader)->Name("LoadTga:QImageReader-TGA")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadTgaRle_ours)->Name("LoadTgaRle:ours")->Unit(benchmark::kMillisecond);
