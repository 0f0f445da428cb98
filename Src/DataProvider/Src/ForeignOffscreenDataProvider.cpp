// The slippy-map raster tile provider: slippy ranges of quadtree tiles, shared decoded
// components, mosaics and their texture rectangles, cache queries and grab roots.

#include "DataProvider/ForeignOffscreenDataProvider.h"

#include "ProviderLog.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Math/DoubleToInt.h"
#include "QTreeTools/QTreeIdOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dp {

namespace {

constexpr double KWorldUnitsPerDegree = 3200000.0;
constexpr double KPi = 3.14159265358979323846;
constexpr double KEarthRadius = 6378137.0;
// Web-Mercator world width and half width in metres.
constexpr double KMercatorWorld = 40075016.68557849;
constexpr double KMercatorHalf = 20037508.342789244;
constexpr zp::uint32 KMercatorLevels = 18;   // levels 0 to 18
constexpr zp::uint32 KGeographicLevels = 22; // levels 0 to 22
// Whole precomputed tiles stand for slippy levels below this (scheme 1).
constexpr zp::uint32 KWholeTileLevel = 6;

const zp::uint32* QuadLevelSizes()
{
    struct TSizes
    {
        TSizes() { qttools::InitLevelTileSizes(m_sizes); }
        zp::uint32 m_sizes[qttools::kLevelCount];
    };
    static const TSizes sizes;
    return sizes.m_sizes;
}

using TBox = CForeignOffscreenDataProvider::TBox;

// The intersection of a and b (touching counts); all zero when they do not meet.
TBox Intersect(const TBox& a, const TBox& b)
{
    TBox c;
    c.west = std::max(a.west, b.west);
    c.east = std::min(a.east, b.east);
    c.south = std::max(a.south, b.south);
    c.north = std::min(a.north, b.north);
    if (c.west > c.east || c.south > c.north)
        return TBox();
    return c;
}

TBox Degrees(const TRect& rect)
{
    TBox box;
    box.west = rect.x0 / KWorldUnitsPerDegree;
    box.south = rect.y0 / KWorldUnitsPerDegree;
    box.east = rect.x1 / KWorldUnitsPerDegree;
    box.north = rect.y1 / KWorldUnitsPerDegree;
    return box;
}

double MercatorY(double latitude)
{
    return std::log(std::tan(latitude * KPi / 180.0 * 0.5 + KPi / 4.0)) * KEarthRadius;
}

// The tile's bytes in a stream a cache filled: from the position when the cache left it inside
// the data (the online caches, at the payload of the stored record), else from the start.
const zp::uint8* TileBytes(const zp::BinMem& stream)
{
    return stream.GetCursor() < stream.GetEnd() ? stream.GetCursor() : stream.GetData();
}

bool IsZero(const TBox& b)
{
    return b.west == 0.0 && b.south == 0.0 && b.east == 0.0 && b.north == 0.0;
}

} // namespace

CForeignOffscreenDataProvider::CForeignOffscreenDataProvider(zp::int32 scheme, zp::int32 tileSize,
                                                             bool exactLevel)
    : m_tileSize(tileSize), m_scheme(scheme), m_exactLevel(exactLevel)
{
    if (scheme == 1)
        m_bounds = TBox{-180.0, -85.051, 180.0, 85.051};
    else if (scheme == 2)
        m_bounds = TBox{-180.0, -90.0, 180.0, 90.0};
}

CForeignOffscreenDataProvider::~CForeignOffscreenDataProvider()
{
    zp::ScopedLock lock(m_lock);
    m_components.clear();
}

zp::uint64 CForeignOffscreenDataProvider::SlippyKey(zp::uint32 x, zp::uint32 y, zp::uint32 level)
{
    if (level <= qttools::kMaxLevel32)
        return zp::uint64(y) << (level + 4) | zp::uint64(1) << (2 * level + 7) | x;
    const zp::uint32 s = level - qttools::kMaxLevel32;
    const zp::uint64 low = SlippyKey(x >> s, y >> s, qttools::kMaxLevel32);
    const zp::uint64 mask = (zp::uint64(1) << s) - 1;
    const zp::uint64 high = zp::uint64(s) << 28 | (x & mask) << 14 | (y & mask);
    return high << 32 | low;
}

zp::uint64 CForeignOffscreenDataProvider::GetComponentCount()
{
    zp::ScopedLock lock(m_lock);
    return m_components.size();
}

