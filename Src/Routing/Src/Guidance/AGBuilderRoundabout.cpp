// CAGBuilder: roundabouts. The walk around the circle collects the exits with their distance
// from the entry; the exits are ordered, the two carriageways of one road are paired, every exit
// gets its clock, and the route is drawn as two circle segments: one geometry on the entry link
// (the arriving part) and one on the last roundabout link (the leaving part).

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGAnalyzeData.h"
#include "Routing/Guidance/AGBuilder.h"

#include "DBTools/RouteMatchPieces.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/LocalScale.h"
#include "Platform/STL/stl_set.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

using agb::NameGrade;
using agb::Norm;

Vec2<int32> Unpack(uint64 p)
{
    return Vec2<int32>(int32(uint32(p)), int32(uint32(p >> 32)));
}

uint64 Midpoint(uint64 a, uint64 b)
{
    const Vec2<int32> p = Unpack(a), q = Unpack(b);
    const int32 x = int32((int64(p.x) + q.x) / 2), y = int32((int64(p.y) + q.y) / 2);
    return uint64(uint32(x)) | uint64(uint32(y)) << 32;
}

uint32 AngleClass(double a)
{
    a = Norm(a);
    return a < -45.0 ? 1 : (a <= 45.0 ? 2 : 3);
}

int32 RoundHalfAway(double v)
{
    return DoubleToIntRound<int32>(v);
}

bool ExitBefore(const TAGBLinkInfo& a, const TAGBLinkInfo& b)
{
    if (a.m_d3 != b.m_d3)
        return a.m_d3 < b.m_d3;
    const TAGAttributes& x = a.m_attributes;
    const TAGAttributes& y = b.m_attributes;
    if (x.m_bWrongWay != y.m_bWrongWay)
        return x.m_bWrongWay;
    if (x.m_bServiceRoad != y.m_bServiceRoad)
        return !x.m_bServiceRoad;
    const double d = Norm(y.m_dStartHeading - x.m_dStartHeading);
    bool first = d < 0.0 || (std::fabs(d) == 180.0 && x.m_bLeftHandTraffic);
    if (x.m_bLeftHandTraffic)
        first = !first && d != 0.0;
    return first;
}

} // namespace

void CAGBuilder::SortExits(vector<TAGBLinkInfo>& exits)
{
    std::stable_sort(exits.begin(), exits.end(), ExitBefore);
}

void CAGBuilder::PairExits(vector<TAGBLinkInfo>& exits, double& x)
{
    x = 0.0;
    SortExits(exits);
    bool anyOther = false;
    for (const TAGBLinkInfo& e : exits)
        anyOther = anyOther || !(e.m_attributes.m_bServiceRoad && !e.m_attributes.m_bAllowed &&
                                 e.m_attributes.m_bRestricted);
    if (anyOther) {
        for (uint64 i = exits.size(); i > 0; --i) {
            const TAGAttributes& a = exits[i - 1].m_attributes;
            if (a.m_bServiceRoad && !a.m_bAllowed && a.m_bRestricted)
                exits.erase(&exits[i - 1]);
        }
    }
    if (exits.empty())
        return;
    for (TAGBLinkInfo& e : exits) {
        e.m_dPositionHeading = e.m_attributes.m_dStartHeading15;
        e.m_positionPoint = e.m_attributes.m_startPoint;
    }
    const double total = exits.back().m_d3;
    for (uint64 i = 0; i < exits.size(); ++i) {
        TAGBLinkInfo& out = exits[i];
        if (out.m_attributes.m_bWrongWay || out.m_bPaired)
            continue;
        for (uint64 j = i; j < exits.size() && j <= i + 2; ++j) {
            TAGBLinkInfo& in = exits[j];
            if (!in.m_attributes.m_bWrongWay || in.m_bPaired)
                continue;
            if (in.m_attributes.m_bServiceRoad && !out.m_attributes.m_bServiceRoad) {
                in.m_bHidden = true;
                continue;
            }
            const int32 classes = int32(in.m_attributes.m_nClass) - int32(out.m_attributes.m_nClass);
            if (classes > 2 || classes < -2)
                continue;
            const bool bothDual = in.m_attributes.m_bMultiply && out.m_attributes.m_bMultiply;
            uint32 o = NameGrade(in.m_attributes, out.m_attributes);
            if (o == 1 && bothDual)
                o = 2;
            if (o == 0) {
                if (!bothDual)
                    continue;
                o = 2;
            }
            // The first incoming exit that may be the partner decides.
            const double l = (in.m_d3 - out.m_d3) / 2.0;
            const int32 share = total != 0.0 ? RoundHalfAway(100.0 * l / total) : -1;
            const int32 limit = o == 1 ? 15 : (o == 2 ? 20 : 25);
            const double h = Norm(in.m_dPositionHeading - out.m_dPositionHeading) / 2.0;
            const double c = Norm(in.m_attributes.m_dStartHeading50 -
                                  out.m_attributes.m_dStartHeading50) / 2.0;
            const double threshold = o == 1 ? 22.5 : 35.0;
            const bool wrongSide = out.m_attributes.m_bLeftHandTraffic ? h > 0.0 : h < 0.0;
            if (!(l > 0.0 && share >= 0 && share <= limit) ||
                (wrongSide && std::fabs(h) >= threshold && std::fabs(c) >= threshold))
                break;
            const double key = out.m_d3 + l;
            const uint64 point = Midpoint(out.m_positionPoint, in.m_positionPoint);
            for (uint64 k = i + 1; k < j; ++k) {
                TAGBLinkInfo& between = exits[k];
                if (between.m_attributes.m_bWrongWay) {
                    between.m_bHidden = true;
                } else if (between.m_d3 < key) {
                    between.m_d3 += l;
                    between.m_dPositionHeading += h;
                    between.m_positionPoint = point;
                    between.m_bPassedOver = true;
                }
            }
            out.m_d3 = key;
            out.m_dPositionHeading += h;
            in.m_d3 -= l;
            in.m_dPositionHeading -= h;
            out.m_positionPoint = in.m_positionPoint = point;
            out.m_bPaired = in.m_bPaired = true;
            if (j == exits.size() - 1)
                x = h;
            break;
        }
    }
}

