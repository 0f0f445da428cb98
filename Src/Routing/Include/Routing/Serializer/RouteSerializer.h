#pragma once

// The route serializer: the reader of the serialised route, the protobuf-wire form in which an
// online routing service returns a whole routing result (the request's preferences and waypoints
// and the route collection with every route's description). It decodes straight into the
// calculation state (TRouteStateVector) of the route object that owns it, block by block as the
// response arrives. The system holds no writer: Serialize always answers false.
//
// Use: CreateRouteSerializer once; Attach to the state vector; Deserialize each block of the
// response in order (a route may stop in the middle of one block and go on in the next); Detach
// when the transfer is over or a block failed. One thread (the route object's) at a time; no lock.

#include "Routing/Module/RouteStateVector.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/IO/Stream.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class IRouteSerializer : public zpAlloc
{
public:
    virtual ~IRouteSerializer() = default;
    // No writer exists: false, nothing written.
    virtual bool Serialize(const shared_ptr<TRouteStateVector>& state, Stream& output) = 0;
    // Ready to decode into state (kept as a plain pointer: the caller keeps it alive until
    // Detach). Attached already: true, the first target kept. False for an empty state.
    virtual bool Attach(const shared_ptr<TRouteStateVector>& state) = 0;
    // Decodes the next block of the response (the bytes are read in place, not copied). True
    // when the block was taken, the route complete or not yet; false when detached or when the
    // bytes are not a valid route: the state's waypoints and routes are then emptied, and every
    // later call fails until Detach and Attach. A null block changes nothing (true).
    virtual bool Deserialize(const uint8* data, uint32 size) = 0;
    // Drops the decoder; always true.
    virtual bool Detach() = 0;
};

// formatNumber is kept, not consulted (the route object passes 4). Empty without memory.
shared_ptr<IRouteSerializer> CreateRouteSerializer(int32 formatNumber);

// A ticket that can be bought for a public-transport route: its text and the opaque data the
// ticket service takes. Held in the route's public-transport parts.
class IPTBuyTicketData : public zpAlloc
{
public:
    virtual ~IPTBuyTicketData() = default;
    virtual const StringA& GetText() const = 0;
    virtual const vector<uint8>& GetData() const = 0;
};

class CPTBuyTicketData : public IPTBuyTicketData
{
public:
    const StringA& GetText() const override { return m_sText; }
    const vector<uint8>& GetData() const override { return m_data; }

    StringA m_sText;
    vector<uint8> m_data;
};

} // namespace zp
