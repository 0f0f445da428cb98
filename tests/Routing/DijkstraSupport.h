#pragma once

// Path search tests over the map writer's fixtures: the writer's neutral graph (graph.jsonl,
// never our map reader), a plain edge-based Dijkstra over it with the evaluator's cost rule, and
// a fixture that runs our search between two positions on links.

#include "LinkEvalSupport.h"
#include "RouteMapSupport.h"

#include "Routing/Dijkstra/RoutingDijkstra.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <map>
#include <queue>
#include <string>
#include <vector>

namespace djktest {

using namespace zp;

struct GraphLink
{
    uint32 tile = 0, offset = 0;
    std::string nodes[2];
    WgsPoint ends[2];
    uint32 length = 0;
    uint32 oneway = 0; // 1 start to end only, 2 back only
    uint32 roadClass = 0, speed = 0, flags = 0, drawType = 0;
    int32 surface = -1;
    uint32 restrictionKind = 0;
    // per group (0 at the start node, 1 at the end node): link index, turn value
    std::vector<std::pair<uint32, uint32>> groups[2];
    std::vector<uint32> restrictions; // link indexes not to be entered from this link's end
    std::vector<float> elevations;    // metres, first node first
};

struct Graph
{
    std::vector<GraphLink> links;
    std::map<std::pair<uint32, uint32>, uint32> index; // (tile, offset) -> link index

    bool Load(const std::string& path)
    {
        std::ifstream in(path);
        std::string line;
        std::vector<nlohmann::json> rows;
        while (std::getline(in, line))
            if (!line.empty())
                rows.push_back(nlohmann::json::parse(line));
        for (const auto& j : rows) {
            GraphLink g;
            g.tile = j["tile"].get<uint32>();
            g.offset = j["offset"].get<uint32>();
            index[{g.tile, g.offset}] = static_cast<uint32>(links.size());
            links.push_back(g);
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& j = rows[i];
            GraphLink& g = links[i];
            g.nodes[0] = j["nodes"][0].dump();
            g.nodes[1] = j["nodes"][1].dump();
            g.ends[0] = WgsPoint{j["start"][0].get<int32>(), j["start"][1].get<int32>()};
            g.ends[1] = WgsPoint{j["end"][0].get<int32>(), j["end"][1].get<int32>()};
            g.length = j["length"].get<uint32>();
            g.oneway = j["oneway"].get<uint32>();
            g.roadClass = j["class"].get<uint32>();
            g.speed = j["speed"].get<uint32>();
            g.surface = j["surface"].is_null() ? -1 : j["surface"].get<int32>();
            g.flags = j["flags"].get<uint32>();
            g.drawType = j["draw_type"].get<uint32>();
            g.restrictionKind = j["restriction_kind"].get<uint32>();
            if (j.contains("elevations"))
                for (const auto& e : j["elevations"])
                    g.elevations.push_back(static_cast<float>(e.get<double>()));
            const char* names[2] = {"start_links", "end_links"};
            for (int k = 0; k < 2; ++k) {
                std::map<uint32, uint32> turn;
                if (j["turns"][k].is_array())
                    for (const auto& t : j["turns"][k])
                        turn[index.at({t[0].get<uint32>(), t[1].get<uint32>()})] =
                            t[2].get<uint32>();
                for (const auto& l : j[names[k]]) {
                    const uint32 to = index.at({l[0].get<uint32>(), l[1].get<uint32>()});
                    g.groups[k].emplace_back(to, turn.count(to) ? turn[to] : 0u);
                }
            }
            for (const auto& r : j["restrictions"])
                g.restrictions.push_back(index.at({r[0].get<uint32>(), r[1].get<uint32>()}));
        }
        return !links.empty();
    }

    // The link as a record for the evaluator's cost rule (nothing read from the map).
    static TRutInfo Record(const GraphLink& g)
    {
        TRutInfo r;
        r.dwLinkOffset = r.dwOffset = g.offset;
        r.dwLinkTileId = g.tile;
        r.dwLength = g.length;
        r.dwRouteFlags = g.oneway | g.flags;
        // the map format's flags implied by the draw type
        if (g.drawType == 0 || g.drawType == 8)
            r.dwRouteFlags |= DBReader::kLRF_MOTORWAY;
        if (g.drawType == 15 || g.drawType == 21 || g.drawType == 23 || g.drawType == 24)
            r.dwRouteFlags |= DBReader::kLRF_UNPAVED;
        if (g.drawType == 25)
            r.dwRouteFlags |= DBReader::kLRF_FERRY;
        r.nbSpeedFwd = r.nbSpeedBwd = static_cast<uint8>(g.speed);
        r.nbDrawType = static_cast<uint8>(g.drawType);
        r.nbRouteClass = static_cast<uint8>(g.roadClass);
        r.nbSurface = g.surface < 0 ? DBReader::kNoSpeed : static_cast<uint8>(g.surface);
        r.aEndNodes[0] = g.ends[0];
        r.aEndNodes[1] = g.ends[1];
        if (!g.elevations.empty()) {
            r.pElevation = const_cast<float*>(g.elevations.data());
            r.unElvSampleCount = static_cast<uint16>(g.elevations.size());
        }
        return r;
    }
};

// One end of a route: a link and a position on it (fraction from its start node).
struct End
{
    uint32 link = 0;
    double fraction = 0.5;
};

// The plain edge-based Dijkstra: nodes are (link, travel direction), a node's value the cost
// when the link is left; the first and last link are paid by their share. The rules are the
// evaluator's: link cost, one-way, turn cost of the forward search, turn restrictions, and no
// access-restricted link between two unrestricted ends.
class Oracle
{
public:
    static constexpr uint32 kNone = 0xFFFFFFFFu;

