// libFuzzer target for the geo tile to GeoJSON conversion. The input starts with a uint16 LE
// length: that many bytes (up to the rest) of overlay info stream, the rest a geo tile. The
// corpus (fuzz/corpus/tile_to_geojson) is replayed by TileBuilderCorpusTests.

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

} // namespace

extern "C" int TileToGeojsonFuzzOne(const uint8_t* data, size_t size)
{
    if (!Started() || size < 2 || size > (1u << 20))
        return 0;
    size_t split = size_t(data[0]) | size_t(data[1]) << 8;
    if (split > size - 2)
        split = size - 2;
    const uint8_t* info = data + 2;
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
