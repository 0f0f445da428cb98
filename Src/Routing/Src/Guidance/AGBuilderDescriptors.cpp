// CAGBuilder: the descriptor collection pass and the connected walk, which follows the one
// other branch that leaves a junction beside the route to learn where it leads.

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGBuilder.h"

#include "Platform/STL/stl_set.h"

#include <cmath>

namespace zp {

namespace {

using agb::Norm;

bool Negative(double a)
{
    return a < 0.0;
}

bool Known(double a)
{
    return a != CAGBuilder::KNoAngle;
}

double WithSignOf(double value, double sign)
{
    return Negative(sign) ? -std::fabs(value) : std::fabs(value);
}

// h lies at or beyond a in a's direction.
bool AtOrBeyond(double h, double a)
{
    return Negative(a) ? h <= a : h >= a;
}

bool Beyond(double h, double a, double direction)
{
    return Negative(direction) ? h < a : h > a;
}

struct TBackPair
{
    double p; // start heading - 180
    double q; // end heading - 180
    double turn;
    bool left;
};

} // namespace

bool CAGBuilder::CollectManoeuvreDescriptors()
{
    for (auto& entry : m_descriptors) {
        for (TManoeuvreDescriptor* d : entry.second)
            delete d;
    }
    m_descriptors.clear();
    TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
    if (!links)
        return true;
    TManoeuvreDescriptor descriptor;
    for (uint64 pos = 0; pos < links->size(); ++pos) {
        if (IsCancelled())
            return false;
        const CRCLink& link = *(*links)[pos];
        if (!link.IsValid() || pos + 1 >= links->size() ||
            (*links)[pos + 1]->GetLinkId() == link.GetLinkId())
            continue;
        const int64 nextId = (*links)[pos + 1]->GetLinkId();
        double angle = KNoAngle;
        uint32 budget = 50;
        if (!ProcessConnectedManoeuvre(angle, budget, pos, nextId, descriptor))
            return false;
        angle = KNoAngle;
        budget = 50;
        uint64 walked = pos;
        if (!ProcessForwardManoeuvre(angle, budget, walked, descriptor))
            return false;
        if (descriptor.outLink.m_attributes.IsValid()) {
            descriptor.m_bOutIsNext = int64(descriptor.outLink.m_attributes.m_uuid) == nextId;
            descriptor.m_nEntryIndex = pos;
            if (!AddManoeuvreDescriptor(uint64(link.GetLinkId()), descriptor))
                return false;
        }
        if (walked > pos)
            pos = walked;
    }
    return true;
}

bool CAGBuilder::ProcessConnectedManoeuvre(double& angle, uint32& distance, uint64 pos,
                                           int64 nextLinkId, TManoeuvreDescriptor& descriptor)
{
    descriptor.Reset();
    angle = KNoAngle;
    if (nextLinkId == -1) {
        distance = 0;
        return true;
    }
    TAGAttributes e;
    if (!ReadRouteLink(pos, e))
        return false;
    const double h0 = e.m_dEndHeadingExt;
    const uint32 budget = distance;

    TAGAttributes l = e;
    double a = KNoAngle, h1 = KNoAngle, nextAngle = 0.0, h = KNoAngle, f = 0.0;
    double t = 180.0, g = 180.0, previousT = 180.0, previousG = 180.0;
    double backInForce = 180.0;
    uint32 walked = 0, lastCandidates = 0;
    bool swing = false, sameSide = false, lastRamp = false;
    vector<TAGBLinkInfo> chain;
    set<uint64> visited;
    vector<TAGAttributes> connections;
    vector<TBackPair> backPairs;

    for (uint32 step = 1;; ++step) {
        visited.insert(l.m_uuid);
        if (step >= 2) {
            TAGBLinkInfo info;
            info.m_attributes = l;
            ComputeTurnAngles(e, info);
            if (!chain.push_back(info))
                return false;
        }
        if (step >= 3 && std::fabs(previousT) < 45.0 && Known(angle) && std::fabs(angle) >= 45.0 &&
            ((std::fabs(previousG) >= 45.0 && std::fabs(previousG) <= 150.0) ||
             std::fabs(angle) > 135.0)) {
            backInForce = previousT;
            break;
        }
        if (!ReadNodeConnections(l, connections, &visited))
            return false;

        uint32 n = 0;
        if (step == 1) {
            for (const TAGAttributes& x : connections) {
                if (int64(x.m_uuid) == nextLinkId)
                    nextAngle = Norm(x.m_dStartHeadingExt - h0);
                else if (!x.m_bWrongWay)
                    ++n;
            }
        }
        uint32 i = 0, j = 0;
        bool chosenNow = false, chosenIntersection = false, endNow = false;
        TAGAttributes chosen;
        backPairs.clear();
        for (const TAGAttributes& x : connections) {
            if (step == 1 && int64(x.m_uuid) == nextLinkId)
                continue;
            if (step > 1 && l.m_bAllowed && !x.m_bAllowed)
                continue;
            if (std::fabs(Norm(x.m_dStartHeading - x.m_dEndHeading)) < 90.0) {
                TBackPair pair;
                pair.p = x.m_dStartHeading - 180.0;
                pair.q = x.m_dEndHeading - 180.0;
                pair.turn = Norm((pair.p - 180.0) - l.m_dEndHeading);
                pair.left = pair.turn < 0.0 || (std::fabs(pair.turn) == 180.0 && l.m_bLeftHandTraffic);
                backPairs.push_back(pair);
            }
            if (!x.m_bAllowed || x.m_bRestricted)
                continue;
            if (step == 1) {
                if (x.m_bWrongWay && n == 1)
                    continue;
            } else {
                ++j;
                const bool inverted = x.m_bOneWay && !x.m_bMultiply && l.m_bWrongWay;
                if (x.m_bWrongWay != inverted)
                    continue;
            }
            ++i;
            double y = Norm(x.m_dStartHeadingExt - h0);
            if (step > 1 && std::fabs(y) > 135.0 && Known(a))
                y = WithSignOf(y, a);
            bool take = !chosenNow;
            if (chosenNow && h != 0.0) {
                const double first = step == 1 ? h : h1;
                if (y == 0.0)
                    take = true;
                else if (!Known(first) || first == 0.0)
                    take = std::fabs(y) < std::fabs(h);
                else if (Negative(y) == Negative(first))
                    take = Negative(h) == Negative(first) ? std::fabs(y) < std::fabs(h)
                                                          : std::fabs(y) < 45.0 || std::fabs(h) >= 22.5;
                else
                    take = Negative(h) == Negative(first)
                               ? std::fabs(y) < 45.0 && std::fabs(h) >= 45.0
                               : std::fabs(y) < std::fabs(h);
            }
            if (x.m_bIntersection && chosenIntersection) {
                endNow = true;
                break;
            }
            if (take) {
                h = y;
                f = Norm(x.m_dStartHeadingExt - l.m_dEndHeadingExt);
                chosen = x;
                chosenNow = true;
                chosenIntersection = chosenIntersection || x.m_bIntersection;
            }
            if (step == 1) {
                a = h;
                h1 = h;
            }
        }
        lastCandidates = i;
        if (endNow) {
            backInForce = step == 1 ? 180.0 : previousT;
            break;
        }

        // Whether the walk goes on.
        if (step == 1) {
            if (i != 1) {
                backInForce = 180.0;
                break;
            }
        } else {
            if (!((l.m_bOneWay || l.m_bRamp) && chosenNow)) {
                backInForce = previousT;
                break;
            }
            t = g = 180.0;
            for (const TBackPair& pair : backPairs) {
                const bool opposite = pair.left ? h > 0.0 : h < 0.0;
                if (std::fabs(h) <= 22.5 || opposite) {
                    const double diff = Norm(chosen.m_dStartHeading - pair.p);
                    if (std::fabs(diff) < std::fabs(t)) {
                        t = diff;
                        g = Norm(pair.q - h0);
                    }
                }
            }
            const double o = walked;
            const double gap = Known(angle) && Known(a) ? std::fabs(std::fabs(angle) - std::fabs(a))
                                                        : 1e9;
            if (o > 25.0 && i >= 1 && j >= 2 &&
                ((std::fabs(t) < 45.0 && gap < 5.0 && std::fabs(h) > 45.0 &&
                  std::fabs(std::fabs(h) - std::fabs(f)) > 22.5) ||
                 (std::fabs(previousT) < 45.0 && gap < 22.5 && std::fabs(h) > 45.0))) {
                backInForce = previousT;
                break;
            }
            if (o > (std::fabs(f) > 67.5 ? 25.0 : 50.0) && i >= 1 && j >= 2 && std::fabs(t) < 45.0 &&
                gap < 22.5 && std::fabs(h) > 67.5) {
                backInForce = previousT;
                break;
            }
        }

        // Continuing.
        if (walked + (step == 1 ? 0u : l.m_nLength) > budget) {
            backInForce = step == 1 ? 180.0 : previousT;
            break;
        }
        if (Known(a) && Negative(a) != Negative(h) && std::fabs(h) > std::fabs(a) && !swing) {
            if (std::fabs(h) > 135.0)
                h = WithSignOf(h, a);
            else if (std::fabs(f) < 45.0 && std::fabs(h) > 45.0)
                a = h;
            else
                swing = true;
        }
        sameSide = i >= 2 && Known(a) && Negative(a) == Negative(h) &&
                   std::fabs(previousT) >= 45.0 && !(l.m_bRamp && chosen.m_bRamp);
        if ((AtOrBeyond(h, a) || sameSide) &&
            (!Known(angle) || i >= 2 || Beyond(h, angle, a)))
            angle = h;
        if ((i >= 2 || j > 2) && std::fabs(previousT) >= 45.0) {
            backInForce = t;
            break;
        }
        if (step >= 3 && std::fabs(previousT) < 45.0 && std::fabs(previousG) >= 45.0) {
            backInForce = previousT;
            break;
        }
        walked += l.m_nLength;
        lastRamp = step > 1 && l.m_bRamp;
        if (visited.count(chosen.m_uuid))
            break; // a loop back to a link already walked
        l = chosen;
        previousT = t;
        previousG = g;
    }

    distance = walked;
    if (Known(angle) && std::fabs(backInForce) < 90.0 &&
        (!Known(h1) || std::fabs(std::fabs(angle) - std::fabs(h1)) >= 10.0 || lastRamp) &&
        std::fabs(angle) > std::fabs(nextAngle)) {
        bool allButLastOneWay = chain.size() >= 2;
        for (uint64 k = 0; allButLastOneWay && k + 1 < chain.size(); ++k)
            allButLastOneWay = chain[k].m_attributes.m_bOneWay || chain[k].m_attributes.m_bRamp;
        if (std::fabs(angle) > 22.5 && allButLastOneWay) {
            TAGBLinkInfo arm = chain[0];
            if (!arm.m_attributes.m_bRoundabout)
                arm.m_attributes.m_bInManoeuvre = true;
            arm.m_d2 = angle;
            if (!descriptor.m_arms.push_back(arm))
                return false;
        } else if (chain.size() == 1 &&
                   (chain[0].m_attributes.m_bOneWay || chain[0].m_attributes.m_bRamp) &&
                   ((Known(h1) && std::fabs(h1) < 45.0) || sameSide) && std::fabs(angle) >= 45.0) {
            TAGBLinkInfo arm = chain[0];
            if (lastCandidates < 2) {
                if (!arm.m_attributes.m_bRoundabout)
                    arm.m_attributes.m_bInManoeuvre = true;
                arm.m_d2 = angle;
            }
            if (!descriptor.m_arms.push_back(arm))
                return false;
        }
    }
    if (descriptor.m_arms.empty() && !chain.empty() && !descriptor.m_arms.push_back(chain[0]))
        return false;
    return true;
}

} // namespace zp
