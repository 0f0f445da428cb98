// The search draw dump: recording, writing "Path_Dijsktra.txt" and "Meet_Dijsktra.txt", and
// the loader.

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include "DBReader/MapDBReader.h"
#include "DBTools/DBTools.h"
#include "DBTools/HelperFunctions.h"
#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zp {

using namespace DBReader;

CRoutingDbgPathDraw::CRoutingDbgPathDraw(DBTools::CDBTools* tools) : m_pTools(tools)
{
    m_Decoder.GetExpander().SetInfo(tools);
}

void CRoutingDbgPathDraw::AddLink(bool, uint32 layer, uint64 linkId, bool forward,
                                  bool alreadyRead)
{
    if (!RoutingDbg::GetDebugLog() || alreadyRead)
        return;
    TProgress p;
    p.uqLinkId = linkId;
    p.uiWord = ((layer & 0xF) << 1) | (forward ? 1u : 0u);
    if (!m_Progress.push_back(p))
        m_Progress.clear_alloc_failed();
    m_bIndexValid = false;
}

void CRoutingDbgPathDraw::AddSettledCosts(bool forward, const TOpenEdge& element, uint32 cost)
{
    const uint64 id = LinkIdOf(element.m_uiTile, element.m_uiLink);
    TProgress* found = nullptr;
    for (uint64 back = 0; back < 10 && back < m_Progress.size(); ++back) {
        TProgress& p = m_Progress[m_Progress.size() - 1 - back];
        if (p.uqLinkId == id) {
            found = &p;
            break;
        }
    }
    if (!found || found->strText.GetLength() > 0)
        return; // only the first settlement writes a text
    const uint64 parent =
        element.m_pParent ? LinkIdOf(element.m_pParent->m_uiTile, element.m_pParent->m_uiLink) : 0;
    const uint32 self = cost - element.m_uiCost;
    const uint32 astar = static_cast<uint32>(element.m_iKey) - element.m_uiCost;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "Uid:%llu Dir:%u Parent:%llu StartCost:%u[%u] SelfCost:%u[%u] CostA*:%u[%u]",
                  static_cast<unsigned long long>(id), forward ? 1u : 0u,
                  static_cast<unsigned long long>(parent), element.m_uiCost, element.m_uiCost >> 4,
                  self, self >> 4, astar, astar >> 4);
    found->strText.Set(line);
}

void CRoutingDbgPathDraw::AddMeetLink(const TSetlEdge& edge)
{
    const TSetlEdgeExt* ext = edge.GetExtension();
    TMeet m;
    m.uqLinkId = LinkIdOf(edge.m_uiTile, edge.m_uiLink);
    m.uiCost = edge.GetCost(true) + edge.GetCost(false) -
               (ext ? static_cast<uint32>(ext->m_iOwnCost) : 0u);
    if (!m_Meets.push_back(m))
        m_Meets.clear_alloc_failed();
}

