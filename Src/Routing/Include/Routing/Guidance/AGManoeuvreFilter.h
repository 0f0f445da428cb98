#pragma once

// CAGManoeuvreFilter: the manoeuvre suppression pass. After the abstract-geometry builder has
// attached geometries to the route-calculation links, the filter walks the links once from the
// destination back to the start and decides for the last geometry of each link whether the
// manoeuvre is kept or silenced (removed, or only marked when the route keeps silenced ones). On
// the way it merges two turns a few metres apart into one forced direction, counts comparable
// side roads passed before a kept turn and finally writes every link's distance since the
// previous kept manoeuvre. One object per description build, on the route calculation thread;
// the progress record's cancel flag is the only state another thread writes.
//
// Positions: p designates the link before it (index p - 1 of the link deque); 0 means none.

#include "Routing/Guidance/AGAnalyzeData.h"
#include "Routing/Guidance/AGBuilder.h"
#include "Routing/Module/RouteStateVector.h"

namespace zp {

// The attribute record of a route-calculation link as the builder reads it from the map.
class IAGLinkAttributeReader
{
public:
    virtual ~IAGLinkAttributeReader() = default;
    virtual bool GetAGLinkAttributeFromLink(TAGAttributes& out, const CRCLink& link) = 0;
};

class CAGManoeuvreFilter
{
public:
    // Creation-flag bit of the route: silenced geometries are marked instead of removed.
    static constexpr uint8 KKeepSilenced = 2;

    // links may be null (then no link between two close turns counts as an intersection link);
    // profileCode is the map database's profile code; progress may be null (never cancelled).
    CAGManoeuvreFilter(CBaseRoute& route, CAGBuilder& builder, IAGLinkAttributeReader* links,
                       uint32 transportMode, uint32 profileCode,
                       const IRouteProgressData* progress);

    // False only when the calculation was cancelled during the walk.
    bool Run();

private:
    typedef uint64 TPosition;

    bool FilterLinks();
    bool FilterManoeuvre(TPosition p);
    void ApplyClockShifts(CRDAbstractGeometry& g, CAGAnalyzeData& d, bool& silence);
    bool ShouldSilenceSpecial(const CRDAbstractGeometry& g, CAGAnalyzeData& d, bool strict);
    void CountPassedArm(TPosition p, const CAGAnalyzeData& d);
    bool MergeCloseTurns(TPosition p);
    bool FoldsIntoNextTurn(TPosition p);
    void MarkLinksBetween(TPosition p);
    void CommitPending();
    void DropSilencedGeometries();

    CRCLink& LinkBefore(TPosition p) { return *(*m_pLinks)[p - 1]; }
    static CRDAbstractGeometry* LastGeometry(const CRCLink& link);
    // Metres of the links p - 1 + 1 .. to - 1 (the link before p excluded, the one before to
    // included), summed until the sum exceeds limit.
    uint64 LengthBetween(TPosition p, TPosition to, uint64 limit) const;
    bool KeepsSilenced() const { return (m_route.GetCreationFlag() & KKeepSilenced) != 0; }

    CBaseRoute& m_route;
    TRCLinkDeque* m_pLinks;
    CAGBuilder& m_builder;
    IAGLinkAttributeReader* m_pLinkReader;
    uint32 m_nTransportMode;
    uint32 m_nProfileCode;
    const IRouteProgressData* m_pProgress;
    uint32 m_nLastBasicDirection = 0;
    bool m_bLastKeptAhead = false;
    uint8 m_nPassedArms = 0;
    TPosition m_lastKept = 0;
    TPosition m_pending = 0;
};

} // namespace zp
