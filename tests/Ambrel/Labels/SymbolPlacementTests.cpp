// Point symbols placed through the symbol renderer with the monospaced test font (no GL): what is
// drawn and where, pins, the fade over the frame clock, highlight colours, required parts,
// truncated names, collision flags and the measured-width cache.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/Labels/SymbolRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zptest {
namespace {

using zp::CSymbolRenderer;
using zp::LabelDrawItem;

class Icon : public tev::IIcon
{
public:
    explicit Icon(int32_t uid) : m_uid(uid) {}
    int32_t GetUid() const override { return m_uid; }
    void Assign(const tev::IIcon&) override {}
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap&) override { return 0; }
    tev::TIconSize GetSize() const override { return tev::TIconSize{16, 16}; }
    tev::IIcon* Clone() const override { return new Icon(m_uid); }

private:
    int32_t m_uid;
};

class Symbol : public zp::ISelectableLabel
{
public:
    explicit Symbol(const char16_t* name) { m_strText = zp::StringW(name); }
    bool IsSelectable() override { return true; }
    bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller*, zp::IRenderLayer*) override
    {
        return false;
    }
};

std::u16string U(const zp::StringW& s)
{
    return std::u16string(s.GetPtr(), s.GetLength());
}

class SymbolPlacementTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller = std::make_unique<zp::NCLabeller>();
        labeller->Init(nullptr, &font, Box(0, 0, 320, 240), 160, 1);
        labeller->GetOccupancyMap()->Clear();
        params.x = 160;
        params.y = 120;
        params.iconSize = 20;
        params.fontSize = 14;
        params.textColour = 0xFF102030;
        params.haloColour = 0xFFFFFFFF;
        params.iconMargin = 1;
        params.textMargin = 1;
        params.icon = &icon;
    }
    void TearDown() override
    {
        labeller.reset();
        PlatformTest::TearDown();
    }
    bool Place(Symbol& s, bool together = false, bool fade = false)
    {
        return CSymbolRenderer::PlaceSymbol(params, &s, labeller.get(), nullptr, nullptr, nullptr,
                                            together, fade, nullptr);
    }
    zp::vector<LabelDrawItem>& List(int i) { return labeller->GetDrawList(zp::uint32(i)); }

    MonoFont font;
    Icon icon{100};
    std::unique_ptr<zp::NCLabeller> labeller;
    zp::SymbolDrawParams params;
};

TEST_F(SymbolPlacementTest, IconAndNameBelowIt)
{
    Symbol s(u"Paix");
    ASSERT_TRUE(Place(s));
    ASSERT_EQ(List(0).size(), 2u);
    const LabelDrawItem& iconItem = List(0)[0];
    EXPECT_TRUE(iconItem.icon);
    EXPECT_EQ(iconItem.rect[0], 150.0f);
    EXPECT_EQ(iconItem.rect[3], 130.0f);
    EXPECT_EQ(iconItem.colour, 0xFFFFFFFFu);
    EXPECT_EQ(iconItem.reserved, 20);
    const LabelDrawItem& name = List(0)[1];
    EXPECT_EQ(U(name.text), u"Paix");
    EXPECT_EQ(params.positionNumber, 1); // below: box 130..140, anchored at its bottom centre
    EXPECT_EQ(params.alignment, 5);
    EXPECT_EQ(name.x, 160.0);
    EXPECT_EQ(name.y, 140.0);
    EXPECT_EQ(name.style.fillColor, 0xFF102030u);
    EXPECT_EQ(name.textKind, 30);
    EXPECT_EQ(name.boxWidth, -1.0f);
    EXPECT_EQ(s.m_nSelectionSize, 20u);
    EXPECT_TRUE(labeller->TestRect(Box(155, 125, 165, 135)));
    EXPECT_FALSE(labeller->IsTextUnique(160, 120, s.m_strText.GetPtr(), 0));
}

TEST_F(SymbolPlacementTest, FontSizeZeroDrawsNothingAtAll)
{
    Symbol s(u"Paix");
    params.fontSize = 0;
    EXPECT_FALSE(Place(s));
    EXPECT_TRUE(List(0).empty());
    EXPECT_TRUE(List(2).empty());
}

