#include "DataProvider/Tile.h"

#include "Platform/Internet/CommBuffersIn.h"

#include <limits>

namespace dp {

namespace {

struct TLevelSizes
{
    TLevelSizes() { qttools::InitLevelTileSizes(m_sizes); }
    zp::uint32 m_sizes[qttools::kLevelCount];
};

const zp::uint32* LevelSizes()
{
    static const TLevelSizes sizes;
    return sizes.m_sizes;
}

} // namespace

zp::int32 TileLevel(zp::uint64 tileId)
{
    return qttools::GetTileLevel64(tileId);
}

zp::uint64 TileParent(zp::uint64 tileId, zp::uint32 level)
{
    return qttools::TTileIdOps64::BuildParentId64(tileId, level);
}

TRect TileRect(zp::uint64 tileId)
{
    TRect rect;
    if (!qttools::TileId64ToRect(LevelSizes(), tileId, rect))
        rect = TRect();
    return rect;
}

ITile::~ITile() = default;

double ITile::GetDistance(const TRect&)
{
    return std::numeric_limits<double>::max();
}

bool ITile::HitTest(const TRect&, zp::uint32)
{
    return false;
}

void ITile::Wait()
{
    zp::ThreadsPool::TSession::Wait(m_session, -1);
}

bool TTimestamps::RegisterFieldDecoders(zp::StructDecoder& decoder)
{
    return decoder.AddField(1, &m_stamps);
}

} // namespace dp
