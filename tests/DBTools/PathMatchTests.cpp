// Route geometry to link paths on real networks: random connected link chains of the OSM sample
// maps are turned into noisy route geometries, encoded with the standard 1e-5 polyline
// algorithm by Python, decoded and matched back; the result must be the chain with its
// directions. The walks know the network only through the reader's route records.

#include "MapQueriesSupport.h"

#include "DBTools/TextHelpers.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace mqtest;
using DBTools::CDBTools;

namespace {

using TRef = CDBTools::TLinkRef;

struct GraphLink
{
    uint32 tile = 0, offset = 0, flags = 0;
    std::vector<std::pair<uint32, uint32>> start, end; // (offset, tile) at each end
    std::vector<zp::WgsPoint> points;
};

struct Step
{
    uint64 key;
    bool forward;
};

uint64 Key(uint32 tile, uint32 offset)
{
    return static_cast<uint64>(tile) << 32 | offset;
}

bool Has(const std::vector<std::pair<uint32, uint32>>& list, uint32 tile, uint32 offset)
{
    for (const auto& c : list)
        if (c.first == offset && c.second == tile)
            return true;
    return false;
}

// The standard encoding, in Python, of one geometry per input line ("lat lon ..." in degrees).
std::vector<std::string> EncodeWithPython(const std::string& dir,
                                          const std::vector<std::vector<zp::WgsPoint>>& lines)
{
    const std::string in = dir + "/geometries.txt", out = dir + "/encoded.txt",
                      script = dir + "/encode.py";
    {
        std::ofstream s(script);
        s << "import sys\n"
             "def enc(v):\n"
             "    v = ~(v << 1) if v < 0 else v << 1\n"
             "    o = ''\n"
             "    while v >= 0x20:\n"
             "        o += chr((0x20 | (v & 0x1f)) + 63); v >>= 5\n"
             "    return o + chr(v + 63)\n"
             "with open(sys.argv[1]) as f, open(sys.argv[2], 'w') as g:\n"
             "    for line in f:\n"
             "        n = [float(x) for x in line.split()]\n"
             "        prev, text = (0, 0), ''\n"
             "        for i in range(0, len(n), 2):\n"
             "            p = (round(n[i] * 1e5), round(n[i + 1] * 1e5))\n"
             "            text += enc(p[0] - prev[0]) + enc(p[1] - prev[1]); prev = p\n"
             "        g.write(text + '\\n')\n";
        std::ofstream f(in);
        f.precision(10);
        for (const auto& l : lines) {
            for (const zp::WgsPoint& p : l)
                f << p.y / 3200000.0 << " " << p.x / 3200000.0 << " ";
            f << "\n";
        }
    }
    const std::string cmd = std::string(TARVUNE_PYTHON3) + " -B " + script + " " + in + " " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> encoded;
    std::ifstream r(out);
    std::string line;
    while (std::getline(r, line))
        encoded.push_back(line);
    return encoded;
}

class PathMatch : public MapQueriesTest
{
protected:
    // The route records of every oracle link, read through the tools.
    bool LoadGraph()
    {
        graph.clear();
        TLinkRoutingDataEx r(reader);
        for (const OracleLink& l : links) {
            if (!tools->ReadLinkRouteData(r, Key(l.tile, l.offset)))
                return false;
            GraphLink g;
            g.tile = l.tile;
            g.offset = l.offset;
            g.flags = r.dwRouteFlags;
            g.points = l.points;
            for (uint32 i = 0; i < uint32(r.nbStartConnections) + r.nbEndConnections; ++i)
                (i < r.nbStartConnections ? g.start : g.end)
                    .push_back({r.aConnections[i].dwRef, r.aConnections[i].dwTileId});
            graph[Key(l.tile, l.offset)] = g;
        }
        return !graph.empty();
    }

    bool Allowed(const GraphLink& g, bool forward, int mode) const
    {
        const uint32 access[] = {0, 0x200, 0x80, 0x20, 0x08};
        if (g.flags & access[mode])
            return false;
        if (mode == 1 || mode == 2)
            return forward ? !(g.flags & 2) : !(g.flags & 1);
        return true;
    }

    // A random chain of distinct connected links (mode 1: one-ways only forward).
    std::vector<Step> Walk(std::mt19937& rng, uint32 wanted, int mode) const
    {
        std::uniform_int_distribution<size_t> pick(0, links.size() - 1);
        const OracleLink& l = links[pick(rng)];
        const GraphLink& first = graph.at(Key(l.tile, l.offset));
        std::vector<Step> chain;
        bool forward = rng() & 1;
        if (!Allowed(first, forward, mode))
            forward = !forward;
        if (!Allowed(first, forward, mode) || first.points.size() < 2)
            return chain;
        chain.push_back({Key(l.tile, l.offset), forward});
        std::set<uint64> seen{chain[0].key};
        while (chain.size() < wanted) {
            const GraphLink& cur = graph.at(chain.back().key);
            const auto& exits = chain.back().forward ? cur.end : cur.start;
            std::vector<Step> options;
            for (const auto& c : exits) {
                auto it = graph.find(Key(c.second, c.first));
                if (it == graph.end() || seen.count(it->first))
                    continue;
                const GraphLink& n = it->second;
                const bool atStart = Has(n.start, cur.tile, cur.offset);
                const bool atEnd = Has(n.end, cur.tile, cur.offset);
                if (atStart == atEnd || n.points.size() < 2 || !Allowed(n, atStart, mode))
                    continue;
                options.push_back({it->first, atStart});
            }
            if (options.empty())
                break;
            const Step s = options[rng() % options.size()];
            chain.push_back(s);
            seen.insert(s.key);
        }
        return chain;
    }

