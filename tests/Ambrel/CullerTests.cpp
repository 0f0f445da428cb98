// Visible tiles: the quadtree walk (horizon and frustum culling, splits by level, the far-tile
// skip, elevated corners, north-up target levels) and the culler's frame (unchanged frames, the
// fixed-zoom rebuild, off-screen tiles around the camera, strips, dropped renders), with a
// coverage check over seeded camera poses.

#include "TileTestSupport.h"

#include "Ambrel/Culler.h"
#include "Ambrel/TileRender.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace zptest;
using zp::CCuller;
using zp::QuadTree;
using zp::TConstantProps;
using zp::TTileRenderList;

class CullerTest : public CameraAmbrelTest
{
protected:
    void SetUp() override
    {
        CameraAmbrelTest::SetUp();
        culler = data->GetCuller();
        ASSERT_NE(culler, nullptr);
    }
    // The camera above (lon, lat) at an altitude, turned to a heading and tilted (degrees).
    void Pose(double lon, double lat, double altitudeM, double heading, double tilt)
    {
        camera->SetPosition(globe->GeoToCartesianDeg(lon, lat) * (1.0 + altitudeM / 6371000.0),
                            false);
        camera->SetOrientation(U::NadirOrientationDegrees(lon, lat, heading, tilt), false);
        view->UpdateViewMatrices();
    }
    TConstantProps Props()
    {
        TConstantProps p;
        p.tilt = view->GetViewAngleAtFocus();
        p.zoomLevel = globe->DistanceToLevel(camera->GetAltitude(), false);
        p.cameraHeight = float(camera->GetAltitude() / 6371000.0);
        p.camera = camera.get();
        p.view = view;
        p.pAmbrel = globe.get();
        p.record = data;
        p.culler = culler;
        p.threshold = view->GetTextureSizeHint();
        return p;
    }
    std::vector<uint64> Ids() const
    {
        std::vector<uint64> ids;
        for (uint64 k = 0; k < culler->GetTiles().size(); ++k)
            ids.push_back(culler->GetTiles()[k]->GetTileId());
        return ids;
    }
    static int32 Level(uint64 id) { return qttools::GetTileLevel64(id); }

    CCuller* culler = nullptr;
};

TEST_F(CullerTest, SameCameraTwiceKeepsTheListWithoutSubdividing)
{
    Pose(24.75, 59.43, 20000.0, 30.0, 20.0);
    culler->Update(false, camera.get(), view);
    ASSERT_EQ(culler->GetPassCount(), 1);
    const std::vector<uint64> first = Ids();
    ASSERT_FALSE(first.empty());
    for (uint64 k = 1; k < first.size(); ++k)
        EXPECT_GT(first[k - 1], first[k]); // descending ids
    culler->Update(false, camera.get(), view);
    EXPECT_EQ(culler->GetPassCount(), 1);
    EXPECT_EQ(Ids(), first);
    // Moved: a new pass; the renders that left the list left the record too.
    Pose(24.75, 59.43, 2000.0, 30.0, 20.0);
    culler->Update(false, camera.get(), view);
    EXPECT_EQ(culler->GetPassCount(), 2);
    const std::vector<uint64> now = Ids();
    const std::set<uint64> listed(now.begin(), now.end());
    EXPECT_EQ(data->GetTileRenders().size(), listed.size());
    for (uint64 id : first)
        EXPECT_EQ(data->GetOrCreateTileRender(id, true) != data->End(), listed.count(id) == 1);
}

TEST_F(CullerTest, FixedZoomChangeDropsTheTreesAndRebuilds)
{
    Pose(10.0, 45.0, 300000.0, 0.0, 0.0);
    culler->Update(false, camera.get(), view);
    const uint64 root = qttools::MakeTileId(3, 2, 0); // lon 0..60, lat 30..90
    const zp::shared_ptr<QuadTree> before = culler->GetQuadTree(root); // held: a new one differs
    ASSERT_TRUE(before);
    EXPECT_EQ(culler->GetQuadTreeCount(), 18u);
    const std::vector<uint64> first = Ids();
    data->SetAltitude(300000.0f);
    culler->Update(true, camera.get(), view);
    EXPECT_EQ(culler->GetPassCount(), 2);
    EXPECT_EQ(culler->GetQuadTreeCount(), 18u);
    EXPECT_TRUE(culler->GetQuadTree(root) != before);
    EXPECT_EQ(before.use_count(), 1); // the culler let the old tree go
    EXPECT_EQ(Ids(), first);          // the same camera gives the same tiles again
}