void CAGBuilder::ComputeExitClocks(vector<TAGBLinkInfo>& exits, const TAGAttributes& in, double x)
{
    SortExits(exits);
    uint64 p0 = TAGAttributes::KNoPoint;
    for (const TAGBLinkInfo& e : exits)
        if (e.m_attributes.m_uuid == in.m_uuid)
            p0 = e.m_positionPoint;
    double m = (in.m_dStartHeading + in.m_dEndHeading) / 2.0;
    if (in.m_dStartHeading * in.m_dEndHeading < 0.0 &&
        std::fabs(in.m_dStartHeading) + std::fabs(in.m_dEndHeading) > 180.0) {
        m += 360.0;
        if (m >= 180.0)
            m -= 360.0;
    }
    const bool lht = in.m_bLeftHandTraffic;
    double previous = 180.0;
    for (uint64 i = 0; i < exits.size(); ++i) {
        TAGBLinkInfo& e = exits[i];
        double f = Norm(x / 2.0 + e.m_dPositionHeading - m);
        double v = 2.0 * Norm(GeoBearingPacked(Unpack(p0), Unpack(e.m_positionPoint)) -
                              in.m_dEndHeading);
        v = v < -165.0 ? -165.0 : (v > 165.0 ? 165.0 : v);
        const bool isEntry = e.m_positionPoint == p0;
        const bool lastBack = i + 1 == exits.size() &&
                              std::fabs(std::fabs(m - e.m_attributes.m_dEndHeading) - 180.0) < 20.0;
        if (isEntry || lastBack)
            f = v = 180.0;
        if ((v < 0.0) != (f < 0.0) && std::fabs(f) > 90.0)
            f = v;
        if (i > 0 && f != 180.0)
            f = lht ? std::fmax(f, previous) : std::fmin(f, previous);
        const double w = f < 15.0 ? f + 360.0 : f;
        e.m_nClock[0] = uint8(RoundHalfAway(w / 30.0));
        e.m_nClock[1] = uint8(RoundHalfAway(w / 22.5));
        previous = f;
    }
}

