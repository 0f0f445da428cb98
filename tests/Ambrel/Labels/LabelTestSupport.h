#pragma once

// Label items, components and views for the labeller tests: items with a box, a priority, a
// style order and a deferred flag that place themselves by testing and marking their box, a
// component without data, and a camera view whose motion the test sets.

#include "Ambrel/GraphicComponent.h"
#include "Ambrel/Labels/LabelItem.h"
#include "Ambrel/Labels/Labeller.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView3D.h"
#include "Renderer/TextRenderer.h"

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

// A monospaced font without glyphs: every character is 10 pixels wide, ascent 8, descent 2.
class MonoFont : public renderer::IFontRenderer
{
public:
    static constexpr int32 KAdvance = 10;
    bool Init(renderer::IRenderer*) override { return true; }
    void UnloadFonts() override {}
    void SetPositionLimits(float, float, float) override {}
    void GetPositionLimits(float& a, float& b, float& c) const override { a = b = c = 0.0f; }
    void SetScale(float s) override { m_scale = s; }
    float GetScale() const override { return m_scale; }
    bool SetGlyphRenderMode(int32, double, bool) override { return false; }
    int32 GetRenderMode() const override { return 0; }
    void GetRenderModeParams(double& p, bool& f) const override
    {
        p = 0.0;
        f = false;
    }
    int32 SetStyle(const renderer::TTextStyle& style) override
    {
        m_style = style;
        ++styleSets;
        return 0;
    }
    const renderer::TTextStyle& GetStyle() const override { return m_style; }
    int32 GetAscent() override { return 8; }
    int32 GetDescent() override { return 2; }
    int32 GetLineHeight() override { return 10; }
    int32 MeasureText(const zp::wchar16* text, int32 count, int32* advances) override
    {
        if (count < 0) {
            count = 0;
            while (text[count])
                ++count;
        }
        for (int32 i = 0; advances && i < count; ++i)
            advances[i] = KAdvance;
        return count * KAdvance;
    }
    int32 MeasureTextToWidth(const zp::wchar16*, int32, int32& count) override
    {
        count = 0;
        return 0;
    }
    void DisplayTextInRect(const zp::wchar16*, const float*, const float*) override {}
    bool DisplayText(const zp::wchar16*, const renderer::TTextTransform&, int32) override
    {
        return true;
    }
    bool DisplayTextAt(const zp::wchar16*, const float*, const float*, int32, float) override
    {
        return true;
    }
    int32 styleSets = 0;

private:
    renderer::TTextStyle m_style;
    float m_scale = 1.0f;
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
