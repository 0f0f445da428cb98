// How a link relates to the composed (UF) link that contains it.

#include "DBTools/UFUtils.h"

#include "DBToolsInternal.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/Log.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

const char* const kComponent = "DBTools";
constexpr uint32 kInvalidLinkId = 0x7FFFFFFFu;

uint64 ConnectionKey(const TLinkConnection& c)
{
    return LinkKey(c.dwTileId == 0xFFFFFFFFu ? 0u : c.dwTileId, c.dwRef);
}

} // namespace

CUFUtils::~CUFUtils()
{
    delete m_UF;
    if (m_Components)
        CoreFree(m_Components);
}

bool CUFUtils::SetInfo(CDBTools* tools)
{
    m_Tools = tools;
    m_LastListKey = ~uint64(0);
    if (m_Components)
        return true;
    const CMapBaseValues* values =
        tools && tools->GetReader() ? tools->GetReader()->GetBaseValues() : nullptr;
    const uint32 limit = values ? values->m_UFDataLimit : 1u;
    const uint64 count = limit > 1 ? limit : 1u;
    const uint64 bytes = 8 * count;
    // the size must fit the int the failure line reports
    if (bytes <= 0x7FFFFFFFu)
        m_Components = static_cast<uint64*>(CoreAlloc(bytes));
    if (!m_Components) {
        ZP_LOG(Log::Error, "<%s><%s> Failed to allocate %d bytes for storing UF Components",
               kComponent, "DBTools::CUFUtils::SetInfo", static_cast<int32>(bytes));
        return false;
    }
    m_Capacity = static_cast<uint32>(count);
    return true;
}

bool CUFUtils::BindHolder()
{
    const shared_ptr<CDBReader> reader = m_Tools ? m_Tools->GetReader() : shared_ptr<CDBReader>();
    if (!reader)
        return false;
    if (!m_UF)
        m_UF = new TLinkRoutingDataEx(reader);
    else if (m_UF->GetReader() != reader)
        m_UF->AttachReader(reader);
    return m_UF->IsBound();
}

bool CUFUtils::GetUfLinkUFRelationship(const TLinkRoutingData& component, bool secondEnd,
                                       bool& isFirst, bool& continues, uint64 ufLinkId) const
{
    const uint8 flags = component.nbUnifiedNibble;
    const bool first = (flags & 1) != 0, last = (flags & 4) != 0;
    if (first && last) {
        isFirst = secondEnd;
        continues = true;
    } else if (first) {
        isFirst = true;
        continues = secondEnd ? (flags & 2) == 0 : (flags & 2) != 0;
    } else if (last) {
        isFirst = false;
        continues = secondEnd ? (flags & 8) != 0 : (flags & 8) == 0;
    } else {
        continues = false;
        ZP_LOG(Log::Warning,
               "<%s><%s> Can't Find UF Child component in UF Link UF[ %d : %d ], Child[ %d : %d ]",
               kComponent, "DBTools::CUFUtils::GetUfLinkUFRelationship",
               static_cast<int32>(ufLinkId >> 32), static_cast<int32>(ufLinkId),
               static_cast<int32>(component.dwLinkOffset),
               static_cast<int32>(component.dwLinkTileId));
        return false;
    }
    return true;
}

