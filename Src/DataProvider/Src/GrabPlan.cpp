#include "GrabPlan.h"

namespace dp {

bool ChooseGrabLevel(const TTileEnum& enumerate, const TTileStatus& status, const TRect& rect,
                     zp::uint32 maxTiles, zp::uint32& level, zp::uint32& count)
{
    for (;;) {
        count = 0;
        // The enumeration stops as soon as the count passes the limit.
        const bool complete = enumerate(
            rect, zp::function<bool, zp::uint32, zp::uint32>([&](zp::uint32 id, zp::uint32) {
                return !(status(id) == 1 && ++count > maxTiles);
            }),
            level);
        if (level == 0)
            return false;
        if (complete)
            return true;
        --level;
    }
}

void CollectGrabTiles(const TTileEnum& enumerate, const TTileStatus& status, const TRect& rect,
                      zp::uint32 level, bool limited, zp::uint32 count,
                      zp::vector<zp::uint64>& tiles)
{
    if (limited)
        tiles.reserve(count);
    enumerate(rect,
              zp::function<bool, zp::uint32, zp::uint32>([&](zp::uint32 id, zp::uint32 total) {
                  if (!limited && tiles.capacity() == 0)
                      tiles.reserve(total);
                  if (status(id) == 1)
                      tiles.push_back(id);
                  return true;
              }),
              level);
}

} // namespace dp
