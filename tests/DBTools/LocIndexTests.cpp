// The location index searches over the writer's location fixture, against the name list the
// fixture was made from (sorted here as C strings compare) and the writer's entry offsets.

#include "../DBReader/DBReaderTestSupport.h"

#include "DBTools/DBTools.h"

#include "Platform/Utils/System.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace {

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
            auto& table = row[0] == "0" ? Base() : Split();
            table.push_back({std::stoull(row[2]), row[3]});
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

// A prefix of name cut at a UTF-8 character boundary, of 1 to all of its characters.
std::string RandomPrefix(const std::string& name, std::mt19937& rng)
{
    std::vector<size_t> cuts;
    for (size_t i = 1; i <= name.size(); ++i)
        if (i == name.size() || (static_cast<uint8_t>(name[i]) & 0xC0) != 0x80)
            cuts.push_back(i);
    return name.substr(0, cuts[rng() % cuts.size()]);
}

TEST_F(LocIndexTest, EveryNameIsFoundWholeWithItsRange)
{
    for (size_t i = 0; i < Names().size(); ++i) {
        const std::string& name = Names()[i];
        zp::vector<TLocIndexEntry> got;
        ASSERT_TRUE(tools->SearchLocIndexTable(0, kBase, Wide(name).c_str(), got, 1)) << name;
        ASSERT_EQ(got.size(), 1u) << name;
        const TLocIndexEntry& e = got[0];
        EXPECT_EQ(e.fullMatch, 1);
        EXPECT_EQ(e.dotName, name[0] == '.' ? 1 : 0);
        EXPECT_EQ(e.table, kBase);
        EXPECT_EQ(e.score, 0xFFFFFFFFu);
        EXPECT_EQ(e.quality, 100);
        EXPECT_EQ(BaseIndexOfEnd(e.end), i) << name;
        EXPECT_EQ(e.end, i + 1 < Base().size() ? Base()[i + 1].offset : mainSize);
        EXPECT_GT(e.start, Base()[i].offset); // past the name
        // the place data: the same range
        uint64 offset = 0, length = 0;
        ASSERT_TRUE(tools->FillPlaceEntryInfo(i, 0, kBase, offset, length));
        EXPECT_EQ(offset, e.start);
        EXPECT_EQ(offset + length, e.end);
    }
}

TEST_F(LocIndexTest, RandomPrefixesGiveTheOraclesNamesInOrder)
{
    std::mt19937 rng(26);
    for (int n = 0; n < 2000; ++n) {
        std::string text = RandomPrefix(Names()[rng() % Names().size()], rng);
        zp::vector<TLocIndexEntry> got;
        ASSERT_TRUE(tools->SearchLocIndexTable(0, kBase, Wide(text).c_str(), got, 0)) << text;
        EXPECT_EQ(BaseNames(got), Expected(text, false)) << text;
        for (size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_FALSE(DBTools::LocIndexEntryBefore(got[i + 1], got[i])) << text;
        for (const TLocIndexEntry& e : got)
            EXPECT_EQ(e.fullMatch, Base()[BaseIndexOfEnd(e.end)].name == text ? 1 : 0);
        // the split table holds the same names under the prefix
        zp::vector<TLocIndexEntry> split;
        ASSERT_TRUE(tools->SearchLocIndexTable_Split(0, kSplit, Wide(text).c_str(), split, false));
        ASSERT_EQ(split.size(), 1u) << text;
        // (a longer text: the base search compares only its first bytes, the split walk all)
        std::vector<std::string> base = BaseNames(got), inRange = SplitNames(split[0]);
        if (text.size() <= kMainEntrySize)
            EXPECT_EQ(inRange, base) << text;
        else
            EXPECT_TRUE(std::includes(base.begin(), base.end(), inRange.begin(), inRange.end()));
        EXPECT_FALSE(inRange.empty());
    }
}

TEST_F(LocIndexTest, TextsBetweenNamesFindNothing)
{
    std::mt19937 rng(7);
    int tried = 0;
    for (int n = 0; n < 500; ++n) {
        std::string text = Names()[rng() % Names().size()] + "\x01";
        if (!Expected(text, false).empty())
            continue;
        ++tried;
        for (int mode : {0, 1}) {
            zp::vector<TLocIndexEntry> got;
            EXPECT_TRUE(tools->SearchLocIndexTable(0, kBase, Wide(text).c_str(), got, mode));
            EXPECT_TRUE(got.empty()) << text;
        }
        for (bool exact : {false, true}) {
            zp::vector<TLocIndexEntry> got;
            EXPECT_TRUE(tools->SearchLocIndexTable_Split(0, kSplit, Wide(text).c_str(), got,
                                                         exact));
            EXPECT_TRUE(got.empty()) << text;
        }
    }
    EXPECT_GT(tried, 150); // names of 12 bytes and more share their first 12 with the text
    zp::vector<TLocIndexEntry> got;
    EXPECT_TRUE(tools->SearchLocIndexTable(0, kBase, u"", got, 0));
    EXPECT_TRUE(got.empty());
}

TEST_F(LocIndexTest, SplitExactSearchFindsEveryNamesEntry)
{
    std::map<std::string, uint64> where;
    for (const Entry& e : Split())
        where[e.name] = e.offset;
    std::mt19937 rng(3);
    for (int n = 0; n < 3000; ++n) {
        const std::string& name = Names()[rng() % Names().size()];
        zp::vector<TLocIndexEntry> got;
        ASSERT_TRUE(tools->SearchLocIndexTable_Split(0, kSplit, Wide(name).c_str(), got, true));
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_EQ(got[0].start, where[name]) << name;
        EXPECT_EQ(got[0].fullMatch, 1);
        EXPECT_EQ(got[0].dotName, name[0] == '.' ? 1 : 0);
    }
    // internal place keys
    for (uint32 id = 1; id <= 300; ++id) {
        uint64 offset = 0;
        ASSERT_TRUE(tools->FillPlaceEntryInfo_Split(id, 0, kSplit, offset)) << id;
        EXPECT_EQ(offset, where[".x" + std::to_string(id)]);
    }
    uint64 offset = 0;
    EXPECT_FALSE(tools->FillPlaceEntryInfo_Split(100000, 0, kSplit, offset));
}

TEST_F(LocIndexTest, SplitRangeOfTheLastNamesEndsBeforeTheTableEnd)
{
    // the last name's first character: its range runs to the table's last byte
    std::u16string last = Wide(Split().back().name);
    zp::vector<TLocIndexEntry> got;
    ASSERT_TRUE(tools->SearchLocIndexTable_Split(0, kSplit, last.substr(0, 1).c_str(), got, false));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].end, splitMainSize - 1);
}