CForeignOffscreenDataProvider::TSlippyRange
CForeignOffscreenDataProvider::GetSlippyRange(const TRect& rect, TBox* request,
                                              TClipInfo* clip) const
{
    TSlippyRange range;
    const TBox r = Degrees(rect);
    if (m_scheme != 1 && m_scheme != 2) {
        if (request)
            *request = r;
        if (clip)
            *clip = TClipInfo();
        const zp::uint32* sizes = QuadLevelSizes();
        const zp::int64 side = std::min(std::abs(zp::int64(rect.x1) - rect.x0),
                                        std::abs(zp::int64(rect.y1) - rect.y0));
        range.level = qttools::kLevelCount - 1;
        for (zp::uint32 i = 0; i < qttools::kLevelCount; ++i)
            if (zp::int64(sizes[i]) <= side) {
                range.level = i;
                break;
            }
        TRect tiles;
        qttools::RectToTileRange(sizes, rect, range.level, tiles);
        range.x0 = tiles.x0;
        range.y0 = tiles.y0;
        range.x1 = tiles.x1;
        range.y1 = tiles.y1;
        return range;
    }

    const TBox c = Intersect(m_bounds, r);
    if (c.east - c.west == 0.0 || c.north - c.south == 0.0)
        return range;
    if (clip) {
        clip->ratio = std::fabs(c.north - c.south) / std::fabs(r.north - r.south);
        clip->clippedTop = c.north == m_bounds.north;
    }
    if (m_scheme == 1) {
        TBox m;
        const double x0 = c.west * KPi / 180.0 * KEarthRadius;
        const double x1 = c.east * KPi / 180.0 * KEarthRadius;
        const double y0 = MercatorY(c.south);
        const double y1 = MercatorY(c.north);
        m.west = std::min(x0, x1);
        m.east = std::max(x0, x1);
        m.south = std::min(y0, y1);
        m.north = std::max(y0, y1);
        if (request)
            *request = m;
        const double f = std::min(m.east - m.west, m.north - m.south);
        zp::uint32 level = KMercatorLevels;
        for (zp::uint32 i = 0; i <= KMercatorLevels; ++i)
            if (KMercatorWorld / double(zp::uint64(1) << i) <= f) {
                level = m_exactLevel || i == 0 ? i : i - 1;
                break;
            }
        const double s = KMercatorWorld / double(zp::uint64(1) << level);
        range.level = level;
        range.x0 = zp::DoubleToInt<zp::int32>((m.west + KMercatorHalf) / s);
        range.x1 = zp::DoubleToInt<zp::int32>((m.east + KMercatorHalf - 1.0) / s) + 1;
        range.y0 = zp::DoubleToInt<zp::int32>((KMercatorHalf - m.north) / s);
        range.y1 = zp::DoubleToInt<zp::int32>((KMercatorHalf - m.south - 1.0) / s) + 1;
        return range;
    }
    if (request)
        *request = c;
    const double f = std::min(c.east - c.west, c.north - c.south);
    zp::uint32 level = KGeographicLevels;
    for (zp::uint32 i = 0; i <= KGeographicLevels; ++i)
        if (180.0 / double(zp::uint64(1) << i) <= f) {
            level = i;
            break;
        }
    const double s = 180.0 / double(zp::uint64(1) << level);
    range.level = level;
    range.x0 = zp::DoubleToInt<zp::int32>((c.west + 180.0) / s);
    range.x1 = zp::DoubleToInt<zp::int32>((c.east + 180.0 - 0.000005) / s) + 1;
    range.y0 = zp::DoubleToInt<zp::int32>((90.0 - c.north) / s);
    range.y1 = zp::DoubleToInt<zp::int32>((90.0 - c.south - 0.000005) / s) + 1;
    return range;
}

TBox CForeignOffscreenDataProvider::GetSlippyTileRect(zp::int32 x, zp::int32 y,
                                                      zp::uint32 level) const
{
    TBox box;
    if (m_scheme == 1 || m_scheme == 2) {
        const double s = (m_scheme == 1 ? KMercatorWorld : 180.0) / double(zp::uint64(1) << level);
        const double west0 = m_scheme == 1 ? KMercatorHalf : 180.0;
        const double north0 = m_scheme == 1 ? KMercatorHalf : 90.0;
        box.west = x * s - west0;
        box.north = north0 - y * s;
        box.east = box.west + s;
        box.south = box.north - s;
        return box;
    }
    TRect rect;
    qttools::TileXYToRect(QuadLevelSizes(), x, y, level, rect);
    return Degrees(rect);
}

