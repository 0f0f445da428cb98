// Text over 10,000 label strings (street names in Latin, Greek, Cyrillic, Arabic, Myanmar,
// Ethiopic and Khmer script) with a family built at start-up from fonts-dejavu-core and
// fonts-noto-core:
//   MeasureText:ours    FontRenderer::MeasureText with warm caches
//   MeasureText:HarfBuzz hb_shape of the same string with the face of its script + summed advances
//   DrawText:ours       FontRenderer::DrawText into a 32-bit offscreen
//   DrawText:FreeType-direct FT_Load_Char rendered at the pen + a plain alpha blend loop

#include "BenchMain.h"

#include "Platform/Graphics/FontEngineData.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/FileStream.h"

#include <benchmark/benchmark.h>
#include <hb-ft.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zp;

const char* const KFonts[FontRenderer::KStyleCount] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    nullptr,
    "/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansEthiopic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf"};
constexpr int32 KSize = 16;
constexpr int32 KLabels = 10000;

struct Label
{
    std::u16string text;
    int32 face; // the peer's face: the style whose font draws the script
};

struct State
{
    std::string folder;
    FontRenderer* renderer = nullptr;
    std::vector<Label> labels;
    FT_Library library = nullptr;
    FT_Face faces[FontRenderer::KStyleCount] = {};
    hb_font_t* fonts[FontRenderer::KStyleCount] = {};
} g;

std::u16string U16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        out += static_cast<char16_t>(cp); // the scripts here are all in the BMP
    }
    return out;
}

void MakeLabels()
{
    struct Script
    {
        int32 face;
        std::vector<const char*> names, kinds;
    };
    const std::vector<Script> scripts = {
        {0,
         {"Main", "Church", "Mill", "Station", "Harbour", "Oak", "Vine", "Bridge"},
         {"Street", "Road", "Lane", "Avenue", "Way"}},
        {0, {"Αθηνάς", "Ερμού", "Πατησίων", "Σταδίου"}, {"Οδός", "Λεωφόρος"}},
        {0, {"Ленина", "Мира", "Гагарина", "Пушкина"}, {"улица", "проспект"}},
        {0, {"الملك", "المطار", "النيل", "الجامعة"}, {"شارع", "طريق"}},
        {3, {"ရန်ကုန်", "မန္တလေး", "ပဲခူး"}, {"လမ်း", "မြို့"}},
        {4, {"አዲስ", "አበባ", "ጎንደር"}, {"መንገድ", "ጎዳና"}},
        {6, {"ភ្នំពេញ", "សៀមរាប", "បាត់ដំបង"}, {"ផ្លូវ", "មហាវិថី"}},
    };
    std::mt19937 rng(7);
    for (int32 i = 0; i < KLabels; ++i) {
        const Script& s = scripts[rng() % scripts.size()];
        std::string text =
            std::string(s.kinds[rng() % s.kinds.size()]) + " " + s.names[rng() % s.names.size()];
        if (s.face == 0)
            text += " " + std::to_string(rng() % 200);
        g.labels.push_back({U16(text), s.face});
    }
}

bool SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tevtextbenchXXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    g.folder = pattern;
    for (int32 style = 0; style < FontRenderer::KStyleCount; ++style) {
        if (!KFonts[style])
            continue;
        const StringW name = FontRenderer::GetStyleFileName(u"Font.sys", style);
        std::string narrow;
        for (const char16_t* p = name.GetPtr(); *p; ++p)
            narrow += static_cast<char>(*p);
        std::error_code ec;
        std::filesystem::copy_file(KFonts[style], g.folder + "/" + narrow, ec);
        if (ec)
            return false;
    }
    const std::u16string folder = U16(g.folder + "/");
    g.renderer = new FontRenderer;
    if (!g.renderer || !FontRenderer::BuildCachedFontFile(*g.renderer, folder.c_str()))
        return false;
    BinFile chf;
    const std::u16string chfPath = folder + u"Fonts2.chf";
    const std::u16string base = folder + u"Font.sys";
    if (!chf.Open(chfPath.c_str(), FileRead) || !g.renderer->LoadFont(chf, base.c_str(), 0, 1.0f))
        return false;
    if (!g.renderer->GetGlyph(g.renderer->CurrentEntry(), KSize, 0))
        return false;
    MakeLabels();
    for (const Label& l : g.labels) // warm caches
        g.renderer->MeasureText(l.text.c_str(), -1, INT_MAX, nullptr, nullptr, nullptr, nullptr);

    if (FT_Init_FreeType(&g.library) != 0)
        return false;
    for (int32 style = 0; style < FontRenderer::KStyleCount; ++style) {
        if (!KFonts[style])
            continue;
        if (FT_New_Face(g.library, KFonts[style], 0, &g.faces[style]) != 0)
            return false;
        FT_Set_Pixel_Sizes(g.faces[style], 0, KSize);
        g.fonts[style] = hb_ft_font_create(g.faces[style], nullptr);
    }
    return true;
}

