#pragma once

// Label items, components and views for the labeller tests: items with a box, a priority, a
// style order and a deferred flag that place themselves by testing and marking their box, a
// component without data, and a camera view whose motion the test sets.

#include "Ambrel/GraphicComponent.h"
#include "Ambrel/Labels/Labeller.h"
#include "Ambrel/Labels/LabelItem.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"

#include <vector>

namespace zptest {

using zp::int32;
using zp::int64;
using zp::uint16;
using zp::uint32;
using zp::uint64;

class BareComponent : public zp::IGraphicComponent
{
public:
    explicit BareComponent(const dp::TRect& rect = dp::TRect()) : IGraphicComponent(nullptr, rect)
    {
    }
    bool Upload() override { return true; }
    bool CreateBuffers() override { return true; }
    void Render(int32) override {}
};

// A camera view whose recent motion the test decides.
class MotionView : public zp::C3DCameraView
{
public:
    using C3DCameraView::C3DCameraView;
    bool HasChangedWithin(int32) override { return moving; }
    bool moving = false;
};

// Places itself when its box is free; logs its id on every Place.
class BoxLabel : public zp::ISelectableLabel
{
public:
    BoxLabel(int32 id, std::vector<int32>* log, const zp::NCLabeller::TRect& box,
             int32 priority = 0, int32 styleOrder = -1, bool deferred = false)
        : m_id(id), m_log(log), m_box(box), m_priority(priority), m_deferred(deferred)
    {
        m_nStylePriority = styleOrder;
    }
    bool IsVisible(zp::IRenderLayer*, zp::Camera*, zp::C3DCameraView*, int32) override
    {
        return visible;
    }
    bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller* labeller,
               zp::IRenderLayer*) override
    {
        if (m_log)
            m_log->push_back(m_id);
        if (!canPlace || labeller->TestRect(m_box))
            return false;
        labeller->MarkRect(m_box);
        return true;
    }
    bool IsDeferred() override { return m_deferred; }
    int32 GetPriority() override { return m_priority; }

    bool visible = true;
    bool canPlace = true;
    int32 m_id;

private:
    std::vector<int32>* m_log;
    zp::NCLabeller::TRect m_box;
    int32 m_priority;
    bool m_deferred;
};

class BoxGroup : public zp::IGroupLabel
{
public:
    explicit BoxGroup(bool place) : m_place(place) {}
    bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller*, zp::IRenderLayer*) override
    {
        ++tries;
        return m_place;
    }
    bool IsExpired() override { return expired; }
    uint32 GetSourceValue1() override { return 0xFFFFFFFFu; }
    uint32 GetSourceValue2() override { return 0xFFFFFFFFu; }
    int32 tries = 0;
    bool expired = false;
    bool m_place;
};

inline zp::NCLabeller::TRect Box(int32 x0, int32 y0, int32 x1, int32 y1)
{
    zp::NCLabeller::TRect r;
    r.minX = x0;
    r.minY = y0;
    r.maxX = x1;
    r.maxY = y1;
    return r;
}

} // namespace zptest
