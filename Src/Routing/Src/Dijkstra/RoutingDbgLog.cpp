// The path search's debug logs: the facility's folder and options, the current debug log and
// its hooks.

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include "Routing/Dijkstra/RoutingDjkAStar.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/Path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zp {

namespace {

StringW& Folder()
{
    static StringW folder;
    return folder;
}
CRoutingDbgLog* g_pLog = nullptr;
uint32 g_uiSegment = 1;

const char16_t* const kFileNames[CRoutingDbgLog::kFiles] = {
    u"Log_PqFwd.txt", u"Log_PqRev.txt", u"Log.txt", u"TrafPenalties.txt", u"RouteLinks.txt",
    u"LinksTrafficSpeed_Cost.txt", u"LinksTrafficSpeed_Penalty.txt", u"FavLinks.txt"};

uint64 IdOf(uint32 tile, uint32 link) { return CRoutingDbgPathDraw::LinkIdOf(tile, link); }

} // namespace

// ---- the facility ----

namespace RoutingDbg {

bool SetDebugFolder(const wchar16* folder)
{
    StringW text;
    if (folder && !text.Set(folder))
        return false;
    if (text.GetLength() > 0)
        Path::AddTrailingSlash(text);
    if (text.GetLength() + 1 > kFolderCapacity)
        return false; // does not fit the buffer: the folder stays as it was
    return Folder().Set(text.GetPtr());
}

const StringW& GetDebugFolder() { return Folder(); }

void SetDebugOptions(uint32 options) { SetRoutingDebugFlags(options); }

uint32 GetDebugOptions() { return GetRoutingDebugFlags(); }

const char* GetTrafPenaltiesFileName() { return "TrafPenalties.txt"; }
const char* GetRouteLinksFileName() { return "RouteLinks.txt"; }
const char* GetFavLinksFileName() { return "FavLinks.txt"; }

void OpenDebugLog(DBTools::CDBTools* tools)
{
    if (Folder().GetLength() == 0)
        return;
    delete g_pLog;
    g_pLog = new CRoutingDbgLog(tools, Folder(), g_uiSegment++);
}

CRoutingDbgLog* GetDebugLog() { return g_pLog; }

void CloseDebugLog()
{
    if (!g_pLog)
        return;
    g_pLog->WriteStatistics();
    delete g_pLog;
    g_pLog = nullptr;
}

void ResetDebugLogs(bool clearFolder)
{
    delete g_pLog;
    g_pLog = nullptr;
    if (clearFolder && Folder().GetLength() > 0)
        Files::DeleteFiles(Folder().GetPtr(), u"*");
    g_uiSegment = 1;
}

} // namespace RoutingDbg

bool IsRoutingDebugLogActive() { return g_pLog != nullptr; }

// ---- CRoutingDbgLog ----

CRoutingDbgLog::CRoutingDbgLog(DBTools::CDBTools* tools, const StringW& folder, uint32 segment)
    : m_pTools(tools), m_Folder(folder), m_Recorder(tools)
{
    for (uint32 i = 0; i < kFiles; ++i) {
        StringW path(m_Folder);
        Path::Append(path, kFileNames[i]);
        m_bOpen[i] = m_Files[i].Open(path.GetPtr(), i == TrafPenalties ? FileUpdateOrCreate
                                                                      : FileAppend);
        if (m_bOpen[i] && i == TrafPenalties)
            m_Files[i].SeekEnd();
    }
    char line[32];
    std::snprintf(line, sizeof(line), "Segment %u\r\n", segment);
    WriteLine(FavLinks, line);
    m_Read.Init(4194304, 0.7f);
}

CRoutingDbgLog::~CRoutingDbgLog()
{
    for (BinFile& f : m_Files)
        f.Close();
}

void CRoutingDbgLog::WriteLine(EFile file, const char* text, bool flush)
{
    if (!m_bOpen[file])
        return;
    if (file == TrafPenalties)
        m_Files[file].SeekEnd();
    m_Files[file].Write(text, std::strlen(text));
    if (flush)
        m_Files[file].Flush();
}

void CRoutingDbgLog::OnLinkRead(bool aggregated, uint32 layer, uint64 linkId, bool forward)
{
    if (m_bPaused || linkId == 2147483647u)
        return;
    bool found = false;
    m_Read.FindOrInsert(linkId, found);
    if (found)
        ++m_uiDuplicates;
    else
        m_Recorder.AddLink(aggregated, layer, linkId, forward, false);
    if (aggregated)
        ++m_uiUFReads;
    else
        ++m_auiLayerReads[layer & 3];
}

