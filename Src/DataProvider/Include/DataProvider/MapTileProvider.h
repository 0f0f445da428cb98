#pragma once

// What the four offline map providers (links, nodes, areas, buildings) share: the base class
// that finds a tile's header in the map tile cache and reads names, the tile arena that owns
// every byte a map tile decodes, and the geometry of their hit tests.
//
// Coordinates are integer WGS units (1/3,200,000 degree), x the longitude.
//
// Threads: a provider's strings and map cache are set before its first tile is requested (main
// thread); Process runs on a pool worker and touches only its tile; the tiles are read-only
// afterwards except for lazily read names (one thread at a time per object).

#include "DataProvider/DataProvider.h"
#include "DataProvider/MapTileCache.h"

#include "DBReader/MapDBReader.h"

#include "Platform/Math/WgsTypes.h"
#include "Platform/STL/stl_allocator_block.h"
#include "Platform/Utils/LanguageCode.h"

#include <type_traits>

namespace dp {

// Where the map providers read names. The reader's form (MakeReaderStrings) takes the
// process-wide map database reader for each read; tests hand in their own table.
class IMapStrings
{
public:
    virtual ~IMapStrings() = default;
    // The text at offset of the string tile's string section in a language (selector 0: the
    // map language, 2: the alternative reading); null or empty when there is none. The text
    // stays valid until the calling thread's next read.
    virtual const zp::wchar16* ReadString(zp::uint32 offset, zp::uint32 stringTile,
                                          zp::int32 selector) = 0;
    // The texts in both languages joined by format (two "%s"); null when there is none.
    virtual const zp::wchar16* ReadString2Langs(zp::uint32 offset, zp::uint32 stringTile,
                                                const zp::TLanguageCode languages[2],
                                                const zp::wchar16* format) = 0;
    // The reader's current map language.
    virtual zp::TLanguageCode GetMapLanguage() = 0;
};

zp::shared_ptr<IMapStrings> MakeReaderStrings();

// The memory of one map tile: records, points, names and strips, given back in one piece when
// the last container or tile holding it goes. Not locked: one thread at a time.
class CTileArena
{
public:
    // Zeroed memory, 8-byte aligned; null when exhausted or beyond 32 bits.
    void* Alloc(zp::uint64 bytes);
    // A zeroed copy of length characters plus a terminator; null when exhausted.
    const zp::wchar16* CopyText(const zp::wchar16* text, zp::uint32 length);
    const zp::block_allocator& GetAllocator() const { return m_alloc; }

private:
    zp::block_allocator m_alloc;
};

// The base of the offline map providers: data provider type 1, param the map data type.
class CMapTileProvider : public CDataProvider
{
public:
    // Null: the process-wide reader's strings.
    void SetMapStrings(const zp::shared_ptr<IMapStrings>& strings);
    const zp::shared_ptr<IMapStrings>& GetMapStrings();
    // The map tile cache whose headers Process reads. Without one the controller's cache of
    // type 1 is taken (the map tile cache by construction); tests that run without a
    // controller hand theirs in here.
    void SetMapCache(const zp::shared_ptr<cache::CMapCache>& cache) { m_mapCache = cache; }
    // A copy of the tile's header when the cache holds a valid one (shared header cache).
    bool GetTileHeader(zp::uint64 tileId, DBReader::TTileHeader& out);

private:
    zp::shared_ptr<IMapStrings> m_strings;
    zp::shared_ptr<cache::CMapCache> m_mapCache;
};

// The offline map provider of a map data type (the provider type 1 params): 1, 5, 6, 9 links,
// 2, 7 areas, 3 nodes, 4 buildings; none for any other. Made by MakeProvider; Init comes next.
zp::shared_ptr<CDataProvider> CreateMapDataProvider(zp::uint32 param);

namespace maptile {

using zp::int32;
using zp::int64;
using zp::uint32;

// The centre of an area: the sums halved with truncation toward zero (64-bit sums).
inline zp::WgsPoint Centre(const TRect& r)
{
    zp::WgsPoint c;
    c.x = int32((int64(r.x0) + r.x1) / 2);
    c.y = int32((int64(r.y0) + r.y1) / 2);
    return c;
}

// The box of n points (zeros for none).
TRect PointsBox(const zp::WgsPoint* points, uint32 n);
// The link rule: the points' box overlaps the area (touching counts) and the polyline passes
// nearer to the area's centre than the area's full width.
bool PolylineNearCentre(const zp::WgsPoint* points, uint32 n, const TRect& area);
// The point lies in the half-open box: x0 <= x < x1 and y0 <= y < y1.
inline bool InHalfOpenBox(const zp::WgsPoint& p, const int32 box[4])
{
    return box[0] <= p.x && p.x < box[2] && box[1] <= p.y && p.y < box[3];
}
// Even-odd point-in-polygon on doubles; offset is added to every point (relative outlines).
bool PointInOutline(const zp::WgsPoint* points, uint32 n, const zp::WgsPoint& offset,
                    const zp::WgsPoint& p);
// Appends index to the list of key, making the list when the key is new; false when memory ran
// out (the index is then not listed).
template <class M> bool AppendIndex(M& index, int32 key, uint32 value)
{
    auto it = index.find(key);
    if (it == index.end()) {
        using TList = std::remove_reference_t<decltype(index.begin()->second)>;
        auto made = index.try_emplace(int32(key), TList());
        if (!made.second)
            return false;
        it = made.first;
    }
    return it->second.push_back(value);
}
// Text length up to the terminator (0 for null).
uint32 TextLength(const zp::wchar16* text);

} // namespace maptile

} // namespace dp