// From level 3 a tile behind the globe is culled on its corners and centre alone.
TEST_F(CullerTest, FarSideTilesAreCulled)
{
    Pose(0.0, 0.0, 500000.0, 0.0, 0.0);
    const TConstantProps p = Props();
    const struct
    {
        uint32_t column, row, level;
        bool listed;
    } cases[] = {
        {0, 12, 3, false},  // longitudes -180..-172.5: behind
        {2, 11, 3, false},  // around longitude -165
        {24, 12, 3, true},  // under the camera
    };
    for (const auto& c : cases) {
        QuadTree node;
        TTileRenderList out;
        uint32_t deepest = 0;
        node.Subdivide(qttools::MakeTileId(c.column, c.row, c.level), out, deepest, p, nullptr);
        EXPECT_EQ(out.size() != 0, c.listed) << c.column;
        if (!c.listed) {
            EXPECT_EQ(node.CountDescendants(), 0);
        }
    }
}

// Level 0 always splits; the polar rows of level 3 never do.
TEST_F(CullerTest, LevelZeroSplitsPolarRowsDoNot)
{
    Pose(30.0, -88.0, 1000000.0, 0.0, 0.0);
    culler->Update(false, camera.get(), view);
    bool polarListed = false;
    for (uint64 k = 0; k < culler->GetTiles().size(); ++k) {
        const zp::CTileRender& t = *culler->GetTiles()[k];
        const int32 level = Level(t.GetTileId());
        EXPECT_GT(level, 0);
        qttools::TTileXY xy;
        qttools::DecodeTileId64(t.GetTileId(), xy);
        if (level == 3 && xy.row == 0)
            polarListed = true;
        // Nothing deeper than level 3 south of -82.5 degrees.
        if (level > 3 && !t.IsOffScreen()) {
            EXPECT_GT(t.GetRect()[1], int32(-82.5 * 3200000)) << level;
        }
    }
    EXPECT_TRUE(polarListed);
}

// In a tilted view, a deep tile wholly in view whose nearest point is more than 40 camera
// heights away is neither listed nor split; without the tilt it is.
TEST_F(CullerTest, FarTilesOfTiltedViewsAreSkipped)
{
    Pose(24.75, 59.0, 300.0, 0.0, 85.0);
    const uint64 id = qttools::PointToTileId64(CAmbrelDataCameraSpecific::TileSizes(),
                                               zp::WgsPoint{int32(24.75 * 3200000),
                                                            int32(59.25 * 3200000)},
                                               11);
    const V2 focus(0.0, 0.0);
    for (bool tilted : {true, false}) {
        TConstantProps p = Props();
        p.focus = tilted ? &focus : nullptr;
        QuadTree node;
        TTileRenderList out;
        uint32_t deepest = 0;
        node.Subdivide(id, out, deepest, p, nullptr);
        const bool used = out.size() != 0 || node.CountDescendants() != 0;
        EXPECT_EQ(used, !tilted) << tilted;
    }
}

TEST_F(CullerTest, ElevatedCornersMoveToTheMeanHeight)
{
    auto heights = zp::make_shared<FixedHeights>();
    heights->low = 32 * 1000;
    heights->high = 32 * 3000;
    data->SetLayerFactory(heights);
    Pose(24.75, 59.43, 50000.0, 0.0, 0.0);
    TConstantProps p = Props();
    p.elevation = true;
    const uint64 id = qttools::PointToTileId64(CAmbrelDataCameraSpecific::TileSizes(),
                                               zp::WgsPoint{int32(24.75 * 3200000),
                                                            int32(59.43 * 3200000)},
                                               7);
    QuadTree node;
    TTileRenderList out;
    uint32_t deepest = 0;
    node.Subdivide(id, out, deepest, p, nullptr);
    ASSERT_TRUE(node.IsInitialised());
    for (int32 k = 0; k < 4; ++k)
        EXPECT_NEAR(node.GetCorners()[k].Length(), 1.0 + 32 * 2000 * CAmbrel::KHeightToRadius,
                    1e-12);
}

TEST_F(CullerTest, NorthUpTargetsTheZoomLevel)
{
    const double altitude = globe->LevelToDistance(12.7f, false);
    Pose(24.75, 59.43, altitude, 0.0, 0.0);
    culler->Update(false, camera.get(), view);
    EXPECT_NEAR(culler->GetLevelValue(), 12.7f, 1e-3);
    EXPECT_EQ(culler->GetDeepestLevel(), 12);
    int listed = 0;
    for (uint64 k = 0; k < culler->GetTiles().size(); ++k) {
        const zp::CTileRender& t = *culler->GetTiles()[k];
        if (t.IsOffScreen())
            continue;
        EXPECT_EQ(Level(t.GetTileId()), 12);
        ++listed;
    }
    EXPECT_GT(listed, 0);
}