void CRoutingDbgLog::OnPQInsert(bool forward, uint32 cost, const TOpenEdge& e,
                                const TSetlEdge* parent, bool fromCache)
{
    char line[192];
    std::snprintf(line, sizeof(line), "%sPQ Insert: (%d:%d)\t\t%10d <- %10d\t\t%10d <- %10d\n",
                  fromCache ? "+UFC+" : "+++++", 0, static_cast<int32>(cost >> 4),
                  parent ? static_cast<int32>(parent->m_uiTile) : 0, static_cast<int32>(e.m_uiTile),
                  parent ? static_cast<int32>(parent->m_uiLink & 0x7FFFFFFFu) : 0,
                  static_cast<int32>(e.m_uiLink & 0x7FFFFFFFu));
    WriteLine(forward ? PqFwd : PqRev, line, true);
}

void CRoutingDbgLog::OnPQRemove(bool forward, const TOpenEdge& e, const TLinkKey& link,
                                const TSetlEdge* parent)
{
    char line[192];
    std::snprintf(line, sizeof(line),
                  "\t\t\t\t------PQ Remove: (%d:%d)\t\t%10d <- %10d\t\t%10d <- %10d%s\n", 0,
                  static_cast<int32>(e.m_uiCost >> 4),
                  parent ? static_cast<int32>(parent->m_uiTile) : 0,
                  static_cast<int32>(link.uiTileId),
                  parent ? static_cast<int32>(parent->m_uiLink & 0x7FFFFFFFu) : 0,
                  static_cast<int32>(link.uiLinkIndex & 0x7FFFFFFFu),
                  (link.uiLinkIndex >> 31) ? "" : "*");
    WriteLine(forward ? PqFwd : PqRev, line, true);
}

void CRoutingDbgLog::OnSettled(bool forward, const TOpenEdge& e, uint32 cost)
{
    m_Recorder.AddSettledCosts(forward, e, cost);
}

void CRoutingDbgLog::OnSearchPenalty(const TOpenEdge& e, uint32 penalty, int32 x, int32 y,
                                     bool forward, uint32 kind)
{
    if (!m_bOpen[TrafPenalties])
        return;
    const uint64 element = IdOf(e.m_uiTile, e.m_uiLink);
    const uint64 parent = e.m_pParent ? IdOf(e.m_pParent->m_uiTile, e.m_pParent->m_uiLink) : 0;
    char line[160];
    std::snprintf(line, sizeof(line), "%d\t%d\t%llu > %llu\t%u\t%u\r\n", x, y,
                  static_cast<unsigned long long>(forward ? parent : element),
                  static_cast<unsigned long long>(forward ? element : parent), penalty, kind);
    WriteLine(TrafPenalties, line);
}

void CRoutingDbgLog::OnLinkTrafficSpeed(uint32 first, uint32 second, uint8 direction,
                                        uint32 traffic, bool costFile)
{
    const EFile file = costFile ? TrafficCost : TrafficPenalty;
    if (!m_bOpen[file])
        return;
    char line[96];
    std::snprintf(line, sizeof(line), "%u : %u  %u  %u\r\n", second, first, direction, traffic);
    WriteLine(file, line);
}

void CRoutingDbgLog::OnMeetLink(const TSetlEdge& edge) { m_Recorder.AddMeetLink(edge); }

void CRoutingDbgLog::OnOptimalPathLink(const TSetlEdge& edge, const TLinkKey& link, uint32 cost)
{
    char line[160];
    std::snprintf(line, sizeof(line), "******Optimal Path:  %d[%d]               <- %d[%d]\n",
                  static_cast<int32>(link.uiLinkIndex & 0x7FFFFFFFu), static_cast<int32>(cost),
                  static_cast<int32>(edge.m_uiLink & 0x7FFFFFFFu),
                  static_cast<int32>(edge.GetCost(true) + edge.GetCost(false)));
    WriteLine(PqFwd, line, true);
    if (m_bOpen[PqRev])
        m_Files[PqRev].Flush();
}

void CRoutingDbgLog::WriteRouteLinks(const vector<TLinkKey>& expanded, uint32 totalCost)
{
    if (!m_bOpen[RouteLinks])
        return;
    char line[512];
    std::snprintf(line, sizeof(line),
                  "*******************\r\nRoute TotCost: %u\r\n*******************\r\n", totalCost);
    WriteLine(RouteLinks, line);
    for (const TLinkKey& k : expanded) {
        const uint64 id = IdOf(k.uiTileId, k.uiLinkIndex);
        StringA costs;
        const CRoutingDbgPathDraw::TProgress* p = m_Recorder.FindLinkCosts(id, costs);
        if (!p)
            continue;
        std::snprintf(line, sizeof(line), "%llu\t%6u\t%u\t%u %c %s\r\n",
                      static_cast<unsigned long long>(id), k.uiLinkIndex & 0x7FFFFFFFu,
                      k.uiTileId, k.uiLinkIndex >> 31, (p->uiWord & 1) ? 'F' : 'B',
                      costs.GetPtr());
        WriteLine(RouteLinks, line);
    }
}

