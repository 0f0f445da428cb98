// The label item bases: construction values, the visibility test (stale world position,
// elevation, horizon), the hit test of selectable labels and the collector's defaults.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/RenderLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zptest {
namespace {

using zp::ILabelItem;

class LabelItemTest : public PlatformTest
{
};

class PlainItem : public zp::ISelectableLabel
{
public:
    bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller*, zp::IRenderLayer*) override
    {
        return false;
    }
};

class BareLayer : public zp::IRenderLayer
{
public:
    BareLayer() : IRenderLayer(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
    void RenderToTexture(int32, const TComponentPtr&, zp::C3DCameraView*,
                         zp::CTileRenderData*) override
    {
    }
};

class ElevationSwitch : public zp::ITileLayerFactory
{
public:
    bool HasElevation() const override { return elevation; }
    bool GetAABox(uint64, int32&, int32&, int64&) override { return false; }
    bool elevation = false;
};

int32 g_sample = 0;
int32 Sample(zp::IRenderLayer*, const int32*)
{
    return g_sample;
}

TEST_F(LabelItemTest, ConstructionValuesAndBaseOperations)
{
    PlainItem item;
    EXPECT_EQ(item.m_nFadeOutTime, -1);
    EXPECT_EQ(item.m_nFadeInTime, -1);
    EXPECT_EQ(item.m_nMeasuredFontSize, -1);
    EXPECT_EQ(item.m_nStylePriority, -1);
    EXPECT_EQ(item.m_nPlacementRank, 0);
    EXPECT_EQ(item.m_nFlags & ILabelItem::KConstructionMask, 0u);
    EXPECT_EQ(item.m_fPlacementValue, 0.0f);
    EXPECT_FALSE(item.IsSelectable());
    EXPECT_FALSE(item.IsDeferred());
    EXPECT_EQ(item.GetPriority(), 0);
    EXPECT_EQ(item.GetSourceObject(), nullptr);
    float scale[2] = {0, 0};
    item.GetScaleFactors(scale);
    EXPECT_EQ(scale[0], 1.0f);
    EXPECT_EQ(scale[1], 1.0f);
    item.m_nSelectionSize = 12;
    item.m_SelectionRect[2] = 5;
    int32 rect[4] = {9, 9, 9, 9};
    item.GetSelectionRect(rect);
    EXPECT_EQ(rect[2], 5);
    EXPECT_EQ(item.GetSelectionSize(), 12u);
    item.m_Position[0] = 3;
    item.m_Position[1] = -4;
    int32 pos[2];
    item.GetPosition(pos);
    EXPECT_EQ(pos[0], 3);
    EXPECT_EQ(pos[1], -4);
    item.m_nFlags = 0x30;
    item.m_vWorldPos = zp::Vec3<double>(1, 2, 3);
    item.InvalidatePosition();
    EXPECT_EQ(item.m_nFlags, ILabelItem::KStaleFirst);
    EXPECT_EQ(item.m_vWorldPos.z, 0.0);
}

TEST_F(LabelItemTest, IsVisibleRecomputesStalePositionsWithElevationAndTestsTheHorizon)
{
    struct Case
    {
        const char* name;
        bool stale;
        bool elevation;
        int32 sample;
        int32 lonDeg, latDeg;
        int32 level;
        bool visible;
        double radius; // expected |world position|; 0 = stays zero
    };
    const double lifted = 1.0 + 32000 * ILabelItem::KElevationFactor;
    const Case cases[] = {
        {"clear stale bits keep a zero position", false, true, ILabelItem::KNoElevation, 0, 0, 5,
         true, 0.0},
        {"missing elevation: not visible, still zero", true, true, ILabelItem::KNoElevation, 0, 80,
         12, false, 0.0},
        {"elevation lifts the point", true, true, 32000, 0, 80, 12, true, lifted},
        {"flat globe", true, false, 32000, 0, 80, 12, true, 1.0},
        {"behind the horizon at level 8", true, false, 0, 0, 0, 8, false, 1.0},
        {"no horizon test at level 9", true, false, 0, 0, 0, 9, true, 1.0},
        {"facing the camera at level 8", true, false, 0, 0, 80, 8, true, 1.0},
    };
    ILabelItem::SetElevationSampler(&Sample);
    BareLayer layer;
    zp::CAmbrelDataCameraSpecific context(nullptr, nullptr, nullptr);
    auto factory = zp::make_shared<ElevationSwitch>();
    context.SetLayerFactory(factory);
    layer.m_pSceneContext = &context;
    zp::Camera camera;
    camera.SetPosition(zp::Vec3<double>(0.0, 0.0, 3.0)); // over the north pole
    for (const Case& c : cases) {
        PlainItem item;
        if (c.stale)
            item.InvalidatePosition();
        factory->elevation = c.elevation;
        g_sample = c.sample;
        item.m_Position[0] = c.lonDeg * 3200000;
        item.m_Position[1] = c.latDeg * 3200000;
        EXPECT_EQ(item.IsVisible(&layer, &camera, nullptr, c.level), c.visible) << c.name;
        const zp::Vec3<double>& p = item.m_vWorldPos;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), c.radius, 1e-12) << c.name;
    }
    ILabelItem::SetElevationSampler(nullptr);
}

