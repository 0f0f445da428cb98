#include "DataProvider/Cache.h"

#include "Platform/IO/MemStream.h"

namespace dp::cache {

void ICache::IListener::GetRootTiles(zp::vector<zp::uint64>& tiles)
{
    for (zp::uint64 row = 0; row < 3; ++row)
        for (zp::uint64 column = 0; column < 6; ++column)
            tiles.push_back(0x80 | row << 4 | column);
}

zp::shared_ptr<zp::BinMem> ICache::IListener::RepackTileData(const zp::BinMem& record)
{
    return zp::make_shared<zp::BinMem>(record);
}

bool ICache::GetDatasetInfo(zp::BinMem&)
{
    return false;
}

} // namespace dp::cache
