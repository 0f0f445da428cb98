// The path search's debug logs and draw dump: the folder, segment headers and resets, read
// statistics, queue lines, route penalties, the dump of links read, settled and met over the
// writer's evaluator grid, and the loader with its failures.

#include "LinkEvalSupport.h"
#include "RouteMapSupport.h"

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace zp;
using namespace evaltest;
using routetest::Wide;

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class DebugLogTest : public routetest::MapRootTest
{
protected:
    void SetUp() override
    {
        routetest::MapRootTest::SetUp();
        folder = m_root + "/dbg";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(RoutingDbg::SetDebugFolder(Wide(folder).c_str()));
    }
    void TearDown() override
    {
        RoutingDbg::ResetDebugLogs(false);
        RoutingDbg::SetDebugFolder(u"");
        routetest::MapRootTest::TearDown();
    }
    std::string File(const char* name) const { return ReadText(folder + "/" + name); }
    std::string folder;
};

TEST_F(DebugLogTest, FolderAndSegments)
{
    EXPECT_EQ(RoutingDbg::GetDebugFolder().GetLength(), Wide(folder).size() + 1); // with '/'
    // A folder that does not fit the buffer is refused; the old one stays.
    const std::u16string tooLong(300, u'a');
    EXPECT_FALSE(RoutingDbg::SetDebugFolder(tooLong.c_str()));
    EXPECT_EQ(RoutingDbg::GetDebugFolder().GetLength(), Wide(folder).size() + 1);

    RoutingDbg::ResetDebugLogs(true);
    for (int segment = 0; segment < 2; ++segment) {
        RoutingDbg::OpenDebugLog(nullptr);
        ASSERT_NE(RoutingDbg::GetDebugLog(), nullptr);
        RoutingDbg::CloseDebugLog();
        EXPECT_EQ(RoutingDbg::GetDebugLog(), nullptr);
    }
    EXPECT_EQ(File("FavLinks.txt"), "Segment 1\r\nSegment 2\r\n");
    // Every file lies in the folder, and nowhere else under the root.
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_root))
        if (e.is_regular_file()) {
            EXPECT_EQ(e.path().parent_path().string(), folder) << e.path();
            ++files;
        }
    EXPECT_EQ(files, 8);
    // The next calculation deletes the files and numbers from 1 again.
    RoutingDbg::ResetDebugLogs(true);
    EXPECT_FALSE(std::filesystem::exists(folder + "/FavLinks.txt"));
    RoutingDbg::OpenDebugLog(nullptr);
    RoutingDbg::CloseDebugLog();
    EXPECT_EQ(File("FavLinks.txt"), "Segment 1\r\n");

    // Without a folder nothing is created.
    ASSERT_TRUE(RoutingDbg::SetDebugFolder(u""));
    RoutingDbg::OpenDebugLog(nullptr);
    EXPECT_EQ(RoutingDbg::GetDebugLog(), nullptr);
    EXPECT_FALSE(IsRoutingDebugLogActive());
}