bool CAGBuilder::BuildRoundaboutArms(CRDAbstractGeometry& g, const vector<TAGBLinkInfo>& exits,
                                     const TAGAttributes& in, const TAGBLinkInfo& out, uint8 pair[2])
{
    pair[0] = pair[1] = AGClock::KNone;
    const bool rht = g.m_bRightHandTraffic != 0;
    bool plainArms = false;
    for (const TAGBLinkInfo& e : exits)
        plainArms = plainArms || agb::IsPlainArm(e.m_attributes);
    for (const TAGBLinkInfo& e : exits) {
        const TAGAttributes& a = e.m_attributes;
        if (agb::IsHiddenWrongWayArm(a, agb::ArmAngle(e, out, rht), out, plainArms))
            continue;
        if (e.m_bHidden || a.m_uuid == in.m_uuid)
            continue;
        CRDAbstractGeometryItem* item = agb::NewArmItem(a, in);
        if (!item)
            return false;
        item->m_bRouteLink = a.m_uuid == out.m_attributes.m_uuid;
        item->m_dKey = e.m_d3;
        if (e.m_d3 >= 0.0) {
            item->m_nStartClock[0] = e.m_nClock[0];
            item->m_nStartClock[1] = e.m_nClock[1];
        } else {
            item->m_nEndClock[0] = e.m_nClock[0];
            item->m_nEndClock[1] = e.m_nClock[1];
        }
        bool absorbed = false;
        for (CRDAbstractGeometryItem* listed : g.m_items) {
            if (listed->m_nStartClock[0] == item->m_nStartClock[0] &&
                listed->m_nEndClock[0] == item->m_nEndClock[0]) {
                if (listed->m_eKind == item->m_eKind && listed->m_nCount < 255)
                    ++listed->m_nCount;
                listed->m_bRouteLink = listed->m_bRouteLink || item->m_bRouteLink;
                absorbed = true;
                break;
            }
        }
        if (!absorbed && item->m_nStartClock[0] == AGClock::KNone) {
            for (CRDAbstractGeometryItem* listed : g.m_items) {
                if (listed->m_nStartClock[0] == AGClock::KNone) {
                    listed->m_nEndClock[0] = item->m_nEndClock[0];
                    listed->m_nEndClock[1] = item->m_nEndClock[1];
                    absorbed = true;
                    break;
                }
            }
        }
        if (absorbed)
            delete item;
        else if (!g.AddItem(item))
            return false;
    }
    // A shared clock that holds the route's exit: the route keeps the clock, the other exits
    // are drawn once beside it.
    for (uint64 i = 0; i < g.m_items.size(); ++i) {
        CRDAbstractGeometryItem& item = *g.m_items[i];
        if (item.m_nCount <= 1 || item.m_nEndClock[0] != AGClock::KNone || !item.m_bRouteLink)
            continue;
        const uint8 former = item.m_nStartClock[0] == 0 ? 12 : item.m_nStartClock[0];
        const uint8 alternative = item.m_nStartClock[1];
        item.m_nStartClock[0] = item.m_nStartClock[1] = AGClock::KNone;
        bool taken = false;
        for (const CRDAbstractGeometryItem* other : g.m_items)
            taken = taken || other->m_nStartClock[0] == former;
        item.m_nCount = 1;
        item.m_bRouteLink = false;
        if (!taken) {
            CRDAbstractGeometryItem* copy = new CRDAbstractGeometryItem(item);
            if (!copy)
                return false;
            copy->m_nStartClock[0] = former;
            copy->m_nStartClock[1] = alternative;
            copy->m_bRouteLink = true;
            copy->m_nCount = 1;
            if (!g.m_items.insert(g.m_items.begin() + i + 1, copy)) {
                delete copy;
                return false;
            }
        }
    }
    // Items left without any clock go (an exit drawn by its end clock stays).
    for (uint64 i = g.m_items.size(); i > 0; --i) {
        CRDAbstractGeometryItem* item = g.m_items[i - 1];
        if (item->m_nStartClock[0] == AGClock::KNone && item->m_nEndClock[0] == AGClock::KNone) {
            delete item;
            g.m_items.erase(&g.m_items[i - 1]);
        }
    }
    for (const CRDAbstractGeometryItem* item : g.m_items) {
        if (!item->m_bRouteLink)
            continue;
        const bool start = item->m_nStartClock[0] != AGClock::KNone;
        pair[0] = start ? item->m_nStartClock[0] : item->m_nEndClock[0];
        pair[1] = start ? item->m_nStartClock[1] : item->m_nEndClock[1];
        break;
    }
    return true;
}

