// Under Xvfb with Mesa's llvmpipe: 40 point symbols with names and 6 street names placed by the
// labeller and drawn on a flat background at the frame clock's 0, 300 and 600 ms, compared with
// blessed images (tests/Ambrel/Labels/reference; TARVUNE_BLESS_LABELS=1 writes them again). Read
// from the labels, independently of the pixels: no two placed symbols or streets overlap and the
// highest-priority labels (the streets) are all placed.

#include "../../Renderer/GlTargetTest.h"
#include "../../Renderer/TextRendererTestSupport.h"

#include "Ambrel/GraphicComponent.h"
#include "Ambrel/Labels/GenericPolylineLabel.h"
#include "Ambrel/Labels/Labeller.h"

#include <QtGui/QImage>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using zp::NCLabeller;
constexpr int32_t KW = 320, KH = 240;

class SquareIcon : public tev::IIcon
{
public:
    explicit SquareIcon(int32_t uid) : m_uid(uid) {}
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
                q[0] = 230, q[1] = 80, q[2] = 40, q[3] = 255;
            }
        return 0;
    }
    tev::TIconSize GetSize() const override { return tev::TIconSize{16, 16}; }
    tev::IIcon* Clone() const override { return new SquareIcon(m_uid); }

private:
    int32_t m_uid;
};

class Component : public zp::IGraphicComponent
{
public:
    Component() : IGraphicComponent(nullptr, dp::TRect()) {}
    bool Upload() override { return true; }
    bool CreateBuffers() override { return true; }
    void Render(int32_t) override {}
};

class SymbolLabel : public zp::ISelectableLabel
{
public:
    SymbolLabel(const std::u16string& name, double x, double y, int32_t priority, tev::IIcon* icon)
        : m_x(x), m_y(y), m_priority(priority), m_icon(icon)
    {
        m_strText = zp::StringW(name.c_str());
    }
    bool IsSelectable() override { return true; }
    bool IsVisible(zp::IRenderLayer*, zp::Camera*, zp::C3DCameraView*, int32_t) override
    {
        return true;
    }
    bool Place(zp::C3DCameraView*, zp::Camera*, NCLabeller* labeller, zp::IRenderLayer*) override
    {
        zp::SymbolDrawParams p;
        p.x = m_x;
        p.y = m_y;
        p.iconSize = 12;
        p.fontSize = 11;
        p.textColour = 0xFFFFFFFF;
        p.haloColour = 0xFF000000;
        p.iconMargin = 1;
        p.textMargin = 2;
        p.icon = m_icon;
        const bool placed = zp::CSymbolRenderer::PlaceSymbol(p, this, labeller, nullptr, nullptr,
                                                             nullptr, false, true, nullptr);
        iconRect[0] = float(m_x - 6), iconRect[1] = float(m_y - 6);
        iconRect[2] = float(m_x + 6), iconRect[3] = float(m_y + 6);
        return placed;
    }
    int32_t GetPriority() override { return m_priority; }
    float iconRect[4] = {0, 0, 0, 0};

private:
    double m_x, m_y;
    int32_t m_priority;
    tev::IIcon* m_icon;
};

class StreetLabel : public zp::CGenericPolylineLabel
{
public:
    StreetLabel(const std::u16string& name, float x0, float y, float x1, int32_t priority)
        : CGenericPolylineLabel(zp::StringW(name.c_str())), m_priority(priority)
    {
        m_screen.push_back(V2(x0, y));
        m_screen.push_back(V2(x1, y));
    }
    const int32_t* GetGeoPoints() override { return nullptr; }
    int32_t GetGeoPointCount(zp::vector<int32_t>&, zp::vector<TPart>&, bool) override { return 0; }
    bool GetSplitedLabel(NCLabeller* labeller, zp::C3DCameraView*, TPieces& pieces, int32_t key,
                         zp::IRenderLayer*) override
    {
        return PlaceFirst(labeller, pieces, key);
    }
    int32_t GetPriority() override { return m_priority; }

protected:
    bool ResolveTextStyle(zp::IRenderLayer*, renderer::TTextStyle& style) override
    {
        style.fillColor = 0xFF202020;
        style.outlineColor = 0xFFFFFFFF;
        style.outlineWidth = 1.0f;
        style.pixelSize = 11;
        return true;
    }

private:
    int32_t m_priority;
};