// North-up views list a level-14 tile whose heights are not known yet instead of splitting it,
// and report it to the record (the tile request listener and the redraw mark) when reporting is
// on; known heights split it; other levels and globe mode report nothing.
TEST_F(CullerTest, NorthUpReportsLevel14TilesWithoutHeights)
{
    class Requests : public zp::ITileRequestListener
    {
    public:
        void OnTileRequested(uint64 tileId) override { ids.push_back(tileId); }
        std::vector<uint64> ids;
    } requests;
    data->SetTileRequestListener(&requests);
    auto heights = zp::make_shared<FixedHeights>();
    data->SetLayerFactory(heights);
    Pose(24.75, 59.43, globe->LevelToDistance(16.5f, false), 0.0, 0.0);
    const struct
    {
        bool northUp;
        bool report;
        bool known;
        int32 level;
        bool reported;
        bool listed; // the tile itself, not its children
    } cases[] = {
        {true, true, false, 14, true, true},   {true, false, false, 14, false, true},
        {true, true, true, 14, false, false},  {true, true, false, 15, false, true},
        {true, true, false, 13, false, false}, {false, true, false, 14, false, false},
    };
    for (const auto& c : cases) {
        heights->known = c.known;
        requests.ids.clear();
        data->ClearRedrawMark();
        TConstantProps p = Props();
        p.elevation = true;
        p.northUp = c.northUp;
        p.reportMissingElevation = c.report;
        const uint64 id = qttools::PointToTileId64(CAmbrelDataCameraSpecific::TileSizes(),
                                                   zp::WgsPoint{int32(24.75 * 3200000),
                                                                int32(59.43 * 3200000)},
                                                   c.level);
        QuadTree node;
        TTileRenderList out;
        uint32_t deepest = 0;
        node.Subdivide(id, out, deepest, p, nullptr);
        ASSERT_FALSE(out.empty()) << c.level;
        EXPECT_EQ(out.size() == 1 && out[0]->GetTileId() == id, c.listed) << c.level;
        // A level-13 tile splits; its level-14 children are then reported in its place.
        const bool childrenReported = c.level == 13 && c.report && !c.known;
        EXPECT_EQ(requests.ids.size() == 1 && requests.ids[0] == id, c.reported) << c.level;
        EXPECT_EQ(!requests.ids.empty(), c.reported || childrenReported) << c.level;
        EXPECT_EQ(data->IsRedrawMarked(), c.reported || childrenReported) << c.level;
    }
    data->SetTileRequestListener(nullptr);
}

// Below level 12 the tiles of the deepest level around the point under the camera are listed,
// off-screen where the walk did not list them.
TEST_F(CullerTest, OffScreenTilesAroundTheCamera)
{
    Pose(24.75, 59.43, 400.0, 33.0, 0.0);
    culler->Update(false, camera.get(), view);
    const int32 level = culler->GetDeepestLevel();
    ASSERT_GT(level, 12);
    const zp::uint32* sizes = CAmbrelDataCameraSpecific::TileSizes();
    const double s = sizes[level];
    const zp::Vec2<int32> p = globe->CartesianToGeo(camera->GetPosition() /
                                                    camera->GetPosition().Length());
    const std::vector<uint64> ids = Ids();
    const std::set<uint64> listed(ids.begin(), ids.end());
    int found = 0;
    // The tiles of the square of half size 1.5 s around the point, its upper edges excluded:
    // those holding the points at -1.5, -0.5 and +0.5 tile sizes on each axis.
    const double steps[3] = {-1.5, -0.5, 0.5};
    for (double dy : steps) {
        for (double dx : steps) {
            const zp::WgsPoint q{zp::DoubleToInt32(std::floor(p.x + dx * s)),
                                 zp::DoubleToInt32(std::floor(p.y + dy * s))};
            const uint64 id = qttools::PointToTileId64(sizes, q, level);
            EXPECT_EQ(listed.count(id), 1u) << dx << "," << dy;
            found += int(listed.count(id));
        }
    }
    EXPECT_EQ(found, 9);
    bool offScreen = false;
    for (uint64 k = 0; k < culler->GetTiles().size(); ++k)
        offScreen = offScreen || culler->GetTiles()[k]->IsOffScreen();
    EXPECT_TRUE(offScreen);
}