void CRoutingDbgLog::WriteRoutePenalties(const deque<TLinkKey>& path, uint32 totalCost)
{
    if (!m_bOpen[TrafPenalties])
        return;
    BinFile& f = m_Files[TrafPenalties];
    // The penalty lines logged so far, by (from, to); the first line of a key wins.
    std::map<std::pair<uint64, uint64>, std::pair<uint32, std::string>> lines;
    const int64 size = f.GetSize();
    std::string data(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0 && f.SeekStart())
        data.resize(static_cast<size_t>(f.Read(&data[0], static_cast<uint64>(size))));
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && std::strchr("\t >", line[i]))
                ++i;
            size_t j = i;
            while (j < line.size() && !std::strchr("\t >", line[j]))
                ++j;
            if (j > i)
                fields.push_back(line.substr(i, j - i));
            i = j;
        }
        if (fields.size() < 6)
            break;
        const uint64 from = std::strtoull(fields[2].c_str(), nullptr, 10);
        const uint64 to = std::strtoull(fields[3].c_str(), nullptr, 10);
        const uint32 penalty = static_cast<uint32>(std::strtoul(fields[4].c_str(), nullptr, 10));
        lines.emplace(std::make_pair(from, to), std::make_pair(penalty, line));
    }
    uint64 sum = 0;
    std::vector<const std::string*> hits;
    for (uint64 i = 1; i < path.size(); ++i) {
        const auto it = lines.find(std::make_pair(IdOf(path[i - 1].uiTileId, path[i - 1].uiLinkIndex),
                                                  IdOf(path[i].uiTileId, path[i].uiLinkIndex)));
        if (it == lines.end())
            continue;
        sum += it->second.first;
        hits.push_back(&it->second.second);
    }
    char line[128];
    std::snprintf(line, sizeof(line), "Tot route penalty: %u from total %u\r\n",
                  static_cast<uint32>(sum), totalCost >> 4);
    WriteLine(TrafPenalties, line);
    for (const std::string* h : hits) {
        const std::string out = *h + "\r\n";
        WriteLine(TrafPenalties, out.c_str());
    }
}

void CRoutingDbgLog::WriteTrackLinks(const vector<TRouteFavLink>& forward,
                                     const vector<TRouteFavLink>& backward,
                                     const TTrackPoints& points)
{
    if (!m_bOpen[FavLinks])
        return;
    char line[128];
    auto entries = [&](const vector<TRouteFavLink>& list) {
        for (const TRouteFavLink& e : list) {
            const uint64 id = (e.ullKey & 0xFFFFFFFF00000000ull) |
                              (static_cast<uint32>(e.ullKey) >> 1);
            const uint64 n = points.size();
            const uint64 k = e.uiTrackPointIndex;
            const bool inside = k >= 1 && k <= n;
            std::snprintf(line, sizeof(line), "%llu : %u, %d:%d\r\n",
                          static_cast<unsigned long long>(id), e.uiWeight,
                          inside ? points[n - k].x : 0, inside ? points[n - k].y : 0);
            WriteLine(FavLinks, line);
        }
    };
    WriteLine(FavLinks, "Fwd:\r\n");
    entries(forward);
    WriteLine(FavLinks, "Bck:\r\n");
    entries(backward);
}

void CRoutingDbgLog::DumpDrawInfo()
{
    m_bPaused = true;
    m_Recorder.DumpDjkDrawInfo(m_Folder);
    m_bPaused = false;
}

void CRoutingDbgLog::WriteStatistics()
{
    const uint32 total = m_auiLayerReads[0] + m_auiLayerReads[1] + m_auiLayerReads[2] +
                         m_auiLayerReads[3] + m_uiUFReads;
    char line[64];
    auto put = [&](const char* name, uint32 value) {
        std::snprintf(line, sizeof(line), "%-20s: %d\n", name, static_cast<int32>(value));
        WriteLine(Log, line);
    };
    put("Total Read", total);
    put("Unique Read", total - m_uiDuplicates);
    put("Duplicate Read", m_uiDuplicates);
    put("UF Links Read", m_uiUFReads);
    WriteLine(Log, "\n");
    for (int32 layer = 3; layer >= 0; --layer) {
        char name[32];
        std::snprintf(name, sizeof(name), "Layer[%d] Read", layer);
        put(name, m_auiLayerReads[layer]);
    }
    put("Layer[UF] Read", m_uiUFReads);
}

} // namespace zp