TEST_F(DebugLogTest, StatisticsQueuesAndPenalties)
{
    RoutingDbg::ResetDebugLogs(true);
    RoutingDbg::OpenDebugLog(nullptr);
    CRoutingDbgLog* log = RoutingDbg::GetDebugLog();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(IsRoutingDebugLogActive());
    log->OnLinkRead(false, 2, 100, true);
    log->OnLinkRead(false, 2, 100, true); // a duplicate
    log->OnLinkRead(true, 0, 200, false);
    log->OnLinkRead(false, 0, 2147483647u, true); // the invalid id is not counted
    log->PauseLinkReads();
    log->OnLinkRead(false, 1, 300, true);
    TOpenEdge e;
    e.m_uiTile = 5;
    e.m_uiLink = 0x80000007u;
    e.m_uiCost = 160;
    log->OnPQRemove(true, e, TLinkKey{5, 0x80000007u}, nullptr);
    log->OnPQRemove(false, e, TLinkKey{5, 7}, nullptr);
    log->OnPQInsert(true, 320, e, nullptr, true);
    // Path a -> b -> c; a penalty logged for b -> c (forward: parent then element).
    TSetlEdge b{5, 0x80000008u, nullptr, 0};
    TOpenEdge c;
    c.m_uiTile = 5;
    c.m_uiLink = 0x80000009u;
    c.m_pParent = &b;
    log->OnSearchPenalty(c, 33, 10, 20, true, 0);
    deque<TLinkKey> path;
    path.push_back(TLinkKey{5, 0x80000007u});
    path.push_back(TLinkKey{5, 0x80000008u});
    path.push_back(TLinkKey{5, 0x80000009u});
    log->WriteRoutePenalties(path, 1600);
    deque<TLinkKey> none;
    none.push_back(TLinkKey{6, 1});
    log->WriteRoutePenalties(none, 320);
    RoutingDbg::CloseDebugLog();

    const std::string stats = File("Log.txt");
    EXPECT_NE(stats.find("Total Read          : 3\n"), std::string::npos) << stats;
    EXPECT_NE(stats.find("Unique Read         : 2\n"), std::string::npos);
    EXPECT_NE(stats.find("Duplicate Read      : 1\n"), std::string::npos);
    EXPECT_NE(stats.find("UF Links Read       : 1\n"), std::string::npos);
    EXPECT_NE(stats.find("Layer[2] Read       : 2\n"), std::string::npos);
    const std::string fwd = File("Log_PqFwd.txt"), rev = File("Log_PqRev.txt");
    EXPECT_NE(fwd.find("------PQ Remove: (0:10)\t\t         0 <-          5\t\t         0 <-          7\n"),
              std::string::npos)
        << fwd;
    EXPECT_NE(rev.find("         7*\n"), std::string::npos) << rev;
    EXPECT_NE(fwd.find("+UFC+PQ Insert: (0:20)"), std::string::npos);
    const std::string penalties = File("TrafPenalties.txt");
    const uint64 bId = (uint64(5) << 32) | 8, cId = (uint64(5) << 32) | 9;
    const std::string penaltyLine =
        "10\t20\t" + std::to_string(bId) + " > " + std::to_string(cId) + "\t33\t0";
    EXPECT_NE(penalties.find(penaltyLine + "\r\nTot route penalty: 33 from total 100\r\n" +
                             penaltyLine + "\r\n"),
              std::string::npos)
        << penalties;
    EXPECT_NE(penalties.find("Tot route penalty: 0 from total 20\r\n"), std::string::npos);
}