TEST_F(SymbolPlacementTest, WithoutIconTheNameIsCentredAndAPinStandsOnItsPoint)
{
    Symbol plain(u"Paix");
    params.icon = nullptr;
    ASSERT_TRUE(Place(plain));
    ASSERT_EQ(List(0).size(), 1u);
    EXPECT_EQ(params.positionNumber, 9);
    EXPECT_EQ(List(0)[0].x, 160.0);
    EXPECT_EQ(List(0)[0].y, 120.0);

    List(0).clear();
    labeller->GetOccupancyMap()->Clear();
    Icon pinIcon(6008);
    params = zp::SymbolDrawParams();
    params.x = 160, params.y = 120, params.iconSize = 20, params.fontSize = 14;
    params.iconMargin = 1, params.textMargin = 1;
    params.icon = &pinIcon;
    Symbol pin(u"Paix");
    ASSERT_TRUE(Place(pin));
    ASSERT_EQ(List(0).size(), 2u);
    EXPECT_EQ(List(0)[0].rect[1], 100.0f); // stands on y = 120
    EXPECT_EQ(List(0)[0].rect[3], 120.0f);
    EXPECT_EQ(pin.m_nFlags & zp::ILabelItem::KAnchorMask, zp::ILabelItem::KAnchorStanding);
    EXPECT_EQ(List(0)[1].y, 130.0); // around the pin's centre (110): box 120..130
}

TEST_F(SymbolPlacementTest, FadeOverTheFrameClock)
{
    struct Case
    {
        zp::int64 now;
        bool placed;
        zp::uint32 alpha;
    };
    // First placement at 0: fade-in reference 300, fade-out stamp 250.
    const Case fadeIn[] = {
        {0, true, 0}, {300, true, 0}, {450, true, 128}, {600, true, 255}, {900, true, 255}};
    Symbol s(u"Paix");
    for (const Case& c : fadeIn) {
        List(0).clear();
        labeller->GetOccupancyMap()->Clear();
        labeller->SetFrameTime(c.now);
        params.alpha = 255;
        EXPECT_EQ(Place(s, false, true), c.placed) << c.now;
        ASSERT_EQ(List(0).size(), 2u);
        EXPECT_EQ(List(0)[1].style.fillColor >> 24, c.alpha) << c.now;
        EXPECT_EQ(List(0)[0].colour >> 24, c.alpha) << c.now;
        EXPECT_EQ(params.currentAlpha, c.alpha) << c.now;
    }
    EXPECT_EQ(s.m_nFadeInTime, 300);
    s.m_nFlags |= zp::ILabelItem::KFlagFadingOut;
    s.m_nFadeOutTime = 2000;
    const Case fadeOut[] = {
        {1750, true, 255}, {1875, true, 128}, {1999, true, 1}, {2000, false, 0}};
    for (const Case& c : fadeOut) {
        List(0).clear();
        labeller->GetOccupancyMap()->Clear();
        labeller->SetFrameTime(c.now);
        labeller->TakeRedrawRequest();
        params.alpha = 255;
        EXPECT_EQ(Place(s, false, true), c.placed) << c.now;
        if (c.placed) {
            EXPECT_EQ(params.currentAlpha, c.alpha) << c.now;
            EXPECT_TRUE(labeller->TakeRedrawRequest() || c.alpha == 255) << c.now;
        } else {
            EXPECT_TRUE(List(0).empty());
        }
    }
}

