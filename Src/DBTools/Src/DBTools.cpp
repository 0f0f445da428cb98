// The map tools object: creation, tile headers, the link walk over the tiles around a position
// and the single-position nearest link.

#include "DBTools/DBTools.h"
#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

CDBTools::CDBTools()
{
    m_Customization.m_Context = 4;
    m_Scale.Init(LocalScale::KNoLatitude, 0.0);
}

CDBTools::~CDBTools()
{
    // The order matters to the custom tile access, which may hold the last reader reference.
    m_SearchReader.reset();
    m_TileAccess.reset();
    m_TileIds.clear();
    m_Reader.reset();
    delete static_cast<TRouteScratch*>(m_pRouteScratch);
}

TLinkRoutingData* CDBTools::GetRouteScratch()
{
    if (!m_pRouteScratch)
        m_pRouteScratch = new TRouteScratch();
    return m_pRouteScratch;
}

shared_ptr<CDBTools> CDBTools::Create(int32 mapDataId, const weak_ptr<CDBReader>& reader)
{
    return Create(mapDataId, reader.Lock());
}

shared_ptr<CDBTools> CDBTools::Create(int32 mapDataId, const shared_ptr<CDBReader>& reader)
{
    shared_ptr<CDBTools> tools = make_shared<CDBTools>();
    if (!tools)
        return tools;
    tools->m_Reader = reader;
    if (reader)
        tools->m_Customization = reader->GetReaderCustomization(mapDataId);
    else
        tools->m_Customization.m_Context = mapDataId;
    return tools;
}

shared_ptr<CDBTools> CDBTools::Create(const shared_ptr<ITileAccess>& access, int32 accessDataId)
{
    shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (!reader || !access)
        return shared_ptr<CDBTools>();
    shared_ptr<CDBTools> tools = make_shared<CDBTools>();
    if (!tools)
        return tools;
    tools->m_Reader = reader;
    tools->m_TileAccess = access;
    tools->m_Customization.m_Context = accessDataId;
    tools->m_Customization.m_pAllocator = nullptr;
    tools->m_Customization.m_pTileAccess = access.get();
    return tools;
}

const TTileHeader* CDBTools::GetTileHeader(uint32 tileId)
{
    if (!m_Customization.m_pTileAccess)
        return nullptr;
    bool found = false;
    const TTileHeader* h =
        m_Customization.m_pTileAccess->GetTileHeader(tileId, &found, m_Customization.m_Context);
    if (!found || !h || h->m_Flags == 0)
        return nullptr;
    return h;
}

bool CDBTools::HeaderOf(uint32 tileId, TTileHeader& header, bool& found)
{
    found = false;
    if (m_Customization.m_pTileAccess) {
        const TTileHeader* h = GetTileHeader(tileId);
        if (!h)
            return false;
        header = *h;
        found = true;
        return true;
    }
    // Installed maps: the header comes from the storage.
    const TTileHeader* h = m_Reader->GetTileHeader(tileId, &header, &found, m_Customization);
    if (!found || !h || header.m_Flags == 0) {
        found = false;
        return false;
    }
    return true;
}

CDBTools::TSearchMasks CDBTools::MasksFromSearchFlags(int32 searchFlags)
{
    TSearchMasks m;
    if (searchFlags == -1)
        return m;
    const uint32 f = static_cast<uint32>(searchFlags);
    if (f & 0x10)
        m.preferred = 0x10;
    else if (f & 0x40)
        m.preferred = 0x40;
    if (f & 0x200)
        m.mode = 0x200;
    else if (f & 0x80)
        m.mode = 0x80;
    else if (f & 0x20)
        m.mode = 0x20;
    else if (f & 0x08) {
        m.mode = 0x08;
        m.excludedDrawFlags = 0x44000;
        m.excludedDrawType = 22;
    }
    if (f & 0x4000)
        m.mode |= 0x4000;
    return m;
}

void CDBTools::LocalRectToPacked(const Vec2<int32>& p, int32 d, int32 rect[4]) const
{
    const Vec2<int32> a = m_Scale.FromLocal(Vec2<int32>(p.x - d, p.y - d));
    const Vec2<int32> b = m_Scale.FromLocal(Vec2<int32>(p.x + d, p.y + d));
    rect[0] = a.x < b.x ? a.x : b.x;
    rect[1] = a.y < b.y ? a.y : b.y;
    rect[2] = a.x < b.x ? b.x : a.x;
    rect[3] = a.y < b.y ? b.y : a.y;
}

bool CDBTools::WalkTileLinks(uint32 tileId, uint16 readFlags, TLinkAllData& link,
                             const function<bool, TLinkAllData&>& callback, const char* fn,
                             bool& stop)
{
    stop = false;
    TTileHeader header;
    bool found = false;
    if (!HeaderOf(tileId, header, found) || !header.HasSection(6)) {
        if (m_Reader->StopOnMissingTile()) {
            stop = true;
            return false;
        }
        return true;
    }
    TLinkSection section(*m_Reader, GetRouteScratch());
    if (!section.Read(tileId, header, m_Customization)) {
        ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tileId);
        return false;
    }
    uint32 offset = 0;
    for (uint64 i = 0; i < section.Count(); ++i) {
        int32 bytes = section.ReadDraw(offset, link, readFlags, m_Customization, m_SpeedProfile);
        if (bytes <= 0) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Link draw record at offset %u and tile %u could not be read !",
                   "DBTools", fn, offset, tileId);
            return false;
        }
        if (!callback(link))
            return false;
        offset += static_cast<uint32>(bytes);
    }
    return true;
}

