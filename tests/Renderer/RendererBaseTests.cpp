// The renderer base: flag word, requested state, matrix stacks, viewport, keyed batches, the
// render-thread queue and releases, over the recording GL table.

#include "RendererTestSupport.h"

#include <thread>

using namespace renderer;

namespace {

using rtest::RendererTest;

TEST(DrawCallTest, StreamsCountsAndLayoutKinds)
{
    auto stream = [](uint32 semantic, uint32 buffer) {
        TVertexStream s;
        s.semantic = semantic;
        s.buffer = buffer;
        return s;
    };
    TDrawCall call;
    call.SetStream(0, stream(KSemPosition, KNone));
    call.SetStream(2, stream(KSemColor, 5));
    call.SetStream(9, stream(KSemNormal, KNone)); // ignored
    EXPECT_EQ(call.streamCount, 3u);
    EXPECT_EQ(call.GetAttributeMask(), uint32(KSemPosition | KSemColor));
    EXPECT_TRUE(call.UsesBuffers());
    EXPECT_FALSE(call.HasCustomLayout());
    call.SetStream(1, stream(KSemColor, KNone)); // two colour streams
    EXPECT_TRUE(call.HasCustomLayout());
    call.ClearStream(2);
    call.ClearStream(1);
    EXPECT_EQ(call.streamCount, 1u);
    EXPECT_FALSE(call.UsesBuffers());
    call.SetStream(1, stream(KSemOther, KNone));
    EXPECT_TRUE(call.HasCustomLayout());
}

TEST_F(RendererTest, FlagWordAndColourMode)
{
    struct Step
    {
        bool enable;
        uint32 mask;
        uint32 word;
        uint32 colorMode;
    };
    const Step steps[] = {
        {true, EPF_Texture, EPF_Texture, 1},
        {true, EPF_AlphaTexture, EPF_AlphaTexture, 2},
        {false, EPF_Texture, 0, 0},
        {true, EPF_Texture | EPF_AlphaTexture, EPF_Texture | EPF_AlphaTexture, 2},
        {false, EPF_AlphaTexture, 0, 0},
        {true, EPF_Blend | EPF_DepthTest, EPF_Blend | EPF_DepthTest, 0},
    };
    for (const Step& s : steps) {
        if (s.enable)
            rnd->Enable(s.mask);
        else
            rnd->Disable(s.mask);
        EXPECT_EQ(rnd->GetFlags(), s.word);
        EXPECT_EQ(rnd->GetShadingState().colorMode, s.colorMode);
    }
    EXPECT_EQ(rnd->GetBlendState().enabled, 1);
    EXPECT_EQ(rnd->GetDepthStencilState().depthTest, 1);
}

TEST_F(RendererTest, PushAndPopFlagsRestoreTheWordOnly)
{
    rnd->Enable(EPF_Blend);
    rnd->PushFlags();
    rnd->Disable(EPF_Blend);
    rnd->PopFlags();
    EXPECT_TRUE(rnd->IsEnabled(EPF_Blend));
    EXPECT_EQ(rnd->GetBlendState().enabled, 0);
    // Nothing saved: the current word, unchanged.
    EXPECT_EQ(rnd->PopSavedFlags(), uint32(EPF_Blend));
    EXPECT_EQ(rnd->GetFlags(), uint32(EPF_Blend));
}

TEST_F(RendererTest, FreshAndResetStateRequestBackFaceCulling)
{
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(rnd->GetRasterState().cullEnabled, 1);
        EXPECT_EQ(rnd->GetRasterState().cullMode, 1u);
        EXPECT_EQ(rnd->GetRasterState().frontFace, 1);
        EXPECT_EQ(rnd->GetDepthStencilState().depthWrite, 1);
        EXPECT_EQ(rnd->GetDepthStencilState().depthFunc, 1u);
        EXPECT_FALSE(rnd->IsEnabled(EPF_CullFace));
        rnd->SetCullFace(0);
        rnd->SetDepthFunc(5);
        EXPECT_FALSE(rnd->SetFrontFace(2));
        EXPECT_EQ(rnd->GetRasterState().frontFace, 0);
        rnd->ResetState();
    }
}

TEST_F(RendererTest, MatrixStacksHoldSixtyFourAndPopToIdentity)
{
    for (int i = 0; i < 63; ++i)
        ASSERT_TRUE(rnd->PushMatrix(1)) << i;
    EXPECT_FALSE(rnd->PushMatrix(1));
    EXPECT_FALSE(rnd->PushMatrix(3));

    float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    rnd->LoadMatrix(0, translation);
    EXPECT_EQ(rnd->GetMatrix(0)[12], 5.0f);
    rnd->PopMatrix(0);
    const zp::Mat4<float> identity = zp::Mat4<float>::Identity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rnd->GetMatrix(0)[i], identity.m[i]);
    // Before the first draw the combined transform is all zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rnd->GetMatrix(3)[i], 0.0f);
}

