#pragma once

// CUFUtils: how a link relates to the composed (UF) link that contains it. A composed link is
// one link of the coarser routing graph standing for a run of detailed links, its components,
// listed in its digitised direction. For a component the utilities answer whether it is the
// composed link's first or last component and whether the composed link goes on from the
// component's end the caller looks at.
//
// What is read of a component's route record: its link id and tile id, nbRouteClass (a
// composed record carries the complement of its UF table there, so values 5 and above mark a
// composed link nested in another), nbUnifiedNibble (for a nested one: bit 0 first component,
// bit 2 last component, bits 1 and 3 whether the outer link goes on from its first or second
// end) and the connection table (nbStartConnections entries of the first end, then
// nbEndConnections of the second).
//
// Keys are tile << 32 | link id; a composed link's id is its route record's byte offset in its
// tile's UF records times 4, OR its UF table.
//
// Threads: none of its own; an object and its tools serve one thread at a time.

#include "DBTools/DBTools.h"

namespace DBTools {

class CUFUtils : public zp::zpAlloc
{
public:
    CUFUtils() = default;
    ~CUFUtils();
    CUFUtils(const CUFUtils&) = delete;
    CUFUtils& operator=(const CUFUtils&) = delete;

    // Stores tools (not owned; outlives the object). The first call also allocates the
    // component buffer: the map's largest component count (its UF data limit, at least 1)
    // keys. False, logged, when that fails or 8 x count does not fit in an int32.
    bool SetInfo(CDBTools* tools);

    // component: the route record of a detailed or nested composed link; secondEnd: the caller
    // looks at the component's second (digitised end) end; ufLinkId: the composed link's key.
    // False when the composed link cannot be read or does not hold the component as its first or
    // last component (logged); else isFirst and continues are set.
    bool GetLinkUFRelationship(const TLinkRoutingData& component, bool secondEnd, uint64 ufLinkId,
                               bool& isFirst, bool& continues);
    // The nested case alone, from the component's nibble; ufLinkId only names the composed link
    // in the log line.
    bool GetUfLinkUFRelationship(const TLinkRoutingData& component, bool secondEnd, bool& isFirst,
                                 bool& continues, uint64 ufLinkId = 0) const;

    // Where the member list of a composed link lies (absolute offset for the reader's member
    // read): the tile's first UF header gives where its route and member records start; the
    // link's ordinal among the route records gives how many member lists to pass over. The
    // last answer is kept. False when a header or record cannot be read or no route record
    // starts at the link's offset.
    bool FindMemberListOffset(uint64 ufLinkId, uint32& offset);

    // The components read by the last composed-case query (tile << 32 | record offset).
    const uint64* GetComponents() const { return m_Components; }
    uint32 GetCapacity() const { return m_Capacity; }

private:
    // The composed-record holder, bound to the tools' reader.
    bool BindHolder();

    CDBTools* m_Tools = nullptr;
    DBReader::TLinkRoutingDataEx* m_UF = nullptr; // made with the tools' reader
    uint64* m_Components = nullptr;
    uint32 m_Capacity = 0;
    uint64 m_LastListKey = ~uint64(0);
    uint32 m_LastListOffset = 0;
};

} // namespace DBTools