TEST_F(CullerTest, StripsOnlyForViewsFacingNorthOrSouth)
{
    const struct
    {
        double heading;
        bool strips;
    } cases[] = {{0.0, true}, {180.0, true}, {45.0, false}, {90.0, false}};
    for (const auto& c : cases) {
        Pose(24.75, 59.43, 3000.0, c.heading, 50.0);
        culler->Force();
        culler->Update(false, camera.get(), view);
        EXPECT_EQ(culler->HasStrips(), c.strips) << c.heading;
    }
    // Beyond the strip of its level difference: a node far ahead is, the node under the camera
    // is not.
    Pose(24.75, 59.43, 3000.0, 0.0, 50.0);
    culler->Force();
    culler->Update(false, camera.get(), view);
    ASSERT_TRUE(culler->HasStrips());
    TConstantProps p = Props();
    const int32 level = int32(culler->GetLevelValue()) - 3;
    const zp::uint32* sizes = CAmbrelDataCameraSpecific::TileSizes();
    auto rectAt = [&](double lon, double lat, int32 r[4]) {
        const uint64 id = qttools::PointToTileId64(
            sizes, zp::WgsPoint{int32(lon * 3200000), int32(lat * 3200000)}, level);
        qttools::TTileRect t;
        qttools::TileId64ToRect(sizes, id, t);
        r[0] = t.x0, r[1] = t.y0, r[2] = t.x1, r[3] = t.y1;
    };
    int32 under[4], ahead[4];
    rectAt(24.75, 59.43, under);
    rectAt(24.75, 62.0, ahead);
    int32 k = 0;
    EXPECT_FALSE(culler->IsBeyondStrip(under, level, p, k));
    EXPECT_TRUE(culler->IsBeyondStrip(ahead, level, p, k));
    EXPECT_EQ(k, 3);
}

// For seeded poses every pixel that shows the globe lies in a listed tile, unless its ground
// point is farther than 40 camera heights; no listed tile lies wholly outside the view's sides.
TEST_F(CullerTest, ListedTilesCoverTheVisibleGlobe)
{
    ASSERT_TRUE(view->SetViewportSize(320, 180));
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int poses = 0, checked = 0;
    for (int n = 0; n < 200; ++n) {
        const double lon = -180.0 + 360.0 * unit(random);
        const double lat = -70.0 + 140.0 * unit(random);
        const double altitude = 300.0 * std::pow(10000.0, unit(random)); // 300 m to 3,000 km
        const double heading = 360.0 * unit(random);
        const double tilt = 60.0 * unit(random);
        Pose(lon, lat, altitude, heading, tilt);
        culler->Update(false, camera.get(), view);
        if (culler->HasStrips())
            continue; // north-up views refine by strips
        ++poses;
        const V3 eye = camera->GetPosition();
        const double height = camera->GetAltitude() / 6371000.0;
        std::vector<qttools::TTileRect> rects;
        for (uint64 k = 0; k < culler->GetTiles().size(); ++k) {
            const zp::CTileRender& t = *culler->GetTiles()[k];
            if (t.IsOffScreen())
                continue;
            const int32* r = t.GetRect();
            rects.push_back({r[0], r[1], r[2], r[3]});
            const int32 level = Level(t.GetTileId());
            if (level > 5) {
                double points[3 * CAmbrelDataCameraSpecific::KMaxEnclosurePoints];
                int32 mid = 0, count = 0;
                data->GetTileEnclosure(t.GetTileId(), points, mid, count, true);
                V3 p[CAmbrelDataCameraSpecific::KMaxEnclosurePoints];
                for (int32 i = 0; i < count; ++i)
                    p[i] = V3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
                EXPECT_NE(view->GetFrustum()->ClassifyPointsBySides(p, count), 2) << n;
            }
        }
        for (int32 y = 0; y < 180; y += 8) {
            for (int32 x = 0; x < 320; x += 8) {
                V3 nearPoint, farPoint, hits[2];
                view->GetRay(float(x + 0.5), float(y + 0.5), nearPoint, farPoint);
                int32 count = 0;
                if (!zp::Geometry3D<double>::RayGlobeIntersect(nearPoint, farPoint - nearPoint,
                                                               V3(), 1.0, count, hits))
                    continue;
                if ((hits[0] - eye).Length() > 40.0 * height)
                    continue;
                const zp::Vec2<int32> g = globe->CartesianToGeo(hits[0]);
                bool covered = false;
                for (const auto& r : rects)
                    covered = covered ||
                              (g.x >= r.x0 && g.x <= r.x1 && g.y >= r.y0 && g.y <= r.y1);
                ++checked;
                EXPECT_TRUE(covered) << "pose " << n << " pixel " << x << "," << y;
            }
        }
    }
    EXPECT_GT(poses, 180);
    EXPECT_GT(checked, 10000);
}

} // namespace
