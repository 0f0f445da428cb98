// The elevation provider: repacking downloaded records, decoding stored tiles into samples and
// the 65 x 65 grid, and the ancestor, box and level-0 look-ups of the elevation layers.

#include "DataProvider/ElevationDataProvider.h"

#include "DataProvider/ElevationTileFormat.h"
#include "ProviderLog.h"

#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"

namespace dp {

namespace {

constexpr const char* KSourceFile = "DataProvider\\Src\\ElevationDataProvider";
// 432 x 32: the height offset in 1/32 units.
constexpr zp::int32 KGridOffset = elevation::KHeightOffset * 32;

} // namespace

CElevationDataProvider::CElevationDataProvider()
    : m_boxes(5000, true, 0.5f), m_level0Tiles(10, true, 0.5f)
{
}

CElevationDataProvider::~CElevationDataProvider() = default;

zp::shared_ptr<zp::BinMem> CElevationDataProvider::RepackTileData(const zp::BinMem& record)
{
    zp::shared_ptr<zp::BinMem> out = zp::make_shared<zp::BinMem>();
    zp::int32 code =
        out ? elevation::RepackRecord(record.GetData(),
                                      zp::uint64(record.GetEnd() - record.GetData()), *out)
            : elevation::KErrorMemory;
    if (code == 0)
        return out;
    zp::System::SetLastError(elevation::KErrorMain, code, __LINE__, KSourceFile, nullptr);
    // The number shown is the sub-code under main code 33 just recorded.
    DP_LOG(zp::Log::Error, "dp::CElevationDataProvider::RepackTileData",
           "Error re-packing elevation tile data: %u", zp::uint32(code));
    return zp::shared_ptr<zp::BinMem>();
}

CDataProvider::TTilePtr CElevationDataProvider::CreateTile(zp::uint64 tileId)
{
    return zp::make_shared<CElevationTile>(tileId);
}

void CElevationDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    if (!tile)
        return;
    const zp::uint8* at = data.GetCursor();
    DecodePayload(static_cast<CElevationTile&>(*tile), at, zp::uint64(data.GetEnd() - at));
}

void CElevationDataProvider::DecodePayload(CElevationTile& tile, const zp::uint8* data,
                                           zp::uint64 size)
{
    zp::uint64 pos = 0;
    zp::int64 side = 0, low = 0, high = 0;
    // Cut-short varints keep the bits read so far; missing ones stay 0.
    elevation::ReadZigzag(data, size, pos, side);
    elevation::ReadZigzag(data, size, pos, low);
    elevation::ReadZigzag(data, size, pos, high);
    tile.m_low = zp::int32(zp::uint32(zp::uint64(low)) << 5);
    tile.m_high = zp::int32(zp::uint32(zp::uint64(high)) << 5);
    elevation::TLevelParams params;
    elevation::GetLevelParams(TileLevel(tile.GetTileId()), params);
    tile.m_shift = params.shift;
    // The grid needs two samples per side; a side past the limit is a damaged payload.
    if (side < 2 || side > KMaxSamplesSide)
        return;
    const zp::int32 n = zp::int32(side);
    tile.m_size = n;

    CElevationTile::TSamples samples = zp::make_shared<zp::vector<zp::int16>>();
    CElevationTile::TGrid grid = zp::make_shared<zp::vector<zp::int32>>();
    if (!samples || !grid || !samples->resize(zp::uint64(n) * zp::uint64(n)) ||
        !grid->resize(KGridSide * KGridSide))
        return;
    zp::int16* s = samples->data();
    const zp::uint64 have = size > elevation::KHeaderBytes ? size - elevation::KHeaderBytes : 0;
    const zp::uint64 want = zp::uint64(n) * zp::uint64(n);
    const zp::uint8* bytes = data + elevation::KHeaderBytes;
    for (zp::uint64 i = 0; i < want && 2 * i + 1 < have; ++i)
        s[i] = zp::int16(zp::uint16(bytes[2 * i] | bytes[2 * i + 1] << 8));

    // Resampling in 16.16 fixed point; products fit 32 bits, computed wider to stay defined.
    const zp::int32 shift = params.shift;
    const zp::int64 bias = (zp::int64(1) << shift) >> 1;
    auto v = [&](zp::int32 sample) { return (zp::int64(sample) + bias) >> shift; };
    const zp::int64 step = ((zp::int64(n) << 16) - 65536) / KGridCells;
    zp::int32* g = grid->data();
    for (zp::int32 r = 0; r < KGridSide; ++r) {
        const zp::int64 y = r * step;
        const zp::int32 i = zp::int32(y >> 16);
        const zp::int64 fy = y & 0xFFFF;
        const zp::int16* upper = s + zp::int64(i) * n;
        const zp::int16* lower = s + zp::int64(i < n - 2 ? i + 1 : i) * n;
        for (zp::int32 c = 0; c < KGridSide; ++c) {
            const zp::int64 x = c * step;
            const zp::int32 j = zp::int32(x >> 16);
            const zp::int64 fx = x & 0xFFFF;
            const zp::int32 right = j < n - 2 ? j + 1 : j;
            const zp::int64 a = (v(upper[j]) * (65536 - fy) + v(lower[j]) * fy + 32768) >> 16;
            const zp::int64 b =
                (v(upper[right]) * (65536 - fy) + v(lower[right]) * fy + 32768) >> 16;
            g[r * KGridSide + c] =
                zp::int32((((65536 - fx) * a + fx * b + 1024) >> 11) - KGridOffset);
        }
    }
    tile.m_samples = samples;
    tile.m_grid = grid;
    tile.m_gridCells = KGridCells;
}