TEST_F(DebugLogTest, DrawDumpAndLoader)
{
    const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit";
    InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
    ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
    std::ifstream in(dir + "/graph.jsonl");
    std::string line;
    std::vector<std::pair<uint32, uint32>> keys;
    while (keys.size() < 2 && std::getline(in, line))
        keys.emplace_back(static_cast<uint32>(std::stoul(line.substr(line.find("\"tile\": ") + 8))),
                          static_cast<uint32>(std::stoul(line.substr(line.find("\"offset\": ") + 10))));
    RoutingDbg::ResetDebugLogs(true);
    RoutingDbg::OpenDebugLog(tools.get());
    CRoutingDbgLog* log = RoutingDbg::GetDebugLog();
    ASSERT_NE(log, nullptr);
    const uint64 a = (uint64(keys[0].first) << 32) | keys[0].second;
    const uint64 b = (uint64(keys[1].first) << 32) | keys[1].second;
    log->OnLinkRead(false, 0, a, true);
    log->OnLinkRead(false, 0, b, false);
    TOpenEdge e;
    e.m_uiTile = keys[0].first;
    e.m_uiLink = 0x80000000u | keys[0].second;
    e.m_uiCost = 32;
    e.m_iKey = 64;
    log->OnSettled(true, e, 48);
    log->OnSettled(true, e, 99); // a second settlement changes nothing
    TSetlEdgeExtPool pool;
    TSetlEdge meet{keys[1].first, keys[1].second, nullptr, 0};
    ASSERT_TRUE(meet.SetCostAndParent(true, 20, nullptr, pool));
    ASSERT_TRUE(meet.SetCostAndParent(false, 22, nullptr, pool));
    log->OnMeetLink(meet);
    log->PauseLinkReads();
    log->DumpDrawInfo();
    RoutingDbg::CloseDebugLog();

    const std::string dump = File("Path_Dijsktra.txt");
    EXPECT_NE(dump.find(" Uid:" + std::to_string(a) +
                        " Dir:1 Parent:0 StartCost:32[2] SelfCost:16[1] CostA*:32[2]\r\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find(") \r\n"), std::string::npos); // read, never settled: an empty text
    std::vector<RoutingDbg::TProgressLink> links;
    std::vector<RoutingDbg::TMeetLink> meets;
    ASSERT_EQ(RoutingDbg::LoadDjkDrawInfo(
                  [&](const RoutingDbg::TProgressLink& l, uint32) {
                      links.push_back(l);
                      return true;
                  },
                  [&](const RoutingDbg::TMeetLink& m) {
                      meets.push_back(m);
                      return true;
                  }),
              0);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FALSE(links[0].bAggregated);
    EXPECT_TRUE(links[0].bForward);
    EXPECT_GE(links[0].arrPoints.size(), 2u);
    EXPECT_EQ(links[0].strText, "Uid:" + std::to_string(a) +
                                    " Parent:0 StartCost:32[2] SelfCost:16[1] CostA*:32[2]");
    EXPECT_TRUE(links[1].strText.empty());
    ASSERT_EQ(meets.size(), 1u);
    EXPECT_EQ(meets[0].strText, "1. 42");

    // Loader failures: an unknown type, an odd point list, a missing meet file, a refusal.
    auto all = [](const RoutingDbg::TProgressLink&, uint32) { return true; };
    auto anyMeet = [](const RoutingDbg::TMeetLink&) { return true; };
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << text;
    };
    write("Path_Dijsktra.txt", "Type:XX Geo:(1,2)(3,4) \r\n");
    EXPECT_EQ(RoutingDbg::LoadDjkDrawInfo(all, anyMeet), -15);
    write("Path_Dijsktra.txt", "Type:QV Geo:(1,2)(3) \r\n");
    EXPECT_EQ(RoutingDbg::LoadDjkDrawInfo(all, anyMeet), -15);
    write("Path_Dijsktra.txt", "Type:UF Geo:(1,2)(3,4) Dir:0 Uid:5\r\n");
    write("Meet_Dijsktra.txt", "77 : 42 : 100, 200\r\n");
    meets.clear();
    links.clear();
    EXPECT_EQ(RoutingDbg::LoadDjkDrawInfo(
                  [&](const RoutingDbg::TProgressLink& l, uint32 percent) {
                      links.push_back(l);
                      EXPECT_EQ(percent, 100u);
                      return true;
                  },
                  [&](const RoutingDbg::TMeetLink& m) {
                      meets.push_back(m);
                      return true;
                  }),
              0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0].bAggregated);
    EXPECT_EQ(links[0].arrPoints.size(), 2u);
    ASSERT_EQ(meets.size(), 1u);
    EXPECT_EQ(meets[0].strText, "1. 42");
    EXPECT_EQ(meets[0].point, std::make_pair(100, 200));
    EXPECT_EQ(RoutingDbg::LoadDjkDrawInfo([](const RoutingDbg::TProgressLink&, uint32) { return false; },
                                          anyMeet),
              -15);
    std::filesystem::remove(folder + "/Meet_Dijsktra.txt");
    links.clear();
    EXPECT_EQ(RoutingDbg::LoadDjkDrawInfo(
                  [&](const RoutingDbg::TProgressLink& l, uint32) {
                      links.push_back(l);
                      return true;
                  },
                  anyMeet),
              -6);
    EXPECT_EQ(links.size(), 1u);
}

} // namespace
