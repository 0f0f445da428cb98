#include "DataProvider/LinkDataProvider.h"

#include "Platform/Utils/System.h"

namespace dp {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::wchar16;
using Link = CLinkDataProvider::CLinkData;
using LinkTile = CLinkDataProvider::CLinkTile;

// --- the link ---

uint16 Link::GetPointCount() const
{
    return HasDrawRun() ? m_record.m_uiChainPoints : m_record.m_uiNumPoints;
}

const zp::WgsPoint* Link::GetPoints() const
{
    const uint32 tail = DBReader::TDrawLink::KMaster | 0x20;
    if (m_record.m_pPoints && (m_record.m_uiFlags & tail) == tail)
        return m_record.m_pPoints +
               (int32(m_record.m_uiNumPoints) - int32(m_record.m_uiChainPoints));
    return m_record.m_pPoints;
}

CTileArena& Link::GetAllocator()
{
    return m_owner->GetArena();
}

bool Link::SplitNames(const wchar16* text, CTileArena& arena, TNames& out)
{
    out = TNames();
    if (!text)
        return true;
    // Two passes: count the pieces, then fill one array of entries.
    uint32 pieces = 0;
    for (const wchar16* p = text; *p;) {
        while (*p == u',')
            ++p;
        if (!*p)
            break;
        ++pieces;
        while (*p && *p != u',')
            ++p;
    }
    if (pieces == 0)
        return true;
    TName* items = static_cast<TName*>(arena.Alloc(uint64(pieces) * sizeof(TName)));
    if (!items)
        return false;
    uint32 n = 0;
    for (const wchar16* p = text; *p && n < pieces;) {
        while (*p == u',')
            ++p;
        if (!*p)
            break;
        const wchar16* start = p;
        while (*p && *p != u',')
            ++p;
        TName& name = items[n];
        name.m_kind = 0;
        if (*start >= u'0' && *start <= u'9') {
            name.m_kind = *start - u'0';
            ++start;
        }
        name.m_text = arena.CopyText(start, uint32(p - start));
        if (!name.m_text)
            return false;
        ++n;
    }
    out.m_items = items;
    out.m_count = n;
    return true;
}

const Link::TNames& Link::GetNames()
{
    if (!m_names.empty() || !HasName())
        return m_names;
    IMapStrings* strings = m_owner->GetStrings();
    if (strings)
        SplitNames(strings->ReadString(m_record.m_uiNameOffset, m_owner->GetStringTile(), 0),
                   m_owner->GetArena(), m_names);
    return m_names;
}

// --- the tile ---

LinkTile::CLinkTile(uint64 tileId, const zp::shared_ptr<IMapStrings>& strings)
    : ITile(tileId), m_links(m_arena.GetAllocator()), m_groups(m_arena.GetAllocator()),
      m_strings(strings)
{
}

LinkTile::~CLinkTile()
{
    m_lastList = nullptr;
    m_classIndex.clear();
    m_groups.clear();
    m_links.clear();
}

bool LinkTile::Reserve(uint32 count)
{
    return m_links.reserve(count);
}

DBReader::TDrawLink* LinkTile::GetLink(uint32)
{
    ZP_ASSERT(false, "dp::CLinkDataProvider::CLinkTile::GetLink");
    return nullptr;
}

DBReader::TDrawLink* LinkTile::GetStartLink(uint32)
{
    ZP_ASSERT(false, "dp::CLinkDataProvider::CLinkTile::GetStartLink");
    return nullptr;
}

DBReader::TDrawLink* LinkTile::NewLink()
{
    // No growth here: the records handed out before must not move.
    if (m_links.size() >= m_links.capacity() || !m_links.emplace_back(this))
        return nullptr;
    return &m_links.back().GetRecord();
}

void LinkTile::AddLinkGroup(uint32 index, uint32 count)
{
    m_groups.push_back((index & 0xF) | count << 4);
}

void LinkTile::BeginTile(const DBReader::TTileHeader&, const zp::uint8*,
                         const DBReader::TReaderCustomization&)
{
    m_groups.clear();
}

void LinkTile::LinkDone(DBReader::TDrawLink* link)
{
    if (!link || m_links.empty())
        return;
    const int32 linkClass = link->m_nbDrawType;
    const uint32 index = uint32(m_links.size() - 1);
    if (m_lastList && m_lastClass == linkClass) {
        m_lastList->push_back(index);
        return;
    }
    if (!maptile::AppendIndex(m_classIndex, linkClass, index))
        return;
    // Tree nodes do not move: the list stays where it is while the tile lives.
    m_lastClass = linkClass;
    m_lastList = &m_classIndex.find(linkClass)->second;
}

const LinkTile::TIndexes* LinkTile::FindClass(int32 linkClass) const
{
    auto it = m_classIndex.find(linkClass);
    return it != m_classIndex.end() ? &it->second : nullptr;
}

DBReader::TDrawLink* LinkTile::FindLink(uint32 recordOffset)
{
    uint64 lo = 0, hi = m_links.size();
    while (lo < hi) {
        const uint64 mid = lo + (hi - lo) / 2;
        const uint32 offset = m_links[mid].GetRecord().m_uiOffset;
        if (offset == recordOffset)
            return &m_links[mid].GetRecord();
        if (offset < recordOffset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

Link* LinkTile::GetObject(uint32 index, uint32)
{
    return &m_links[index];
}

bool LinkTile::HitTest(const TRect& area, uint32 flags)
{
    const TIndexes* list = FindClass(int32(flags));
    if (!list)
        return false;
    for (uint32 index : *list) {
        const Link& link = m_links[index];
        if (maptile::PolylineNearCentre(link.GetPoints(), link.GetPointCount(), area))
            return true;
    }
    return false;
}

// --- the provider ---

CDataProvider::TTilePtr CLinkDataProvider::CreateTile(uint64 tileId)
{
    return TTilePtr(zp::make_shared<CLinkTile>(tileId, GetMapStrings()));
}

void CLinkDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    CLinkTile* linkTile = static_cast<CLinkTile*>(tile.get());
    DBReader::TTileHeader header;
    const DBReader::TTileHeader* tileData =
        linkTile && GetTileHeader(tile->GetTileId(), header) ? &header : nullptr;
    if (!tileData) {
        ZP_ASSERT(tileData != nullptr, "dp::CLinkDataProvider::Process");
        return;
    }
    LoadLinks(*linkTile, header, data);
}

void CLinkDataProvider::LoadLinks(CLinkTile& tile, const DBReader::TTileHeader& header,
                                  zp::BinMem& data)
{
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (!reader)
        return;
    CLinkTile* linkTile = &tile;
    const DBReader::CMapBaseValues* values = reader->GetBaseValues();
    linkTile->SetStringTile(values ? values->GetDataTileId(header.m_uiID, 5) : header.m_uiID);
    // Level-12 tiles hold detailed links unless the tile carries upper links (section 2).
    const bool detailed = header.m_Level == 12 && !(header.m_Flags & 4);
    const uint32 section = detailed ? 6 : 2;
    // The reader reads the header's section size: shorter bytes are not read at all.
    if (!header.HasSection(section) || uint64(data.GetSize()) < header.m_Sizes[section]) {
        if (header.HasSection(section))
            linkTile->SetPartial();
        return;
    }
    DBReader::TReaderCustomization context;
    context.m_Context = 3;
    context.m_pAllocator = linkTile;
    const bool ok = detailed
                        ? reader->LoadTileDetailedLinks(header, data.GetData(), context, *linkTile)
                        : reader->LoadTileUpperLinks(header, data.GetData(), context, *linkTile);
    if (!ok)
        linkTile->SetPartial();
}

} // namespace dp
