// CAGBuilder: the turn angles of an entry and the class and restriction transitions.

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGBuilder.h"

#include <cmath>

namespace zp {

namespace {

using agb::IsFerry;
using agb::Norm;

bool SameSign(double a, double b)
{
    return (a < 0.0) == (b < 0.0);
}

bool AnyShapeFlag(const TAGLinkAttributes& a)
{
    return a.m_bRamp || a.m_bIntersection || a.m_bInManoeuvre || a.m_bMultiply;
}

} // namespace

void CAGBuilder::ComputeTurnAngles(const TAGAttributes& in, TAGBLinkInfo& entry)
{
    const TAGAttributes& e = entry.m_attributes;
    const double d0 = Norm(e.m_dStartHeading - in.m_dEndHeading);
    double d1 = Norm(e.m_dStartHeadingExt - in.m_dEndHeadingExt);
    double c = d1;
    if (std::fabs(d1) > 135.0 && !SameSign(d1, d0) && d1 != 0.0 && d0 != 0.0)
        d1 = -d1;

    // Smooth c with the headings further along both links when they agree in direction.
    const double p[4] = {Norm(e.m_dStartHeading15 - in.m_dEndHeadingExt),
                         Norm(e.m_dStartHeading50 - in.m_dEndHeadingExt),
                         Norm(e.m_dStartHeading15 - in.m_dEndHeading15),
                         Norm(e.m_dStartHeading50 - in.m_dEndHeading50)};
    if (!(p[0] == c && p[1] == c && p[2] == c && p[3] == c)) {
        double average[4];
        for (int32 k = 0; k < 4; ++k)
            average[k] = p[k] * c > 0.0 ? (p[k] + c) / 2.0 : 180.0;
        for (int32 k = 0; k < 4; ++k) {
            if (std::fabs(std::fabs(average[k]) - std::fabs(c)) < 15.0)
                c = average[k];
        }
    }

    const double m0 = std::fabs(d0);
    double mc = std::fabs(c);
    if (std::fabs(m0 - mc) >= 45.0 && !AnyShapeFlag(in) && !AnyShapeFlag(e) &&
        ((m0 < 135.0) != (mc < 135.0) || (m0 < 45.0) != (mc < 45.0)))
        c = d1;

    double r;
    if (in.m_dEndHeading == in.m_dPrevEndHeading && e.m_dStartHeading == e.m_dNextStartHeading)
        r = c;
    else if (in.m_nLength <= 49)
        r = e.m_nLength > 49 ? Norm(e.m_dStartHeading - in.m_dPrevEndHeading)
                             : Norm(e.m_dNextStartHeading - in.m_dPrevEndHeading);
    else
        r = e.m_nLength > 49 ? c : Norm(e.m_dNextStartHeading - in.m_dEndHeading);

    const double mr = std::fabs(r);
    mc = std::fabs(c);
    if (SameSign(r, c)) {
        if (in.m_bMultiply && !e.m_bMultiply && mr < 45.0 && mc >= 45.0 && mc < 67.5)
            c = r;
        else if (std::fabs(r - c) < 30.0 && mr >= 67.5 && mc >= 45.0 && mc < 67.5)
            c = r;
    }

    double d2 = c;
    if (std::fabs(c) > 135.0 && !SameSign(c, d0))
        d2 = -c;
    entry.m_d0 = d0;
    entry.m_d1 = d1;
    entry.m_d2 = d2;
}

uint32 CAGBuilder::GetClassTransition(uint32 a, uint32 b)
{
    if (IsFerry(a) && IsFerry(b))
        return 1;
    if (a == 23 && !IsFerry(b))
        return 3;
    if (a == 24 && !IsFerry(b))
        return 5;
    if (!IsFerry(a) && b == 23)
        return 2;
    if (!IsFerry(a) && b == 24)
        return 4;
    return 0;
}

uint32 CAGBuilder::GetRestrictionTransition(uint16 r, uint16 s, bool entriesOnly)
{
    uint32 t = 0;
    const uint16 bits[4] = {8, 4, 2, 1};
    const uint32 entering[4] = {7, 5, 3, 1};
    for (int32 k = 0; k < 4 && t == 0; ++k) {
        const bool inS = (s & bits[k]) != 0, inR = (r & bits[k]) != 0;
        if (inS && !inR)
            t = entering[k];
        else if (inR && !inS)
            t = entering[k] + 1;
    }
    if (entriesOnly && t != 5 && t != 7)
        return 0;
    return t;
}

} // namespace zp
