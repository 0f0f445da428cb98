#pragma once

// Shared by the area and building record fuzz targets. Input:
//   [uint32 LE H][H bytes: a world-map header file][uint8 level selector][the section's bytes]
// The header (base values, the areas decoder, the building tables) picks the encoding; the
// selector picks the tile (bit 0: the level-12 tile, raw unit 4, or the level-11 tile, raw unit
// 8, the tiles of the writer's area fixture). The reader is created from the header through a
// temporary file, as the map header fuzz target does.

#include "MapFuzzSupport.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/TileHeader.h"

#include "Platform/Utils/Platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mapfuzz {

struct Blocks : DBReader::IAllocator
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        if (bytes > (1u << 24))
            return nullptr;
        blocks.emplace_back(new uint8_t[bytes ? bytes : 1]);
        return blocks.back().get();
    }
};

// Calls load (reader, tile header, section, size) when the input's header opens.
template <class F> int RunRecords(const uint8_t* data, size_t size, int section, F load)
{
    static bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    if (!started || size < 5 || size > (1u << 20))
        return 0;
    uint32_t h = 0;
    std::memcpy(&h, data, 4);
    if (h > size - 5)
        return 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") +
                             "/tarvune_map_records_fuzz_" + std::to_string(getpid());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (h)
            std::fwrite(data + 4, 1, h, f);
        std::fclose(f);
    }
    const std::u16string wpath(path.begin(), path.end());
    StubLanguageUtils utils;
    {
        DBReader::CDBReader reader(&utils);
        if (reader.Create(wpath.c_str(), nullptr)) {
            DBReader::TTileHeader header;
            const bool level12 = (data[4 + h] & 1) == 0;
            header.m_uiID = level12 ? 2550411265u : 637671426u;
            header.m_Level = level12 ? 12 : 11;
            header.m_Rect = level12 ? qttools::TTileRect{108320, 218240, 155200, 265120}
                                    : qttools::TTileRect{248960, 405760, 342720, 499520};
            const size_t at = 5 + h;
            // The section in a block of its own, so reads past it are caught.
            std::vector<uint8_t> bytes(data + at, data + size);
            header.m_Sizes[section] = static_cast<zp::uint32>(bytes.size());
            load(reader, header, bytes.empty() ? nullptr : bytes.data());
        }
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace mapfuzz
