// The fuzzy location search over the location fixture, against an oracle that scans the name
// list: bigram hits counted per name, the distance by a plain full-matrix dynamic programme
// (insertion and deletion 1, replacement 2, swap of neighbours 1).

#include "LocIndexSupport.h"

#include <cmath>

namespace {

using namespace loctest;
using DBTools::TFuzzyCandidate;
using DBTools::TFuzzyCode;
using DBTools::TFuzzyCodes;

constexpr double kRatio = 0.5;
constexpr uint8 kMaxDistance = 4;

std::u16string U16(const std::string& s)
{
    return Wide(s);
}

std::map<uint32, uint32> Codes(const std::u16string& w)
{
    std::map<uint32, uint32> out;
    for (int i = -1; i < static_cast<int>(w.size()); ++i) {
        uint32 prev = i >= 0 ? w[i] : 0;
        uint32 next = i + 1 < static_cast<int>(w.size()) ? w[i + 1] : 0;
        ++out[next << 16 | prev];
    }
    return out;
}

uint32 Distance(const std::u16string& a, const std::u16string& b)
{
    std::vector<std::vector<uint32>> d(a.size() + 1, std::vector<uint32>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = static_cast<uint32>(i);
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = static_cast<uint32>(j);
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            uint32 v = std::min(d[i - 1][j] + 1, d[i][j - 1] + 1);
            v = std::min(v, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0u : 2u));
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return d[a.size()][b.size()];
}

uint32 Threshold(size_t len)
{
    return static_cast<uint32>(std::floor((len + 1) * kRatio + 0.5));
}
uint32 Bound(size_t len)
{
    uint32 m = static_cast<uint32>(std::floor(len * kRatio + 0.5));
    return std::min<uint32>(std::min<uint32>(m, kMaxDistance), static_cast<uint32>(len) - 1);
}

// One or two random edits of a name (insert, delete, replace, swap), on UTF-16 units.
std::u16string Edit(std::u16string w, std::mt19937& rng)
{
    int edits = 1 + static_cast<int>(rng() % 2);
    const char16_t letters[] = u"aeiostnrlkXZ";
    for (int k = 0; k < edits && w.size() > 2; ++k) {
        size_t at = rng() % w.size();
        char16_t ch = letters[rng() % 12];
        switch (rng() % 4) {
        case 0:
            w.insert(w.begin() + at, ch);
            break;
        case 1:
            w.erase(w.begin() + at);
            break;
        case 2:
            w[at] = ch;
            break;
        default:
            if (at + 1 < w.size())
                std::swap(w[at], w[at + 1]);
        }
    }
    return w;
}

class LocFuzzyTest : public LocIndexTest
{
protected:
    void SetUp() override
    {
        LocIndexTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(tools->ReadFuzzyCodeIndex(0, kBase, baseIndex));
        ASSERT_TRUE(tools->ReadFuzzyCodeIndex(0, kSplit, splitIndex));
        ASSERT_TRUE(tools->ReadFuzzyCodeIndex(0, kPacked, packedIndex));
        ASSERT_GE(baseIndex.size(), 2u);
        if (Wides().empty())
            for (const std::string& n : Names())
                Wides().push_back(U16(n));
    }
    static std::vector<std::u16string>& Wides()
    {
        static std::vector<std::u16string> v;
        return v;
    }

    bool Search(const std::u16string& text, zp::vector<DBTools::TLocIndexEntry>& out)
    {
        return tools->SearchLocIndexTable_Fuzzy(0, kBase, text.c_str(), out, baseIndex, counters,
                                                candidates, kRatio, kMaxDistance);
    }

    // The names the search must return for text: enough shared bigrams, within the bound,
    // scoring at least 75. With their scores.
    std::map<std::string, uint32> Expected(const std::u16string& text) const
    {
        std::map<std::string, uint32> out;
        auto codes = Codes(text);
        uint32 t = Threshold(text.size()), m = Bound(text.size());
        for (size_t i = 0; i < Names().size(); ++i) {
            auto mine = Codes(Wides()[i]);
            uint32 hits = 0;
            for (const auto& c : codes)
                if (mine.count(c.first))
                    hits += c.second;
            if (hits < t)
                continue;
            uint32 d = Distance(Wides()[i], text);
            uint32 score =
                (static_cast<uint32>(text.size()) - d) * 100 / static_cast<uint32>(text.size());
            if (d <= m && score >= 75)
                out[Names()[i]] = score;
        }
        return out;
    }

