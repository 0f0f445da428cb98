#pragma once

// What the camera view asks of the map scene around it:
//   ISceneCore      the scene core of the map view, the view's picking provider, attached every
//                   frame (AttachScene): what a ray hits, the globe object under a point, and
//                   the altitude that the globe object's per-view data reports for a view;
//   IPickedObject   what a pick or the globe query answers: a centre and a radius;
//   ICameraViewListener  the map view, told whenever the focus point changes.
// The map scene implements them; tests stand in with a unit ball.
//
// Threads: the scene's render thread.

#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

class ICameraView;

class IPickedObject
{
public:
    virtual ~IPickedObject() = default;
    virtual Vec3<double> GetCenter() const = 0;
    virtual double GetRadius() const = 0;
};

// One pick's answer.
struct TScenePick
{
    Vec3<double> point;              // the hit in scene units
    IPickedObject* object = nullptr; // what was hit, not owned
    // The screen row (pixels) the scene core reports with its hit; the refined pick below the
    // centre moves towards it.
    double row = 0.0;
};

class ISceneCore
{
public:
    virtual ~ISceneCore() = default;
    // The ray from rayNear through rayFar: true with the first hit.
    virtual bool Pick(const Vec3<double>& rayNear, const Vec3<double>& rayFar, TScenePick& hit,
                      ICameraView* view) = 0;
    // The globe object under a scene point, or null.
    virtual IPickedObject* GlobeUnder(const Vec3<double>& point) = 0;
    // Metres, as the globe object's per-view data of this view reports it; 0 without one.
    virtual double GetViewAltitude(ICameraView* view) = 0;
};

class ICameraViewListener
{
public:
    virtual ~ICameraViewListener() = default;
    // The two focus-change notifications, always in this order.
    virtual void OnFocusPointChanging(ICameraView* view) = 0;
    virtual void OnFocusPointChanged(ICameraView* view) = 0;
};

} // namespace zp