double CAGBuilder::GetAGRoundaboutLinksAndDistance(const TAGAttributes& entry,
                                                   const TAGAttributes& exit,
                                                   vector<TAGBLinkInfo>& exits, uint64 firstPos,
                                                   uint32& state)
{
    const char* kOperation = "CAGBuilder::GetAGRoundaboutLinksAndDistance";
    exits.clear();
    TAGAttributes first;
    if (!ReadRouteLink(firstPos, first) || !first.m_bRoundabout) {
        ZP_LOG(Log::Error, "<%s><%s> GetAbstractGeometry(): Roundabout check(%I64u) failed! ",
               "Routing", kOperation, first.m_uuid);
        return 0.0;
    }
    const bool lht = first.m_bLeftHandTraffic;
    set<uint64> visited;
    double distance = 0.0;
    TAGAttributes l = first;
    vector<TAGAttributes> connections;
    for (uint32 guard = 0; guard < 1000; ++guard) {
        if (visited.count(l.m_uuid)) {
            exits.clear();
            visited.clear();
            distance = 0.0;
        }
        visited.insert(l.m_uuid);
        if (!l.m_bRoundabout) {
            ZP_LOG(Log::Error, "<%s><%s> GetAbstractGeometry(): Roundabout check(%I64u) failed! ",
                   "Routing", kOperation, l.m_uuid);
            return 0.0;
        }
        if (!ReadNodeConnections(l, connections))
            return 0.0;
        // The continuation around the circle.
        bool hasExit = false, haveTaken = false;
        uint32 candidates = 0;
        uint64 taken = 0, alternative = 0;
        double reference = 0.0, side = lht ? 180.0 : -180.0;
        for (const TAGAttributes& x : connections) {
            if (x.m_bWrongWay || !(x.m_bAllowed || x.m_nClass < 16))
                continue;
            if (!x.m_bRoundabout) {
                hasExit = true;
                continue;
            }
            const double t = Norm(x.m_dStartHeadingExt - l.m_dEndHeadingExt);
            ++candidates;
            side = t;
            if (!haveTaken) {
                haveTaken = true;
                taken = alternative = x.m_uuid;
                reference = t;
            } else if (lht ? t >= reference : t <= reference) {
                alternative = taken;
                taken = x.m_uuid;
            } else {
                alternative = x.m_uuid;
            }
        }
        const bool alternativeCounts =
            !hasExit && connections.size() >= 2 && candidates >= 2 && alternative != taken;
        const TAGAttributes* continuation = nullptr;
        for (const TAGAttributes& x : connections)
            if (haveTaken && x.m_uuid == taken)
                continuation = &x;
        const bool backAtStart = continuation && continuation->m_uuid == first.m_uuid;
        // The exits at this node.
        for (const TAGAttributes& x : connections) {
            if (!(x.m_bAllowed || x.m_nClass < 16))
                continue;
            const bool isAlternative = alternativeCounts && x.m_uuid == alternative;
            if (x.m_bRoundabout && !isAlternative)
                continue;
            TAGBLinkInfo e;
            e.m_attributes = x;
            if (isAlternative)
                e.m_attributes.m_bRoundabout = false;
            const double h = Norm(x.m_dStartHeadingExt - l.m_dEndHeadingExt);
            const bool outer = lht ? h <= side : h >= side;
            if (!outer) {
                if (x.m_uuid == exit.m_uuid) {
                    state = 4;
                    return 0.0;
                }
                if (backAtStart)
                    state = 3;
                continue;
            }
            bool known = false;
            for (const TAGBLinkInfo& other : exits)
                known = known || other.m_attributes.m_uuid == x.m_uuid;
            if (known)
                continue;
            if (backAtStart && !x.m_bWrongWay && x.m_uuid != entry.m_uuid) {
                const double d = Norm(x.m_dStartHeading - continuation->m_dStartHeading);
                const bool fails = lht ? d >= 0.0 || std::fabs(d) == 180.0
                                       : d < 0.0 && std::fabs(d) != 180.0;
                if (fails) {
                    state = 4;
                    return 0.0;
                }
                e.m_d3 = 0.0;
                if (!exits.insert(exits.begin(), e))
                    return 0.0;
            } else {
                e.m_d3 = distance + l.m_nLength;
                if (!exits.push_back(e))
                    return 0.0;
            }
        }
        distance += l.m_nLength;
        if (!continuation || backAtStart)
            return lht ? -distance : distance;
        l = *continuation;
    }
    return 0.0;
}

