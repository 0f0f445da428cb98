// The slippy-map raster provider: slippy ranges and levels, grab roots, whole precomputed tiles,
// mosaics with their extra rows and texture rectangles, shared components, cached-tile queries,
// and a mosaic checked against a double-precision Web-Mercator reprojection.

#include "ProviderTestSupport.h"

#include "DataProvider/ElevationDataProvider.h"
#include "DataProvider/ForeignOffscreenDataProvider.h"

// Qt's headers last: their keywords clash with the core's containers.
#include "RasterTestSupport.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace dptest {
namespace {

using Provider = dp::CForeignOffscreenDataProvider;
using Tile = dp::COffscreenDataProvider::COffscreenTile;

constexpr double KPi = 3.14159265358979323846;
constexpr double KHalf = 20037508.342789244;

int32 World(double degrees)
{
    return zp::DoubleToIntRound<int32>(degrees * 3200000.0);
}

// A slippy tile whose pixels tell where they come from (16 bits, 5-6-5): red the pixel's column,
// green its row (tiles of 32 pixels), blue the tile's number in its range.
std::vector<uint8> PatternPng(int side, int number)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 8, y * 4, number * 8));
    return rastertest::Png(image);
}

class SlippyProviderTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        MakeController();
    }
    zp::shared_ptr<Provider> Make(int32 scheme, bool exact = true, int32 tileSize = 256)
    {
        auto provider = dp::MakeProvider<Provider>(scheme, tileSize, exact);
        provider->Init(11, 5);
        m_store = m_online[uint64(11) << 32 | 5];
        return provider;
    }
    // Stores a pattern tile for every key of the tile's range; answers the range.
    Provider::TSlippyRange StoreRange(Provider& provider, uint64 tileId, int32 side)
    {
        const auto range = provider.GetSlippyRange(dp::TileRect(tileId), nullptr, nullptr);
        for (int32 y = range.y0; y < range.y1; ++y)
            for (int32 x = range.x0; x < range.x1; ++x)
                m_store->Put(
                    Provider::SlippyKey(uint32(x), uint32(y), range.level),
                    PatternPng(side, (y - range.y0) * (range.x1 - range.x0) + x - range.x0));
        return range;
    }
    static zp::shared_ptr<Tile> Load(Provider& provider, uint64 id)
    {
        auto tile = zp::static_pointer_cast<Tile>(provider.CreateTile(id));
        provider.SyncLoadTile(tile, nullptr);
        return tile;
    }
    static uint16_t Pixel(const zp::Offscreen& image, int32 x, int32 y)
    {
        const uint8* at = image.GetImage() + uint64(y) * image.GetRowBytes() + uint64(x) * 2;
        return uint16_t(at[0] | at[1] << 8);
    }

    zp::shared_ptr<MemCache> m_store;
};

TEST_F(SlippyProviderTest, GrabRootsBySchemes)
{
    zp::vector<uint64> ids;
    Make(2)->GetGrabRootTiles(ids);
    ASSERT_EQ(ids.size(), 32u);
    EXPECT_EQ(ids[0], Provider::SlippyKey(0, 0, 2));
    EXPECT_EQ(ids[31], Provider::SlippyKey(7, 3, 2));
    EXPECT_EQ(ids[0], uint64(qttools::MakeTileId(0, 0, 2)));
    ids.clear();
    Make(1)->GetGrabRootTiles(ids);
    ASSERT_EQ(ids.size(), 18u);
    EXPECT_EQ(ids[0], Provider::KWholeTileBit | 0x80);
    EXPECT_EQ(ids[17], Provider::KWholeTileBit | 0xA5);
    ids.clear();
    Make(0)->GetGrabRootTiles(ids);
    EXPECT_TRUE(ids.empty());
    // Keys past level 12 use the 64-bit form.
    EXPECT_EQ(Provider::SlippyKey(70000, 9000, 14), qttools::BuildTileId64(70000, 9000, 14));
}