zp::uint64 CElevationDataProvider::Parent(zp::uint64 tileId)
{
    const zp::int32 level = TileLevel(tileId);
    return level > 0 ? TileParent(tileId, zp::uint32(level - 1)) : tileId;
}

CElevationDataProvider::TElevationTilePtr
CElevationDataProvider::GetTileOrAncestor(zp::uint64 tileId, zp::int32 minLevel)
{
    // As an unsigned number: minLevel 0 makes the limit larger than any level.
    const zp::uint64 limit = minLevel == -1 ? 0 : zp::uint64(zp::int64(minLevel) - 1);
    zp::uint64 c = tileId;
    for (;;) {
        if (TTilePtr held = FindTile(c))
            return zp::static_pointer_cast<CElevationTile>(held);
        const zp::int32 level = TileLevel(c);
        if (level <= 0)
            break;
        c = Parent(c);
        if (zp::uint64(level - 1) <= limit)
            break;
    }
    if (minLevel == -1)
        return SyncGetTile(TileParent(tileId, 0));
    return TElevationTilePtr();
}

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::GetTileBox(zp::uint64 tileId)
{
    const zp::int32 level = TileLevel(tileId);
    if (!HasCache() || level <= 0)
        return TElevationTilePtr();
    zp::uint64 c = tileId;
    for (zp::int32 l = level; l >= 1; --l, c = Parent(c))
        if (TTilePtr held = FindTile(c))
            return zp::static_pointer_cast<CElevationTile>(held);

    c = tileId;
    for (zp::int32 l = level; l >= 1; --l, c = Parent(c)) {
        TTileBox box;
        bool found = false;
        if (auto* chunk = m_boxes.find(c, true)) {
            box = chunk->value;
            found = true;
        } else {
            zp::BinMem stream;
            if (GetCache()->GetTile(MakeCacheTileId(c), GetParam(), stream, false)) {
                // The online caches leave the position at the payload inside the record.
                const zp::uint8* at =
                    stream.GetCursor() < stream.GetEnd() ? stream.GetCursor() : stream.GetData();
                const zp::uint64 size = zp::uint64(stream.GetEnd() - at);
                zp::uint64 pos = 0;
                zp::int64 side = 0, low = 0, high = 0;
                elevation::ReadZigzag(at, size, pos, side);
                elevation::ReadZigzag(at, size, pos, low);
                elevation::ReadZigzag(at, size, pos, high);
                box.low = zp::int32(zp::uint32(zp::uint64(low)) << 5);
                box.high = zp::int32(zp::uint32(zp::uint64(high)) << 5);
                decltype(m_boxes)::_chunk_data* chunk = nullptr;
                m_boxes.get(c, true, chunk);
                if (chunk)
                    chunk->value = box;
                found = true;
            }
        }
        if (found) {
            TElevationTilePtr boxTile = zp::make_shared<CElevationTile>(c);
            if (boxTile) {
                boxTile->m_low = box.low;
                boxTile->m_high = box.high;
            }
            return boxTile;
        }
    }
    return SyncGetTile(TileParent(tileId, 0));
}

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::SyncGetTile(zp::uint64 tileId)
{
    if (auto* chunk = m_level0Tiles.find(tileId, true))
        return chunk->value;
    TTilePtr tile = CreateTile(tileId);
    if (!tile)
        return TElevationTilePtr();
    bool loaded = false;
    SyncLoadTile(tile, TOnLoaded([&loaded](const TTilePtr&, bool ok) { loaded = ok; }));
    if (!loaded)
        return TElevationTilePtr();
    TElevationTilePtr result = zp::static_pointer_cast<CElevationTile>(tile);
    if (TileLevel(tileId) == 0) {
        zp::ScopedLock lock(m_level0Lock);
        decltype(m_level0Tiles)::_chunk_data* chunk = nullptr;
        m_level0Tiles.get(tileId, true, chunk);
        if (chunk)
            chunk->value = result;
    }
    return result;
}

} // namespace dp