void TearDown()
{
    for (int32 style = 0; style < FontRenderer::KStyleCount; ++style) {
        if (g.fonts[style])
            hb_font_destroy(g.fonts[style]);
        if (g.faces[style])
            FT_Done_Face(g.faces[style]);
    }
    FT_Done_FreeType(g.library);
    delete g.renderer;
    std::error_code ec;
    std::filesystem::remove_all(g.folder, ec);
}

zp::bench::BenchHooks hooks(SetUp, TearDown);

void Measure_ours(benchmark::State& state)
{
    for (auto _ : state) {
        int64 total = 0;
        for (const Label& l : g.labels)
            total += g.renderer->MeasureText(l.text.c_str(), -1, INT_MAX, nullptr, nullptr, nullptr,
                                             nullptr);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * KLabels);
}

void Measure_harfbuzz(benchmark::State& state)
{
    hb_buffer_t* buffer = hb_buffer_create();
    for (auto _ : state) {
        int64 total = 0;
        for (const Label& l : g.labels) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(l.text.c_str()), -1, 0,
                                -1);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(g.fonts[l.face], buffer, nullptr, 0);
            unsigned int count = 0;
            const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned int i = 0; i < count; ++i)
                total += pos[i].x_advance >> 6;
        }
        benchmark::DoNotOptimize(total);
    }
    hb_buffer_destroy(buffer);
    state.SetItemsProcessed(state.iterations() * KLabels);
}

constexpr int32 KWidth = 512, KHeight = 48;

void Draw_ours(benchmark::State& state)
{
    Offscreen image;
    if (!image.AllocImage(KWidth, KHeight, 32, clrTypeBGR, 4)) {
        state.SkipWithError("allocation failed");
        return;
    }
    for (auto _ : state) {
        for (const Label& l : g.labels)
            g.renderer->DrawText(l.text.c_str(), 4, 34, 0, 1.0f, 0.0f, image, 0xFF202020, 0, 0,
                                 Rect(), false);
        benchmark::DoNotOptimize(image.GetImage());
    }
    state.SetItemsProcessed(state.iterations() * KLabels);
}

void Draw_freetype(benchmark::State& state)
{
    std::vector<uint8> pixels(static_cast<size_t>(KWidth) * KHeight * 4, 0);
    const uint8 colour[3] = {0x20, 0x20, 0x20};
    for (auto _ : state) {
        for (const Label& l : g.labels) {
            FT_Face face = g.faces[l.face];
            FT_Vector pen = {4 * 64, (KHeight - 34) * 64};
            for (char16_t c : l.text) {
                FT_Set_Transform(face, nullptr, &pen);
                if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                    continue;
                const FT_GlyphSlot s = face->glyph;
                for (uint32 row = 0; row < s->bitmap.rows; ++row) {
                    const int32 y = KHeight - s->bitmap_top + static_cast<int32>(row);
                    if (y < 0 || y >= KHeight)
                        continue;
                    const uint8* cov = s->bitmap.buffer + row * s->bitmap.pitch;
                    for (uint32 col = 0; col < s->bitmap.width; ++col) {
                        const int32 x = s->bitmap_left + static_cast<int32>(col);
                        const uint32 h = cov[col];
                        if (h == 0 || x < 0 || x >= KWidth)
                            continue;
                        uint8* p = &pixels[(static_cast<size_t>(y) * KWidth + x) * 4];
                        for (int k = 0; k < 3; ++k)
                            p[k] = static_cast<uint8>((colour[k] * h + p[k] * (255 - h)) >> 8);
                        p[3] = 255;
                    }
                }
                pen.x += s->advance.x;
                pen.y += s->advance.y;
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * KLabels);
}

} // namespace

BENCHMARK(Measure_ours)->Name("MeasureText:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Measure_harfbuzz)->Name("MeasureText:HarfBuzz")->Unit(benchmark::kMillisecond);
BENCHMARK(Draw_ours)->Name("DrawText:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Draw_freetype)->Name("DrawText:FreeType-direct")->Unit(benchmark::kMillisecond);
