// The road name match grade and the filing of matched sections (DBTools/RouteMatchPieces.h).

#include "DBTools/RouteMatchPieces.h"

#include "Platform/Strings/StrOps.h"

namespace DBTools {

using zp::uint32;
using zp::uint64;

namespace {

// A name's text as it is compared: search-folded (digraphs contracted), then trimmed of blanks
// and direction marks at both ends.
zp::StringW Prepared(const zp::StringW& text)
{
    zp::StringW s(text);
    zp::wcs_normalize(s.GetPtr(), false);
    s.Trim();
    return s;
}

} // namespace

uint32 GetNamesMatchGrade(const TRoadNames& a, const TRoadNames& b)
{
    const uint64 na = a.names.size(), nb = b.names.size();
    if (na == 0)
        return nb != 0 ? 1u : (a.first == b.first ? 2u : 1u);
    if (nb == 0)
        return 1;
    uint32 iA = 0, iB = 0;
    for (uint64 i = 0; i < na; ++i)
        iA += (a.names[i].text.GetLength() != 0 && a.names[i].kind == 0) ? 1 : 0;
    for (uint64 i = 0; i < nb; ++i)
        iB += (b.names[i].text.GetLength() != 0 && b.names[i].kind == 0) ? 1 : 0;
    // B's prepared texts once (empty names stay empty and never match).
    zp::vector<zp::StringW> preparedB;
    if (!preparedB.reserve(nb))
        return 1;
    for (uint64 i = 0; i < nb; ++i)
        preparedB.push_back(b.names[i].text.GetLength() ? Prepared(b.names[i].text)
                                                        : zp::StringW());
    uint32 m0 = 0, mX = 0;
    for (uint64 i = 0; i < na; ++i) {
        const TRoadName& x = a.names[i];
        if (x.text.GetLength() == 0)
            continue;
        const zp::StringW px = Prepared(x.text);
        for (uint64 k = 0; k < nb; ++k) {
            if (b.names[k].text.GetLength() == 0 || b.names[k].kind != x.kind)
                continue;
            if (preparedB[k].GetLength() == px.GetLength() &&
                preparedB[k].Compare(px.GetPtr()) == 0) {
                ++(x.kind == 0 ? m0 : mX);
                break;
            }
        }
    }
    if (m0 + mX == 0)
        return 0;
    if (na == nb && m0 + mX == na)
        return 3;
    return (m0 > 0 || iA == 0 || iB == 0) ? 2u : 1u;
}

void RecordMatchedSection(TMatchedSections& state,
                          const zp::shared_ptr<TMatchedSections::TLinks>& links,
                          const zp::shared_ptr<TMatchedSections::TMatches>& matches)
{
    if (!links || links->empty())
        return;
    state.recorded = true;
    if (!state.sections.empty()) {
        const TMatchedSections::TRange& last = state.sections.back();
        if (last.first == state.currentSection.first &&
            last.second == state.currentSection.second) {
            ++state.currentSection.second;
            state.recorded = false;
            return;
        }
    }
    state.sections.push_back(state.currentSection);
    state.linkContainers.push_back(links);
    state.matchContainers.push_back(matches);
}

} // namespace DBTools
