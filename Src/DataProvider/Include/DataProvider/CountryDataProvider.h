#pragma once

// dp::CCountryDataProvider (type 1, param 8): the smallest concrete provider. It has no cache;
// its tiles are plain ITile records that carry only their ids.

#include "DataProvider/DataProvider.h"

namespace dp {

class CCountryDataProvider : public CDataProvider
{
public:
    TTilePtr CreateTile(zp::uint64 tileId) override;
    bool FindCachedTile(zp::uint64 tileId, zp::uint64& found) override;
    void Process(const TTilePtr& tile, zp::BinMem& data) override;
};

} // namespace dp
