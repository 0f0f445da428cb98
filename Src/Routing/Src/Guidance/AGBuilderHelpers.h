#pragma once

// Small helpers shared by the abstract geometry builder's passes (AGBuilder*.cpp). Angles are
// degrees.

#include "Routing/Guidance/AGBuilder.h"

#include "DBTools/RouteMatchPieces.h"

namespace zp {
namespace agb {

// a brought into -180..180.
inline double Norm(double a)
{
    while (a < -180.0)
        a += 360.0;
    while (a > 180.0)
        a -= 360.0;
    return a;
}

// A ferry's road class.
inline bool IsFerry(uint32 roadClass)
{
    return roadClass == 23 || roadClass == 24;
}

// How well the two links' names match (the map tools' grade).
inline uint32 NameGrade(const TAGLinkAttributes& a, const TAGLinkAttributes& b)
{
    auto names = [](const TAGLinkAttributes& link) {
        DBTools::TRoadNames out;
        for (const DBReader::TLinkName& n : link.m_names) {
            DBTools::TRoadName name;
            name.text = n.strName;
            name.kind = uint32(n.nKind);
            out.names.push_back(name);
        }
        return out;
    };
    return DBTools::GetNamesMatchGrade(names(a), names(b));
}

} // namespace agb
} // namespace zp
