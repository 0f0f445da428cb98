// The location index searches over the writer's location fixture, against the name list the
// fixture was made from (sorted here as C strings compare) and the writer's entry offsets.

#include "LocIndexSupport.h"

namespace {

using namespace loctest;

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
            EXPECT_TRUE(
                tools->SearchLocIndexTable_Split(0, kSplit, Wide(text).c_str(), got, exact));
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
