// The path search against an independent router (Debian's routino) on the same OpenStreetMap
// sample: routes between junction nodes; the shortest lengths agree within 1% (or 30 m) on at
// least 95% of the pairs, and the quickest searches give the same route / no route answer.
// Skipped where the package or the sample is not installed.

#include "DijkstraSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

using namespace zp;
using namespace evaltest;
using namespace djktest;

namespace {

const char* kRouter = "/usr/bin/routino-router";
const char* kSplitter = "/usr/bin/planetsplitter";
const char* kShare = "/usr/share/routino";

class RoutinoPeerTest : public routetest::MapRootTest
{
protected:
    void TearDown() override
    {
        m_Search.reset();
        SetRoutingDebugFlags(0);
        routetest::MapRootTest::TearDown();
    }

    // Routino's route length in metres between two points, or -1 without a route.
    double PeerLength(const WgsPoint& a, const WgsPoint& b, bool shortest)
    {
        char command[1024];
        std::snprintf(command, sizeof(command),
                      "%s --dir=%s --profiles=%s/profiles.xml --translations=%s/translations.xml "
                      "--transport=motorcar --exact-nodes-only --%s --output-text-all "
                      "--output-stdout --lat1=%.7f --lon1=%.7f --lat2=%.7f --lon2=%.7f 2>/dev/null",
                      kRouter, m_PeerDir.c_str(), kShare, kShare,
                      shortest ? "shortest" : "quickest", a.y / 3.2e6, a.x / 3.2e6, b.y / 3.2e6,
                      b.x / 3.2e6);
        FILE* p = popen(command, "r");
        if (!p)
            return -2;
        char line[512];
        double km = -1;
        while (std::fgets(line, sizeof(line), p)) {
            if (line[0] == '#')
                continue;
            double lat, lon, segDist, segTime, totalDist;
            long node;
            char type[32];
            if (std::sscanf(line, "%lf %lf %ld%*c %31s %lf %lf %lf", &lat, &lon, &node, type,
                            &segDist, &segTime, &totalDist) == 7)
                km = totalDist;
        }
        const int rc = pclose(p);
        return rc == 0 && km >= 0 ? km * 1000.0 : -1;
    }

    // Our route's length in metres from link a's node to link b's node; offRoad tells whether
    // it uses a link of the classes the peer's car may not take (tracks, footways, paths:
    // the writer gives them no access flags).
    double OurLength(const IRoutePreferencesData& prefs, uint32 a, double fa, uint32 b, double fb,
                     bool* offRoad = nullptr)
    {
        CRouteWaypoint start(0), target(0);
        for (auto [w, l, f] :
             {std::tuple<CRouteWaypoint*, uint32, double>{&start, a, fa}, {&target, b, fb}}) {
            const GraphLink& g = graph.links[l];
            w->SetLinkId(static_cast<int64>(uint64(g.tile) << 32 | g.offset));
            w->SetLinkPosition(f);
            CCoordinate c;
            const WgsPoint& p = g.ends[f > 0.5 ? 1 : 0];
            c.SetDegrees(Vec2<double>(p.x / 3.2e6, p.y / 3.2e6));
            w->SetPosition(c);
            w->SetMatchedPosition(c);
        }
        if (!m_Search)
            m_Search.reset(new CRoutingDijkstra);
        if (!m_Search->Init(start, target, prefs, tools.get(), TDijkstraOptions(), 0) ||
            !m_Search->ComputeRoute(0) || m_Search->GetPath(true, nullptr) != 0)
            return -1;
        const TPathLinks& path = m_Search->GetPathLinks();
        double metres = 0;
        for (uint64 i = 0; i < path.Size(); ++i) {
            const TLinkKey k = path[i];
            const GraphLink& g =
                graph.links[graph.index.at({k.uiTileId, k.uiLinkIndex & 0x7FFFFFFFu})];
            const bool forward = (k.uiLinkIndex >> 31) != 0;
            if (offRoad && g.roadClass >= 6)
                *offRoad = true;
            double share = 1.0;
            if (path.Size() == 2 && path[0].uiLinkIndex == path[1].uiLinkIndex) {
                metres += g.length * (forward ? fb - fa : fa - fb);
                break;
            }
            if (i == 0)
                share = forward ? 1.0 - fa : fa;
            else if (i + 1 == path.Size())
                share = forward ? fb : 1.0 - fb;
            metres += g.length * share;
        }
        return metres;
    }

