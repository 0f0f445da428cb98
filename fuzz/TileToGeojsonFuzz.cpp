// libFuzzer target for the geo tile to GeoJSON conversion and the overlay info decoder. The input
// starts with a uint16 LE length: that many bytes (up to the rest) of overlay info stream, the rest
// a geo tile. The info is also run through every reader of the decoder and the tiles' section
// filter. The corpus (fuzz/corpus/tile_to_geojson) is replayed by TileBuilderCorpusTests.

#include "Tile/InfoDecoder.h"
#include "Tile/TileDecoder.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdint>

namespace {

bool Started()
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

void ReadInfo(const uint8_t* data, size_t size)
{
    zp::BinMem info(data, size, false);
    tb::COverlayInfoDecode d;
    d.Decode(info, "eng-GBR-0");
    zp::StringA text;
    for (zp::int64 offset : {0, 4, 8})
        d.ReadKeyTextTranslated(offset, text), d.ReadValueTextTranslated(offset, text);
    zp::BinMem icon;
    for (const tb::TIconEntry& e : d.GetIconsResource().icons) {
        zp::uint32 w = 0, h = 0;
        d.GetIconSize(e.id, w, h);
        d.GetIconContentById(e.id, icon, 0);
        d.GetIconContentById(e.id, icon, 1);
    }
    for (zp::uint64 k = 0; k < d.GetKeysCount(); ++k)
        for (zp::uint64 v = 0; v < d.GetValuesCount(k); ++v)
            d.GetValue(k, v);
    info.SeekStart();
    d.DecodeProviderInfo(info, "deu");
    for (int reader = 0; reader < 5; ++reader) {
        info.SeekStart();
        switch (reader) {
        case 0:
            d.DecodeInfo(info);
            break;
        case 1:
            d.DecodeStorageSettings(info);
            break;
        case 2:
            d.DecodeTranslations(info, "eng");
            break;
        case 3:
            d.DecodeIcons(info);
            break;
        default:
            d.DecodeDescriptors(info, {1, 3});
            break;
        }
    }
    zp::BinMem out;
    tb::COverlayInfoDecode::GetTilesInfoSections(info, out);
}

} // namespace

extern "C" int TileToGeojsonFuzzOne(const uint8_t* data, size_t size)
{
    if (!Started() || size < 2 || size > (1u << 20))
        return 0;
    size_t split = size_t(data[0]) | size_t(data[1]) << 8;
    if (split > size - 2)
        split = size - 2;
    const uint8_t* info = data + 2;
    if (split > 0)
        ReadInfo(info, split);
    // Owned copies: the conversion shortens the tile stream.
    zp::BinMem infoStream;
    infoStream.Write(info, split);
    zp::BinMem tile;
    tile.Write(info + split, size - 2 - split);
    zp::BinMem out;
    tb::DecodeTileToGeojson(out, infoStream, zp::uint32(size), tile);
    return 0;
}

#ifndef TARVUNE_SEPARATE_FUZZ_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return TileToGeojsonFuzzOne(data, size);
}
#endif