bool CDBTools::CollectLinks(const WgsPoint& position, const TLinkCallback& callback, uint32 radius,
                            uint16 readFlags)
{
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    TSearchInfo info;
    info.localPosition = m_Scale.ToLocal(Vec2<int32>(position.x, position.y));
    const int32 d = DoubleToInt<int32>(radius * 2.0 + 0.5);
    LocalRectToPacked(info.localPosition, d, info.rect);
    info.tileId = 0;
    info.bestDistance = -1;
    info.incomplete = 0;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    qttools::TTileRect r;
    r.x0 = info.rect[0];
    r.y0 = info.rect[1];
    r.x1 = info.rect[2];
    r.y1 = info.rect[3];
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, false, values.m_MaxLevel))
        return false;
    TLinkHolder link(m_Reader);
    if (!link.IsBound())
        return false;
    const function<bool, TLinkAllData&> each([&](TLinkAllData& l) { return callback(l, info); });
    for (uint64 i = 0; i < m_TileIds.size(); ++i) {
        const uint32 tile = m_TileIds[i];
        info.tileId = tile;
        bool stop = false;
        if (!WalkTileLinks(tile, readFlags, link.Get(), each, "CDBTools::CollectLinks", stop))
            return false;
    }
    return true;
}

bool CDBTools::CollectLinksMemo(const WgsPoint& position, const TLinkCallback& callback,
                                uint32 radius, uint16 readFlags, TLinkMemo& memo)
{
    const char* fn = "CDBTools::CollectLinks";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    TSearchInfo info;
    info.localPosition = m_Scale.ToLocal(Vec2<int32>(position.x, position.y));
    LocalRectToPacked(info.localPosition, DoubleToInt<int32>(radius * 2.0 + 0.5), info.rect);
    qttools::TTileRect r{info.rect[0], info.rect[1], info.rect[2], info.rect[3]};
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, false,
                                  m_Reader->GetBaseValues()->m_MaxLevel))
        return false;
    TLinkAllData& view = memo.view;
    for (uint64 i = 0; i < m_TileIds.size(); ++i) {
        const uint32 tile = m_TileIds[i];
        auto it = memo.tiles.find(tile);
        TLinkMemo::TTile* t = it != memo.tiles.end() ? it->second : nullptr;
        if (!t) {
            t = new TLinkMemo::TTile;
            if (!t || !memo.tiles.insert(make_pair(tile, t)).second) {
                delete t;
                return false;
            }
            t->tileId = tile;
            TTileHeader header;
            bool found = false;
            if (!HeaderOf(tile, header, found) || !header.HasSection(6)) {
                t->missing = true;
            } else {
                if (!memo.decoded) {
                    memo.decoded = new DBReader::TLinkAllDataEx(m_Reader);
                    if (!memo.decoded || !memo.decoded->IsBound())
                        return false;
                }
                TLinkSection section(*m_Reader, GetRouteScratch());
                if (!section.Read(tile, header, m_Customization)) {
                    ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
                    return false;
                }
                TLinkAllData& link = *memo.decoded;
                uint32 offset = 0;
                for (uint64 k = 0; k < section.Count(); ++k) {
                    const int32 bytes =
                        section.ReadDraw(offset, link, readFlags, m_Customization, m_SpeedProfile);
                    if (bytes <= 0) {
                        ZP_LOG(Log::Error,
                               "<%s><%s> Link draw record at offset %u and tile %u could not be "
                               "read !",
                               "DBTools", fn, offset, tile);
                        return false;
                    }
                    const TLinkMemo::TLink l{offset, link.dwDrawFlags, link.nbLinkDrawType,
                                             static_cast<uint32>(t->points.size()),
                                             static_cast<uint32>(link.nNumPoints)};
                    if (!t->links.push_back(l))
                        return false;
                    for (int32 p = 0; p < link.nNumPoints; ++p)
                        if (!t->points.push_back(link.pPoints[p]))
                            return false;
                    offset += static_cast<uint32>(bytes);
                }
            }
        }
        if (t->missing) {
            if (m_Reader->StopOnMissingTile())
                return false;
            continue;
        }
        info.tileId = tile;
        view.dwSquare = tile;
        for (uint64 k = 0; k < t->links.size(); ++k) {
            const TLinkMemo::TLink& l = t->links[k];
            view.dwUniqueLinkID = l.offset;
            view.dwDrawFlags = l.drawFlags;
            view.nbLinkDrawType = l.drawType;
            view.pPoints = t->points.data() + l.firstPoint;
            view.nNumPoints = static_cast<int32>(l.pointCount);
            view.dwPointCapacity = l.pointCount;
            if (!callback(view, info))
                return false;
        }
    }
    return true;
}

} // namespace DBTools
