// The camera view's projection and rays against an independent implementation: for seeded
// camera poses, viewports, focus points and points, WorldToScreen agrees with glm::project and
// the ray through a pixel with glm::unProject, on the view's own double matrices. Screen to world
// to screen round trips close the loop.

#include "../Platform/Utils/PlatformFixture.h"

#include "CameraViewTestSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;

// glm stores by columns: element (r, c) of ours is m[c][r] there.
glm::dmat4 ToGlm(const zp::Mat4<double>& m)
{
    return glm::transpose(glm::make_mat4(m.m));
}

double LineDistance(const V3& p, const V3& a, const V3& b)
{
    V3 d = b - a;
    d.Normalize();
    const V3 ap = p - a;
    return (ap - d * ap.Dot(d)).Length();
}

class CameraViewOracle : public zptest::PlatformTest
{
};

TEST_F(CameraViewOracle, ProjectionAndRaysAgreeWithGlm)
{
    zptest::ManualClock clock;
    zptest::TestGlobe globe;
    auto camera = zp::make_shared<zp::Camera>(&clock);
    camera->SetParent(&globe);
    zptest::TestCameraView view(camera);

    std::mt19937_64 rng(20261218);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double worstPixel = 0, worstNear = 0, worstFar = 0, worstTrip = 0, worstDir = 0;
    for (int pose = 0; pose < 500; ++pose) {
        // A camera between 1 km and 3 radii up, any heading, tilt below 80 degrees, random roll.
        const double lon = unit(rng) * 360 - 180, lat = unit(rng) * 170 - 85;
        const double height = 1000.0 + unit(rng) * 3 * 6371000.0;
        V3 position;
        zp::Quat<double> orientation;
        camera->GeoPoseToScene(V3(lon, lat, height),
                               V3(unit(rng) * 360, unit(rng) * 80, unit(rng) * 20 - 10), position,
                               orientation);
        camera->SetPose(position, orientation);
        const int w = 100 + int(unit(rng) * 1900), h = 100 + int(unit(rng) * 1100);
        ASSERT_TRUE(view.SetViewportSize(w, h));
        view.SetFocusPoint(V2(0.1 + 0.8 * unit(rng), 0.1 + 0.8 * unit(rng)), false);
        view.UpdateViewMatrices();

        const glm::dmat4 model = ToGlm(view.GetViewMatrix());
        const glm::dmat4 proj = ToGlm(view.GetProjectionMatrix());
        const glm::dvec4 viewport(0, 0, w, h);

        // A pixel as a float, slightly beyond the viewport too, and a depth along its ray.
        const float px = float(-0.1 * w + unit(rng) * 1.2 * w);
        const float py = float(-0.1 * h + unit(rng) * 1.2 * h);
        const double depth = 0.001 + unit(rng) * 5.0;
        V3 n, f, p;
        view.GetRayPoints(px, py, n, f, depth, &p);

        // Scene point to pixels.
        bool inFront = false;
        const V2 ours = view.WorldToScreen(p, &inFront);
        const glm::dvec3 theirs = glm::project(glm::dvec3(p.x, p.y, p.z), model, proj, viewport);
        EXPECT_TRUE(inFront);
        worstPixel = std::fmax(worstPixel, std::fabs(ours.x - theirs.x));
        worstPixel = std::fmax(worstPixel, std::fabs(ours.y - (h - theirs.y)));
        // Screen to world to screen: the point on the pixel's ray comes back to the pixel.
        worstTrip = std::fmax(worstTrip, std::fabs(ours.x - px) + std::fabs(ours.y - py));

        // Pixels to the ray: the near point at window depth 0, the far one on the same line.
        const glm::dvec3 win(px, h - double(py), 0.0);
        const glm::dvec3 nearGlm = glm::unProject(win, model, proj, viewport);
        const glm::dvec3 farGlm =
            glm::unProject(glm::dvec3(win.x, win.y, 1.0), model, proj, viewport);
        worstNear = std::fmax(worstNear, n.Distance(V3(nearGlm.x, nearGlm.y, nearGlm.z)));
        // The far point lies 100 units out, where glm's inverted matrix carries errors of some
        // 1e-11 relative: compare the directions there.
        V3 ourDir = f - n;
        V3 glmDir(farGlm.x - nearGlm.x, farGlm.y - nearGlm.y, farGlm.z - nearGlm.z);
        ourDir.Normalize();
        glmDir.Normalize();
        worstDir = std::fmax(worstDir, ourDir.Distance(glmDir));
        // glm's unprojection of the projected point lies on our ray.
        const glm::dvec3 back = glm::unProject(theirs, model, proj, viewport);
        worstFar = std::fmax(worstFar, LineDistance(V3(back.x, back.y, back.z), n, f));
    }
    EXPECT_LT(worstPixel, 1e-6);
    EXPECT_LT(worstTrip, 1e-6);
    EXPECT_LT(worstNear, 1e-9);
    EXPECT_LT(worstFar, 1e-9);
    EXPECT_LT(worstDir, 1e-9);
    RecordProperty("worstPixel", std::to_string(worstPixel));
    RecordProperty("worstRay", std::to_string(std::fmax(worstNear, worstFar)));
    std::printf("worst: pixel %g, round trip %g, near %g, on ray %g, direction %g\n", worstPixel,
                worstTrip, worstNear, worstFar, worstDir);
}

} // namespace