    Graph graph;
    std::string m_PeerDir;
    std::unique_ptr<CRoutingDijkstra> m_Search;
};

TEST_F(RoutinoPeerTest, OaklandShortestAndQuickest)
{
#if TARVUNE_HAVE_OSM
    if (!std::filesystem::exists(kRouter) || !std::filesystem::exists(kSplitter))
        GTEST_SKIP() << "routino is not installed";
    const std::string dir = std::string(TARVUNE_MAP_FIXTURES) + "/oakland-bit";
    InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
    ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
    ASSERT_TRUE(graph.Load(dir + "/graph.jsonl"));
    m_PeerDir = m_root + "/routino";
    std::filesystem::create_directories(m_PeerDir);
    const std::string split = "bzcat '" + std::string(TARVUNE_OSM_OAKLAND) + "' > " + m_PeerDir +
                              "/in.osm && " + kSplitter + " --dir=" + m_PeerDir +
                              " --prune-none --tagging=" + kShare + "/tagging.xml " + m_PeerDir +
                              "/in.osm > /dev/null 2>&1";
    ASSERT_EQ(std::system(split.c_str()), 0);

    // junction nodes of the roads: ends of three road links or more (class 5 or better), per
    // node a link that ends there
    std::map<std::string, int> degree;
    std::map<std::string, std::pair<uint32, double>> at;
    for (uint32 i = 0; i < graph.links.size(); ++i)
        for (int e = 0; e < 2 && graph.links[i].roadClass <= 5; ++e) {
            ++degree[graph.links[i].nodes[e]];
            at.emplace(graph.links[i].nodes[e], std::make_pair(i, e ? 1.0 : 0.0));
        }
    std::vector<std::pair<uint32, double>> junctions;
    for (const auto& [node, n] : degree)
        if (n >= 3)
            junctions.push_back(at[node]);
    ASSERT_GE(junctions.size(), 10u);

    CDefRoutingParams params;
    Request shortest;
    shortest.routeType = kRouteTypeShortest;
    TestPrefs prefsShortest(MakePrefs(&params, shortest));
    TestPrefs prefsQuickest(MakePrefs(&params, Request()));
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> pick(0, junctions.size() - 1);
    int pairs = 0, agree = 0, sameAnswer = 0, offRoadPairs = 0;
    for (int n = 0; n < 200; ++n) {
        const auto a = junctions[pick(rng)], b = junctions[pick(rng)];
        if (a == b)
            continue;
        const WgsPoint pa = graph.links[a.first].ends[a.second > 0.5 ? 1 : 0];
        const WgsPoint pb = graph.links[b.first].ends[b.second > 0.5 ? 1 : 0];
        if (pa == pb)
            continue;
        const double peer = PeerLength(pa, pb, true);
        bool offRoad = false;
        const double ours =
            OurLength(prefsShortest, a.first, a.second, b.first, b.second, &offRoad);
        if (offRoad) {
            ++offRoadPairs; // explained: a way the peer's car profile does not drive
            continue;
        }
        ++pairs;
        SCOPED_TRACE(std::to_string(a.first) + " -> " + std::to_string(b.first) + ": ours " +
                     std::to_string(ours) + " m, routino " + std::to_string(peer) + " m");
        if ((peer < 0) == (ours < 0) &&
            (peer < 0 || std::abs(peer - ours) <= std::max(30.0, 0.01 * peer)))
            ++agree;
        else
            RecordProperty("outlier-" + std::to_string(pairs),
                           std::to_string(a.first) + "->" + std::to_string(b.first) + " ours " +
                               std::to_string(ours) + " routino " + std::to_string(peer));
        const bool peerQuick = PeerLength(pa, pb, false) >= 0;
        const bool oursQuick = OurLength(prefsQuickest, a.first, a.second, b.first, b.second) >= 0;
        sameAnswer += peerQuick == oursQuick ? 1 : 0;
    }
    RecordProperty("pairs", pairs);
    RecordProperty("off-road", offRoadPairs);
    ASSERT_GT(pairs, 50);
    EXPECT_GE(agree, pairs * 95 / 100) << agree << " of " << pairs;
    EXPECT_GE(sameAnswer, pairs * 95 / 100) << sameAnswer << " of " << pairs;
#else
    GTEST_SKIP() << "python-osmnx-doc's samples are not installed";
#endif
}

} // namespace
