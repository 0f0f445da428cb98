#pragma once

// Small pieces shared by the serializer's tests: hand-made compact links and routes around
// them, and a decode of a whole response.

#include "RouteStateFixture.h"
#include "RouteTestEncoder.h"

#include "Serializer/RouteSerializerImpl.h"

#include <cstring>
#include <string>
#include <vector>

namespace rstest {

// The compact bytes of a link, written value by value.
class TCompact
{
public:
    std::string b;

    TCompact& Var(uint64_t v)
    {
        while (v >= 0x80) {
            b.push_back(static_cast<char>(v | 0x80));
            v >>= 7;
        }
        b.push_back(static_cast<char>(v));
        return *this;
    }
    TCompact& Zig(int32_t v) { return Var((uint32_t(v) << 1) ^ uint32_t(v >> 31)); }
    TCompact& Float(float f)
    {
        char raw[4];
        std::memcpy(raw, &f, 4);
        b.append(raw, 4);
        return *this;
    }
    TCompact& Raw(const std::string& s)
    {
        b += s;
        return *this;
    }
    // Time and distance of the first part only.
    TCompact& TD(uint32_t t, uint32_t d) { return Var(t).Var(d).Var(0); }
    // Everything up to the flag word: occurrence sums, id, the 32-bit and 8-bit values.
    TCompact& Head(uint64_t id) { return TD(1, 2).Var(id).Var(0).Var(0); }
    // Class, class speed, single speed limit, text code, no names.
    TCompact& PlainAttributes() { return Var(3).Float(20.0f).Float(13.5f).Raw("DEU").Var(0); }
    // Link sums, kind, a rectangle.
    TCompact& Tail(uint8_t kind) { return TD(10, 100).Var(kind).Zig(0).Zig(0).Var(0).Var(0); }
};

constexpr uint64_t kBitAltitudes = 1u << 2;
constexpr uint64_t kBitCopy = 1u << 9;
constexpr uint64_t kBitFirstPoint = 1u << 20;
constexpr uint64_t kBitValue = 1u << 21;
constexpr uint64_t kBitSpeedList = 1u << 22;
constexpr uint64_t kBitSameNames = 1u << 6;
constexpr uint64_t kBitSameText = 1u << 7;

// A link record holding compact bytes.
inline TWire LinkRecord(const std::string& compact)
{
    TWire w;
    w.Bytes(25, compact.data(), compact.size());
    return w;
}

// One segment from waypoint 0 to 1 with one element holding the links.
inline TWire SegmentOf(const std::vector<std::string>& links)
{
    TWire element;
    for (const std::string& l : links)
        element.Rec(13, LinkRecord(l));
    TWire segment;
    segment.U(11, 0).U(12, 1).Rec(13, element);
    return segment;
}

// Two waypoints (field 3 of the top level).
inline TWire TwoWaypoints()
{
    TWire coordinate;
    coordinate.D(1, 48.0).D(2, 16.0).U(4, 3);
    TWire waypoint;
    waypoint.Rec(1, coordinate);
    TWire data;
    data.Rec(2, waypoint).Rec(2, waypoint);
    return data;
}

// A whole response: two waypoints and one route with the description's fields.
inline std::string RouteWith(const TWire& description, uint32_t status = 0)
{
    TWire route;
    route.Rec(9, description);
    TWire collection;
    collection.U(2, status).Rec(3, route);
    TWire top;
    top.Rec(3, TwoWaypoints()).Rec(4, collection);
    return Frame(top);
}

inline std::string RouteWithLinks(const std::vector<std::string>& links)
{
    TWire description;
    description.Rec(13, SegmentOf(links));
    return RouteWith(description);
}

// A whole response whose route has one segment (waypoint 0 to 1) of one element with the
// guidance record's fields.
inline std::string RouteWithGuidance(const TWire& guidance)
{
    TWire element;
    element.Rec(12, guidance);
    TWire segment;
    segment.U(11, 0).U(12, 1).Rec(13, element);
    TWire description;
    description.Rec(13, segment);
    return RouteWith(description);
}

// Attaches a new serializer to state and decodes the blocks in order; false when any block
// failed. scale and step stand for the map's altitude units and profile step.
inline bool DecodeBlocks(const shared_ptr<TRouteStateVector>& state,
                         const std::vector<std::string>& blocks, uint8_t scale = 1,
                         uint16_t step = 10)
{
    CRouteSerializer serializer(4);
    if (!serializer.Attach(state))
        return false;
    serializer.GetContext().m_ucAltitudeScale = scale;
    serializer.GetContext().m_usProfileStep = step;
    bool ok = true;
    for (const std::string& block : blocks)
        ok = ok && serializer.Deserialize(reinterpret_cast<const uint8*>(block.data()),
                                          static_cast<uint32>(block.size()));
    serializer.Detach();
    return ok;
}

inline bool Decode(const shared_ptr<TRouteStateVector>& state, const std::string& bytes,
                   uint8_t scale = 1, uint16_t step = 10)
{
    return DecodeBlocks(state, {bytes}, scale, step);
}

// The links of the first element of the first segment of the first route.
inline RDLinkList& FirstLinks(TRouteStateVector& state)
{
    return static_cast<CBaseRoute&>(*state.m_pRouteCollection->GetRoutes()[0])
        .GetDescription()
        .m_segments[0]
        ->GetElements()[0]
        ->GetLinks();
}

// The guidance of the first element of the first segment of the first route.
inline CRDGuidance& FirstGuidance(TRouteStateVector& state)
{
    CBaseRoute& route = static_cast<CBaseRoute&>(*state.m_pRouteCollection->GetRoutes()[0]);
    auto& element = *route.GetDescription().m_segments[0]->GetElements()[0];
    return static_cast<CRDRouteElement&>(element).m_guidance;
}

inline CRDRouteLink& LinkAt(TRouteStateVector& state, uint64 i)
{
    return static_cast<CRDRouteLink&>(*FirstLinks(state)[i]);
}

} // namespace rstest