const CRoutingDbgPathDraw::TProgress* CRoutingDbgPathDraw::FindLinkCosts(uint64 linkId,
                                                                         StringA& costs)
{
    costs.Set("");
    if (!m_bIndexValid) {
        m_Index.clear();
        m_Index.reserve(m_Progress.size());
        for (uint64 i = 0; i < m_Progress.size(); ++i)
            m_Index.emplace_back(m_Progress[i].uqLinkId, i);
        std::stable_sort(m_Index.begin(), m_Index.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_bIndexValid = true;
    }
    const auto it = std::lower_bound(m_Index.begin(), m_Index.end(), linkId,
                                     [](const auto& e, uint64 id) { return e.first < id; });
    if (it == m_Index.end() || it->first != linkId)
        return nullptr;
    const TProgress& p = m_Progress[it->second];
    const int32 at = p.strText.Find("StartC");
    if (at >= 0)
        costs.Set(p.strText.GetPtr() + at);
    return &p;
}

bool CRoutingDbgPathDraw::AppendGeometry(uint32 tile, uint32 link, bool forward, StringA& out)
{
    if (!m_pTools || !m_pTools->GetReader())
        return false;
    TLinkAllDataEx road(m_pTools->GetReader());
    if (!road.IsBound() || !m_pTools->GetLinkDrawData(link & 0x7FFFFFFFu, road, tile, 1026) ||
        road.nNumPoints < 2)
        return false;
    char point[32];
    for (int32 i = 0; i < road.nNumPoints; ++i) {
        const WgsPoint& p = road.pPoints[forward ? i : road.nNumPoints - 1 - i];
        std::snprintf(point, sizeof(point), "(%d,%d)", p.x, p.y);
        out.Append(point);
    }
    return true;
}

void CRoutingDbgPathDraw::DumpDjkDrawInfo(const StringW& folder)
{
    StringW pathName(folder);
    Path::Append(pathName, u"Path_Dijsktra.txt");
    BinFile path(pathName.GetPtr(), FileAppend);
    if (path.IsOpen()) {
        ZP_LOG(Log::Info, "<%s><%s> Generate Dijkstra links hit log: MAY TAKE SOME TIME !",
               "Routing", "CRoutingDbgPathDraw::DumpDjkDrawInfo");
        const int32 ufLevel = m_Decoder.GetExpander().GetUFTileLevel();
        for (uint64 i = 0; i < m_Progress.size(); ++i) {
            const TProgress& p = m_Progress[i];
            const uint32 tile = static_cast<uint32>(p.uqLinkId >> 32);
            const uint32 link = static_cast<uint32>(p.uqLinkId);
            StringA line;
            if (ufLevel >= 0 && qttools::GetTileLevel(tile) == ufLevel) {
                const vector<TLinkKey>* parts =
                    m_Decoder.Decode(TLinkKey{0, 0}, TLinkKey{tile, link | 0x80000000u});
                if (!parts)
                    continue;
                line.Set("Type:UF Geo:");
                for (const TLinkKey& k : *parts)
                    AppendGeometry(k.uiTileId, k.uiLinkIndex, (k.uiLinkIndex >> 31) != 0, line);
            } else {
                line.Set("Type:QV Geo:");
                if (!AppendGeometry(tile, link, true, line))
                    continue;
            }
            line.Append(" ");
            line.Append(p.strText.GetPtr());
            line.Append("\r\n");
            path.Write(line.GetPtr(), line.GetLength());
        }
    }
    StringW meetName(folder);
    Path::Append(meetName, u"Meet_Dijsktra.txt");
    BinFile meet(meetName.GetPtr(), FileAppend);
    if (!meet.IsOpen() || !m_pTools || !m_pTools->GetReader())
        return;
    for (uint64 i = 0; i < m_Meets.size(); ++i) {
        const TMeet& m = m_Meets[i];
        TLinkAllDataEx road(m_pTools->GetReader());
        if (!road.IsBound() ||
            !m_pTools->GetLinkDrawData(static_cast<uint32>(m.uqLinkId), road,
                                       static_cast<uint32>(m.uqLinkId >> 32), 1026) ||
            road.nNumPoints < 2)
            continue;
        vector<uint64> polyline;
        for (int32 k = 0; k < road.nNumPoints; ++k)
            polyline.push_back(static_cast<uint64>(static_cast<uint32>(road.pPoints[k].y)) << 32 |
                               static_cast<uint32>(road.pPoints[k].x));
        uint64 at = 0;
        int32 segment = 0;
        DBTools::CHelperFunctions::GetPointAtPercentage(at, m_pTools->GetLocalScale(), polyline,
                                                        50.0, segment);
        char line[96];
        std::snprintf(line, sizeof(line), "%llu : %u : %d, %d\r\n",
                      static_cast<unsigned long long>(m.uqLinkId), m.uiCost,
                      static_cast<int32>(static_cast<uint32>(at)),
                      static_cast<int32>(static_cast<uint32>(at >> 32)));
        meet.Write(line, std::strlen(line));
    }
}

// ---- the loader ----

namespace RoutingDbg {

namespace {

bool ReadWhole(const char16_t* name, std::string& out)
{
    StringW path(GetDebugFolder());
    if (path.GetLength() == 0)
        return false;
    Path::Append(path, name);
    BinFile f(path.GetPtr(), FileRead);
    if (!f.IsOpen())
        return false;
    const int64 size = f.GetSize();
    if (size < 0)
        return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || f.Read(&out[0], static_cast<uint64>(size)) == static_cast<uint64>(size);
}

std::vector<std::string> Split(const std::string& line, const char* separators)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(separators, line[i]))
            ++i;
        size_t j = i;
        while (j < line.size() && !std::strchr(separators, line[j]))
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool ParseInt(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

} // namespace

int32 LoadDjkDrawInfo(const std::function<bool(const TProgressLink&, uint32)>& progress,
                      const std::function<bool(const TMeetLink&)>& meet)
{
    std::string data;
    if (!ReadWhole(u"Path_Dijsktra.txt", data))
        return -6;
    TProgressLink link;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find("\r\n", pos);
        const size_t next = end == std::string::npos ? data.size() : end + 2;
        if (end == std::string::npos)
            end = data.size();
        const std::string line = data.substr(pos, end - pos);
        pos = next;
        const std::vector<std::string> fields = Split(line, " ");
        if (fields.empty())
            continue;
        link.strText.clear();
        link.arrPoints.clear();
        for (const std::string& field : fields) {
            const size_t colon = field.find(':');
            if (colon == std::string::npos)
                return -15;
            const std::string name = field.substr(0, colon + 1), value = field.substr(colon + 1);
            if (name == "Type:") {
                if (value == "QV")
                    link.bAggregated = false;
                else if (value == "UF")
                    link.bAggregated = true;
                else
                    return -15;
            } else if (name == "Geo:") {
                const std::vector<std::string> numbers = Split(value, "(),");
                if (numbers.size() % 2)
                    return -15;
                for (size_t k = 0; k < numbers.size(); k += 2) {
                    long long x = 0, y = 0;
                    if (!ParseInt(numbers[k], x) || !ParseInt(numbers[k + 1], y))
                        return -15;
                    link.arrPoints.emplace_back(static_cast<int32>(x), static_cast<int32>(y));
                }
            } else if (name == "Dir:") {
                long long d = 0;
                if (!ParseInt(value, d))
                    return -15;
                link.bForward = d != 0;
            } else {
                if (!link.strText.empty())
                    link.strText += ' ';
                link.strText += field;
            }
        }
        const uint32 percent = static_cast<uint32>(static_cast<uint64>(pos) * 100 / data.size());
        if (!progress(link, percent))
            return -15;
    }
    if (!ReadWhole(u"Meet_Dijsktra.txt", data))
        return -6;
    pos = 0;
    uint32 number = 0;
    while (pos < data.size()) {
        size_t end = data.find("\r\n", pos);
        const size_t next = end == std::string::npos ? data.size() : end + 2;
        if (end == std::string::npos)
            end = data.size();
        const std::vector<std::string> fields = Split(data.substr(pos, end - pos), " :,");
        pos = next;
        if (fields.size() < 4)
            continue;
        ++number;
        TMeetLink m;
        char text[64];
        std::snprintf(text, sizeof(text), "%u. %s", number, fields[1].c_str());
        m.strText = text;
        long long x = 0, y = 0;
        if (!ParseInt(fields[2], x) || !ParseInt(fields[3], y))
            return -15;
        m.point = std::make_pair(static_cast<int32>(x), static_cast<int32>(y));
        if (!meet(m))
            return -15;
    }
    return 0;
}

} // namespace RoutingDbg

} // namespace zp
