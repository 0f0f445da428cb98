// libFuzzer target for the world-map header file: the container and every section handler of the
// reader, through CDBReader::Create on a file made of the input (the reader deletes it when it is
// corrupt). After a successful open the lookups over the tables run once. The corpus is replayed
// by MapHeaderFuzzCorpusTests through this same function.

#include "FuzzScratchFile.h"
#include "MapFuzzSupport.h"

#include "DBReader/MapDBReader.h"

#include "Platform/Utils/Platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size > (1u << 20))
        return 0;
    const std::string path = fuzzing::WriteScratchFile("tarvune_map_header_fuzz", data, size);
    const std::u16string wpath(path.begin(), path.end());
    mapfuzz::StubLanguageUtils utils;
    {
        DBReader::CDBReader reader(&utils);
        if (reader.Create(wpath.c_str(), nullptr)) {
            for (uint32 n = 0; n <= reader.GetAdminCountryCount() + 1 && n < 300; ++n)
                reader.GetAdminCountryIso(n);
            const uint32* sizes = reader.GetBaseValues()->m_LevelTileSizes;
            for (int32 level = 0; level <= 12; ++level) {
                uint32 id = qttools::PointToTileId(sizes, WgsPoint{12345, 67890}, level);
                reader.FindMapForTile(id);
                reader.IsTileCovered(id);
                reader.FindTileTable(id, level % 16);
            }
            uint16 length = 0;
            uint32 count = 0;
            for (uint32 n = 0; n < 4; ++n) {
                reader.GetLanePatternText(n, length);
                reader.GetLanePatternFirst(n, count);
                reader.GetLanePatternSecond(n, count);
            }
            reader.GetDataProvider(0xFFFF8001u);
            reader.IsAbbreviation("St");
        }
    }
    uint32 version = 0;
    DBReader::CDBReader::ExtractMapVersionFromHeader(wpath.c_str(), &version);
    std::remove(path.c_str());
    return 0;
}
