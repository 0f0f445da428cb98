// libFuzzer target for elevation tile records. The first byte picks the reader (low bit):
//   0  a downloaded record repacked into the stored form; a repack that succeeds must give a
//      record whose payload holds the 16-byte header and N^2 samples.
//   1  a stored payload decoded into an elevation tile; the second byte picks the tile's level
//      (0 to 17); a tile with samples must have N^2 of them and a 65 x 65 grid.
// The corpus (fuzz/corpus/elevation_tile, written by make_elevation_corpus.py) is also replayed
// by a normal test (ElevationCorpusTests).

#include "DataProvider/ElevationDataProvider.h"
#include "DataProvider/ElevationTileFormat.h"

#include "Platform/Utils/Platform.h"
#include "QTreeTools/QTreeIdOps.h"

#include <cstdint>
#include <cstdlib>

using namespace zp;

namespace {

void Repack(const uint8_t* data, size_t size)
{
    BinMem out;
    if (dp::elevation::RepackRecord(data, size, out) != 0) {
        if (out.GetSize() != 0)
            std::abort();
        return;
    }
    if (size == 0)
        return;
    dp::elevation::TRecord record;
    if (!dp::elevation::DecodeRecord(out.GetData(), uint64(out.GetSize()), record))
        std::abort();
    uint64 pos = 0;
    int64 n = 0;
    dp::elevation::ReadZigzag(record.payload, record.payloadSize, pos, n);
    if (n < 2 || record.payloadSize != uint64(16 + 2 * n * n))
        std::abort();
}

void Decode(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const uint32 level = data[0] % 18;
    const uint64 id = level <= 12 ? uint64(qttools::MakeTileId(0, 0, level))
                                  : qttools::BuildTileId64(0, 0, level);
    dp::CElevationDataProvider::CElevationTile tile(id);
    dp::CElevationDataProvider::DecodePayload(tile, data + 1, size - 1);
    if (tile.GetSamples()) {
        const uint64 n = uint64(tile.GetSize());
        if (tile.GetSamples()->size() != n * n || !tile.GetGrid() ||
            tile.GetGrid()->size() != 65u * 65u)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The replaying test starts the platform itself; the fuzzer starts it once.
    if (!Platform::GetInstance() && !Platform::Init(false))
        return 0;
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        Repack(data + 1, size - 1);
    else
        Decode(data + 1, size - 1);
    return 0;
}
