// Tile renders over the renderer on the recording GL table: the tile texture from the pool
// (size changes, a pool without framebuffers), the lowest-level skip of single-node layers, the
// mesh by level, heights at the corners, ray hits, invalidation and the on-screen draw.

#include "LayerTestSupport.h"
#include "TileTestSupport.h"

#include "Ambrel/FBOPoolMgr.h"
#include "Ambrel/MapOperations.h"
#include "Ambrel/StyleContainer.h"
#include "Ambrel/TileRender.h"

#include <vector>

namespace {

using namespace zptest;
using zp::CTileRender;
using zp::shared_ptr;

class TileRenderTest : public CameraAmbrelTest
{
protected:
    shared_ptr<CTileRender> Render(uint32_t column, uint32_t row, uint32_t level)
    {
        const uint64 id = qttools::BuildTileId64(column, row, level);
        return data->GetOrCreateTileRender(id, false)->second;
    }
    zp::NCFBOPoolMgr* Pool() { return globe->GetRenderContainer(rnd)->pool.get(); }
    static CTileRender::THeights Heights(int32 resolution, const std::vector<int32>& values)
    {
        CTileRender::THeights h = zp::make_shared_array<int32>(uint64(resolution + 1) *
                                                               uint64(resolution + 1));
        for (uint64 k = 0; k < values.size(); ++k)
            h.get()[k] = values[k];
        return h;
    }
    int LockedFramebuffers()
    {
        int n = 0;
        for (uint64 k = 0; k < Pool()->GetFramebuffers().size(); ++k)
            n += Pool()->GetFramebuffers()[k].locked ? 1 : 0;
        return n;
    }
};

TEST_F(TileRenderTest, TextureSizeChangeGivesTheOldFramebufferBack)
{
    shared_ptr<CTileRender> t = Render(300, 200, 8);
    ASSERT_TRUE(t->UploadComponents(256));
    const int32 first = t->GetFramebuffer();
    ASSERT_NE(first, -1);
    EXPECT_EQ(LockedFramebuffers(), 1);
    t->RenderComponentsToTexture(256, view);
    EXPECT_FALSE(t->IsDirty());
    ASSERT_TRUE(t->UploadComponents(512));
    EXPECT_EQ(t->GetTextureSize(), 512);
    EXPECT_TRUE(t->IsDirty()); // drawn again at the new size
    EXPECT_EQ(LockedFramebuffers(), 1); // the 256 one went back before the 512 one was lent
    // A stash invalidating the tile marks it dirty again.
    t->RenderComponentsToTexture(512, view);
    EXPECT_FALSE(t->IsDirty());
    data->InvalidateTiles(t->GetTileId());
    EXPECT_TRUE(t->IsDirty());
    t->SetDirty(true); // with release: the framebuffer goes back
    EXPECT_EQ(t->GetFramebuffer(), -1);
    EXPECT_EQ(LockedFramebuffers(), 0);
}

TEST_F(TileRenderTest, WithoutAFramebufferTheTileKeepsItsStateLoggedOnce)
{
    rnd->failFramebuffers = true;
    shared_ptr<CTileRender> t = Render(300, 200, 13);
    t->BuildMesh(CTileRender::THeights(), 0, 0);
    t->UploadMesh();
    ClearCapture();
    EXPECT_FALSE(t->UploadComponents(256));
    EXPECT_FALSE(t->UploadComponents(256));
    EXPECT_EQ(LinesWith("Could not create framebuffer / texture!").size(), 1u);
    EXPECT_TRUE(t->IsDirty());
    const size_t draws = rnd->draws.size();
    t->RenderComponentsToTexture(256, view);
    t->RenderTileOnScreen(view, camera.get());
    EXPECT_EQ(rnd->draws.size(), draws);
    EXPECT_TRUE(t->IsDirty());
    // Once the pool can lend again the tile is drawn.
    rnd->failFramebuffers = false;
    EXPECT_TRUE(t->UploadComponents(256));
    t->RenderTileOnScreen(view, camera.get());
    ASSERT_EQ(rnd->draws.size(), draws + 1);
    EXPECT_EQ(rnd->draws.back().call.indexCount, 6u);
}

// A layer with one style node whose lowest level (property 52) lies above the zoom is not
// uploaded; with two nodes the property is not read.
TEST_F(TileRenderTest, LowestLevelOfSingleNodeLayers)
{
    zp::MapOperations* operations = globe->GetRenderContainer(rnd)->mapOperations.get();
    auto node = [](int32 lowest) {
        shared_ptr<zp::CStyleContainer> n = zp::CStyleContainer::Create();
        n->SetIntValue(52, lowest);
        return shared_ptr<const zp::IStyleContainer>(n);
    };
    const struct
    {
        int32 nodes;
        int32 lowest;
        int uploads;
    } cases[] = {{1, 12, 0}, {1, 10, 1}, {2, 12, 1}, {1, 0, 1}};
    data->SetLevel(10);
    for (const auto& c : cases) {
        auto styles = zp::make_shared<zp::TLayerStyleList>();
        for (int32 k = 0; k < c.nodes; ++k)
            styles->push_back(node(c.lowest));
        PlainLayer layer(rnd, operations, styles);
        shared_ptr<CTileRender> t = Render(300, 200, 10);
        dp::TRect rect;
        auto component = zp::make_shared<CountingComponent>(rnd, rect);
        component->m_pLayer = &layer;
        t->GetComponents().push_back(component);
        ASSERT_TRUE(t->UploadComponents(128));
        EXPECT_EQ(component->m_uploads, c.uploads) << c.nodes << "," << c.lowest;
        t->GetComponents().clear();
        data->RemoveTileRender(t->GetTileId());
    }
}

TEST_F(TileRenderTest, FlatMeshesByLevelAndTheirDraw)
{
    const struct
    {
        uint32_t level;
        int32 grid;
    } cases[] = {{0, 64}, {2, 32}, {5, 4}, {9, 2}, {13, 1}, {17, 1}};
    for (const auto& c : cases) {
        shared_ptr<CTileRender> t = Render(0, 0, c.level);
        t->BuildMesh(CTileRender::THeights(), 0, 0);
        EXPECT_EQ(t->GetGridSize(), c.grid) << c.level;
        EXPECT_EQ(t->GetCpuVertexFloats(), uint64((c.grid + 1) * (c.grid + 1) * 5)) << c.level;
        EXPECT_EQ(t->GetCpuIndexCount(), uint64(6 * c.grid * c.grid)) << c.level;
        EXPECT_FALSE(t->HasTerrain());
        t->UploadMesh();
        EXPECT_TRUE(t->HasMesh());
        EXPECT_EQ(t->GetCpuVertexFloats(), 0u); // CPU copies freed once uploaded
        EXPECT_EQ(t->GetIndexCount(), uint32(6 * c.grid * c.grid));
    }
}

// Heights over the mesh's triangulation: the corners give their own samples, the centre of a
// cell the plane of the triangle it lies in.
TEST_F(TileRenderTest, HeightsAtCornersAndInside)
{
    shared_ptr<CTileRender> t = Render(1000, 700, 10);
    t->SetHeightResolution(2);
    t->BuildMesh(Heights(2, {0, 100, 200, 300, 400, 500, 600, 700, 800}), 2, 9);
    ASSERT_TRUE(t->HasTerrain());
    const int32* r = t->GetRect();
    const int32 near[2] = {r[0], r[1]};
    const int32 far[2] = {r[2], r[3]};
    const int32 middle[2] = {int32((int64(r[0]) + r[2]) / 2), int32((int64(r[1]) + r[3]) / 2)};
    EXPECT_EQ(t->GetHeightAt(near), 0);
    EXPECT_EQ(t->GetHeightAt(far), 800);
    EXPECT_NEAR(t->GetHeightAt(middle), 400, 1);
    shared_ptr<CTileRender> flat = Render(1000, 701, 10);
    EXPECT_EQ(flat->GetHeightAt(near), CTileRender::KNoHeight);
}

// A single-cell tile on the globe is one plane (its four corners are symmetric): a ray lying in
// that plane is parallel to both triangles and hits nothing; a ray down through it hits.
TEST_F(TileRenderTest, RaysParallelToTheCellMiss)
{
    shared_ptr<CTileRender> t = Render(1000, 700, 10);
    t->SetHeightResolution(1);
    t->BuildMesh(Heights(1, {0, 0, 0, 0}), 1, 9);
    ASSERT_TRUE(t->HasTerrain());
    const int32* r = t->GetRect();
    const V3 a = globe->GeoToCartesian(r[0], r[1]);
    const V3 b = globe->GeoToCartesian(r[2], r[1]);
    const V3 c = globe->GeoToCartesian(r[2], r[3]);
    const V3 d = globe->GeoToCartesian(r[0], r[3]);
    const V3 centre = (a + b + c + d) * 0.25;
    V3 along = c - a;
    along.Normalize();
    V3 out;
    EXPECT_FALSE(t->IntersectRay(centre - along, along, out));
    V3 down = centre * -1.0;
    down.Normalize();
    ASSERT_TRUE(t->IntersectRay(centre * 1.001, down, out));
    EXPECT_NEAR(out.Distance(centre), 0.0, 1e-7); // mesh positions are floats
    zp::Vec3<double> boxMin, boxMax;
    t->GetBoundingBox(boxMin, boxMax);
    EXPECT_LE(boxMin.x, centre.x);
    EXPECT_GE(boxMax.x, centre.x);
}

TEST_F(TileRenderTest, MeshJobOnThePool)
{
    shared_ptr<CTileRender> t = Render(1000, 700, 10);
    t->SetHeightResolution(2);
    CTileRender::PostBuildMesh(t, Heights(2, std::vector<int32>(9, 320)), 2, 9);
    t->JoinMesh();
    EXPECT_TRUE(t->HasMesh());
    EXPECT_EQ(t->GetGridSize(), 2);
    t->UploadMesh();
    EXPECT_EQ(t->GetIndexCount(), 24u); // same heights at level 10: no skirt
}

// The debug overlay: an elevated tile draws its wireframe (black lines) and border (a blue strip)
// from buffers made once; a flat tile, or one drawn without elevation, its closed outline.
TEST_F(TileRenderTest, DebugOverlayWireframeOrOutline)
{
    const struct
    {
        bool heights;
        bool elevation;
        bool wireframe;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        shared_ptr<CTileRender> t = Render(1000, 700, 10);
        if (c.heights) {
            t->SetHeightResolution(2);
            t->BuildMesh(Heights(2, std::vector<int32>(9, 3200)), 2, 9);
        } else {
            t->BuildMesh(CTileRender::THeights(), 0, 0);
        }
        for (int pass = 0; pass < 2; ++pass) {
            const size_t before = rnd->draws.size();
            const size_t outlines = gl.Count("DrawArrays(3,0,5)"); // a line strip of 5 points
            t->DrawDebug(c.elevation, view);
            if (c.wireframe) {
                ASSERT_EQ(rnd->draws.size() - before, 2u);
                const auto& wire = rnd->draws[before].call;
                EXPECT_EQ(wire.primitive, renderer::KPrimLines);
                EXPECT_EQ(wire.vertexCount, 9u);
                EXPECT_EQ(wire.indexCount, 48u); // 12 per cell
                EXPECT_EQ(wire.indexBuffer, t->GetDebugBuffer(1));
                const auto& border = rnd->draws[before + 1].call;
                EXPECT_EQ(border.primitive, renderer::KPrimLineStrip);
                EXPECT_EQ(border.vertexCount, 9u); // 4 x 2 + 1
                EXPECT_EQ(border.streams[0].buffer, t->GetDebugBuffer(2));
            } else {
                // The closed outline through the four corners, drawn as a polygon.
                EXPECT_EQ(rnd->draws.size(), before);
                EXPECT_EQ(gl.Count("DrawArrays(3,0,5)"), outlines + 1);
            }
        }
        EXPECT_EQ(t->GetDebugBuffer(0) != renderer::KNone, c.wireframe);
        t->ReleaseGPUObjects();
        EXPECT_EQ(t->GetDebugBuffer(0), renderer::KNone);
        data->RemoveTileRender(t->GetTileId());
    }
}

// A lighting object's program draws the tile: its attribute indices place the streams and the
// default program is off meanwhile; without one, attributes 0 and 1 and back faces culled.
TEST_F(TileRenderTest, TileDrawWithAndWithoutLighting)
{
    class Lighting : public zp::ITileLighting
    {
    public:
        explicit Lighting(renderer::IRenderer* r) : rnd(r) {}
        void PrepareProgram(zp::C3DCameraView* v, zp::ICamera*, const V3& c, int32& position,
                            int32& texCoord) override
        {
            ++calls;
            view = v;
            centre = c;
            defaultsOn = rnd->AreDefaultShadersEnabled();
            position = 3;
            texCoord = 5;
        }
        renderer::IRenderer* rnd;
        int calls = 0;
        zp::C3DCameraView* view = nullptr;
        V3 centre;
        bool defaultsOn = true;
    } lighting(rnd);
    shared_ptr<CTileRender> t = Render(300, 200, 13);
    t->BuildMesh(CTileRender::THeights(), 0, 0);
    t->UploadMesh();
    ASSERT_TRUE(t->UploadComponents(256));
    t->RenderTileOnScreen(view, camera.get(), &lighting);
    ASSERT_EQ(lighting.calls, 1);
    EXPECT_EQ(lighting.view, view);
    EXPECT_TRUE(lighting.centre == t->GetCentre());
    EXPECT_FALSE(lighting.defaultsOn);
    EXPECT_TRUE(rnd->AreDefaultShadersEnabled());
    ASSERT_FALSE(rnd->draws.empty());
    const auto& lit = rnd->draws.back().call;
    EXPECT_EQ(lit.streams[3].semantic, renderer::KSemPosition);
    EXPECT_EQ(lit.streams[5].semantic, renderer::KSemTexCoord);
    EXPECT_EQ(lit.streams[5].pointer, 12u);
    t->RenderTileOnScreen(view, camera.get());
    const auto& plain = rnd->draws.back().call;
    EXPECT_EQ(plain.streams[0].semantic, renderer::KSemPosition);
    EXPECT_EQ(plain.streams[1].semantic, renderer::KSemTexCoord);
    EXPECT_EQ(plain.streamCount, 2u);
}

// Buildings (data type 4 at location 1) go into the texture only from tiles at most two levels
// coarser than the zoom, in the base view; a scene view with a setting draws them all.
TEST_F(TileRenderTest, BuildingsIntoTheTextureByLevelInTheBaseView)
{
    class CountingLayer : public PlainLayer
    {
    public:
        using PlainLayer::PlainLayer;
        void RenderToTexture(int32, const TComponentPtr&, zp::C3DCameraView*,
                             zp::CTileRenderData*) override
        {
            ++calls;
        }
        int calls = 0;
    };
    zp::MapOperations* operations = globe->GetRenderContainer(rnd)->mapOperations.get();
    auto provider = zp::make_shared<MemProvider>();
    provider->Init(4, 1);
    const struct
    {
        int32 setting;
        uint32_t componentLevel;
        int calls;
    } cases[] = {{0, 10, 1}, {0, 8, 1}, {0, 7, 0}, {0, 11, 0}, {2, 7, 1}, {2, 11, 1}};
    data->SetLevel(10);
    for (const auto& c : cases) {
        data->SetSceneViewSetting(c.setting);
        CountingLayer layer(rnd, operations, zp::make_shared<zp::TLayerStyleList>());
        layer.GetStash()->SetDataProvider(provider);
        shared_ptr<CTileRender> t = Render(300, 200, 10);
        dp::TRect rect;
        auto component = zp::make_shared<CountingComponent>(rnd, rect);
        component->m_pLayer = &layer;
        component->m_tileId = qttools::BuildTileId64(0, 0, c.componentLevel);
        t->GetComponents().push_back(component);
        ASSERT_TRUE(t->UploadComponents(128));
        t->RenderComponentsToTexture(128, view);
        EXPECT_EQ(layer.calls, c.calls) << c.setting << "," << c.componentLevel;
        t->GetComponents().clear();
        layer.GetStash()->SetDataProvider(zp::shared_ptr<dp::CDataProvider>());
        data->RemoveTileRender(t->GetTileId());
    }
    data->SetSceneViewSetting(0);
}

} // namespace