bool CUFUtils::FindMemberListOffset(uint64 ufLinkId, uint32& offset)
{
    if (ufLinkId == m_LastListKey) {
        offset = m_LastListOffset;
        return true;
    }
    const shared_ptr<CDBReader> reader = m_Tools ? m_Tools->GetReader() : shared_ptr<CDBReader>();
    if (!reader || !m_Components || !BindHolder())
        return false;
    const uint32 tile = static_cast<uint32>(ufLinkId >> 32);
    const uint32 table = static_cast<uint32>(ufLinkId) & 3u;
    const uint32 target = static_cast<uint32>(ufLinkId) >> 2;
    uint32 header[4] = {0, 0, 0, 0};
    if (!reader->FindUFHeader(table, tile, header))
        return false;
    // The route records lie back to back (header[3] bytes from header[1]), the member lists
    // likewise from header[2], both in the same order.
    TUFLocation where;
    where.dwTileId = tile;
    where.dwBaseOffset = header[1];
    const TReaderCustomization& custom = m_Tools->GetCustomization();
    uint32 at = 0, ordinal = 0;
    while (at < target) {
        const int32 bytes =
            reader->ReadUFRutData(table, at, *m_UF, where, custom, m_Tools->GetSpeedProfile());
        if (bytes <= 0)
            return false;
        at += static_cast<uint32>(bytes);
        ++ordinal;
        if (at > header[3])
            return false;
    }
    if (at != target || at >= header[3])
        return false;
    uint32 list = header[2];
    for (uint32 i = 0; i < ordinal; ++i) {
        uint32 consumed = 0;
        if (reader->ReadUFComposedData(list, tile, table, m_Components, custom, &consumed) < 0 ||
            consumed == 0)
            return false;
        list += consumed;
    }
    m_LastListKey = ufLinkId;
    m_LastListOffset = list;
    offset = list;
    return true;
}

bool CUFUtils::GetLinkUFRelationship(const TLinkRoutingData& component, bool secondEnd,
                                     uint64 ufLinkId, bool& isFirst, bool& continues)
{
    const char* fn = "DBTools::CUFUtils::GetLinkUFRelationship";
    if (!m_Tools || !m_Components)
        return false;
    if (!BindHolder())
        return false;
    const shared_ptr<CDBReader>& reader = m_Tools->GetReader();
    if (!m_Tools->ReadLinkRouteData(*m_UF, ufLinkId) || m_UF->dwLinkOffset == kInvalidLinkId)
        return false;
    const uint32 ufTile = static_cast<uint32>(ufLinkId >> 32);
    const uint32 ufId = static_cast<uint32>(ufLinkId);
    if (component.nbRouteClass >= 5)
        return GetUfLinkUFRelationship(component, secondEnd, isFirst, continues, ufLinkId);
    if (!reader)
        return false;
    // the composed record carries the complement of its UF table as its route class
    const uint32 table = 255u - m_UF->nbRouteClass;
    uint32 list = 0;
    if (!FindMemberListOffset(ufLinkId, list))
        return false;
    const int32 n = reader->ReadUFComposedData(list, ufTile, table, m_Components,
                                               m_Tools->GetCustomization());
    if (n < 0)
        return false;
    if (n == 0) {
        ZP_LOG(Log::Error, "<%s><%s> UF Link With 0 components: %d: %d", kComponent, fn,
               static_cast<int32>(ufTile), static_cast<int32>(ufId));
        return false;
    }
    if (n == 1) {
        isFirst = secondEnd;
        continues = true;
        return true;
    }
    const uint64 own = LinkKey(component.dwLinkTileId, component.dwLinkOffset);
    if (m_Components[0] == own) {
        isFirst = true;
    } else if (m_Components[n - 1] == own) {
        isFirst = false;
    } else {
        ZP_LOG(Log::Warning,
               "<%s><%s> Can't Find Child component in UF Link UF[ %d : %d ], Child[ %d : %d ]",
               kComponent, fn, static_cast<int32>(ufTile), static_cast<int32>(ufId),
               static_cast<int32>(component.dwLinkOffset),
               static_cast<int32>(component.dwLinkTileId));
        return false;
    }
    const uint64 neighbour = isFirst ? m_Components[1] : m_Components[n - 2];
    const uint32 from = secondEnd ? component.nbStartConnections : 0u;
    const uint32 count = secondEnd ? component.nbEndConnections : component.nbStartConnections;
    continues = false;
    for (uint32 k = from; k < from + count && k < kLinkMaxConnections; ++k)
        if (ConnectionKey(component.aConnections[k]) == neighbour) {
            continues = true;
            break;
        }
    return true;
}

} // namespace DBTools
