#include "DataProvider/BuildingDataProvider.h"

#include "Platform/Utils/System.h"

#include <cstring>

namespace dp {

using DBReader::TOutlineDrawBuilding;
using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using BuildingTile = CBuildingDataProvider::CBuildingTile;

namespace {

// Appends the roof triangles after the first to a strip of length entries whose last two are
// x, y, and answers the new length. out null: only counts. Each triangle is joined by the rule
// of the strip's parity: the strip's next triangle keeps the orientation of (x, y, z) when the
// position of its last entry is odd, and reverses it when even; a triangle that does not share
// the last edge in that orientation is reached through repeated (degenerate) vertices.
uint64 JoinRoof(const uint16* tri, uint32 triangles, uint16 x, uint16 y, uint64 length, uint16* out)
{
    auto put = [&](uint16 v) {
        if (out)
            out[length] = v;
        ++length;
    };
    auto last = [&](uint16 nx, uint16 ny) {
        x = nx;
        y = ny;
    };
    for (uint32 t = 1; t < triangles; ++t) {
        const uint16 a = tri[3 * t], b = tri[3 * t + 1], c = tri[3 * t + 2];
        if ((length - 1) & 1) {
            if (a == x && b == y) {
                put(c), last(y, c);
            } else if (b == x && c == y) {
                put(a), last(y, a);
            } else if (c == x && a == y) {
                put(b), last(y, b);
            } else if (a == y) {
                put(y), put(b), put(c), last(b, c);
            } else if (b == y) {
                put(y), put(c), put(a), last(c, a);
            } else {
                put(y), put(a), put(a), put(b), put(c), last(b, c);
            }
        } else {
            if (a == y && b == x) {
                put(c), last(y, c);
            } else if (b == y && c == x) {
                put(a), last(y, a);
            } else if (c == y && a == x) {
                put(b), last(y, b);
            } else if (b == y) {
                put(y), put(a), put(c), last(a, c);
            } else if (c == y) {
                put(y), put(b), put(a), last(b, a);
            } else if (a == y) {
                put(y), put(c), put(b), last(c, b);
            } else {
                put(y), put(b), put(b), put(a), put(c), last(a, c);
            }
        }
    }
    return length;
}

// Makes the quads of the hidden walls degenerate. m entries are in use, capacity allocated.
// A wall e's quad has the diagonal (2e, top of the next point); the wall after the last point
// closes the ring to point 0.
uint32 HideWalls(uint16* s, uint32 m, uint32 capacity, const uint16* walls, uint32 h, uint32 n)
{
    for (uint32 j = 0; j + 1 < m && m < capacity; ++j) {
        for (uint32 k = 0; k < h; ++k) {
            const uint32 e = walls[k];
            if (e >= n)
                continue; // the edge after the repeated closing point: no wall
            const uint32 foot = 2 * e, top = 2 * ((e + 1) % n) + 1;
            if ((s[j] == foot && s[j + 1] == top) || (s[j] == top && s[j + 1] == foot)) {
                std::memmove(s + j + 3, s + j + 1, (m - j - 1) * sizeof(uint16));
                s[j + 1] = s[j];
                s[j + 2] = s[j + 3];
                m += 2;
                j += 2; // over the inserted entries
                break;
            }
        }
    }
    return m;
}

} // namespace

uint32 CBuildingDataProvider::OutlineCount(const TOutlineDrawBuilding& b)
{
    uint32 n = b.m_usPointCount & 0x7FFF;
    if (n > 1 && b.m_pPoints && b.m_pPoints[n - 1] == b.m_pPoints[0])
        --n;
    return n;
}

bool CBuildingDataProvider::BuildStrip(TOutlineDrawBuilding& b, CTileArena& arena)
{
    const uint32 n = OutlineCount(b);
    const uint32 h = b.m_pEdgeSkips ? b.m_usEdgeSkipCount : 0;
    const uint32 triangles = b.m_pIndices ? b.m_usIndexCount / 3 : 0;
    auto noStrip = [&]() {
        b.m_pIndices = nullptr;
        b.m_usIndexCount = 0;
        return false;
    };
    if (n < 3 || !b.m_pPoints)
        return noStrip();
    // The roof's vertices must be tops of the outline; the repeated closing point is point 0.
    uint16 roof0[3] = {0, 0, 0};
    for (uint32 i = 0; i < 3 * triangles; ++i) {
        const uint32 v = b.m_pIndices[i];
        if (v == 2 * n + 1)
            continue;
        if (!(v & 1) || v >= 2 * n)
            return noStrip();
    }
    auto top = [&](uint16 v) { return uint16(v == 2 * n + 1 ? 1 : v); };
    uint16* roof = nullptr;
    if (triangles) {
        roof = static_cast<uint16*>(arena.Alloc(uint64(3) * triangles * sizeof(uint16)));
        if (!roof)
            return false;
        for (uint32 i = 0; i < 3 * triangles; ++i)
            roof[i] = top(b.m_pIndices[i]);
        roof0[0] = roof[0], roof0[1] = roof[1], roof0[2] = roof[2];
    }

    // Sizing in 64 bits: a count past 16 bits is refused, never wrapped.
    uint64 size = 0;
    if (!triangles) {
        size = 3 * (uint64(n) + 2) + 2 * uint64(h) - (n % 2);
    } else {
        const uint64 length =
            JoinRoof(roof, triangles, roof0[1], roof0[2], 2 * uint64(n) + 9, nullptr);
        size = ((length + 1 + 1) & ~uint64(1)) + 2 * uint64(h);
    }
    if (size > 0xFFFF)
        return noStrip();
    uint16* s = static_cast<uint16*>(arena.Alloc(size * sizeof(uint16)));
    if (!s)
        return false;

    uint64 at = 0;
    s[at++] = 1;
    for (uint32 i = 0; i < n; ++i) {
        s[at++] = uint16(2 * i + 1);
        s[at++] = uint16(2 * i);
    }
    if (!triangles) {
        s[at++] = 1, s[at++] = 0, s[at++] = 1;
        for (uint32 i = 0; i < n; ++i)
            s[at++] = uint16(i % 2 == 0 ? i + 1 : 2 * n - i);
        s[at] = s[at - 1], ++at;
        if (n % 2 == 0)
            s[at] = s[at - 1], ++at;
    } else {
        const uint16 closing[8] = {1, 0, 0, 0, roof0[0], roof0[0], roof0[1], roof0[2]};
        for (uint16 v : closing)
            s[at++] = v;
        at = JoinRoof(roof, triangles, roof0[1], roof0[2], at, s);
        const bool oddLast = ((at - 1) & 1) != 0;
        s[at] = s[at - 1], ++at;
        if (oddLast)
            s[at] = s[at - 1], ++at;
    }
    const uint32 used = HideWalls(s, uint32(at), uint32(size), b.m_pEdgeSkips, h, n);
    b.m_pIndices = s;
    b.m_usIndexCount = uint16(used);
    return true;
}

// --- the tile ---

BuildingTile::CBuildingTile(uint64 tileId) : ITile(tileId), m_buildings(m_arena.GetAllocator()) {}

BuildingTile::~CBuildingTile()
{
    m_buildings.clear();
}

bool BuildingTile::Reserve(uint32 count)
{
    return m_buildings.reserve(count);
}

TOutlineDrawBuilding* BuildingTile::NewBuilding()
{
    if (m_buildings.size() >= m_buildings.capacity() || !m_buildings.emplace_back())
        return nullptr;
    return &m_buildings.back();
}

void BuildingTile::SetEncoding(const zp::uint8* encoding)
{
    m_mapFlag = encoding ? *encoding : 0;
}

bool BuildingTile::HitTest(const TRect& area, uint32)
{
    const zp::WgsPoint centre = maptile::Centre(area);
    for (const TOutlineDrawBuilding& b : m_buildings) {
        if (!maptile::InHalfOpenBox(centre, b.m_Envelope))
            continue;
        zp::WgsPoint corner;
        corner.x = b.m_Envelope[0];
        corner.y = b.m_Envelope[1];
        if (maptile::PointInOutline(b.m_pPoints, b.m_usPointCount & 0x7FFF, corner, centre))
            return true;
    }
    return false;
}

// --- the provider ---

CDataProvider::TTilePtr CBuildingDataProvider::CreateTile(uint64 tileId)
{
    return TTilePtr(zp::make_shared<CBuildingTile>(tileId));
}

void CBuildingDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    CBuildingTile* buildingTile = static_cast<CBuildingTile*>(tile.get());
    DBReader::TTileHeader header;
    const DBReader::TTileHeader* tileData =
        buildingTile && GetTileHeader(tile->GetTileId(), header) ? &header : nullptr;
    if (!tileData) {
        ZP_ASSERT(tileData != nullptr, "dp::CBuildingDataProvider::Process");
        return;
    }
    LoadBuildings(*buildingTile, header, data);
}

void CBuildingDataProvider::LoadBuildings(CBuildingTile& tile, const DBReader::TTileHeader& header,
                                          zp::BinMem& data)
{
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (!reader || !header.HasSection(4))
        return;
    // The reader reads the header's section size: shorter bytes are not read at all.
    if (uint64(data.GetSize()) < header.m_Sizes[4]) {
        tile.SetPartial();
        return;
    }
    DBReader::TReaderCustomization context;
    context.m_Context = 3;
    context.m_pAllocator = &tile;
    if (!reader->LoadTileBuildings(header, data.GetData(), context, tile))
        tile.SetPartial();
    // The buildings delivered before a failure get their strips too.
    for (TOutlineDrawBuilding& b : tile.GetBuildings())
        BuildStrip(b, tile.GetArena());
}

} // namespace dp
