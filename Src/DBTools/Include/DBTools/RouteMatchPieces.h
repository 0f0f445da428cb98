#pragma once

// Small pieces the route description and the geometry matcher share with the map tools: the
// road name match grade of two junction arms and the filing of matched geometry sections.
// Pure functions over the caller's records; the caller's thread.

#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_tree.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace DBTools {

// One name of a road link: kind 0 is the road's own name, other kinds (route numbers, ...)
// are counted apart.
struct TRoadName
{
    zp::StringW text;
    zp::StringW second; // not compared
    zp::uint32 kind = 0;
};

// What the grade reads of a link's attribute record.
struct TRoadNames
{
    zp::uint32 first = 0; // compared only when neither record has names
    zp::vector<TRoadName> names;
};

// 0 both have names but none in common; 3 same number of names and every name of a matched in
// b (same folded, trimmed text and same kind); 1 or 2 between (see the source).
zp::uint32 GetNamesMatchGrade(const TRoadNames& a, const TRoadNames& b);

// The sections filed while a geometry is matched section by section. The three vectors are
// parallel: entry k of each belongs to the same section.
struct TMatchedSections
{
    using TRange = zp::pair<zp::uint64, zp::uint64>; // first index, end index
    using TLinks = zp::deque<zp::uint64>;
    using TMatches = zp::deque<zp::pair<zp::uint32, zp::uint32>>;
    bool recorded = false;
    TRange currentSection{0, 0};
    zp::vector<TRange> sections;
    zp::vector<zp::shared_ptr<TLinks>> linkContainers;
    zp::vector<zp::shared_ptr<TMatches>> matchContainers;
};

// Files the section just matched for state.currentSection. An empty link container files
// nothing. A range equal to the last one filed is refused and its end moved on by one, so the
// section loop makes progress (recorded is then false).
void RecordMatchedSection(TMatchedSections& state,
                          const zp::shared_ptr<TMatchedSections::TLinks>& links,
                          const zp::shared_ptr<TMatchedSections::TMatches>& matches);

} // namespace DBTools
