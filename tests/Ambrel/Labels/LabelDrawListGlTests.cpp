// Under Xvfb with Mesa's llvmpipe: the labeller's draw pass. A text of list 1 is anchored by its
// item's box width, the same text in list 3 by its measured width; a white icon takes the item's
// colour while a coloured icon keeps its own; a pass over empty lists leaves the renderer's
// matrices as it found them; drawn lists are emptied.

#include "../../Renderer/GlTargetTest.h"
#include "../../Renderer/TextRendererTestSupport.h"

#include "Ambrel/Labels/Labeller.h"

#include <memory>
#include <vector>

namespace {

using zp::LabelDrawItem;
using zp::NCLabeller;

constexpr int32_t KW = 320, KH = 240;

// A 16 x 16 icon of one colour (RGBA bytes).
class FlatIcon : public tev::IIcon
{
public:
    FlatIcon(int32_t uid, unsigned char r, unsigned char g, unsigned char b)
        : m_uid(uid), m_rgb{r, g, b}
    {
    }
    int32_t GetUid() const override { return m_uid; }
    void Assign(const tev::IIcon&) override {}
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap& target) override
    {
        const tev::TBitmapSize size = target.GetSize();
        auto* p = static_cast<unsigned char*>(target.GetPixels());
        const int stride = ((size.m_width * 4) + target.GetRowAlignment() - 1) /
                           target.GetRowAlignment() * target.GetRowAlignment();
        for (int y = 0; y < size.m_height; ++y)
            for (int x = 0; x < size.m_width; ++x) {
                unsigned char* q = p + y * stride + x * 4;
                q[0] = m_rgb[0];
                q[1] = m_rgb[1];
                q[2] = m_rgb[2];
                q[3] = 255;
            }
        return 0;
    }
    tev::TIconSize GetSize() const override { return tev::TIconSize{16, 16}; }
    tev::IIcon* Clone() const override { return nullptr; }

private:
    int32_t m_uid;
    unsigned char m_rgb[3];
};

class LabelDrawListGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        ASSERT_TRUE(fonts.Build());
        MakeTarget(KW, KH);
        text.reset(new renderer::CFontRenderer);
        ASSERT_TRUE(text->Init(rnd.get()));
        labeller.reset(new NCLabeller);
        zp::LabelOccupancyMap::TRect view;
        view.maxX = KW;
        view.maxY = KH;
        labeller->Init(rnd.get(), text.get(), view, 160, 1);
    }
    void Release() override
    {
        labeller.reset();
        text.reset();
    }

    LabelDrawItem TextItem(double x, double y, float boxWidth)
    {
        LabelDrawItem item;
        const char16_t s[] = u"Paix";
        item.text = zp::StringW(s);
        item.x = x;
        item.y = y;
        item.boxWidth = boxWidth;
        item.style.fillColor = 0xFFFFFFFF;
        item.style.pixelSize = 20;
        item.style.alignment = 4; // centred on the point
        return item;
    }

    // Leftmost and rightmost columns with red above 64; -1 when empty.
    std::pair<int, int> InkColumns(const std::vector<unsigned char>& rgba)
    {
        int x0 = -1, x1 = -1;
        for (int y = 0; y < KH; ++y)
            for (int x = 0; x < KW; ++x)
                if (rgba[(size_t(y) * KW + x) * 4] > 64) {
                    if (x0 < 0 || x < x0)
                        x0 = x;
                    if (x > x1)
                        x1 = x;
                }
        return {x0, x1};
    }

    rtest::FontRoot fonts;
    std::unique_ptr<renderer::CFontRenderer> text;
    std::unique_ptr<NCLabeller> labeller;
};

TEST_F(LabelDrawListGlTest, ListOneAnchorsByBoxWidthListThreeByMeasuredWidth)
{
    labeller->GetDrawList(0).push_back(TextItem(160, 120, 120.0f));
    labeller->Draw(true);
    EXPECT_TRUE(labeller->GetDrawList(0).empty());
    const std::pair<int, int> first = InkColumns(Read());
    ASSERT_GE(first.first, 0);

    Clear();
    labeller->GetDrawList(2).push_back(TextItem(160, 120, 120.0f));
    labeller->Draw(false);
    EXPECT_TRUE(labeller->GetDrawList(2).empty());
    const std::pair<int, int> third = InkColumns(Read());
    ASSERT_GE(third.first, 0);
    const int measured = third.second - third.first;
    // List 3: the ink is centred on x = 160; list 1: it starts where a 120 px box would.
    EXPECT_NEAR((third.first + third.second) / 2.0, 160.0, 3.0);
    EXPECT_NEAR(first.first, 100.0, 3.0);
    EXPECT_NEAR(first.second - first.first, measured, 1.0);
    EXPECT_LT(measured, 100);
}

TEST_F(LabelDrawListGlTest, WhiteIconsAreTintedColouredIconsKeepTheirColours)
{
    struct Case
    {
        unsigned char r, g, b;
        uint32_t colour;
        unsigned char er, eg, eb;
    };
    const Case cases[] = {
        {255, 255, 255, 0xFF20C040, 0x20, 0xC0, 0x40}, // white: tinted
        {200, 30, 90, 0xFF20C040, 200, 30, 90},        // coloured: kept
    };
    int uid = 9000;
    for (const Case& c : cases) {
        Clear();
        LabelDrawItem item;
        item.icon = zp::shared_ptr<tev::IIcon>(new FlatIcon(uid++, c.r, c.g, c.b));
        item.colour = c.colour;
        item.rect[0] = 100;
        item.rect[1] = 80;
        item.rect[2] = 132;
        item.rect[3] = 112;
        labeller->GetDrawList(0).push_back(item);
        labeller->Draw(true);
        const std::vector<unsigned char> rgba = Read();
        const unsigned char* px = &rgba[(size_t(96) * KW + 116) * 4];
        EXPECT_NEAR(px[0], c.er, 3);
        EXPECT_NEAR(px[1], c.eg, 3);
        EXPECT_NEAR(px[2], c.eb, 3);
        const unsigned char* outside = &rgba[(size_t(96) * KW + 140) * 4];
        EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
    }
}

TEST_F(LabelDrawListGlTest, EmptyPassRestoresMatricesAndFlags)
{
    const float marker[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 0, 1};
    rnd->LoadMatrix(0, marker);
    rnd->LoadMatrix(1, marker);
    for (bool pass : {true, false}) {
        labeller->Draw(pass);
        for (unsigned stack : {0u, 1u}) {
            const float* m = rnd->GetMatrix(stack);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(m[i], marker[i]) << "stack " << stack << " pass " << pass;
        }
        EXPECT_TRUE(rnd->IsEnabled(renderer::EPF_Blend));
        EXPECT_FALSE(rnd->IsEnabled(renderer::EPF_DepthTest));
    }
}

} // namespace