TEST_F(LabelItemTest, HitTestGeographicBoxThenScreenRectangle)
{
    struct Case
    {
        const char* name;
        bool standing;
        int32 latDeg;
        double scale;
        int32 geo[4];
        int32 screen[4];
        bool hit;
    };
    const int32 y60 = 60 * 3200000;
    // Selection size 10: 320 units wide.
    const Case cases[] = {
        {"right edge inclusive", false, 0, 1.0, {160, -10, 200, 10}, {0, 0, 0, 0}, true},
        {"one past the right edge", false, 0, 1.0, {161, -10, 200, 10}, {0, 0, 0, 0}, false},
        {"scale halves the box", false, 0, 0.5, {81, -10, 200, 10}, {0, 0, 0, 0}, false},
        {"scale halves the box, edge", false, 0, 0.5, {80, -10, 200, 10}, {0, 0, 0, 0}, true},
        {"latitude 60 halves the height",
         false,
         60,
         1.0,
         {-10, y60 + 81, 10, y60 + 99},
         {0, 0, 0, 0},
         false},
        {"latitude 60 edge", false, 60, 1.0, {-10, y60 + 80, 10, y60 + 99}, {0, 0, 0, 0}, true},
        {"standing: above the anchor", true, 0, 1.0, {-10, 320, 10, 400}, {0, 0, 0, 0}, true},
        {"standing: beyond its height", true, 0, 1.0, {-10, 321, 10, 400}, {0, 0, 0, 0}, false},
        {"standing: nothing below the anchor",
         true,
         0,
         1.0,
         {-10, -50, 10, -1},
         {0, 0, 0, 0},
         false},
        {"screen rectangle touches", false, 0, 1.0, {500, 0, 600, 10}, {5, 5, 10, 10}, true},
        {"screen rectangle apart", false, 0, 1.0, {500, 0, 600, 10}, {5, 5, 9, 9}, false},
    };
    for (const Case& c : cases) {
        PlainItem item;
        item.m_nSelectionSize = 10;
        item.m_Position[1] = c.latDeg * 3200000;
        if (c.standing)
            item.m_nFlags |= ILabelItem::KAnchorStanding;
        item.m_SelectionRect[0] = 10;
        item.m_SelectionRect[1] = 10;
        item.m_SelectionRect[2] = 20;
        item.m_SelectionRect[3] = 20;
        EXPECT_EQ(item.HitTest(c.screen, c.geo, c.scale), c.hit) << c.name;
    }
    // The base item never hits.
    struct Base : ILabelItem
    {
        bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller*, zp::IRenderLayer*) override
        {
            return false;
        }
    } base;
    const int32 all[4] = {-1000, -1000, 1000, 1000};
    EXPECT_FALSE(base.HitTest(all, all, 1.0));
}

TEST_F(LabelItemTest, DefaultDescribeObjectAnswersTrueAndTouchesNothing)
{
    struct Collector : zp::ILabelCollector
    {
        void Collect(const TComponentPtr&, zp::C3DCameraView*, zp::NCLabeller*, const TTilePtr&,
                     zp::IRenderLayer*, bool) override
        {
        }
    } collector;
    zp::TPropertyValue value;
    value.m_int = 5;
    const zp::wchar16 key[] = {'k', 0};
    collector.m_Properties.insert(zp::StringW(key), value);
    collector.CollectForLayer(nullptr, nullptr, nullptr);
    EXPECT_TRUE(collector.DescribeObject(zp::ILabelCollector::TTilePtr(), 3, nullptr, nullptr));
    ASSERT_EQ(collector.m_Properties.size(), 1u);
    EXPECT_EQ(collector.m_Properties.begin()->second.m_int, 5);
}

} // namespace
} // namespace zptest
