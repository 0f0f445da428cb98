// Under Xvfb with Mesa's llvmpipe: a tile render's texture pass in a real context. The layers
// draw into the tile texture lent by the framebuffer pool, the caller's framebuffer and viewport
// come back afterwards, a clean tile is not drawn again, and the mesh reaches GL buffers.

#include "../Renderer/GlTargetTest.h"

#include "LayerTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/FBOPoolMgr.h"
#include "Ambrel/TileRender.h"

#include <memory>

namespace {

using zp::CTileRender;

// Clears the bound tile texture to its colour.
class ClearingLayer : public zp::IRenderLayer
{
public:
    explicit ClearingLayer(renderer::IRenderer* r)
        : IRenderLayer(nullptr, r, nullptr, nullptr, nullptr,
                       zp::shared_ptr<const zp::TLayerStyleList>())
    {
    }
    void RenderToTexture(zp::int32 size, const TComponentPtr&, zp::C3DCameraView*,
                         zp::CTileRenderData* pass) override
    {
        ++calls;
        tileId = pass ? pass->tileId : 0;
        lastSize = size;
        m_pRenderer->SetClearColor(colour);
        m_pRenderer->ClearColorBuffer();
    }
    zp::uint32 colour = 0xFF0000FFu; // red in the low byte
    int calls = 0;
    zp::uint64 tileId = 0;
    zp::int32 lastSize = 0;
};

class TileRenderGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        pool.reset(new zp::NCFBOPoolMgr);
        pool->SetRenderer(rnd.get());
        pool->Init();
        globe.reset(new zp::CAmbrel(0));
        ASSERT_TRUE(globe->Init());
        layer.reset(new ClearingLayer(rnd.get()));
    }
    void Release() override
    {
        tile.reset();
        layer.reset();
        pool.reset();
        globe.reset();
    }
    std::unique_ptr<zp::NCFBOPoolMgr> pool;
    std::unique_ptr<zp::CAmbrel> globe;
    std::unique_ptr<ClearingLayer> layer;
    zp::shared_ptr<CTileRender> tile;
};

TEST_F(TileRenderGlTest, LayersDrawIntoTheTileTexture)
{
    const zp::uint64 id = qttools::BuildTileId64(74000, 38000, 16);
    tile = zp::make_shared<CTileRender>(globe.get(), rnd.get(), nullptr, pool.get());
    tile->SetTileId(id);
    dp::TRect rect;
    auto component = zp::make_shared<zptest::CountingComponent>(rnd.get(), rect);
    component->m_pLayer = layer.get();
    tile->GetComponents().push_back(component);

    MakeTarget(64, 48);
    ASSERT_TRUE(tile->UploadComponents(128));
    EXPECT_EQ(component->m_uploads, 1);
    tile->RenderComponentsToTexture(128, nullptr);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(layer->tileId, id);
    EXPECT_EQ(layer->lastSize, 128);
    EXPECT_FALSE(tile->IsDirty());
    // The caller's target and viewport are back.
    EXPECT_EQ(rnd->GetActiveFramebuffer(), fb);
    renderer::int32 x = 0, y = 0, w = 0, h = 0;
    rnd->GetViewport(x, y, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    // The tile texture holds what the layer drew.
    rnd->SetActiveFramebuffer(zp::uint32(tile->GetFramebuffer()));
    rnd->SetViewport(0, 0, 128, 128);
    unsigned char px[4] = {};
    ASSERT_TRUE(rnd->ReadPixels(renderer::TRect{64, 64, 65, 65}, renderer::EClr_RGBA32_8_8_8_8, px));
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    rnd->SetActiveFramebuffer(fb);

    // Clean: the next pass draws nothing; uploads of a clean tile upload nothing either.
    ASSERT_TRUE(tile->UploadComponents(128));
    tile->RenderComponentsToTexture(128, nullptr);
    EXPECT_EQ(layer->calls, 1);
    EXPECT_EQ(component->m_uploads, 1);

    // A single-cell mesh at level 16 reaches GL.
    tile->BuildMesh(CTileRender::THeights(), 0, 0);
    tile->UploadMesh();
    EXPECT_TRUE(tile->HasMesh());
    EXPECT_EQ(tile->GetIndexCount(), 6u);
    tile->GetComponents().clear();
}

} // namespace