TEST_F(SlippyProviderTest, LevelChoice)
{
    // A request whose smaller side is 1000 km of Web-Mercator metres at the equator.
    const double degrees = 1000000.0 / (KPi / 180.0 * 6378137.0);
    dp::TRect rect{0, 0, World(degrees), World(20.0)};
    Provider::TBox request;
    Provider::TClipInfo clip;
    EXPECT_EQ(Make(1, false)->GetSlippyRange(rect, &request, &clip).level, 5u);
    EXPECT_EQ(Make(1, true)->GetSlippyRange(rect, nullptr, nullptr).level, 6u);
    EXPECT_NEAR(request.east - request.west, 1000000.0, 1.0);
    EXPECT_EQ(clip.ratio, 1.0);
    EXPECT_FALSE(clip.clippedTop);
    // Wholly north of the bounds: empty at level 0, outputs untouched.
    request.west = 7.0;
    const auto empty = Make(1)->GetSlippyRange(dp::TileRect(Id(0, 47, 4)), &request, &clip);
    EXPECT_EQ(empty.x0, empty.x1);
    EXPECT_EQ(empty.level, 0u);
    EXPECT_EQ(request.west, 7.0);
}

TEST_F(SlippyProviderTest, WholeTilesNorthAndCoarse)
{
    auto provider = Make(1);
    // Level 4, top row (86.26 to 90 degrees): the whole tile with bit 63 set.
    const uint64 north = Id(3, 47, 4);
    auto missing = Load(*provider, north);
    EXPECT_EQ(missing->GetImage().GetImage(), nullptr);
    m_store->Put(north | Provider::KWholeTileBit, rastertest::SolidPng(16, 16, qRgb(9, 9, 9)));
    auto whole = Load(*provider, north);
    EXPECT_EQ(whole->GetImage().GetWidth(), 16);
    EXPECT_EQ(whole->GetImage().GetColorDepth(), 16);
    // Level 2, 75 to 90 degrees: slippy level 5, read whole.
    const uint64 coarse = Id(1, 11, 2);
    EXPECT_EQ(provider->GetSlippyRange(dp::TileRect(coarse), nullptr, nullptr).level, 5u);
    m_store->Put(coarse | Provider::KWholeTileBit, rastertest::SolidPng(8, 8, qRgb(1, 1, 1)));
    EXPECT_EQ(Load(*provider, coarse)->GetImage().GetWidth(), 8);
}

TEST_F(SlippyProviderTest, ClippedTopGetsExtraRowsOfWhite)
{
    const uint64 id = Id(10, 46, 4); // 82.5 to 86.26 degrees north
    for (bool exact : {true, false}) {
        SCOPED_TRACE(exact);
        auto provider = Make(1, exact, 32);
        Provider::TClipInfo clip;
        Provider::TBox request;
        const auto range = provider->GetSlippyRange(dp::TileRect(id), &request, &clip);
        EXPECT_EQ(range.level, exact ? 7u : 6u);
        EXPECT_TRUE(clip.clippedTop);
        const dp::TRect rect = dp::TileRect(id);
        EXPECT_NEAR(clip.ratio, (85.051 - rect.y0 / 3200000.0) / ((rect.y1 - rect.y0) / 3200000.0),
                    1e-9);
        EXPECT_NEAR(clip.ratio, 2.551 / 3.75, 0.01);
        StoreRange(*provider, id, 32);
        auto tile = Load(*provider, id);
        const zp::Offscreen& image = tile->GetImage();
        const int32 h = range.y1 - range.y0;
        const int32 extra = zp::DoubleToIntRound<int32>((1.0 - clip.ratio) * h * 32);
        ASSERT_GT(extra, 0);
        ASSERT_EQ(image.GetHeight(), h * 32 + extra);
        ASSERT_EQ(image.GetWidth(), (range.x1 - range.x0) * 32);
        for (int32 y = 0; y < extra; ++y)
            for (int32 x = 0; x < image.GetWidth(); ++x)
                ASSERT_EQ(Pixel(image, x, y), 0xFFFF) << x << "," << y;
        // The first pasted row is the top-left tile's row 0.
        EXPECT_EQ(Pixel(image, 0, extra), 0);
        EXPECT_EQ(Pixel(image, 31, extra + 1) >> 11, 31);
        const float* tex = tile->GetTexRect();
        EXPECT_GT(tex[1], 0.0f);
        EXPECT_LT(tex[1], float(extra) / float(image.GetHeight()));
        EXPECT_GT(tex[3], tex[1]);
        EXPECT_LE(tex[3], 1.0f);
    }
}

