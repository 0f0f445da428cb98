#pragma once

// What a render layer knows of its style: the style nodes of its definition (in style order)
// and the compiled filter of every node that has one (child 73), plus the per-node, per-level
// cache of resolved styles that the label code fills.
//
// Both live in records held by shared pointers, so that a build or label job that holds the
// record keeps the style nodes and filters it reads alive across a style reload or a purge.
//
// Threads: a TLayerStyles record is built once on the render thread and then only read (by any
// thread). A TStyleCache is written only on the render thread, and only while no job holds it:
// the layer copies it first when a job still holds the old one (IRenderLayer::FillStyleCache).

#include "Ambrel/StyleContainer.h"
#include "Ambrel/StyleFilter.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

// The style nodes of one layer definition, in style order.
using TLayerStyleList = vector<shared_ptr<const IStyleContainer>>;

struct TLayerStyles : public zpAlloc
{
    // The nodes' compiled filters; a node without child 73 has no entry.
    using TFilters = map<const IStyleContainer*, StyleFilter>;

    // Absent filter: accepted; otherwise the filter's verdict on the attributes.
    bool FilterAccepts(const TStyleAttributes& attributes, const IStyleContainer* node) const;

    shared_ptr<const TLayerStyleList> m_styles; // may be empty
    TFilters m_filters;
    TStyleFilterOperators m_operators; // the evaluation's table (a copy: jobs may outlive it)
};

// The resolved style of one style node at one level. The label code derives its record (the
// label style record) from this and fills it from the node.
class ILevelStyle : public zpAlloc
{
public:
    virtual ~ILevelStyle();
};

// One level's slot of a node: a record is read only when m_valid is set.
struct TStyleCacheRecord
{
    bool m_valid = false;
    shared_ptr<const ILevelStyle> m_style;
};

// Levels 0 to 17.
constexpr int32 KStyleCacheLevels = 18;

// Style node -> its 18 level records.
using TStyleCache = map<const IStyleContainer*, vector<TStyleCacheRecord>>;

// The cached style of node at level; null when the record is not filled (the caller then
// resolves a copy of its own and does not store it) or the level is outside 0 to 17.
const ILevelStyle* FindCachedStyle(const TStyleCache& cache, const IStyleContainer* node,
                                   int32 level);

} // namespace zp
