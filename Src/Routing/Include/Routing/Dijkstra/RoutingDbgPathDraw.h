#pragma once

// CRoutingDbgPathDraw: while a path search debug log is open, records every link the search
// reads, the costs with which it settles them and the links where the two searches meet, and
// at the end of the segment writes "Path_Dijsktra.txt" (one line per link read, with geometry
// and costs) and "Meet_Dijsktra.txt" (one line per meeting, with a point on it) into the debug
// folder. RoutingDbg::LoadDjkDrawInfo reads both files back for drawing.
//
// The recorder runs on the route calculation thread with its debug log; the loader on its
// caller's thread (it shares only the two files with a search).

#include "Routing/Dijkstra/RoutingOpenList.h"
#include "Routing/Dijkstra/RoutingUFUtil.h"

#include "Platform/STL/stl_deque.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

#include <functional>
#include <string>
#include <vector>

namespace zp {

class CRoutingDbgPathDraw : public zpAlloc
{
public:
    struct TProgress
    {
        StringA strText;
        uint64 uqLinkId = 0;  // tile << 32 | link index without the direction bit
        uint32 uiWord = 0;    // bit 0: read by the forward search; bits 1-4: the map layer
    };
    struct TMeet
    {
        uint64 uqLinkId = 0;
        uint32 uiCost = 0;
    };

    explicit CRoutingDbgPathDraw(DBTools::CDBTools* tools);

    void AddLink(bool aggregated, uint32 layer, uint64 linkId, bool forward, bool alreadyRead);
    void AddSettledCosts(bool forward, const TOpenEdge& element, uint32 cost);
    void AddMeetLink(const TSetlEdge& edge);
    // The record's text from "StartC" on (empty without it); null when the link has no record.
    const TProgress* FindLinkCosts(uint64 linkId, StringA& costs);
    void DumpDjkDrawInfo(const StringW& folder);

    uint64 GetProgressCount() const { return m_Progress.size(); }
    const TProgress& GetProgress(uint64 i) const { return m_Progress[i]; }

    static uint64 LinkIdOf(uint32 tile, uint32 link)
    {
        return static_cast<uint64>(tile) << 32 | (link & 0x7FFFFFFFu);
    }

private:
    // Appends "(x,y)" for each point of the link's draw data (reversed when backward); false
    // when it cannot be read or has fewer than two points.
    bool AppendGeometry(uint32 tile, uint32 link, bool forward, StringA& out);

    DBTools::CDBTools* m_pTools = nullptr;
    CRoutingUFDirect m_Decoder;
    deque<TProgress> m_Progress;
    deque<TMeet> m_Meets;
    std::vector<std::pair<uint64, uint64>> m_Index; // link id, record; built on demand
    bool m_bIndexValid = false;
};

namespace RoutingDbg {

struct TProgressLink
{
    std::string strText;
    std::vector<std::pair<int32, int32>> arrPoints; // x (longitude), y (latitude)
    bool bAggregated = false;
    bool bForward = false;
};

struct TMeetLink
{
    std::string strText;
    std::pair<int32, int32> point;
};

// Reads "Path_Dijsktra.txt" and "Meet_Dijsktra.txt" of the debug folder: 0 read to their end,
// -6 a file cannot be read, -15 a line cannot be parsed or a function answered false.
int32 LoadDjkDrawInfo(const std::function<bool(const TProgressLink&, uint32)>& progress,
                      const std::function<bool(const TMeetLink&)>& meet);

} // namespace RoutingDbg

} // namespace zp