TEST_F(SymbolPlacementTest, HighlightTogetherTruncationAndIgnoreFlags)
{
    Symbol hi(u"Paix");
    hi.m_bHighlighted = 1;
    ASSERT_TRUE(Place(hi));
    EXPECT_EQ(List(0)[1].style.fillColor, CSymbolRenderer::KHighlightText);
    EXPECT_EQ(List(0)[1].style.outlineColor, CSymbolRenderer::KHighlightHalo);

    // Together: a free icon with a colliding name draws nothing.
    List(0).clear();
    labeller->GetOccupancyMap()->Clear();
    labeller->MarkRect(Box(0, 0, 320, 108));
    labeller->MarkRect(Box(0, 132, 320, 240));
    labeller->MarkRect(Box(0, 0, 148, 240));
    labeller->MarkRect(Box(172, 0, 320, 240));
    Symbol together(u"Paix");
    EXPECT_FALSE(Place(together, true));
    EXPECT_TRUE(List(0).empty());
    // Without it, the icon alone is drawn.
    EXPECT_TRUE(Place(together, false));
    ASSERT_EQ(List(0).size(), 1u);
    EXPECT_TRUE(List(0)[0].icon);
    // Required text: nothing.
    List(0).clear();
    params.textRequired = 1;
    EXPECT_FALSE(Place(together, false));
    EXPECT_TRUE(List(0).empty());

    // A name beyond three lines ends in "..." and ignoring collisions sends it to list 3.
    labeller->GetOccupancyMap()->Clear();
    params = zp::SymbolDrawParams();
    params.x = 160, params.y = 120, params.iconSize = 20, params.fontSize = 14;
    params.icon = &icon;
    params.iconIgnoresCollisions = 1;
    params.textIgnoresCollisions = 1;
    Symbol longName(u"Place Charles de Gaulle Etoile et Arc de Triomphe");
    ASSERT_TRUE(Place(longName));
    ASSERT_EQ(List(2).size(), 4u); // the icon and three lines
    EXPECT_EQ(U(List(2)[3].text), u"Etoile et ...");
    EXPECT_TRUE(List(0).empty());
    EXPECT_FALSE(labeller->TestRect(Box(0, 0, 320, 240)));
}

TEST_F(SymbolPlacementTest, MeasuredWidthIsCachedByFontSize)
{
    Symbol s(u"Paix");
    params.icon = nullptr;
    ASSERT_TRUE(Place(s));
    EXPECT_EQ(s.m_nMeasuredFontSize, 14);
    EXPECT_EQ(s.m_nMeasuredWidth, 40);
    s.m_nMeasuredWidth = 33; // a cached value is used at the same size
    labeller->GetOccupancyMap()->Clear();
    ASSERT_TRUE(Place(s));
    EXPECT_EQ(s.m_nMeasuredWidth, 33);
    params.fontSize = 16; // a new size measures again
    labeller->GetOccupancyMap()->Clear();
    ASSERT_TRUE(Place(s));
    EXPECT_EQ(s.m_nMeasuredFontSize, 16);
    EXPECT_EQ(s.m_nMeasuredWidth, 40);
}

tev::IIcon* MakeBuiltIn(int32 uid)
{
    return new Icon(uid);
}

TEST_F(SymbolPlacementTest, CountBubblesInsideTheViewportOnlyAndNameBoxes)
{
    CSymbolRenderer::SetBuiltInIcons(&MakeBuiltIn);
    const zp::StringW count(u"12");
    struct Case
    {
        float x, y;
        bool drawn;
    };
    // "12": 20 px wide, line height 10: e = 10 + 3 = 13.
    const Case cases[] = {{100, 100, true}, {13, 13, true}, {12, 100, false}, {100, 228, false}};
    for (const Case& c : cases) {
        List(0).clear();
        float rect[4] = {1, 1, 1, 1};
        const float point[2] = {c.x, c.y};
        params.alpha = 200;
        CSymbolRenderer::PlaceGroupBubble(rect, count, point, params, labeller.get());
        if (!c.drawn) {
            EXPECT_EQ(rect[2], 0.0f) << c.x << "," << c.y;
            EXPECT_TRUE(List(0).empty());
            continue;
        }
        EXPECT_EQ(rect[0], c.x - 13) << c.x;
        EXPECT_EQ(rect[3], c.y + 13) << c.x;
        ASSERT_EQ(List(0).size(), 2u);
        EXPECT_EQ(List(0)[0].icon->GetUid(), CSymbolRenderer::KBubbleIcon);
        EXPECT_EQ(List(0)[0].colour, 0xC8FFFFFFu);
        EXPECT_EQ(U(List(0)[1].text), u"12");
        EXPECT_EQ(List(0)[1].style.alignment & 0xF, 4u);
        EXPECT_EQ(List(0)[1].style.fillColor, 0xC8000000u);
    }

    // A name with a background colour: the box icon goes before the name and covers it.
    List(0).clear();
    params.alpha = 255;
    params.textBackground = 0x336699;
    params.icon = nullptr;
    Symbol s(u"Paix");
    ASSERT_TRUE(Place(s));
    ASSERT_EQ(List(0).size(), 2u);
    EXPECT_EQ(List(0)[0].icon->GetUid(), CSymbolRenderer::KTextBoxIcon);
    EXPECT_EQ(List(0)[0].colour, 0xFF336699u);
    EXPECT_EQ(List(0)[0].rect[0], 140.0f);
    EXPECT_EQ(List(0)[0].rect[3], 129.0f); // 125 + one descent per line + one more
    EXPECT_EQ(U(List(0)[1].text), u"Paix");
    CSymbolRenderer::SetBuiltInIcons(nullptr);
}

