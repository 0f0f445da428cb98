#pragma once

// LabelDrawItem: what a placed label leaves for the draw pass: a text, an icon with an optional
// background quad, or both. Items are plain values that carry everything the draw pass needs;
// they live for one frame (pushed during NCLabeller::Place, drawn and destroyed by the Draw of
// the same frame).
//
// Units: pixels of the labeller's viewport, y downward; colours ARGB.

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/DString.h"
#include "Platform/Types.h"
#include "Renderer/TextRenderer.h"

#include "tev/IIcon.h"

namespace zp {

struct LabelDrawItem
{
    // The text kind of every text item of the label placer.
    static constexpr int32 KTextKind = 30;

    StringW text;                // empty for an icon only
    shared_ptr<tev::IIcon> icon; // null when there is none
    uint32 colour = 0;           // icon colour; its alpha is also an untinted icon's alpha
    int32 reserved = 0;          // symbol icons: their size; not read by the draw pass
    int32 backgroundTexture = -1;
    float backgroundTexRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double x = 0.0;
    double y = 0.0;
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x0, y0, x1, y1 of the icon and the background
    float direction[2] = {1.0f, 0.0f};
    int32 count = 0;        // characters to draw; 0 = all
    float boxWidth = -1.0f; // negative: the measured width
    int32 textKind = KTextKind;
    renderer::TTextStyle style;
};

} // namespace zp