    Oracle(const Graph& graph, CRoutingLinkEval& eval, bool restrictions)
        : m_Graph(graph), m_Eval(eval), m_bRestrictions(restrictions)
    {
        for (const GraphLink& g : graph.links) {
            const TRutInfo r = Graph::Record(g);
            FakeCost listener;
            uint32 c[2];
            for (int d = 0; d < 2; ++d) {
                c[d] = m_Eval.GetLinkCost(r, d == 1, 1, listener);
                if (m_bRestrictions && m_Eval.IsOneWayBlocked(true, r, d == 1))
                    c[d] = kNone;
                if (c[d] >= kImpassableCost)
                    c[d] = kNone;
            }
            m_Cost.push_back({c[0], c[1]});
            bool closed = false, destination = false, avoided = false;
            m_Eval.GetLinkRestrictions(r, closed, destination, avoided);
            m_Restricted.push_back(closed || avoided || (destination && m_bRestrictions));
        }
    }

    bool IsRestricted(uint32 link) const { return m_Restricted[link]; }

    // The least cost from a to b, kNone without a path.
    uint32 Cost(const End& a, const End& b, std::vector<uint32>* path = nullptr) const
    {
        std::vector<uint32> prev(m_Graph.links.size() * 2, kNone);
        uint32 last = kNone;
        using Item = std::pair<uint64, uint32>; // cost, node = link * 2 + direction
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        std::vector<uint64> dist(m_Graph.links.size() * 2, ~uint64(0));
        uint64 best = ~uint64(0);
        for (int d = 0; d < 2; ++d) {
            const uint32 full = m_Cost[a.link][d];
            if (full == kNone)
                continue;
            const uint64 c = RoutingCost::Round(full * (d ? 1.0 - a.fraction : a.fraction));
            const uint32 n = a.link * 2 + d;
            dist[n] = c;
            open.push({c, n});
        }
        while (!open.empty()) {
            const Item top = open.top();
            open.pop();
            if (top.first != dist[top.second] || top.first >= best)
                continue;
            const uint32 link = top.second / 2;
            const int dir = top.second % 2;
            const GraphLink& g = m_Graph.links[link];
            const std::string& node = g.nodes[dir ? 1 : 0];
            for (const auto& [to, turn] : g.groups[dir ? 1 : 0]) {
                if (m_bRestrictions && IsTurnForbidden(g, to))
                    continue;
                const GraphLink& t = m_Graph.links[to];
                for (int d2 = 0; d2 < 2; ++d2) {
                    // entered at its start node when travelled forward
                    if (t.nodes[d2 ? 0 : 1] != node)
                        continue;
                    const uint32 full = m_Cost[to][d2];
                    if (full == kNone)
                        continue;
                    const uint64 before = top.first + TurnCost(turn);
                    if (to == b.link && !IsRestricted(to)) {
                        const uint64 c = before + RoutingCost::Round(
                                                      full * (d2 ? b.fraction : 1.0 - b.fraction));
                        if (c < best) {
                            best = c;
                            last = top.second;
                        }
                    }
                    if (IsRestricted(to))
                        continue;
                    const uint64 c = before + full;
                    if (c < dist[to * 2 + d2]) {
                        dist[to * 2 + d2] = c;
                        prev[to * 2 + d2] = top.second;
                        open.push({c, to * 2 + d2});
                    }
                }
            }
        }
        for (uint32 n = last; path && n != kNone; n = prev[n])
            path->insert(path->begin(), n);
        return best > 0x7FFFFFu ? kNone : static_cast<uint32>(best);
    }

private:
    struct FakeCost : ICostListener
    {
        bool IsFirstBlocked() override { return true; }
        void OnBlockedLink() override {}
    };
    uint64 TurnCost(uint32 value) const
    {
        DBReader::TLinkConnection c;
        c.nbTurn = static_cast<uint8>(2 * value);
        return m_Eval.GetTurnCost(true, c) + m_Eval.GetManoeuvreCost(true, c);
    }
    bool IsTurnForbidden(const GraphLink& g, uint32 to) const
    {
        // the writer's turn records bind every vehicle the kind names in both searches
        if (!(g.restrictionKind & kCDM_VEHICLE_MASK & 0x4u))
            return false;
        for (uint32 r : g.restrictions)
            if (r == to)
                return true;
        return false;
    }

    const Graph& m_Graph;
    CRoutingLinkEval& m_Eval;
    bool m_bRestrictions;
    std::vector<std::array<uint32, 2>> m_Cost;
    std::vector<bool> m_Restricted;
};

} // namespace djktest