TEST_F(SlippyProviderTest, MissingAndUndecodableSlippyTilesStayTransparent)
{
    auto provider = Make(1, true, 32);
    const uint64 id = Id(50, 24, 4); // at the equator, no clipping
    const auto range = StoreRange(*provider, id, 32);
    m_store->m_tiles.erase(Provider::SlippyKey(uint32(range.x0), uint32(range.y0), range.level));
    m_store->Put(Provider::SlippyKey(uint32(range.x0 + 1), uint32(range.y0), range.level),
                 {1, 2, 3});
    auto tile = Load(*provider, id);
    const zp::Offscreen& image = tile->GetImage();
    ASSERT_NE(image.GetImage(), nullptr);
    EXPECT_EQ(Pixel(image, 31, 31), 0);
    EXPECT_EQ(Pixel(image, 40, 5), 0);
    EXPECT_EQ(Pixel(image, 31, 32) >> 11, 31);
    EXPECT_EQ(zptest::LinesWith("Error loading data for slippy tile: lev " +
                                std::to_string(range.level) + ", y " + std::to_string(range.y0) +
                                ", x " + std::to_string(range.x0 + 1))
                  .size(),
              1u);
}

TEST_F(SlippyProviderTest, TwoLoadsShareOneDecode)
{
    auto provider = Make(1, true, 32);
    const uint64 a = Id(50, 24, 5);
    const uint64 b = Id(51, 24, 5);
    const auto ra = StoreRange(*provider, a, 32);
    const auto rb = StoreRange(*provider, b, 32);
    ASSERT_EQ(ra.level, rb.level);
    ASSERT_GE(ra.x1, rb.x0 + 1); // they share a column
    const int32 keys = (std::max(ra.x1, rb.x1) - std::min(ra.x0, rb.x0)) * (ra.y1 - ra.y0);
    const int32 loads = m_store->m_loads.load();
    auto ta = provider->RequestTile(a, nullptr, nullptr).m_tile;
    auto tb = provider->RequestTile(b, nullptr, nullptr).m_tile;
    ta->Wait();
    tb->Wait();
    EXPECT_EQ(m_store->m_loads.load() - loads, keys);
    EXPECT_EQ(provider->GetComponentCount(), uint64(keys));
    EXPECT_NE(static_cast<Tile&>(*ta).GetImage().GetImage(), nullptr);
    EXPECT_NE(static_cast<Tile&>(*tb).GetImage().GetImage(), nullptr);
    ta.reset();
    tb.reset();
    provider->PurgeUnusedTiles();
    EXPECT_EQ(provider->GetComponentCount(), 0u);
}

TEST_F(SlippyProviderTest, FindCachedTileOwnParentNone)
{
    auto provider = Make(1, true, 32);
    const uint64 child = Id(100, 48, 6);
    const uint64 parent = dp::TileParent(child, 5);
    uint64 found = 7;
    EXPECT_FALSE(provider->FindCachedTile(child, found));
    EXPECT_EQ(found, 0u);
    StoreRange(*provider, parent, 4);
    EXPECT_FALSE(provider->FindCachedTile(child, found));
    EXPECT_EQ(found, parent);
    StoreRange(*provider, child, 4);
    EXPECT_TRUE(provider->FindCachedTile(child, found));
    EXPECT_EQ(found, child);
    // A whole precomputed tile at a coarse level.
    const uint64 coarse = Id(1, 5, 2);
    m_store->Put(coarse | Provider::KWholeTileBit, {1});
    EXPECT_TRUE(provider->FindCachedTile(coarse, found));
    EXPECT_EQ(found, coarse);
}