bool Overlap(const float a[4], const float b[4])
{
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

class LabelReferenceGlTest : public rtest::GlTargetTest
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
        labeller->Init(rnd.get(), text.get(), view, 96, 1);
        component = zp::make_shared<Component>();
        holder = labeller->FindOrAddHolder(component);
        static const char16_t* names[] = {u"Gare",  u"Musee", u"Parc", u"Place", u"Marche",
                                          u"Ecole", u"Poste", u"Pont", u"Tour",  u"Port"};
        for (int i = 0; i < 40; ++i) {
            const double x = 20 + (i * 67) % 280;
            const double y = 20 + (i * 41) % 200;
            auto* s = new SymbolLabel(names[i % 10], x, y, 40 - i, &icon);
            holder->AddItem(s);
            symbols.push_back(s);
        }
        static const char16_t* streets[] = {u"Rue de la Paix", u"Avenue Foch",    u"Quai Voltaire",
                                            u"Rue Royale",     u"Boulevard Nord", u"Rue Haute"};
        // The streets have the highest priorities (46 down to 41).
        for (int i = 0; i < 6; ++i) {
            auto* street =
                new StreetLabel(streets[i], 10.0f + i * 7, 30.0f + i * 36, 300.0f, 46 - i);
            holder->AddItem(street);
            streetLabels.push_back(street);
        }
        labeller->BeginCollect();
        for (zp::ILabelItem* item : holder->GetItems())
            labeller->SubmitLabel(item, holder);
    }
    void Release() override
    {
        labeller.reset();
        component.reset();
        text.reset();
    }
    void Frame(int64_t ms)
    {
        Clear();
        labeller->SetFrameTime(ms);
        labeller->Place(nullptr, nullptr);
        // Independent checks from the labels themselves.
        std::vector<const SymbolLabel*> placed;
        for (const SymbolLabel* s : symbols)
            if (s->m_nPlacementRank != 0)
                placed.push_back(s);
        for (size_t a = 0; a < placed.size(); ++a)
            for (size_t b = a + 1; b < placed.size(); ++b) {
                EXPECT_FALSE(Overlap(placed[a]->iconRect, placed[b]->iconRect)) << a << " " << b;
                float ta[4], tb[4];
                for (int k = 0; k < 4; ++k) {
                    ta[k] = float(placed[a]->m_SelectionRect[k]);
                    tb[k] = float(placed[b]->m_SelectionRect[k]);
                }
                EXPECT_FALSE(Overlap(ta, tb)) << a << " " << b;
                EXPECT_FALSE(Overlap(placed[a]->iconRect, tb)) << a << " " << b;
            }
        // The highest-priority labels (the streets) are all placed and overlap no symbol.
        for (const StreetLabel* street : streetLabels) {
            EXPECT_NE(street->m_nPlacementRank, 0);
            float box[4];
            for (int k = 0; k < 4; ++k)
                box[k] = float(street->m_SelectionRect[k]);
            for (const SymbolLabel* s : placed) {
                float tb[4];
                for (int k = 0; k < 4; ++k)
                    tb[k] = float(s->m_SelectionRect[k]);
                EXPECT_FALSE(Overlap(box, s->iconRect));
                EXPECT_FALSE(Overlap(box, tb));
            }
        }
        EXPECT_GE(placed.size(), 10u);
        labeller->Draw(true);
        labeller->Draw(false);
        rnd->FlushAllBatches();
    }
    void Compare(const char* name)
    {
        const std::vector<unsigned char> rgba = Read();
        // Compared opaque: the colours over the flat background, whatever alpha the target kept.
        QImage image(rgba.data(), KW, KH, KW * 4, QImage::Format_RGBX8888);
        const std::string path = std::string(TARVUNE_LABEL_REFERENCE) + "/" + name;
        if (std::getenv("TARVUNE_BLESS_LABELS")) {
            ASSERT_TRUE(image.save(QString::fromStdString(path)));
            return;
        }
        QImage blessed(QString::fromStdString(path));
        ASSERT_FALSE(blessed.isNull()) << path;
        blessed = blessed.convertToFormat(QImage::Format_RGBX8888);
        ASSERT_EQ(blessed.width(), KW);
        double sum = 0;
        int far = 0;
        for (int y = 0; y < KH; ++y) {
            const unsigned char* a = rgba.data() + size_t(y) * KW * 4;
            const unsigned char* b = blessed.constScanLine(y);
            for (int x = 0; x < KW * 4; ++x) {
                if (x % 4 == 3)
                    continue;
                const int d = std::abs(int(a[x]) - int(b[x]));
                sum += d;
                far += d > 48;
            }
        }
        EXPECT_LE(sum / (KW * KH * 4.0), 2.0) << name;
        EXPECT_LE(far, KW * KH * 4 / 100) << name;
    }

    rtest::FontRoot fonts;
    std::unique_ptr<renderer::CFontRenderer> text;
    std::unique_ptr<NCLabeller> labeller;
    zp::shared_ptr<Component> component;
    zp::LabelHolder* holder = nullptr;
    SquareIcon icon{4242};
    std::vector<SymbolLabel*> symbols;
    std::vector<StreetLabel*> streetLabels;
};

TEST_F(LabelReferenceGlTest, SymbolsAndStreetsFadeInAtZeroThreeAndSixHundredMs)
{
    Frame(0);
    Compare("labels_0ms.png");
    Frame(300);
    Compare("labels_300ms.png");
    Frame(450);
    Frame(600);
    Compare("labels_600ms.png");
}

} // namespace
