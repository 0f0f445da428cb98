#include "Routing/Description/RDGuidance.h"

#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

struct TDirectionTexts
{
    uint32 legacy;    // id of the instruction text
    uint32 shortName; // id of the short name
    uint8 turnSide;   // IRDGuidanceDirection::ETurnSide
};

constexpr uint8 L = IRDGuidanceDirection::ETSLeft;
constexpr uint8 R = IRDGuidanceDirection::ETSRight;
constexpr uint8 N = IRDGuidanceDirection::ETSNone;

constexpr TDirectionTexts kDirections[] = {
    {0x93E4B982u, 0x93E4B982u, L}, // 0 U-turn to the left
    {0xCEF5349Fu, 0xEBAEE91Au, N}, // 1 left, then immediately left
    {0x3680C9DEu, 0x3680C9DEu, L}, // 2 sharp left
    {0xEBAEE91Au, 0xEBAEE91Au, L}, // 3 left
    {0x1007C084u, 0xEBAEE91Au, L}, // 4 left, then immediately right
    {0xBD10390Au, 0x48AD4640u, L}, // 5 half left
    {0x59D07587u, 0x59D07587u, L}, // 6 bear left
    {0x3DC6328Du, 0xD30E8ABBu, N}, // 7 straight ahead
    {0xE0949C9Cu, 0xE0949C9Cu, R}, // 8 bear right
    {0xE54D4979u, 0xCD51E303u, R}, // 9 half right
    {0x8A849B69u, 0x8A849B69u, R}, // 10 right
    {0xE31EB0CCu, 0x8A849B69u, R}, // 11 right, then immediately left
    {0x99EED325u, 0x99EED325u, R}, // 12 sharp right
    {0x810DC9F7u, 0x8A849B69u, N}, // 13 right, then immediately right
    {0xE908D801u, 0xE908D801u, R}, // 14 U-turn to the right
    {0x9E8E5292u, 0xE9D92992u, N}, // 15 roundabout exit
    {0x0AF7E9F7u, 0x54B195D8u, L}, // 16 leave the roundabout to the left
    {0x545BB62Cu, 0x41D7866Bu, R}, // 17 leave the roundabout to the right
    {0x54B195D8u, 0x54B195D8u, L}, // 18 keep left
    {0x41D7866Bu, 0x41D7866Bu, R}, // 19 keep right
    {0x36430A87u, 0xA80446A7u, N}, // 20 ferry
    {0x65C49B75u, 0xA8CF3795u, N}, // 21 car transport by train
    {0xC6D9E12Eu, 0xC6D9E12Eu, N}, // 22 departure
    {0xC6D9E12Eu, 0xC6D9E12Eu, N}, // 23 departure at an intermediate waypoint
    {0x066A21B6u, 0x066A21B6u, N}, // 24 destination at an intermediate waypoint
    {0x066A21B6u, 0x066A21B6u, N}, // 25 destination
};
static_assert(sizeof(kDirections) / sizeof(kDirections[0]) == CRDGuidanceDirection::EDNone,
              "one entry per direction code");

} // namespace

uint32 CRDGuidanceDirection::GetDirectionLegacy() const
{
    if (m_nDirection < EDNone)
        return kDirections[m_nDirection].legacy;
    ZP_ASSERT(false, "CRDGuidanceDirection::GetDirectionLegacy");
    return KNoTextId;
}

uint32 CRDGuidanceDirection::GetTurnSide() const
{
    return m_nDirection < EDNone ? kDirections[m_nDirection].turnSide : uint32(ETSNone);
}

uint32 CRDGuidanceDirection::GetShortNameId(uint32 code)
{
    return code < EDNone ? kDirections[code].shortName : KNoTextId;
}

void CRDGuidanceDirection::GetShortName(StringW& out, const IRDTranslatedTexts& texts) const
{
    if (m_nDirection < EDNone) {
        const wchar16* text = texts.GetText(kDirections[m_nDirection].shortName);
        out.Set(text);
    }
    wchar16* p = out.GetPtr();
    const uint32 length = out.GetLength();
    if (length > 0)
        p[0] = ToUpperW(p[0]);
    uint32 n = length;
    while (n > 0 && p[n - 1] == u'.')
        --n;
    if (n != length)
        out.Truncate(n);
    System::Assert(out.GetLength() != 0, "!sShortName.IsEmpty()",
                   "CRDGuidanceDirection::GetShortName", __FILE__, __LINE__);
}

const IRDAbstractGeometry& CRDGuidance::SetSideFlags(const bool* source)
{
    CRDAbstractGeometry& geometry = m_abstractGeometry;
    if (!source) {
        geometry.m_bFlagA = false;
        geometry.m_bFlagB = false;
        return geometry;
    }
    switch (geometry.GetBasicDirection()) {
    case CRDAbstractGeometry::BD_Right:
        geometry.m_bFlagB = *source;
        break;
    case CRDAbstractGeometry::BD_Left:
        geometry.m_bFlagA = *source;
        break;
    default:
        if (m_direction.m_nDirection == CRDGuidanceDirection::EDKeepRight)
            geometry.m_bFlagB = *source;
        else if (m_direction.m_nDirection == CRDGuidanceDirection::EDKeepLeft)
            geometry.m_bFlagA = *source;
        break;
    }
    return geometry;
}

} // namespace zp
