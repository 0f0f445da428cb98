#pragma once

// Shared pieces of the camera tests: a clock moved by hand (milliseconds), a listener that
// counts its notifications, and a globe root standing in for the map scene's globe object.

#include "Ambrel/Scene/Camera.h"

#include "Platform/Threads/TimerClock.h"

#include <vector>

namespace zptest {

class ManualClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_ms; }
    zp::int64 GetFrequency() override { return 1000; }
    void Advance(zp::int64 ms) { m_ms += ms; }

private:
    zp::int64 m_ms = 1000000;
};

class CountingListener : public zp::IUpdateListener
{
public:
    void OnUpdate(zp::int32 eventId, zp::int32 a, zp::int32 b) override
    {
        events.push_back({eventId, a, b});
    }
    struct Event
    {
        zp::int32 id, a, b;
    };
    std::vector<Event> events;
};

class TestGlobe : public zp::SceneNode, public zp::IGlobeRoot
{
public:
    TestGlobe(const zp::Vec3<double>& centre = zp::Vec3<double>(), double radius = 1.0)
        : m_centre(centre), m_radius(radius)
    {
    }
    void GetGlobeCenterAndRadius(zp::Vec3<double>& centre, double& radius) const override
    {
        centre = m_centre;
        radius = m_radius;
    }
    double GetLevelValue(double level) const override { return level * 10.0; }

private:
    zp::Vec3<double> m_centre;
    double m_radius;
};

} // namespace zptest