TEST_F(LocIndexTest, BadArgumentsFail)
{
    zp::vector<TLocIndexEntry> got;
    EXPECT_FALSE(tools->SearchLocIndexTable(9, kBase, u"a", got, 0));
    EXPECT_FALSE(tools->SearchLocIndexTable(0, 60, u"a", got, 0));
    EXPECT_FALSE(tools->SearchLocIndexTable_Split(9, kSplit, u"a", got, false));
    uint64 o = 0, l = 0;
    EXPECT_FALSE(tools->FillPlaceEntryInfo(Base().size(), 0, kBase, o, l));
    // a table without data: nothing, and true
    EXPECT_TRUE(tools->SearchLocIndexTable(0, 5, u"a", got, 0));
    EXPECT_TRUE(tools->SearchLocIndexTable_Split(0, 5, u"a", got, false));
    EXPECT_TRUE(got.empty());
}

TEST_F(LocIndexTest, ReadWindowIsReusedAndGrowsToTheAskedSize)
{
    const DBReader::TMapEntry& e = reader->GetMapHeader(0);
    DBTools::CLocIndexReads reads(*reader, tools->GetCustomization(), e.m_Region,
                                  e.m_Tables[4].m_PartOffset[kSplit]);
    ASSERT_TRUE(reads.ReadBaseTableBytes(15, 0));
    EXPECT_EQ(reads.Capacity(), 15u);
    const uint8* first = reads.Cursor();
    ASSERT_TRUE(reads.ReadBaseTableBytes(5, 3));
    EXPECT_EQ(reads.Capacity(), 15u);
    EXPECT_EQ(reads.Cursor(), first);
    ASSERT_TRUE(reads.ReadBaseTableBytes(20, 0));
    EXPECT_EQ(reads.Capacity(), 20u);
    // past the table: a failed read
    EXPECT_FALSE(reads.ReadBaseTableBytes(10, e.m_Tables[4].m_Total + 100));
}

TEST_F(LocIndexTest, IndirectValueFollowsThePairIntoTheNextRecord)
{
    const DBReader::TMapEntry& e = reader->GetMapHeader(0);
    DBTools::CLocIndexReads reads(*reader, tools->GetCustomization(), e.m_Region,
                                  e.m_Tables[4].m_PartOffset[kBase]);
    // The base table is 8-byte words: at word 0 the bytes of entry 0's offset (0) give the pair
    // (0, 0), which points at the next record's start, word 1: entry 1's offset, whose low
    // 7 bits are the varint when it is below 128.
    ASSERT_LT(Base()[1].offset, 128u);
    reads.recordOffsets.push_back(0);
    reads.recordOffsets.push_back(8);
    reads.recordIndex = 0;
    EXPECT_EQ(reads.ReadIndirectValue(0), Base()[1].offset != 0);
    EXPECT_EQ(reads.u32Value, 0u);
    EXPECT_EQ(reads.u64Value, Base()[1].offset);
    // no record after the last: false
    reads.recordIndex = 1;
    EXPECT_FALSE(reads.ReadIndirectValue(0));
}

// --- the result order ---

TEST(LocIndexOrder, TheFirstDifferenceDecides)
{
    auto make = [](uint8 full, uint32 score, uint64 start, uint64 end, uint32 table) {
        TLocIndexEntry e;
        e.fullMatch = full;
        e.score = score;
        e.start = start;
        e.end = end;
        e.table = table;
        return e;
    };
    struct Case
    {
        TLocIndexEntry a, b;
        bool before, after;
    } cases[] = {
        // equal but start: the smaller start first
        {make(0, 7, 10, 20, 1), make(0, 7, 30, 40, 1), true, false},
        // a longer range first, whatever the start
        {make(0, 7, 50, 80, 1), make(0, 7, 0, 10, 1), true, false},
        // full match with score 0 before a prefix match with the highest score
        {make(1, 0, 0, 1, 0), make(0, 0xFFFFFFFFu, 0, 100, 9), true, false},
        // the larger score
        {make(0, 0xFFFFFFFFu, 0, 1, 0), make(0, 5, 0, 100, 0), true, false},
        // the larger table
        {make(0, 7, 0, 10, 3), make(0, 7, 0, 10, 2), true, false},
        // equal in all five: equivalent
        {make(1, 7, 5, 9, 2), make(1, 7, 5, 9, 2), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DBTools::LocIndexEntryBefore(c.a, c.b), c.before);
        EXPECT_EQ(DBTools::LocIndexEntryBefore(c.b, c.a), c.after);
    }
}

} // namespace
