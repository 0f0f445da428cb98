// Command-line face of the geo tile conversion for the interoperation test:
//   tbtile2geojson INPUT OUTPUT
// INPUT holds a uint16 LE length, that many bytes of overlay info stream, then the geo tile (the
// layout of the conversion's fuzz corpus); the tile id is the level-4 tile (3, 5). Exit status 0
// when a collection was written.

#include "Tile/TileDecoder.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(argv[1], "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    if (bytes.size() < 2 || !zp::Platform::Init(false))
        return 2;
    size_t split = size_t(bytes[0]) | size_t(bytes[1]) << 8;
    if (split > bytes.size() - 2)
        split = bytes.size() - 2;
    bool ok = false;
    {
        zp::BinMem info, tile, out;
        info.Write(bytes.data() + 2, split);
        tile.Write(bytes.data() + 2 + split, bytes.size() - 2 - split);
        ok = tb::DecodeTileToGeojson(out, info, qttools::MakeTileId(3, 5, 4), tile);
        if (ok) {
            FILE* f = std::fopen(argv[2], "wb");
            ok = f &&
                 std::fwrite(out.GetData(), 1, size_t(out.GetSize()), f) == size_t(out.GetSize());
            if (f)
                std::fclose(f);
        }
    }
    zp::Platform::Shutdown(false);
    return ok ? 0 : 1;
}