// The raster layer maps the texture rectangle linearly onto the quadtree tile; each output pixel
// is checked against the slippy tile and pixel that Web-Mercator reprojection of its centre
// names.
TEST_F(SlippyProviderTest, MosaicMatchesWebMercatorReprojection)
{
    constexpr int32 KSide = 32;
    constexpr int32 KOut = 96;
    auto provider = Make(1, true, KSide);
    for (uint64 id : {Id(52, 25, 4), Id(20, 33, 4)}) {
        SCOPED_TRACE(id);
        const auto range = StoreRange(*provider, id, KSide);
        auto tile = Load(*provider, id);
        const zp::Offscreen& image = tile->GetImage();
        ASSERT_NE(image.GetImage(), nullptr);
        const float* tex = tile->GetTexRect();
        const dp::TRect rect = dp::TileRect(id);
        const double s = 40075016.68557849 / double(1 << range.level);
        const int32 w = range.x1 - range.x0;
        for (int32 j = 0; j < KOut; ++j)
            for (int32 i = 0; i < KOut; ++i) {
                const double fx = (i + 0.5) / KOut;
                const double fy = (j + 0.5) / KOut;
                // Reference: the centre's longitude and latitude in Web-Mercator metres.
                const double lon = (rect.x0 + fx * (rect.x1 - rect.x0)) / 3200000.0;
                const double lat = (rect.y1 - fy * (rect.y1 - rect.y0)) / 3200000.0;
                const double mx = lon * KPi / 180.0 * 6378137.0 + KHalf;
                const double my =
                    KHalf - std::log(std::tan(lat * KPi / 360.0 + KPi / 4.0)) * 6378137.0;
                const double gx = std::floor(mx / s * KSide);
                const double gy = std::floor(my / s * KSide);
                // Drawn: nearest sample of the mosaic inside the texture rectangle.
                const double u = (tex[0] + fx * (tex[2] - tex[0])) * image.GetWidth();
                const double v = (tex[1] + fy * (tex[3] - tex[1])) * image.GetHeight();
                const uint16_t p = Pixel(image, int32(u), int32(v));
                const int32 number = p & 31;
                const int32 tx = range.x0 + number % w;
                const int32 ty = range.y0 + number / w;
                const double dx = tx * KSide + (p >> 11) - gx;
                const double dy = ty * KSide + ((p >> 5) & 63) - gy;
                ASSERT_LE(std::fabs(dx), 1.0) << i << "," << j;
                ASSERT_LE(std::fabs(dy), 1.0) << i << "," << j;
            }
    }
}

} // namespace
} // namespace dptest

namespace dptest {
namespace {

TEST_F(ProviderTest, TheBuiltInMakerMakesTheElevationAndRasterProviders)
{
    MakeController();
    EXPECT_TRUE(zp::dynamic_pointer_cast<dp::CElevationDataProvider>(
        dp::CreateBuiltInProvider(*m_controller, 2, 3)));
    for (auto kind : {std::pair<uint8, uint32>{2, 35}, {3, 0}, {4, 1}, {5, 2}}) {
        auto made = dp::CreateBuiltInProvider(*m_controller, kind.first, kind.second);
        EXPECT_TRUE(zp::dynamic_pointer_cast<dp::COffscreenDataProvider>(made));
        EXPECT_FALSE(zp::dynamic_pointer_cast<Provider>(made));
    }
    // Type 11 takes the location's scheme and level flag.
    m_controller->GetDataLocation()->RegisterLocation(11, 4, zp::StringW(u"a"), zp::StringW(u"b"),
                                                      2, 0);
    auto slippy =
        zp::dynamic_pointer_cast<Provider>(dp::CreateBuiltInProvider(*m_controller, 11, 4));
    ASSERT_TRUE(slippy);
    EXPECT_EQ(slippy->GetScheme(), 2);
    auto plain =
        zp::dynamic_pointer_cast<Provider>(dp::CreateBuiltInProvider(*m_controller, 11, 9));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetScheme(), 0);
}

} // namespace
} // namespace dptest
