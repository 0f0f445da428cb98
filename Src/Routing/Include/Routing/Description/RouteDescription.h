#pragma once

// CRouteDescription: the model of one calculated route (segments, route elements, route links),
// embedded in every calculated route. Until the description model is built here, a description
// holds no segments: a route counts as having content only through its route-calculation links.

#include "Platform/Alloc/MemMgr.h"

namespace zp {

class CRouteDescription : public zpAlloc
{
public:
    CRouteDescription() = default;
    virtual ~CRouteDescription() = default;
    CRouteDescription(const CRouteDescription&) = delete;
    CRouteDescription& operator=(const CRouteDescription&) = delete;

    // At least one segment.
    virtual bool HasSegments() const { return false; }
};

} // namespace zp
