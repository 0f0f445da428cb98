#pragma once

// The path search's debug logs: with a debug folder set, every route segment calculation opens a
// debug log (CRoutingDbgLog) that writes plain-text logs of the queues, the penalties, the
// route's links, traffic speeds and track links into the folder, and at its end the read
// statistics and the draw dump (CRoutingDbgPathDraw). With no folder, nothing is created and
// every hook is skipped. The files have fixed names inside the folder: nothing is written
// anywhere else.
//
// Threads: the current debug log is used by the route calculation thread only; the folder and
// the options are set from the client's thread between calculations (no lock).

#include "Routing/Dijkstra/RoutingDbgPathDraw.h"

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_shash.h"

namespace zp {

class CRoutingDbgLog : public zpAlloc
{
public:
    static constexpr uint32 kFiles = 8;
    enum EFile : uint32 {
        PqFwd = 0,
        PqRev = 1,
        Log = 2,
        TrafPenalties = 3,
        RouteLinks = 4,
        TrafficCost = 5,
        TrafficPenalty = 6,
        FavLinks = 7,
    };

    CRoutingDbgLog(DBTools::CDBTools* tools, const StringW& folder, uint32 segment);
    ~CRoutingDbgLog();
    CRoutingDbgLog(const CRoutingDbgLog&) = delete;
    CRoutingDbgLog& operator=(const CRoutingDbgLog&) = delete;

    // layer: the record's map layer (0-3).
    void OnLinkRead(bool aggregated, uint32 layer, uint64 linkId, bool forward);
    void OnPQInsert(bool forward, uint32 cost, const TOpenEdge& element, const TSetlEdge* parent,
                    bool fromCache);
    void OnPQRemove(bool forward, const TOpenEdge& element, const TLinkKey& link,
                    const TSetlEdge* parent);
    void OnSettled(bool forward, const TOpenEdge& element, uint32 cost);
    bool IsMarkedLink(const TLinkKey&) const { return false; }
    // kind: 0 junction cost, 1 access-restriction penalty, 2 no-through-traffic cost; x, y: the
    // node where it applies.
    void OnSearchPenalty(const TOpenEdge& element, uint32 penalty, int32 x, int32 y,
                         bool forward, uint32 kind);
    void OnLinkTrafficSpeed(uint32 first, uint32 second, uint8 direction, uint32 traffic,
                            bool costFile);
    void OnMeetLink(const TSetlEdge& edge);
    void OnOptimalPathLink(const TSetlEdge& edge, const TLinkKey& link, uint32 cost);
    void WriteRouteLinks(const vector<TLinkKey>& expanded, uint32 totalCost);
    void WriteRoutePenalties(const deque<TLinkKey>& path, uint32 totalCost);
    void WriteTrackLinks(const vector<TRouteFavLink>& forward,
                         const vector<TRouteFavLink>& backward, const TTrackPoints& points);
    void PauseLinkReads() { m_bPaused = true; }
    void DumpDrawInfo();
    // The read statistics, to "Log.txt".
    void WriteStatistics();

    CRoutingDbgPathDraw& GetRecorder() { return m_Recorder; }
    uint32 GetDuplicates() const { return m_uiDuplicates; }

private:
    void WriteLine(EFile file, const char* text, bool flush = false);

    DBTools::CDBTools* m_pTools;
    StringW m_Folder;
    CRoutingDbgPathDraw m_Recorder;
    BinFile m_Files[kFiles];
    bool m_bOpen[kFiles] = {};
    bool m_bPaused = false;
    uint32 m_auiLayerReads[4] = {};
    uint32 m_uiUFReads = 0;
    uint32 m_uiDuplicates = 0;
    shash_map<uint64, uint8> m_Read;
};

namespace RoutingDbg {

// Capacity of the folder buffer in UTF-16 code units, the terminator included.
constexpr uint32 kFolderCapacity = 264;

// The folder of every debug file ('/' appended); empty turns the facility off. False, leaving
// the folder as it was, when the text (with its slash) does not fit the buffer.
bool SetDebugFolder(const wchar16* folder);
const StringW& GetDebugFolder();
// The routing debug options word (the switches GetRoutingDebugFlags answers).
void SetDebugOptions(uint32 options);
uint32 GetDebugOptions();
const char* GetTrafPenaltiesFileName();
const char* GetRouteLinksFileName();
const char* GetFavLinksFileName();

// Opens the debug log of a segment when a folder is set.
void OpenDebugLog(DBTools::CDBTools* tools);
CRoutingDbgLog* GetDebugLog();
// Writes the read statistics and ends the current debug log.
void CloseDebugLog();
// Ends the current debug log without statistics; with clearFolder every file of the folder is
// deleted. The segment numbering starts again at 1.
void ResetDebugLogs(bool clearFolder);

} // namespace RoutingDbg

} // namespace zp
