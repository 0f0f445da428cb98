#pragma once

// SymbolDrawParams: what a label item tells the symbol renderer about one symbol for one frame
// (position, icon, name style, collision rules), rebuilt by the caller every frame; the renderer
// writes back the chosen place, alignment and alpha. TextLineBreaks: the name's wrapped lines.
//
// Units: pixels of the labeller's viewport (y downward); colours ARGB; alphas 0..255.

#include "Platform/Strings/DString.h"
#include "Platform/Types.h"

namespace tev {
class IIcon;
}

namespace zp {

struct SymbolDrawParams
{
    double x = 0.0;
    double y = 0.0;
    uint8 iconIgnoresCollisions = 0; // unmarked, list 3
    uint8 textIgnoresCollisions = 0; // unmarked, list 3, not registered for duplicates
    uint8 checkDuplicateText = 0;
    uint8 ignoreAllCollisions = 0;
    double iconSize = 0.0;
    uint8 currentAlpha = 0;       // written
    StringW ownText;              // drawn instead of the label's name when not empty
    double alphaOverride = 255.0; // 255: the symbol alpha
    uint32 textColour = 0;
    uint32 haloColour = 0;
    int32 textCase = 0; // 1 lower-case, 2 upper-case
    double lineSpacing = 0.0;
    double maxCharsPerLine = 0.0; // 0 or less: 15
    uint8 alpha = 255;            // target; written back faded
    double haloWidth = 0.0;
    double fontSize = 0.0;     // 0: not drawn
    uint32 textBackground = 0; // RGB; non-zero draws a box behind the name
    uint8 compactMargins = 0;  // written
    uint8 fadingOut = 0;       // written
    int32 positionNumber = 0;  // 0 automatic, 1..9 fixed; written
    int32 textOffset[2] = {0, 0};
    int32 textOffset2[2] = {0, 0};
    uint8 alignment = 0; // written in automatic mode
    int32 styleVariant = 0;
    int32 iconOffset[2] = {0, 0};
    int32 iconOffset2[2] = {0, 0};
    uint8 textRequired = 0;
    double iconMargin = 0.0; // 0 or less: the default
    double textMargin = 0.0; // 0 or less: the default
    uint8 iconRequired = 0;
    uint8 iconBehindText = 0;
    uint8 showText = 1;
    tev::IIcon* icon = nullptr; // not owned
};

// Up to three wrapped lines: end indices (exclusive, the breaking character) of each line.
struct TextLineBreaks
{
    static constexpr int32 KMaxLines = 3;
    int32 ends[KMaxLines] = {0, 0, 0};
    int32 count = 0;
    uint8 truncated = 0; // text remained after the third line
};

} // namespace zp
