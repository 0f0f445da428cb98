// A polyline label whose geographic points are projected through a real camera view looking at
// the unit ball: the first split loads, lifts and projects the points; later splits re-project
// the stored world line; a reset loads again.

#include "../CameraViewTestSupport.h"
#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/Labels/GenericPolylineLabel.h"

#include <gtest/gtest.h>

#include <memory>

namespace zptest {
namespace {

using zp::CGenericPolylineLabel;

// Along the equator from 10 degrees west to 10 degrees east.
class EquatorLabel : public CGenericPolylineLabel
{
public:
    EquatorLabel() : CGenericPolylineLabel(zp::StringW(u"Paix")) {}
    const zp::int32* GetGeoPoints() override
    {
        ++loads;
        return m_points;
    }
    zp::int32 GetGeoPointCount(zp::vector<zp::int32>&, zp::vector<TPart>&, bool) override
    {
        return 3;
    }
    int loads = 0;

private:
    zp::int32 m_points[6] = {-10 * 3200000, 0, 0, 0, 10 * 3200000, 0};
};

class PolylineGeoTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        camera = zp::make_shared<zp::Camera>(&clock);
        camera->SetParent(&globe);
        view = std::make_unique<TestCameraView>(camera);
        ASSERT_TRUE(view->SetViewportSize(320, 240));
        view->AttachScene(&scene);
        view->UpdateViewMatrices();
        labeller = std::make_unique<zp::NCLabeller>();
        labeller->Init(nullptr, &font, Box(0, 0, 320, 240), 160, 1);
    }
    void TearDown() override
    {
        labeller.reset();
        view.reset();
        camera = zp::shared_ptr<zp::Camera>();
        PlatformTest::TearDown();
    }

    ManualClock clock;
    TestGlobe globe;
    UnitBallScene scene;
    zp::shared_ptr<zp::Camera> camera;
    std::unique_ptr<TestCameraView> view;
    MonoFont font;
    std::unique_ptr<zp::NCLabeller> labeller;
};

TEST_F(PolylineGeoTest, LoadsOnceReprojectsAndLoadsAgainAfterAReset)
{
    EquatorLabel label;
    label.MeasureText(labeller.get());
    labeller->Place(nullptr, nullptr); // the frame's text radii
    CGenericPolylineLabel::TPieces pieces;
    ASSERT_TRUE(label.GetSplitedLabel(labeller.get(), view.get(), pieces, 0, nullptr));
    EXPECT_EQ(label.loads, 1);
    ASSERT_EQ(label.m_screen.size(), 3u);
    // The camera looks at longitude 0 on the equator: the middle point is the screen centre and
    // the line runs across it.
    EXPECT_NEAR(label.m_screen[1].x, 160.0f, 1.0f);
    EXPECT_NEAR(label.m_screen[1].y, 120.0f, 1.0f);
    EXPECT_NEAR(label.m_screen[0].y, label.m_screen[2].y, 1.0f);
    ASSERT_FALSE(pieces.empty());

    // The next frame re-projects the stored world line (no new load); the text index of the
    // occupancy holds this label's text from the last split, so it is a duplicate until cleared.
    EXPECT_FALSE(label.GetSplitedLabel(labeller.get(), view.get(), pieces, 0, nullptr));
    labeller->Place(nullptr, nullptr); // a new frame clears the occupancy's texts
    EXPECT_TRUE(label.GetSplitedLabel(labeller.get(), view.get(), pieces, 0, nullptr));
    EXPECT_EQ(label.loads, 1);

    label.InvalidatePosition();
    labeller->Place(nullptr, nullptr);
    EXPECT_TRUE(label.GetSplitedLabel(labeller.get(), view.get(), pieces, 0, nullptr));
    EXPECT_EQ(label.loads, 2);
}

} // namespace
} // namespace zptest
