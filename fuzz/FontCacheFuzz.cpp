// libFuzzer target for the cached font file reader ("Fonts2.chf" bytes through
// FontRenderer::LoadFont) and the coverage lookup. After a load, every style's lookup must agree
// with a linear scan of its ranges and answer slots below the style's glyph count. The corpus is
// also replayed by a normal test through this function.

#include "Platform/Graphics/FontRenderer.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>

using namespace zp;

namespace {

int32 LinearSlot(const FontRenderer& renderer, int32 style, uint16 c)
{
    for (const CharRange& r : renderer.GetRanges(style))
        if (c >= r.first && c < r.end)
            return r.base + (c - r.first);
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    FontRenderer renderer;
    BinMem stream(data, size, false);
    // No style file exists under this base: only the cached font file is read.
    const bool loaded = renderer.LoadFont(stream, u"/nonexistent-tev-fuzz/Font.sys", 0, 1.0f);
    for (int32 style = 0; style < FontRenderer::KStyleCount; ++style) {
        const int32 count = renderer.GetGlyphCount(style);
        uint32 probes = 0;
        auto probe = [&](uint32 c) {
            const int32 slot = renderer.FindCharSlot(static_cast<uint16>(c), style);
            if (slot != LinearSlot(renderer, style, static_cast<uint16>(c)) || slot >= count)
                std::abort();
            ++probes;
        };
        for (const CharRange& r : renderer.GetRanges(style)) {
            if (probes > 4096)
                break;
            probe(r.first);
            probe(static_cast<uint16>(r.first - 1));
            probe(r.end);
            probe(static_cast<uint16>(r.end - 1));
        }
        probe(0);
        probe(0xFFFF);
        if (loaded && count > 0xFFFF)
            std::abort();
    }
    return 0;
}
