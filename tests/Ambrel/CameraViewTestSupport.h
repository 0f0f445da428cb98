#pragma once

// Shared pieces of the camera view tests: a scene core that answers the unit ball (recording the
// rays it was asked about), a map-view listener that records the focus notifications, and the
// camera view under test.

#include "CameraTestSupport.h"

#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/Geometry3D.h"

#include <string>
#include <vector>

namespace zptest {

class BallObject : public zp::IPickedObject
{
public:
    zp::Vec3<double> GetCenter() const override { return centre; }
    double GetRadius() const override { return radius; }
    zp::Vec3<double> centre;
    double radius = 1.0;
};

// Picks the first hit of the ray with the ball; with `missAll` nothing is hit.
class UnitBallScene : public zp::ISceneCore
{
public:
    bool Pick(const zp::Vec3<double>& rayNear, const zp::Vec3<double>& rayFar, zp::TScenePick& hit,
              zp::ICameraView*) override
    {
        rays.push_back({rayNear, rayFar});
        if (missAll)
            return false;
        zp::int32 count = 0;
        zp::Vec3<double> hits[2];
        if (!zp::Geometry3D<double>::RayGlobeIntersect(rayNear, rayFar - rayNear, ball.centre,
                                                       ball.radius, count, hits))
            return false;
        hit.point = hits[0];
        hit.object = &ball;
        hit.row = reportedRow;
        return true;
    }
    zp::IPickedObject* GlobeUnder(const zp::Vec3<double>&) override
    {
        return noGlobe ? nullptr : &ball;
    }
    double GetViewAltitude(zp::ICameraView*) override { return viewAltitude; }

    struct Ray
    {
        zp::Vec3<double> nearPoint, farPoint;
    };
    std::vector<Ray> rays;
    BallObject ball;
    bool missAll = false;
    bool noGlobe = false;
    double reportedRow = 0.0;
    double viewAltitude = 0.0;
};

class FocusRecorder : public zp::ICameraViewListener
{
public:
    void OnFocusPointChanging(zp::ICameraView*) override { events.push_back("changing"); }
    void OnFocusPointChanged(zp::ICameraView*) override { events.push_back("changed"); }
    std::vector<std::string> events;
};

// The camera view as the tests name it (the view is concrete).
class TestCameraView : public zp::C3DCameraView
{
public:
    using C3DCameraView::C3DCameraView;
};

} // namespace zptest
