#include "DataProvider/AreaDataProvider.h"

#include "Platform/Utils/System.h"

namespace dp {

using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::wchar16;
using Area = CAreaDataProvider::CAreaData;
using AreaTile = CAreaDataProvider::CAreaTile;

namespace {
const wchar16 KEmpty[1] = {0};
}

// --- the area ---

const wchar16* Area::GetName()
{
    if (m_area.m_uiNameID == 0xFFFFFFFFu) {
        zp::System::Assert(false, "m_area.m_uiNameID != -1",
                           "dp::CAreaDataProvider::CAreaTile::CAreaData::GetName", __FILE__,
                           __LINE__);
        return m_name ? m_name : KEmpty;
    }
    if (m_name && m_name[0])
        return m_name;
    IMapStrings* strings = m_owner->GetStrings();
    const wchar16* text =
        strings ? strings->ReadString(m_area.m_uiNameID, m_area.m_uiTileID, 0) : nullptr;
    const uint32 length = maptile::TextLength(text);
    if (length == 0)
        return KEmpty;
    const wchar16* copy = m_owner->GetArena().CopyText(text, length);
    if (!copy)
        return KEmpty;
    m_name = copy;
    return copy;
}

// --- the tile ---

AreaTile::CAreaTile(uint64 tileId, const zp::shared_ptr<IMapStrings>& strings)
    : ITile(tileId), m_areas(m_arena.GetAllocator()), m_strings(strings)
{
}

AreaTile::~CAreaTile()
{
    m_typeIndex.clear();
    m_areas.clear();
}

bool AreaTile::Reserve(uint32 count)
{
    return m_areas.reserve(count);
}

DBReader::TDrawArea* AreaTile::GetArea(uint32)
{
    ZP_ASSERT(false, "dp::CAreaDataProvider::CAreaTile::GetArea");
    return nullptr;
}

DBReader::TDrawArea* AreaTile::GetStartArea(zp::uint8)
{
    ZP_ASSERT(false, "dp::CAreaDataProvider::CAreaTile::GetStartArea");
    return nullptr;
}

DBReader::TDrawArea* AreaTile::NewArea(zp::uint8 kind)
{
    if (m_areas.size() >= m_areas.capacity() ||
        !m_areas.emplace_back(this, kind == DBReader::IAreasProvider::KPolyline))
        return nullptr;
    return &m_areas.back().GetRecord();
}

void AreaTile::AddArea(DBReader::TDrawArea* area)
{
    if (area && !m_areas.empty())
        maptile::AppendIndex(m_typeIndex, int32(area->m_usType), uint32(m_areas.size() - 1));
}

const AreaTile::TIndexes* AreaTile::FindType(int32 type) const
{
    auto it = m_typeIndex.find(type);
    return it != m_typeIndex.end() ? &it->second : nullptr;
}

Area* AreaTile::GetObject(uint32 index, uint32)
{
    return &m_areas[index];
}

bool AreaTile::HitTest(const TRect& area, uint32 flags)
{
    const TIndexes* list = FindType(int32(flags));
    if (!list)
        return false;
    const zp::WgsPoint centre = maptile::Centre(area);
    const zp::WgsPoint origin;
    for (uint32 index : *list) {
        const Area& a = m_areas[index];
        if (a.IsLine()) {
            if (maptile::PolylineNearCentre(a.GetPoints(), a.GetPointCount(), area))
                return true;
            continue;
        }
        const TRect box = maptile::PointsBox(a.GetPoints(), a.GetPointCount());
        const int32 halfOpen[4] = {box.x0, box.y0, box.x1, box.y1};
        if (maptile::InHalfOpenBox(centre, halfOpen) &&
            maptile::PointInOutline(a.GetPoints(), a.GetPointCount(), origin, centre))
            return true;
    }
    return false;
}

// --- the provider ---

CDataProvider::TTilePtr CAreaDataProvider::CreateTile(uint64 tileId)
{
    return TTilePtr(zp::make_shared<CAreaTile>(tileId, GetMapStrings()));
}

void CAreaDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    CAreaTile* areaTile = static_cast<CAreaTile*>(tile.get());
    DBReader::TTileHeader header;
    const DBReader::TTileHeader* tileData =
        areaTile && GetTileHeader(tile->GetTileId(), header) ? &header : nullptr;
    if (!tileData) {
        ZP_ASSERT(tileData != nullptr, "dp::CAreaDataProvider::Process");
        return;
    }
    LoadAreas(*areaTile, header, data);
}

void CAreaDataProvider::LoadAreas(CAreaTile& tile, const DBReader::TTileHeader& header,
                                  zp::BinMem& data)
{
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (!reader || !header.HasSection(1))
        return;
    // The reader reads the header's section size: shorter bytes are not read at all.
    if (uint64(data.GetSize()) < header.m_Sizes[1]) {
        tile.SetPartial();
        return;
    }
    DBReader::TReaderCustomization context;
    context.m_Context = 3;
    context.m_pAllocator = &tile;
    if (!reader->LoadTileAreas(header, data.GetData(), context, tile))
        tile.SetPartial();
}

} // namespace dp
