// Camera poses built from geographic positions, headings, tilts and orbits. Angles in degrees
// and distances in metres at this interface; the geometry helpers take radians.

#include "Ambrel/Scene/Camera.h"

namespace zp {

namespace {
constexpr double KPi = 3.141592653589793;
constexpr double KHalfPi = 1.5707963267948966;
constexpr double KDeg = KPi / 180.0;
} // namespace

bool Camera::SetHeadingTilt(double heading, double tilt, bool notify)
{
    return SetHeadingTiltRoll(heading, tilt, 0.0, notify);
}

Quat<double> Camera::OrientationAtHeadingTiltRoll(double heading, double tilt, double roll)
{
    const Vec2<double> g = GetGeoPositionRadians();
    Vec3<double> angles = GeoToViewAngles(g.x, g.y);
    return OrientationFromAngles(Quat<double>(), angles, heading * KDeg, tilt * KDeg, roll * KDeg);
}

bool Camera::SetHeadingTiltRoll(double heading, double tilt, double roll, bool notify)
{
    return SetOrientation(OrientationAtHeadingTiltRoll(heading, tilt, roll), notify);
}

Quat<double> Camera::OrientationAtGeo(double lon, double lat, double heading, double tilt)
{
    return OrientationAtDegrees(lon, lat, heading, tilt, 0.0);
}

bool Camera::SetOrientationAt(double lon, double lat, double heading, double tilt)
{
    return SetOrientation(OrientationAt(lon, lat, heading, tilt), true);
}

bool Camera::SetOrientationFromAngles(const Vec3<double>& angles, double heading, double tilt,
                                      bool notify)
{
    Vec3<double> a = angles;
    return SetOrientation(OrientationFromAngles(Quat<double>(), a, heading, tilt, 0.0), notify);
}

void Camera::SetViewAngles(double heading, double tilt, double roll)
{
    SetOrientation(OrientationAtHeadingTiltRoll(heading, tilt, roll), true);
}

Quat<double> Camera::OrientationLookingAt(const Vec3<double>& point)
{
    Vec3<double> centre;
    double radius = 1.0;
    GetGlobeCenterAndRadius(centre, radius);
    const Vec2<double> target = CartesianToGeoDegrees(point - centre, false);
    const double heading = BearingTo(target.x, target.y);
    const Vec3<double>& position = GetPosition();
    const double tilt = AngleBetween(-position, point - position);
    const Vec2<double> here = GetGeoPositionRadians();
    return OrientationAt(here.x, here.y, heading * KDeg, tilt);
}

void Camera::GeoPoseToScene(const Vec3<double>& geo, const Vec3<double>& angles,
                            Vec3<double>& position, Quat<double>& orientation)
{
    position = GeoToCartesianDegreesAtAltitude(geo.x, geo.y, geo.z);
    Vec3<double> view = GeoToViewAnglesDegrees(geo.x, geo.y);
    orientation = OrientationFromAngles(Quat<double>(), view, angles.x * KDeg, angles.y * KDeg,
                                        angles.z * KDeg);
}

void Camera::GeoToScene(const Vec3<double>& geo, Vec3<double>& position, Quat<double>& orientation)
{
    GeoPoseToScene(geo, Vec3<double>(), position, orientation);
}

void Camera::MoveToGeo(const Vec3<double>& geo)
{
    Vec3<double> position;
    Quat<double> orientation;
    GeoToScene(geo, position, orientation);
    SetPosition(position, true);
    SetOrientation(orientation, true);
}

void Camera::OrbitPose(const Vec3<double>& target, const Vec3<double>& view, Vec3<double>& position,
                       Quat<double>& orientation)
{
    Vec3<double> t;
    Quat<double> unused;
    GeoToScene(target, t, unused);
    Vec3<double> angles = GeoToViewAnglesDegrees(target.x, target.y);
    orientation = OrientationFromAngles(Quat<double>(), angles, view.x * KDeg, view.y * KDeg, 0.0);
    position = t - ForwardOf(orientation) * MetersToGlobeUnits(view.z);
}

void Camera::SetOrbitPose(const Vec3<double>& target, const Vec3<double>& view)
{
    Vec3<double> position;
    Quat<double> orientation;
    OrbitPose(target, view, position, orientation);
    SetPosition(position, true);
    SetOrientation(orientation, true);
}

void Camera::OrbitAroundOriented(const Vec3<double>& target, const Quat<double>& targetOrientation,
                                 const Vec3<double>& view, Vec3<double>& position,
                                 Quat<double>& orientation)
{
    // Straight down in the target's frame, then turned by heading and tilt.
    const Quat<double> down = targetOrientation * Rx(-KHalfPi);
    Vec3<double> angles((360.0 - view.x) * KDeg, view.y * KDeg, 0.0);
    orientation = OrientationFromAngles(down, angles, 0.0, 0.0, 0.0);
    position = target - ForwardOf(orientation) * MetersToGlobeUnits(view.z);
}

void Camera::OrbitPoseAround(const Vec3<double>& target, const Vec3<double>& targetAngles,
                             const Vec3<double>& view, Vec3<double>& position,
                             Quat<double>& orientation)
{
    Vec3<double> t;
    Quat<double> q;
    GeoPoseToScene(target, targetAngles, t, q);
    OrbitAroundOriented(t, q, view, position, orientation);
}

void Camera::SetOrbitPoseAround(const Vec3<double>& target, const Vec3<double>& targetAngles,
                                const Vec3<double>& view)
{
    Vec3<double> position;
    Quat<double> orientation;
    OrbitPoseAround(target, targetAngles, view, position, orientation);
    SetPosition(position, true);
    SetOrientation(orientation, true);
}

void Camera::OrbitPoseAroundOffset(const Vec3<double>& target, const Vec3<double>& targetAngles,
                                   const Vec3<double>& view, const Vec3<double>& offsets,
                                   Vec3<double>& position, Quat<double>& orientation)
{
    OrbitPoseAround(target, targetAngles, view, position, orientation);
    Vec3<double> angles = offsets * KDeg;
    orientation = OrientationFromAngles(orientation, angles, 0.0, 0.0, 0.0);
}

void Camera::SetOrbitPoseAroundOffset(const Vec3<double>& target, const Vec3<double>& targetAngles,
                                      const Vec3<double>& view, const Vec3<double>& offsets)
{
    Vec3<double> position;
    Quat<double> orientation;
    OrbitPoseAroundOffset(target, targetAngles, view, offsets, position, orientation);
    SetPosition(position, true);
    SetOrientation(orientation, true);
}

void Camera::OrbitPlacement(const Vec3<double>& targetPoint, const Quat<double>& targetOrientation,
                            const Vec3<double>& view, Vec3<double>& position,
                            Quat<double>& orientation, bool groundDistance)
{
    const Vec3<double> geo = CartesianToGeoAltitude(targetPoint);
    Vec3<double> v = view;
    double slant = 0.0, angle = 0.0;
    if (groundDistance && SlantFromGround(v.z, v.y, slant, angle))
        v.z = slant;
    OrbitAroundOriented(GeoToCartesian(geo), targetOrientation, v, position, orientation);
}

void Camera::SetOrbitPlacement(const Vec3<double>& targetPoint,
                               const Quat<double>& targetOrientation, double heading, double tilt,
                               double distance, bool notify)
{
    Vec3<double> position;
    Quat<double> orientation;
    OrbitPlacement(targetPoint, targetOrientation, Vec3<double>(heading, tilt, distance), position,
                   orientation, false);
    SetPosition(position, false);
    SetOrientation(orientation, notify);
}

void Camera::RotateAround(const Vec3<double>& axis, double angle, const Vec3<double>& pivot,
                          bool notify)
{
    if (angle == 0.0)
        return;
    Vec3<double> unitAxis = axis;
    unitAxis.Normalize();
    Quat<double> r;
    r.FromAxisAngle(angle, unitAxis);
    const Vec3<double> offset = GetPosition() - pivot;
    const double distance = offset.Length();
    Vec3<double> direction = offset;
    direction.Normalize();
    Vec3<double> turned;
    r.RotateVector(direction, turned, false);
    Quat<double> orientation = r * GetOrientation();
    orientation.Normalize();
    SetPosition(pivot + turned * distance, false);
    SetOrientation(orientation, false);
    if (notify)
        Notify(0, 0, -1);
}

} // namespace zp