    // The chain's points in travel order, each moved up to 2 m (64 units) at random.
    std::vector<zp::WgsPoint> Geometry(const std::vector<Step>& chain, std::mt19937& rng,
                                       double noise) const
    {
        std::vector<zp::WgsPoint> pts;
        for (const Step& s : chain) {
            std::vector<zp::WgsPoint> p = graph.at(s.key).points;
            if (!s.forward)
                std::reverse(p.begin(), p.end());
            for (const zp::WgsPoint& q : p)
                if (pts.empty() || !(pts.back() == q))
                    pts.push_back(q);
        }
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (zp::WgsPoint& q : pts) {
            double dx, dy;
            do {
                dx = u(rng);
                dy = u(rng);
            } while (dx * dx + dy * dy > 1.0);
            q.x += static_cast<int32>(std::lround(dx * noise));
            q.y += static_cast<int32>(std::lround(dy * noise));
        }
        return pts;
    }

    // Consecutive links of out connect: the next one at the exit end of the one before.
    bool Connected(const zp::deque<TRef>& out) const
    {
        for (uint64 i = 1; i < out.size(); ++i) {
            auto a = graph.find(Key(out[i - 1].second, out[i - 1].first & 0x7FFFFFFF));
            auto b = graph.find(Key(out[i].second, out[i].first & 0x7FFFFFFF));
            if (a == graph.end() || b == graph.end())
                return false;
            const bool aForward = out[i - 1].first >> 31, bForward = out[i].first >> 31;
            const auto& exits = aForward ? a->second.end : a->second.start;
            const auto& entries = bForward ? b->second.start : b->second.end;
            if (!Has(exits, b->second.tile, b->second.offset) ||
                !Has(entries, a->second.tile, a->second.offset))
                return false;
        }
        return true;
    }

    static bool Equal(const zp::deque<TRef>& out, const std::vector<Step>& chain)
    {
        if (out.size() != chain.size())
            return false;
        for (size_t i = 0; i < chain.size(); ++i)
            if (out[i].second != uint32(chain[i].key >> 32) ||
                (out[i].first & 0x7FFFFFFF) != uint32(chain[i].key) ||
                ((out[i].first >> 31) != 0) != chain[i].forward)
                return false;
        return true;
    }

    std::map<uint64, GraphLink> graph;
};

std::vector<Fixture> OsmFixtures()
{
    std::vector<Fixture> out;
    for (const Fixture& f : RoadFixtures())
        if (f.own)
            out.push_back(f);
    return out;
}

TEST_F(PathMatch, RandomChainsMatchBack)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    int walks = 0, exact = 0;
    const int perFixture = 500 / static_cast<int>(fixtures.size()) + 1;
    for (size_t fi = 0; fi < fixtures.size(); ++fi) {
        const Fixture& f = fixtures[fi];
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        ASSERT_TRUE(LoadGraph());
        std::mt19937 rng(1000 + static_cast<uint32>(fi));
        std::vector<std::vector<Step>> chains;
        std::vector<std::vector<zp::WgsPoint>> geometries;
        while (static_cast<int>(chains.size()) < perFixture) {
            const auto chain = Walk(rng, 5 + rng() % 56, 1);
            if (chain.size() < 5)
                continue;
            chains.push_back(chain);
            geometries.push_back(Geometry(chain, rng, 64.0));
        }
        const auto encoded = EncodeWithPython(m_root, geometries);
        ASSERT_EQ(encoded.size(), chains.size());
        for (size_t w = 0; w < chains.size(); ++w) {
            zp::vector<zp::WgsPoint> path;
            DBTools::DecodePolyline(zp::StringA(encoded[w].c_str()), path);
            zp::deque<TRef> out;
            const bool ok = tools->GenerateLinkPathFromGeometry(path, 1, out, 18.0, 2.5, 0.5);
            ++walks;
            if (ok && Equal(out, chains[w]))
                ++exact;
            else if (walks - exact <= 5)
                std::printf("walk %zu of %s: %zu links, matched %d with %zu links\n", w, f.dir,
                            chains[w].size(), ok, static_cast<size_t>(out.size()));
            EXPECT_TRUE(Connected(out)) << "walk " << w;
        }
    }
    std::printf("%d of %d walks matched exactly\n", exact, walks);
    EXPECT_GE(exact * 100, walks * 98);
}

} // namespace
