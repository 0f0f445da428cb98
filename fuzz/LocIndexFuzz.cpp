// libFuzzer target for the location index readers: the input is a world map header file and a
// region map file (u32 little-endian length of the world file, the world file, the region
// file). Both go into a temporary root, the reader opens them, and the exact, prefix, split,
// entry-info and fuzzy searches run over the region's location tables 0, 57 and 58 with a few
// texts. The corpus (fuzz/make_locindex_corpus.py: the map writer's location fixture and
// mutations of its tables, written at build time) is replayed by LocIndexFuzzCorpusTests.

#include "DBTools/DBTools.h"

#include "MapFuzzSupport.h"

#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace zp;

namespace {

// Temporary paths are ASCII.
std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

void Put(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Searches(DBTools::CDBTools& tools)
{
    const char16_t* texts[] = {u"a", u"Oak", u".x1", u"Linden Road 3", u"Bayern", u"zz\x00e9"};
    vector<DBTools::TLocIndexEntry> out;
    vector<DBTools::TFuzzyCode> index;
    vector<uint32> counters;
    vector<uint8> small;
    vector<DBTools::TFuzzyCandidate> candidates;
    for (const char16_t* t : texts) {
        for (int32 mode : {0, 1}) {
            out.clear();
            tools.SearchLocIndexTable(0, 0, t, out, mode);
        }
        for (uint32 table : {57u, 58u})
            for (bool exact : {false, true}) {
                out.clear();
                tools.SearchLocIndexTable_Split(0, table, t, out, exact);
            }
        out.clear();
        if (tools.ReadFuzzyCodeIndex(0, 0, index))
            tools.SearchLocIndexTable_Fuzzy(0, 0, t, out, index, counters, candidates, 0.5, 3);
        for (uint32 table : {57u, 58u}) {
            out.clear();
            candidates.clear();
            if (tools.ReadFuzzyCodeIndex(0, table, index))
                tools.SearchLocIndexTable_Fuzzy_Split(0, table == 58, table, t, out, index, small,
                                                      candidates, 0.5, 3);
        }
    }
    for (uint64 i = 0; i < 4; ++i) {
        uint64 offset = 0, length = 0;
        tools.FillPlaceEntryInfo(i, 0, 0, offset, length);
        tools.FillPlaceEntryInfo_Split(static_cast<uint32>(i + 1), 0, 57, offset);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = Platform::GetInstance() != nullptr || Platform::Init(false);
    if (!started || size < 4 || size > (8u << 20))
        return 0;
    size_t world =
        uint32(data[0]) | uint32(data[1]) << 8 | uint32(data[2]) << 16 | uint32(data[3]) << 24;
    if (world > size - 4)
        return 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvune_locindex_fuzz_" +
                             std::to_string(getpid());
    std::filesystem::create_directories(root + "/Data/Maps");
    std::filesystem::create_directories(root + "/cache");
    Put(root + "/WM_7_409.map", data + 4, world);
    Put(root + "/Data/Maps/a.cmap", data + 4 + world, size - 4 - world);
    {
        const std::u16string wroot = Wide(root + "/");
        if (System::SetPaths(wroot.c_str(), true, wroot.c_str(), true)) {
            mapfuzz::StubLanguageUtils utils;
            auto reader = make_shared<DBReader::CDBReader>(&utils);
            reader->SetWeakSelf(reader);
            if (reader->Create(Wide(root + "/WM_7_409.map").c_str(), nullptr) &&
                reader->OpenMaps(Wide(root + "/cache/").c_str())) {
                auto tools = DBTools::CDBTools::Create(4, reader);
                if (tools)
                    Searches(*tools);
            }
        }
    }
    std::filesystem::remove_all(root);
    return 0;
}
