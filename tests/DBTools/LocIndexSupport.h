#pragma once

// The location index tests' fixture: the writer's location fixture opened through the reader,
// the name list it was made from (sorted as C strings compare) and the writer's entry offsets.

#include "../DBReader/DBReaderTestSupport.h"

#include "DBTools/DBTools.h"

#include "Platform/Utils/System.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace loctest {

using namespace dbtest;
using DBTools::CDBTools;
using DBTools::TLocIndexEntry;

constexpr uint32 kBase = 0;
constexpr uint32 kSplit = 57;
constexpr size_t kMainEntrySize = 12; // the writer's base values

struct Entry
{
    uint64 offset;
    std::string name;
};

class LocIndexTest : public zptest::PlatformTest
{
protected:
    static void SetUpTestSuite()
    {
        std::ifstream f(TARVUNE_LOC_NAMES);
        std::string line;
        while (std::getline(f, line))
            if (!line.empty())
                Names().push_back(line);
        std::sort(Names().begin(), Names().end());
        Names().erase(std::unique(Names().begin(), Names().end()), Names().end());
        for (const auto& row : ReadTsv(std::string(TARVUNE_LOC_FIXTURE) + "/locations.tsv")) {
            if (row[0] == "0" || row[0] == "57")
                (row[0] == "0" ? Base() : Split()).push_back({std::stoull(row[2]), row[3]});
        }
    }
    static std::vector<std::string>& Names()
    {
        static std::vector<std::string> v;
        return v;
    }
    static std::vector<Entry>& Base()
    {
        static std::vector<Entry> v;
        return v;
    }
    static std::vector<Entry>& Split()
    {
        static std::vector<Entry> v;
        return v;
    }

    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/tarvune-locindex-XXXXXX";
        m_root = mkdtemp(pattern);
        std::string dir = TARVUNE_LOC_FIXTURE;
        std::filesystem::create_directories(m_root + "/Data/Maps");
        std::filesystem::create_directories(m_root + "/cache");
        std::filesystem::copy_file(dir + "/WM_7_409.map", m_root + "/WM_7_409.map");
        for (const auto& e : std::filesystem::directory_iterator(dir + "/Data/Maps"))
            std::filesystem::copy_file(e.path(),
                                       m_root + "/Data/Maps/" + e.path().filename().string());
        ASSERT_TRUE(zp::System::SetPaths(Wide(m_root + "/").c_str(), true,
                                         Wide(m_root + "/").c_str(), true));
        utils.reset(new FakeLanguageUtils(dir));
        reader = zp::make_shared<CDBReader>(utils.get());
        reader->SetWeakSelf(reader);
        utils->reader = reader.get();
        ASSERT_TRUE(reader->Create(Wide(m_root + "/WM_7_409.map").c_str(), nullptr));
        ASSERT_TRUE(reader->OpenMaps(Wide(m_root + "/cache/").c_str()));
        tools = CDBTools::Create(4, reader);
        ASSERT_TRUE(tools);
        ASSERT_GE(reader->GetMapHeaderCount(), 1u);
        mainSize = reader->GetMapHeader(0).m_Table6.m_PartSize[kBase];
        splitMainSize = reader->GetMapHeader(0).m_Table6.m_PartSize[kSplit];
        ASSERT_FALSE(Base().empty());
        ASSERT_EQ(Base().size(), Names().size());
    }
    void TearDown() override
    {
        tools.reset();
        reader.reset();
        std::filesystem::remove_all(m_root);
        zptest::PlatformTest::TearDown();
    }

    // The base entry whose range ends at end: the entry before the next one's offset.
    size_t BaseIndexOfEnd(uint64 end) const
    {
        if (end == mainSize)
            return Base().size() - 1;
        auto it = std::lower_bound(Base().begin(), Base().end(), end,
                                   [](const Entry& e, uint64 v) { return e.offset < v; });
        EXPECT_TRUE(it != Base().end() && it->offset == end);
        return static_cast<size_t>(it - Base().begin()) - 1;
    }

    // The names the base search must give: equal, or sharing the text's first bytes (at most
    // the main entry size of them).
    std::vector<std::string> Expected(const std::string& text, bool whole) const
    {
        std::vector<std::string> out;
        std::string key = whole ? text : text.substr(0, std::min(text.size(), kMainEntrySize));
        for (const std::string& n : Names())
            if (whole ? n == text : n.compare(0, key.size(), key) == 0)
                out.push_back(n);
        return out;
    }

    std::vector<std::string> BaseNames(const zp::vector<TLocIndexEntry>& got) const
    {
        std::vector<std::string> out;
        for (const TLocIndexEntry& e : got)
            out.push_back(Base()[BaseIndexOfEnd(e.end)].name);
        std::sort(out.begin(), out.end());
        return out;
    }

    // The names of the split entries inside a prefix range [start, end].
    static std::vector<std::string> SplitNames(const TLocIndexEntry& e)
    {
        std::vector<std::string> out;
        for (const Entry& s : Split())
            if (s.offset >= e.start && s.offset <= e.end)
                out.push_back(s.name);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string m_root;
    std::unique_ptr<FakeLanguageUtils> utils;
    zp::shared_ptr<CDBReader> reader;
    zp::shared_ptr<CDBTools> tools;
    uint64 mainSize = 0;
    uint64 splitMainSize = 0;
};

} // namespace loctest