void CForeignOffscreenDataProvider::GetGrabRootTiles(zp::vector<zp::uint64>& ids)
{
    if (m_scheme == 1) {
        for (zp::uint64 row = 0; row < 3; ++row)
            for (zp::uint64 column = 0; column < 6; ++column)
                ids.push_back((row << 4 | column | 0x80) | KWholeTileBit);
    } else if (m_scheme == 2) {
        const zp::uint32 b = GetSlippyRange(TileRect(0x80), nullptr, nullptr).level;
        for (zp::uint32 i = 0; i < (zp::uint32(1) << b); ++i)
            for (zp::uint32 j = 0; j < (zp::uint32(2) << b); ++j)
                ids.push_back(SlippyKey(j, i, b));
    }
}

bool CForeignOffscreenDataProvider::AskCached(zp::uint64 key, bool& query, zp::int32& status)
{
    status = 0;
    // Bit 2 of the cache flags: no download.
    return GetCache()->IsTileAvailable(key, (m_cacheFlags & cache::KAvailNoDownload) != 0, query,
                                       status);
}

bool CForeignOffscreenDataProvider::FindCachedTile(zp::uint64 tileId, zp::uint64& found)
{
    found = 0;
    const zp::int32 level = TileLevel(tileId);
    if (!HasCache() || level < 0)
        return false;
    bool query = true;
    for (zp::int32 i = level; i >= 0; --i) {
        const zp::uint64 at = i == level ? tileId : TileParent(tileId, zp::uint32(i));
        const TSlippyRange range = GetSlippyRange(TileRect(at), nullptr, nullptr);
        zp::int32 status = 0;
        if (m_scheme == 1 && range.level < KWholeTileLevel) {
            if (AskCached(at | KWholeTileBit, query, status)) {
                found = at;
                return at == tileId;
            }
            query = false;
            continue;
        }
        if (range.x1 == range.x0 || range.y1 == range.y0)
            continue;
        bool all = true;
        for (zp::int32 y = range.y0; y < range.y1 && all; ++y)
            for (zp::int32 x = range.x0; x < range.x1 && all; ++x) {
                if (!AskCached(SlippyKey(zp::uint32(x), zp::uint32(y), range.level), query,
                               status)) {
                    query = false;
                    all = false;
                } else if (status == 0) {
                    all = false;
                }
            }
        if (all) {
            found = at;
            return at == tileId;
        }
    }
    found = 0;
    return false;
}

void CForeignOffscreenDataProvider::PurgeUnusedTiles()
{
    COffscreenDataProvider::PurgeUnusedTiles();
    // Components still held by running loads live on until those loads end.
    zp::map<zp::uint64, TComponentPtr> dropped;
    {
        zp::ScopedLock lock(m_lock);
        dropped.swap(m_components);
    }
}

bool CForeignOffscreenDataProvider::LoadWholeTile(COffscreenTile& tile)
{
    zp::BinMem stream;
    if (!HasCache() ||
        !GetCache()->GetTile(tile.GetTileId() | KWholeTileBit, GetParam(), stream, false))
        return false;
    const zp::uint8* at = TileBytes(stream);
    return LoadImage(tile.GetImage(), at, zp::uint64(stream.GetEnd() - at), true);
}

void CForeignOffscreenDataProvider::LoadComponent(TComponent& component, zp::uint32 x, zp::uint32 y,
                                                  zp::uint32 level)
{
    zp::BinMem stream;
    if (HasCache() && GetCache()->GetTile(SlippyKey(x, y, level), GetParam(), stream, false) &&
        !LoadImage(component.image, TileBytes(stream),
                   zp::uint64(stream.GetEnd() - TileBytes(stream)), true))
        DP_LOG(zp::Log::Error, "dp::CForeignOffscreenDataProvider::SyncLoadTile",
               "Error loading data for slippy tile: lev %u, y %u, x %u", level, y, x);
    zp::ScopedLock lock(component.lock);
    component.ready = true;
    for (; component.waiters > 0; --component.waiters)
        component.wake.Release();
}