bool CAGBuilder::CreateRoundaboutGeometry(uint64 pos, CRDAbstractGeometry& g, bool& insideRoundabout)
{
    TRCLinkDeque& links = *m_pRouteBase->GetLinkDeque();
    TAGAttributes in;
    if (!ReadRouteLink(pos, in))
        return false;
    g.m_dInHeading = in.m_dEndHeadingExt;
    bool usable = true;
    uint64 exitPos = pos + 1;
    TAGAttributes exit;
    uint32 state = 0;
    for (; exitPos < links.size(); ++exitPos) {
        TAGAttributes a;
        if (!links[exitPos]->IsValid() || !ReadRouteLink(exitPos, a)) {
            usable = false;
            break;
        }
        if (a.m_bRoundaboutManoeuvre)
            state = 1;
        if (!a.m_bRoundabout) {
            exit = a;
            break;
        }
        if (links[exitPos]->HasWaypointIndex())
            usable = false;
    }
    if (!exit.IsValid() || exit.m_bNoIntermediateCountMap || exitPos == pos + 1)
        usable = false;

    CRCLink* lastLink = usable ? links[exitPos - 1] : nullptr;
    CRDAbstractGeometry* leaving = nullptr;
    vector<TAGBLinkInfo> exits;
    insideRoundabout = usable;
    double d = 0.0;
    if (usable) {
        d = GetAGRoundaboutLinksAndDistance(in, exit, exits, pos + 1, state);
        g.m_nRoundaboutState = state;
        usable = d != 0.0 && !exits.empty();
    }
    TAGAttributes last;
    if (usable && !ReadRouteLink(exitPos - 1, last))
        return false;
    if (usable) {
        leaving = new CRDAbstractGeometry;
        if (!leaving || !lastLink->AddAbstractGeometry(leaving))
            return false;
        double x = 0.0;
        PairExits(exits, x);
        ComputeExitClocks(exits, in, x);
        uint8 count = 1;
        double previousKey = 127.0;
        for (const TAGBLinkInfo& e : exits) {
            if (e.m_attributes.m_uuid == exit.m_uuid)
                break;
            const uint32 c = e.m_attributes.m_nClass;
            if (e.m_attributes.m_uuid != in.m_uuid && e.m_d3 != previousKey &&
                !e.m_attributes.m_bWrongWay &&
                (!CAGAnalyzeData::IsClassRelevantForMode(c, 0) ||
                 CAGAnalyzeData::IsClassRelevantForMode(in.m_nClass, 0))) {
                ++count;
                previousKey = e.m_d3;
            }
        }
        for (CRDAbstractGeometry* geometry : {&g, leaving}) {
            geometry->m_dInHeading = last.m_dEndHeadingExt;
            geometry->m_dOutHeading = exit.m_dStartHeadingExt;
            geometry->m_nExitCount = count;
            geometry->m_bRightHandTraffic = in.m_bLeftHandTraffic ? 0 : 1;
            geometry->m_eType = IRDAbstractGeometry::AGT_Roundabout;
            geometry->m_nRoundaboutState = g.m_nRoundaboutState;
        }
        if (exit.m_bAllowed || exit.m_nClass < 16) {
            TAGBLinkInfo out;
            for (const TAGBLinkInfo& e : exits)
                if (e.m_attributes.m_uuid == exit.m_uuid)
                    out = e;
            if (!out.m_attributes.IsValid())
                out.m_attributes = exit;
            ComputeTurnAngles(in, out);
            uint8 pair[2], ignored[2];
            if (!BuildRoundaboutArms(g, exits, in, out, pair) ||
                !BuildRoundaboutArms(*leaving, exits, in, out, ignored))
                return false;
            if (pair[0] != AGClock::KNone) {
                double e15 = in.m_dEndHeading15;
                if (e15 < 0.0)
                    e15 += 360.0;
                double far = out.m_d2;
                if (far < 0.0)
                    far += 360.0;
                for (uint32 part = 1; part <= 2; ++part) {
                    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
                    if (!item)
                        return false;
                    item->m_eShapeForm = IRDAbstractGeometryItem::SF_CircleSegment;
                    item->m_eKind = IRDAbstractGeometryItem::AIK_Route;
                    item->m_nPart = part;
                    item->m_nCount = 1;
                    item->SetStartClock(6);
                    item->m_nEndClock[0] = pair[0];
                    item->m_nEndClock[1] = pair[1];
                    item->m_link = in;
                    item->m_nextLink = exit;
                    item->m_nEntryAngleClass = AngleClass(180.0 - e15);
                    item->m_nExitAngleClass = AngleClass(far - 30.0 * pair[0]);
                    if (!(part == 1 ? g : *leaving).AddItem(item))
                        return false;
                }
            }
        }
        return true;
    }
    // Not used as a roundabout: an ordinary junction.
    g.Reset();
    g.m_nRoundaboutState = 4;
    insideRoundabout = false;
    return true;
}

} // namespace zp