// A scheme with chain 7, POI categories 3 (any subcategory) and 5 and settlement category 2;
// chain 9's image claims to be invalid. The uid tells kind, main and sub apart.
tev::IIcon* MakeSchemeIcon(uint32 kind, uint32 main, uint32 sub)
{
    const int32 uid = static_cast<int32>(kind << 27 | main << 12 | sub);
    if (kind == CSymbolRenderer::KSchemeChainIcon && main == 9)
        return new Icon(-1);
    const bool known = (kind == CSymbolRenderer::KSchemeChainIcon && main == 7 && sub == 0) ||
                       (kind == CSymbolRenderer::KSchemePoiIcon && (main == 3 || main == 5)) ||
                       (kind == CSymbolRenderer::KSchemeSettlementIcon && main == 2 && sub == 0);
    return known ? new Icon(uid) : nullptr;
}

TEST_F(SymbolPlacementTest, MapObjectIconsComeFromTheSchemeChainFirst)
{
    struct Case
    {
        uint32 category, main, sub;
        int32 uid; // -1: none
    };
    const Case nodes[] = {
        {7, 3, 4, 4 << 27 | 7 << 12},     // the chain's icon wins over the category's
        {8, 3, 4, 1 << 27 | 3 << 12 | 4}, // no chain icon: the POI category with its subcategory
        {9, 5, 0, 1 << 27 | 5 << 12},     // an invalid chain icon counts as none
        {8, 6, 0, -1},                    // neither
        {0, 0, 0, -1},
    };
    CSymbolRenderer::SetSchemeIcons(&MakeSchemeIcon);
    for (const Case& c : nodes) {
        zp::shared_ptr<tev::IIcon> icon(new Icon(1)); // replaced, also by nothing
        EXPECT_EQ(CSymbolRenderer::GetNodeIcon(icon, c.category, c.main, c.sub), c.uid != -1)
            << c.category << "," << c.main;
        EXPECT_EQ(icon ? icon->GetUid() : -1, c.uid) << c.category << "," << c.main;
    }
    const Case categories[] = {{2, 0, 0, 2 << 27 | 2 << 12}, {3, 0, 0, -1}, {7, 0, 0, -1}};
    for (const Case& c : categories) {
        zp::shared_ptr<tev::IIcon> icon(new Icon(1));
        EXPECT_EQ(CSymbolRenderer::GetCategoryIcon(icon, c.category), c.uid != -1) << c.category;
        EXPECT_EQ(icon ? icon->GetUid() : -1, c.uid) << c.category;
    }

    // Withdrawn: no map object has an icon.
    CSymbolRenderer::SetSchemeIcons(nullptr);
    zp::shared_ptr<tev::IIcon> icon(new Icon(1));
    EXPECT_FALSE(CSymbolRenderer::GetNodeIcon(icon, 7, 3, 4));
    EXPECT_FALSE(icon);
    EXPECT_FALSE(CSymbolRenderer::GetCategoryIcon(icon, 2));
}

} // namespace
} // namespace zptest