bool CForeignOffscreenDataProvider::BuildMosaic(COffscreenTile& tile, const TSlippyRange& range,
                                                TBox request, const TClipInfo& clip)
{
    zp::vector<TComponentPtr> list;
    TBox box;
    for (zp::int32 y = range.y0; y < range.y1; ++y)
        for (zp::int32 x = range.x0; x < range.x1; ++x) {
            const zp::uint64 key = SlippyKey(zp::uint32(x), zp::uint32(y), range.level);
            TComponentPtr component;
            bool made = false;
            {
                zp::ScopedLock lock(m_lock);
                auto it = m_components.find(key);
                if (it != m_components.end()) {
                    component = it->second;
                } else if ((component = zp::make_shared<TComponent>())) {
                    made = m_components.insert(key, component).first != m_components.end();
                    if (!made)
                        component.reset();
                }
            }
            // A component made here is read and marked ready before anything else, so that no
            // other load waits for it in vain; a missing component or list entry fails the load.
            if (made)
                LoadComponent(*component, zp::uint32(x), zp::uint32(y), range.level);
            if (!component || !list.push_back(component))
                return false;
            const TBox rect = GetSlippyTileRect(x, y, range.level);
            if (IsZero(box)) {
                box = rect;
            } else {
                box.west = std::min(box.west, rect.west);
                box.south = std::min(box.south, rect.south);
                box.east = std::max(box.east, rect.east);
                box.north = std::max(box.north, rect.north);
            }
        }

    const zp::int32 w = range.x1 - range.x0;
    const zp::int32 h = range.y1 - range.y0;
    const zp::int32 extra = zp::DoubleToIntRound<zp::int32>((1.0 - clip.ratio) * h * m_tileSize);
    const zp::int32 yOffset = clip.clippedTop ? extra : 0;
    zp::Offscreen& image = tile.GetImage();
    if (!image.AllocImage(w * m_tileSize, h * m_tileSize + extra, zp::int32(m_bitsPerPixel), 1,
                          KRowAlign))
        return false;
    // Every component must be ready before its pixels are read.
    bool covered = true;
    for (const TComponentPtr& component : list) {
        {
            zp::ScopedLock lock(component->lock);
            while (!component->ready) {
                ++component->waiters;
                component->lock.Unlock();
                component->wake.Wait();
                component->lock.Lock(true);
            }
        }
        covered = covered && component->image.GetImage() &&
                  component->image.GetWidth() >= m_tileSize &&
                  component->image.GetHeight() >= m_tileSize;
    }
    // Rows added outside the bounds are 255; otherwise a mosaic with a missing or short slippy
    // tile starts transparent (0), so that it shows nothing rather than stale memory.
    if (extra != 0 || !covered)
        std::memset(image.GetImage(), extra != 0 ? 255 : 0, image.GetImageSize());
    for (zp::int32 j = 0; j < h; ++j)
        for (zp::int32 k = 0; k < w; ++k) {
            const TComponent& component = *list[zp::uint64(j) * zp::uint64(w) + zp::uint64(k)];
            if (component.image.GetImage())
                image.Blit(k * m_tileSize, yOffset + j * m_tileSize, m_tileSize, m_tileSize,
                           component.image, 0, 0, 0);
        }

    if (clip.ratio != 1.0) {
        const double e = (1.0 - clip.ratio) * std::fabs(request.north - request.south);
        if (clip.clippedTop) {
            box.north += e;
            request.north += e;
        } else {
            box.south -= e;
            request.south -= e;
        }
    }
    const double width = std::fabs(box.east - box.west);
    const double height = std::fabs(box.north - box.south);
    float* tex = tile.GetTexRect();
    tex[0] = float((request.west - box.west) / width);
    tex[1] = float((box.north - request.north) / height);
    tex[2] = float((request.east - box.west) / width);
    tex[3] = float((box.north - request.south) / height);
    return true;
}

void CForeignOffscreenDataProvider::SyncLoadTile(const TTilePtr& tile, const TOnLoaded& done)
{
    // Kept as the tile loads of this provider have always behaved: done is released without
    // being called. Callers must not wait on it; they wait on the tile's load session instead.
    (void)done;
    if (!tile)
        return;
    COffscreenTile& target = static_cast<COffscreenTile&>(*tile);
    TBox request;
    TClipInfo clip;
    const TSlippyRange range = GetSlippyRange(tile->GetRect(), &request, &clip);
    if (m_scheme == 1 && range.level < KWholeTileLevel) {
        LoadWholeTile(target);
        return;
    }
    if (range.x1 == range.x0 || range.y1 == range.y0) {
        zp::Offscreen& image = target.GetImage();
        if (image.AllocImage(m_tileSize, m_tileSize, zp::int32(m_bitsPerPixel), 1, KRowAlign))
            std::memset(image.GetImage(), 255, image.GetImageSize());
        return;
    }
    if (!BuildMosaic(target, range, request, clip))
        target.GetImage().Free();
}

} // namespace dp
