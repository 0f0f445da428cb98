// libFuzzer target for region map files and tile headers: the input is loaded as a region file
// (content header, directory, rectangle) through the installed maps list, then its zone index
// and its map header in the three formats are read; the input's first bytes are also parsed as
// a tile header in both forms. The corpus is replayed by RegionMapFuzzCorpusTests through this
// same function.

#include "FuzzScratchFile.h"

#include "DBReader/Storage/Client/ListInstalledMaps.h"
#include "DBReader/Storage/Client/RegionMapHeaders.h"
#include "DBReader/TileHeader.h"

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
    for (bool online : {false, true}) {
        DBReader::TTileHeader h;
        h.m_uiID = size >= 4 ? uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 |
                                   uint32(data[3]) << 24
                             : 0;
        DBReader::ReadTileHeader(h, data, static_cast<uint32>(size < 128 ? size : 128), online);
    }
    const std::string path = fuzzing::WriteScratchFile("tarvune_region_fuzz", data, size, ".cmap");
    const std::u16string wpath(path.begin(), path.end());
    uint32 version = size >= 19 ? uint32(data[15]) << 16 | uint32(data[16]) << 24 |
                                      uint32(data[17]) | uint32(data[18]) << 8
                                : 0;
    {
        DBReader::CInstalledMapsList list;
        DBReader::TInstalledRegion region;
        if (list.LoadRegionData(region, wpath.c_str(), version).m_Ok) {
            vector<DBReader::TZoneIndexEntry> index;
            list.ReadTileIndex(region, index);
            for (int32 format = 1; format <= 3; ++format)
                for (bool wide : {false, true}) {
                    DBReader::TMapEntry e = {};
                    if (region.m_File.Seek(region.m_MapHeader.m_Offset, SeekFromStart))
                        DBReader::ParseMapHeader(region.m_File, format, wide, e);
                }
        }
        region.m_File.Close();
    }
    std::remove(path.c_str());
    return 0;
}