    static constexpr uint32 kPacked = 58; // table 57 with its posting lists in PFor blocks
    zp::vector<TFuzzyCode> baseIndex, splitIndex, packedIndex;
    zp::vector<uint32> counters;
    zp::vector<uint8> splitCounters;
    zp::vector<TFuzzyCandidate> candidates;
};

TEST_F(LocFuzzyTest, ResultsEqualTheScanOfTheNames)
{
    std::mt19937 rng(108);
    for (int n = 0; n < 60; ++n) {
        std::u16string text = Edit(Wides()[rng() % Wides().size()], rng);
        if (text.size() < 2)
            continue;
        zp::vector<DBTools::TLocIndexEntry> got;
        ASSERT_TRUE(Search(text, got));
        std::map<std::string, uint32> found;
        for (const auto& e : got) {
            EXPECT_EQ(e.fullMatch, 0);
            found[Base()[BaseIndexOfEnd(e.end)].name] = e.quality;
        }
        EXPECT_EQ(found, Expected(text)) << Utf8(text.c_str());
        for (size_t i = 0; i + 1 < got.size(); ++i)
            EXPECT_GE(got[i].quality, got[i + 1].quality);
        EXPECT_TRUE(candidates.empty());
    }
}

TEST_F(LocFuzzyTest, EditedNamesFindTheirNameWithinTheBound)
{
    std::mt19937 rng(2000);
    int found = 0, expected = 0;
    for (int n = 0; n < 2000; ++n) {
        size_t i = rng() % Wides().size();
        std::u16string text = Edit(Wides()[i], rng);
        if (text.size() < 2)
            continue;
        zp::vector<DBTools::TLocIndexEntry> got;
        ASSERT_TRUE(Search(text, got));
        const uint32 m = Bound(text.size());
        bool present = false;
        for (const auto& e : got) {
            const std::string& name = Base()[BaseIndexOfEnd(e.end)].name;
            uint32 d = Distance(U16(name), text);
            EXPECT_LE(d, m) << name;
            EXPECT_EQ(e.quality, (text.size() - d) * 100 / text.size());
            EXPECT_GE(e.quality, 75);
            present = present || name == Names()[i];
        }
        auto mine = Codes(Wides()[i]);
        uint32 hits = 0;
        for (const auto& c : Codes(text))
            hits += mine.count(c.first) ? c.second : 0;
        uint32 d = Distance(Wides()[i], text);
        if (hits >= Threshold(text.size()) && d <= m &&
            (text.size() - d) * 100 / text.size() >= 75) {
            ++expected;
            EXPECT_TRUE(present) << Names()[i] << " / " << Utf8(text.c_str());
            found += present ? 1 : 0;
        }
    }
    EXPECT_GT(expected, 300);
}

TEST_F(LocFuzzyTest, NonFuzzyResultsStayAndTheCutRemovesLowScores)
{
    // an unedited name: its own entry scores 100
    size_t i = 0;
    while (Wides()[i].size() < 8)
        ++i;
    const Entry& own = Base()[i];
    zp::vector<DBTools::TLocIndexEntry> got;
    // ahead: a non-fuzzy result at the same start as the name's own fuzzy result, and a fuzzy
    // one scoring 74 that the cut must remove
    DBTools::TLocIndexEntry plain, low;
    uint64 dataStart = 0, length = 0;
    ASSERT_TRUE(tools->FillPlaceEntryInfo(i, 0, kBase, dataStart, length));
    plain.start = dataStart;
    plain.end = dataStart + 1;
    plain.score = 0xFFFFFFFFu;
    plain.quality = 10;
    low.start = 1;
    low.end = 2;
    low.score = 3;
    low.quality = 74;
    ASSERT_TRUE(got.push_back(plain));
    ASSERT_TRUE(got.push_back(low));
    ASSERT_TRUE(Search(Wides()[i], got));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].start, dataStart);
    EXPECT_EQ(got[0].score, 0xFFFFFFFFu); // the non-fuzzy one won the duplicate
    EXPECT_EQ(got[0].quality, 10);
    for (const auto& e : got) {
        EXPECT_NE(e.start, 1u);
        if (e.score != 0xFFFFFFFFu) {
            EXPECT_GE(e.quality, 75);
        }
    }
    (void)own;
}

TEST_F(LocFuzzyTest, SplitFormFindsUneditedNames)
{
    std::map<uint64, std::string> at;
    for (const Entry& e : Split())
        at[e.offset] = e.name;
    std::mt19937 rng(5);
    for (int n = 0; n < 300; ++n) {
        const std::u16string& text = Wides()[rng() % Wides().size()];
        if (text.size() < 3)
            continue;
        zp::vector<DBTools::TLocIndexEntry> got, packed;
        ASSERT_TRUE(tools->SearchLocIndexTable_Fuzzy_Split(0, false, kSplit, text.c_str(), got,
                                                           splitIndex, splitCounters, candidates,
                                                           kRatio, kMaxDistance));
        // the block form of the same lists gives the same entries (its main table is a copy)
        ASSERT_TRUE(tools->SearchLocIndexTable_Fuzzy_Split(0, true, kPacked, text.c_str(), packed,
                                                           packedIndex, splitCounters, candidates,
                                                           kRatio, kMaxDistance));
        ASSERT_EQ(packed.size(), got.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(packed[k].start, got[k].start);
            EXPECT_EQ(packed[k].quality, got[k].quality);
            EXPECT_EQ(packed[k].table, kPacked);
        }
        bool own = false;
        for (const auto& e : got) {
            ASSERT_TRUE(at.count(e.start)) << e.start;
            EXPECT_EQ(e.end, e.start);
            EXPECT_GT(e.quality, 75);
            EXPECT_GE(e.score, Threshold(text.size()));
            own = own || (at[e.start] == Utf8(text.c_str()) && e.quality == 100);
        }
        EXPECT_TRUE(own) << Utf8(text.c_str());
    }
}

