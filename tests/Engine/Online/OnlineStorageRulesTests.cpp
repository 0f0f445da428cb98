#include "Engine/Sdk/Online/OnlineStorageRules.h"

#include "Platform/Strings/DString.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tevImpl;

namespace {

std::map<std::string, uint64_t> g_free;
std::map<std::string, bool> g_marked;

std::string Key(const zp::StringW& s) { return zp::StringA(s).GetPtr(); }
bool Marked(const zp::StringW& f) { return g_marked[Key(f)]; }
uint64_t FreeSpace(const zp::StringW& f) { return g_free[Key(f)]; }

TEST(OnlineStorageRules, FolderChoice)
{
    const zp::StringW data(u"/data/Data/Temporary/Tiles/");
    const zp::StringW res(u"/res/Data/Temporary/Tiles/");
    const uint64_t big = KStorageWantedAtStart, small = KStorageWantedAtStart - 1;
    const struct
    {
        const char* name;
        bool allowSwitch;
        bool dataMarked, resMarked;
        uint64_t dataFree, resFree;
        const char* chosen;
    } cases[] = {
        {"no switch: no space test", false, false, true, 0, big, "/data/Data/Temporary/Tiles/"},
        {"preferred has room", true, false, false, big, big, "/data/Data/Temporary/Tiles/"},
        {"preferred short, other has room", true, false, false, small, big,
         "/res/Data/Temporary/Tiles/"},
        {"both short", true, false, false, small, small, "/data/Data/Temporary/Tiles/"},
        {"other marked wins over space", true, false, true, big * 4, 0,
         "/res/Data/Temporary/Tiles/"},
        {"preferred marked", true, true, false, 0, big, "/data/Data/Temporary/Tiles/"},
        {"both marked", true, true, true, 0, big, "/data/Data/Temporary/Tiles/"},
    };
    TStorageProbe probe{Marked, FreeSpace};
    for (const auto& c : cases) {
        g_marked = {{Key(data), c.dataMarked}, {Key(res), c.resMarked}};
        g_free = {{Key(data), c.dataFree}, {Key(res), c.resFree}};
        EXPECT_EQ(c.chosen, Key(ChooseStorageFolder(data, res, c.allowSwitch, probe))) << c.name;
    }
    EXPECT_EQ(Key(data), Key(ChooseStorageFolder(data, data, true, probe)));
}

TEST(OnlineStorageRules, FreeSpaceThresholdsAreStrict)
{
    EXPECT_FALSE(StorageNeedsCleanUp(KStorageFloor));
    EXPECT_TRUE(StorageNeedsCleanUp(KStorageFloor - 1));
    EXPECT_FALSE(StorageCanResume(KStorageFloor));
    EXPECT_TRUE(StorageCanResume(KStorageFloor + 1));
}

TEST(OnlineStorageRules, CleanUpTargets)
{
    const struct
    {
        TStorageOp op;
        int64_t total;
        uint32_t limitKiB;
        int64_t target;
    } cases[] = {
        {OpMeasure, 1LL << 40, 100000, 0},
        {OpFreeSpace, 0, 0, 52428800},
        {OpEnforceLimit, 153600000, 100000, 52428800},
        {OpEnforceLimit, 204800000, 100000, 112640000},
        {OpEnforceLimit, 102400000, 100000, 0},
        {OpEnforceLimit, 1LL << 40, 0, 0},
        // A tenth of a large limit is capped at 100 MiB.
        {OpEnforceLimit, 20000000LL * 1024, 10000000, 10000000LL * 1024 + 104857600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.target, StorageCleanUpTarget(c.op, c.total, c.limitKiB))
            << c.op << " " << c.total << " " << c.limitKiB;
}

TEST(OnlineStorageRules, ClaimedFilesFirstThenOldestFirst)
{
    std::vector<TStorageFile> files = {
        {zp::StringW(u"a"), 30, false}, {zp::StringW(u"b"), 50, true},
        {zp::StringW(u"c"), 10, false}, {zp::StringW(u"d"), 20, true}};
    SortCleanUpCandidates(files);
    std::string order;
    for (const auto& f : files)
        order += Key(f.m_Path);
    EXPECT_EQ("dbca", order);
}

TEST(OnlineStorageRules, SizeIsReportedOnlyWhenItChanges)
{
    CStorageSizeReport report;
    EXPECT_FALSE(report.Take(0));
    EXPECT_TRUE(report.Take(120));
    EXPECT_FALSE(report.Take(120));
    EXPECT_TRUE(report.Take(0));
}

} // namespace
