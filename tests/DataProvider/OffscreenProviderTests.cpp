// The offscreen raster provider: depths and layout flags by type, new tiles, decoding.

#include "ProviderTestSupport.h"
#include "RasterTestSupport.h"

#include "DataProvider/OffscreenDataProvider.h"

namespace dptest {
namespace {

using Tile = dp::COffscreenDataProvider::COffscreenTile;

class OffscreenProviderTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        MakeController();
    }
    zp::shared_ptr<dp::COffscreenDataProvider> Make(uint8 type, uint32 param)
    {
        auto provider = dp::MakeProvider<dp::COffscreenDataProvider>();
        provider->Init(type, param);
        return provider;
    }
    // The tile of id after processing the bytes.
    static zp::shared_ptr<Tile> Load(dp::COffscreenDataProvider& provider,
                                     const std::vector<uint8>& bytes)
    {
        auto tile = zp::static_pointer_cast<Tile>(provider.CreateTile(0x81));
        zp::BinMem data(bytes.data(), bytes.size(), false);
        provider.Process(tile, data);
        return tile;
    }
};

TEST_F(OffscreenProviderTest, DepthAndFlagByType)
{
    struct Case
    {
        uint8 type;
        uint32 param;
        uint32 bits;
        bool flag;
    };
    const std::vector<uint8> png = rastertest::SolidPng(8, 4, qRgb(200, 100, 50));
    for (const Case& c : {Case{2, 33, 32, false}, Case{2, 35, 32, false}, Case{2, 37, 32, false},
                          Case{3, 1, 16, true}, Case{4, 0, 24, true}, Case{5, 9, 24, true}}) {
        SCOPED_TRACE(int(c.type));
        auto provider = Make(c.type, c.param);
        EXPECT_EQ(provider->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(provider->GetDecodeFlag(), c.flag);
        EXPECT_EQ(provider->GetCacheLevelLimit(), 11u);
        auto tile = Load(*provider, png);
        EXPECT_EQ(tile->GetImage().GetWidth(), 8);
        EXPECT_EQ(tile->GetImage().GetHeight(), 4);
        EXPECT_EQ(uint32(tile->GetImage().GetColorDepth()), c.bits);
        EXPECT_EQ(tile->GetImage().GetColorType(), c.flag ? 1 : 0);
    }
}

TEST_F(OffscreenProviderTest, SixteenBitPixelsKeepRedHigh)
{
    auto provider = Make(3, 0);
    auto tile = Load(*provider, rastertest::SolidPng(3, 2, qRgb(200, 100, 50)));
    const zp::Offscreen& image = tile->GetImage();
    ASSERT_NE(image.GetImage(), nullptr);
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x) {
            const uint8* at = image.GetImage() + uint64(y) * image.GetRowBytes() + uint64(x) * 2;
            EXPECT_EQ(at[0] | at[1] << 8, (200 >> 3) << 11 | (100 >> 2) << 5 | (50 >> 3));
        }
}

TEST_F(OffscreenProviderTest, NewTileAndUndecodableBytes)
{
    auto provider = Make(4, 0);
    auto fresh = zp::static_pointer_cast<Tile>(provider->CreateTile(0x82));
    const float* rect = fresh->GetTexRect();
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(fresh->GetImage().GetImage(), nullptr);
    for (const std::vector<uint8>& bytes :
         {std::vector<uint8>{},
          std::vector<uint8>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'}}) {
        auto tile = Load(*provider, bytes);
        EXPECT_EQ(tile->GetImage().GetImage(), nullptr);
        EXPECT_EQ(tile->GetImage().GetWidth(), 0);
    }
    // Through the cache: the tile loads (the load succeeds) with an empty image.
    m_online[uint64(4) << 32]->Put(0x83, {1, 2, 3});
    bool ok = false;
    auto tile =
        provider
            ->RequestTile(0x83,
                          dp::CDataProvider::TOnLoaded([&ok](const dp::CDataProvider::TTilePtr&,
                                                             bool loaded) { ok = loaded; }),
                          nullptr)
            .m_tile;
    tile->Wait();
    EXPECT_TRUE(ok);
    EXPECT_EQ(static_cast<Tile&>(*tile).GetImage().GetImage(), nullptr);
}

TEST_F(OffscreenProviderTest, UnknownFormatAssertsAndDecodesNothing)
{
    auto provider = Make(6, 0);
    EXPECT_EQ(provider->GetBitsPerPixel(), 0u);
    EXPECT_EQ(Asserts("dp::COffscreenDataProvider::Init"), 1u);
    auto tile = Load(*provider, rastertest::SolidPng(4, 4, qRgb(1, 2, 3)));
    EXPECT_EQ(tile->GetImage().GetImage(), nullptr);
}

} // namespace
} // namespace dptest