TEST_F(LocFuzzyTest, EntriesStartCountingOnlyWhileEnoughPairsRemain)
{
    // z: the pair "Oa"; the codes 1, 2 and 3 sort before it and are in no name
    const uint32 z = uint32('a') << 16 | 'O';
    size_t listed = 0;
    for (const std::u16string& w : Wides())
        listed += Codes(w).count(z);
    ASSERT_GT(listed, 0u);
    const uint32 n = baseIndex.size() - 1;
    const uint32 entries = reader->GetMapHeader(0).m_PartValues[kBase];
    struct Case
    {
        std::vector<uint32> before; // codes of multiplicity 1 ahead of z
        size_t kept;
    } cases[] = {
        {{1, 2}, listed}, // remaining 5 - 2 = 3 when z comes: its entries start at 3
        {{1, 2, 3}, 0},   // remaining 2: none starts
    };
    for (const Case& c : cases) {
        TFuzzyCodes codes;
        for (uint32 code : c.before)
            ASSERT_TRUE(codes.insert(code, 1u).second);
        ASSERT_TRUE(codes.insert(z, 3u).second);
        DBReader::TReadBuffer buffer(*reader);
        uint8* records = nullptr;
        uint8* exceptions = nullptr;
        ASSERT_TRUE(CDBTools::AllocateFuzzyMainBuffer(codes, n, baseIndex.begin(), buffer, records,
                                                      exceptions));
        ASSERT_TRUE(counters.resize(entries + 1));
        std::fill(counters.begin(), counters.end(), 0u);
        uint32 remaining = 5;
        ASSERT_TRUE(tools->CollectFuzzyCandidates_ByFrequency(
            codes, 0, kBase, baseIndex.begin(), n, records, counters, entries, remaining, 3));
        EXPECT_EQ(remaining, c.kept);
    }
}

TEST_F(LocFuzzyTest, EdgeInputsFail)
{
    zp::vector<DBTools::TLocIndexEntry> got;
    EXPECT_FALSE(Search(u"a", got));
    zp::vector<TFuzzyCode> none;
    EXPECT_FALSE(tools->SearchLocIndexTable_Fuzzy(0, kBase, u"abc", got, none, counters, candidates,
                                                  kRatio, kMaxDistance));
    // no code of the text in the index: nothing, and true
    EXPECT_TRUE(Search(u"\x4E00\x4E01\x4E02", got));
    EXPECT_TRUE(got.empty());
}

// --- the steps on their own ---

class LocFuzzySteps : public zptest::PlatformTest
{
};

TEST_F(LocFuzzySteps, CodesOfAWord)
{
    struct Case
    {
        const char16_t* word;
        std::map<uint32, uint32> codes;
    } cases[] = {
        {u"ab", {{uint32('a') << 16, 1}, {uint32('b') << 16 | 'a', 1}, {uint32('b'), 1}}},
        {u"aaa", {{uint32('a') << 16, 1}, {uint32('a') << 16 | 'a', 2}, {uint32('a'), 1}}},
    };
    for (const Case& c : cases) {
        TFuzzyCodes codes;
        uint32 count = 0;
        std::u16string w = c.word;
        ASSERT_TRUE(
            CDBTools::FormFuzzyCodesMap(w.c_str(), static_cast<uint32>(w.size()), codes, count));
        EXPECT_EQ(count, w.size() + 1);
        std::map<uint32, uint32> got;
        for (const auto& kv : codes)
            got[kv.first] = kv.second;
        EXPECT_EQ(got, c.codes);
    }
}

TEST_F(LocFuzzySteps, EnoughCodesCountsOnlyIndexedCodesUnsigned)
{
    // codes above 0x7FFFFFFF sort and are found unsigned
    TFuzzyCode index[] = {{0, 5}, {4, 0x80000001u}, {9, 0xFFFFFFF0u}, {12, 0xFFFFFFFFu}};
    TFuzzyCodes codes;
    ASSERT_TRUE(codes.insert(0x80000001u, 2u).second);
    ASSERT_TRUE(codes.insert(7u, 5u).second); // not indexed
    ASSERT_TRUE(codes.insert(0xFFFFFFF0u, 1u).second);
    EXPECT_TRUE(CDBTools::HasEnoughFuzzyCodes(codes, 3, index, 3));
    EXPECT_FALSE(CDBTools::HasEnoughFuzzyCodes(codes, 3, index, 4));
    EXPECT_FALSE(CDBTools::HasEnoughFuzzyCodes(codes, 0, index, 0));
    TFuzzyCodes empty;
    EXPECT_TRUE(CDBTools::HasEnoughFuzzyCodes(empty, 3, index, 0));
    EXPECT_FALSE(CDBTools::HasEnoughFuzzyCodes(empty, 3, index, 1));
}

} // namespace