TEST_F(RendererTest, ViewportRectIsNormalised)
{
    TRect rect{100, 50, 20, 10};
    rnd->SetViewportRect(rect);
    int32 x, y, w, h;
    rnd->GetViewport(x, y, w, h);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 40);
}

// Geometry drawn under three states into keyed batches 5, 2 and 9.
class KeyedBatchTest : public RendererTest
{
protected:
    void AddUnder(int32 key, uint32 srcColor)
    {
        rnd->SetBlendFunc(srcColor, 7, 0, 1);
        rnd->OpenKeyedBatch(key, KSemPosition);
        CPrimitiveBatch* batch = rnd->FindKeyedBatch(KSemPosition);
        ASSERT_NE(batch, nullptr);
        float pos[9] = {float(key), 0, 0, 0, 1, 0, 1, 0, 0};
        T3DPolygon p;
        p.vertexCount = 3;
        p.positions = pos;
        ASSERT_TRUE(batch->Add3DPolygon(p, KPrimTriangles));
    }
    std::vector<uint32> DrawnSources()
    {
        std::vector<uint32> out;
        for (const rtest::DrawRecord& d : rnd->draws)
            out.push_back(d.blend.srcColor);
        rnd->draws.clear();
        return out;
    }
};

TEST_F(KeyedBatchTest, FlushDrawsInKeyOrderUnderEachSnapshot)
{
    AddUnder(5, 1);
    AddUnder(2, 2);
    AddUnder(9, 3);
    rnd->FlushKeyedBatch(9);
    EXPECT_EQ(DrawnSources(), (std::vector<uint32>{2, 1, 3}));
    // Only key 9 was freed; 2 and 5 drew their geometry and have nothing new.
    rnd->FlushAllBatches();
    EXPECT_TRUE(DrawnSources().empty());
    AddUnder(5, 1);
    rnd->FlushAllBatches();
    EXPECT_EQ(DrawnSources(), (std::vector<uint32>{1}));
}

TEST_F(KeyedBatchTest, ExistingKeyKeepsItsSnapshotAndAFifthKeyIsIgnored)
{
    AddUnder(1, 1);
    rnd->SetBlendFunc(4, 7, 0, 1);
    rnd->OpenKeyedBatch(1, KSemPosition); // exists: keeps the snapshot with source 1
    EXPECT_EQ(rnd->FindKeyedBatch(KSemPosition), nullptr);
    AddUnder(2, 2);
    AddUnder(3, 3);
    AddUnder(4, 5);
    rnd->SetBlendFunc(6, 7, 0, 1);
    rnd->OpenKeyedBatch(5, KSemPosition);
    EXPECT_EQ(rnd->FindKeyedBatch(KSemPosition), nullptr);
}

TEST_F(RendererTest, ProceduresRunOnTheRenderThreadOnly)
{
    int runs = 0;
    zp::procedure<void> count([&runs] { ++runs; });
    rnd->RunOnRenderThread(count); // no render thread yet: dropped
    rnd->RunPendingProcedures();
    EXPECT_EQ(runs, 0);
    rnd->RunOnRenderThread(count); // from the render thread: at once
    EXPECT_EQ(runs, 1);
    std::thread other([&] { rnd->RunOnRenderThread(count); });
    other.join();
    EXPECT_EQ(runs, 1);
    rnd->RunPendingProcedures();
    EXPECT_EQ(runs, 2);
}

TEST_F(RendererTest, BeginFrameAndEndFrame)
{
    rnd->BeginBatching();
    float pos[9] = {};
    T3DPolygon p;
    p.vertexCount = 3;
    p.positions = pos;
    ASSERT_TRUE(rnd->GetDefaultBatch()->Add3DPolygon(p, KPrimTriangles));
    rnd->SetViewport(0, 0, 10, 10); // a change flushes the default batch first
    EXPECT_EQ(rnd->draws.size(), 1u);
    rnd->SetViewport(0, 0, 10, 10);
    ASSERT_TRUE(rnd->GetDefaultBatch()->Add3DPolygon(p, KPrimTriangles));
    rnd->SetViewport(0, 0, 10, 10); // no change: no flush
    EXPECT_EQ(rnd->draws.size(), 1u);
    rnd->EndFrame();
    EXPECT_EQ(rnd->draws.size(), 2u);
    rnd->BeginFrame(true);
    EXPECT_EQ(rnd->clears, 1);
}

} // namespace
