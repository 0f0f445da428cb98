// The labeller's passes with test label items (no map data, no GL): the order in which items are
// tried, which items a moving pass tries, the placed list, group and persistent labels, tile
// invalidation, the text index and the fade ramps over the frame clock.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/Labels/SymbolRenderer.h"

#include "DataProvider/Tile.h"
#include "QTreeTools/QTreeIdOps.h"

#include <gtest/gtest.h>

#include <memory>

namespace zptest {
namespace {

using zp::NCLabeller;

class LabellerPlainTest : public PlatformTest
{
};

class LabellerTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        labeller = std::make_unique<NCLabeller>();
        labeller->Init(nullptr, nullptr, Box(0, 0, 320, 240), 160, 1);
        camera = zp::make_shared<zp::Camera>();
        view = std::make_unique<MotionView>(camera);
        component = zp::make_shared<BareComponent>();
        holder = labeller->FindOrAddHolder(component);
        ASSERT_NE(holder, nullptr);
    }

    // A new item owned by holder h (the fixture's by default), submitted.
    BoxLabel* Add(int32 id, const NCLabeller::TRect& box, int32 priority = 0, int32 styleOrder = -1,
                  bool deferred = false, zp::LabelHolder* h = nullptr)
    {
        BoxLabel* item = new BoxLabel(id, &log, box, priority, styleOrder, deferred);
        zp::LabelHolder* owner = h ? h : holder;
        EXPECT_TRUE(owner->AddItem(item));
        EXPECT_TRUE(labeller->SubmitLabel(item, owner));
        return item;
    }

    void Frame(int64 ms)
    {
        log.clear();
        labeller->SetFrameTime(ms);
        labeller->Place(view.get(), camera.get());
    }

    std::vector<int32> Ids(const NCLabeller::TEntries& entries)
    {
        std::vector<int32> ids;
        for (const NCLabeller::TEntry& e : entries)
            ids.push_back(static_cast<BoxLabel*>(e.item)->m_id);
        return ids;
    }

    // Everything goes before the platform shuts down.
    void TearDown() override
    {
        log.clear();
        holder = nullptr;
        component.reset();
        view.reset();
        camera.reset();
        labeller.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<NCLabeller> labeller;
    zp::shared_ptr<zp::Camera> camera;
    std::unique_ptr<MotionView> view;
    zp::shared_ptr<BareComponent> component;
    zp::LabelHolder* holder = nullptr;
    std::vector<int32> log;
};

TEST_F(LabellerTest, FullPassSortsDeferredLastThenPriorityThenLiveAndStyleOrder)
{
    zp::shared_ptr<BareComponent> dying = zp::make_shared<BareComponent>();
    zp::LabelHolder* deadHolder = labeller->FindOrAddHolder(dying);
    ASSERT_NE(deadHolder, nullptr);
    // Disjoint boxes: every live item places.
    labeller->BeginCollect();
    Add(1, Box(0, 0, 10, 10), 0, 5);
    Add(2, Box(20, 0, 30, 10), 0, 2);
    Add(3, Box(40, 0, 50, 10), 9, 0, true); // deferred: after all, whatever its priority
    Add(4, Box(60, 0, 70, 10), 1, 7);
    Add(5, Box(80, 0, 90, 10), 0, 1, false, deadHolder); // smallest style order, dead holder
    Add(6, Box(100, 0, 110, 10), 0, -1);                 // unset style order sorts last
    dying.reset();
    Frame(1000);
    EXPECT_EQ(Ids(labeller->GetSubmittedLabels()), (std::vector<int32>{4, 2, 1, 6, 5, 3}));
    EXPECT_EQ(log, (std::vector<int32>{4, 2, 1, 6, 3})); // the dead entry is not asked
    EXPECT_EQ(Ids(labeller->GetPlacedLabels()), (std::vector<int32>{4, 2, 1, 6, 3}));
    const NCLabeller::TEntries& placed = labeller->GetPlacedLabels();
    for (uint64 i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i].item->m_nPlacementRank, i + 1);
}

TEST_F(LabellerTest, OverlappingLowerPriorityItemIsHiddenWithFadeReset)
{
    labeller->BeginCollect();
    BoxLabel* high = Add(1, Box(0, 0, 40, 20), 5);
    BoxLabel* low = Add(2, Box(10, 10, 50, 30), 1);
    low->m_nFadeInTime = 1234;
    Frame(0);
    EXPECT_EQ(high->m_nPlacementRank, 1);
    EXPECT_EQ(low->m_nPlacementRank, 0);
    EXPECT_EQ(low->m_nFadeInTime, -1);
}

TEST_F(LabellerTest, MovingPassTriesOnlyItemsPlacedInThePreviousPass)
{
    labeller->BeginCollect();
    BoxLabel* a = Add(1, Box(0, 0, 40, 20), 5);
    BoxLabel* b = Add(2, Box(10, 10, 50, 30), 1); // blocked by a
    Frame(0);
    ASSERT_EQ(a->m_nPlacementRank, 1);
    ASSERT_EQ(b->m_nPlacementRank, 0);

    // A new collection cycle while the camera moves: the unsorted submitted list is walked and
    // only items with a rank are tried; the new item is not, even though it was just submitted.
    labeller->BeginCollect();
    labeller->SubmitLabel(b, holder);
    labeller->SubmitLabel(a, holder);
    BoxLabel* c = Add(3, Box(200, 100, 220, 120), 9);
    view->moving = true;
    Frame(100);
    EXPECT_EQ(log, (std::vector<int32>{1}));
    EXPECT_EQ(Ids(labeller->GetPlacedLabels()), (std::vector<int32>{1}));
    EXPECT_EQ(c->m_nPlacementRank, 0);

    // The camera stopped: the placed list is re-tried, in placing order, until the next cycle.
    view->moving = false;
    Frame(400);
    EXPECT_EQ(log, (std::vector<int32>{1}));

    // A full refresh asked by the view counts as a still camera.
    view->moving = true;
    labeller->SetWantsFullRefresh(true);
    Frame(450);
    EXPECT_EQ(log, (std::vector<int32>{1}));
    labeller->SetWantsFullRefresh(false);
    view->moving = false;

    // An entry of the placed list that fails stays in it and is tried again.
    a->canPlace = false;
    Frame(500);
    EXPECT_EQ(a->m_nPlacementRank, 0);
    EXPECT_EQ(a->m_nFadeInTime, -1);
    a->canPlace = true;
    Frame(600);
    EXPECT_EQ(log, (std::vector<int32>{1}));
    EXPECT_EQ(a->m_nPlacementRank, 1);

    // The next cycle with the camera still: everything submitted is sorted and tried.
    labeller->BeginCollect();
    labeller->SubmitLabel(a, holder);
    labeller->SubmitLabel(b, holder);
    labeller->SubmitLabel(c, holder);
    Frame(700);
    EXPECT_EQ(log, (std::vector<int32>{3, 1, 2}));
    EXPECT_EQ(Ids(labeller->GetPlacedLabels()), (std::vector<int32>{3, 1}));
}

TEST_F(LabellerTest, EmptySubmittedListStillPlacesPersistentAndGroupLabels)
{
    zp::shared_ptr<BoxLabel> persistent = zp::make_shared<BoxLabel>(7, &log, Box(0, 0, 5, 5));
    labeller->AddPersistentLabel(persistent);
    zp::shared_ptr<BoxGroup> keeps = zp::make_shared<BoxGroup>(true);
    zp::shared_ptr<BoxGroup> fails = zp::make_shared<BoxGroup>(false);
    labeller->AddGroupLabel(keeps);
    labeller->AddGroupLabel(fails);
    Frame(0);
    EXPECT_EQ(persistent->m_nPlacementRank, 1);
    EXPECT_EQ(labeller->GetGroupLabels().size(), 1u);
    fails->m_place = true;
    Frame(16);
    // A group label that failed once is gone for good.
    EXPECT_EQ(fails->tries, 1);
    EXPECT_EQ(keeps->tries, 2);
    EXPECT_TRUE(labeller->GetPlacedLabels().empty());
    // An expired group label goes at the next purge.
    keeps->expired = true;
    labeller->Purge();
    EXPECT_TRUE(labeller->GetGroupLabels().empty());
}

TEST_F(LabellerTest, PersistentLabelsPlacedLastTimeGoFirstInTheirOrder)
{
    auto p1 = zp::make_shared<BoxLabel>(1, &log, Box(0, 0, 50, 50));
    auto p2 = zp::make_shared<BoxLabel>(2, &log, Box(10, 10, 60, 60));
    auto p3 = zp::make_shared<BoxLabel>(3, &log, Box(100, 0, 120, 20));
    p2->m_nPlacementRank = 2;
    p3->m_nPlacementRank = 1;
    labeller->AddPersistentLabel(p1);
    labeller->AddPersistentLabel(p2);
    labeller->AddPersistentLabel(p3);
    Frame(0);
    EXPECT_EQ(log, (std::vector<int32>{3, 2, 1}));
    EXPECT_EQ(p3->m_nPlacementRank, 1);
    EXPECT_EQ(p2->m_nPlacementRank, 2);
    EXPECT_EQ(p1->m_nPlacementRank, 0); // overlaps p2
}

TEST_F(LabellerTest, InvalidateTileResetsItemsOfComponentsThatTouchTheTile)
{
    const uint64 id = qttools::MakeTileId(200, 150, 6);
    const dp::TRect r = dp::TileRect(id);
    dp::TRect touching = r;
    touching.x0 = r.x1; // shares the tile's right edge
    touching.x1 = r.x1 + 1000;
    dp::TRect apart = touching;
    apart.x0 = r.x1 + 1;
    auto c1 = zp::make_shared<BareComponent>(touching);
    auto c2 = zp::make_shared<BareComponent>(apart);
    zp::LabelHolder* h1 = labeller->FindOrAddHolder(c1);
    zp::LabelHolder* h2 = labeller->FindOrAddHolder(c2);
    labeller->BeginCollect();
    BoxLabel* i1 = Add(1, Box(0, 0, 5, 5), 0, -1, false, h1);
    BoxLabel* i2 = Add(2, Box(10, 0, 15, 5), 0, -1, false, h2);
    i1->m_vWorldPos = zp::Vec3<double>(1, 0, 0);
    i2->m_vWorldPos = zp::Vec3<double>(1, 0, 0);
    Frame(0);
    ASSERT_EQ(labeller->GetPlacedLabels().size(), 2u);
    labeller->InvalidateTile(id);
    EXPECT_EQ(i1->m_nFlags & zp::ILabelItem::KStaleMask, zp::ILabelItem::KStaleFirst);
    EXPECT_EQ(i1->m_vWorldPos.x, 0.0);
    EXPECT_EQ(i2->m_nFlags & zp::ILabelItem::KStaleMask, 0u);
    EXPECT_EQ(i2->m_vWorldPos.x, 1.0);
    EXPECT_TRUE(labeller->GetPlacedLabels().empty());
}

TEST_F(LabellerTest, RemoveOwnerAndPurgeDropEntriesAndHolders)
{
    auto other = zp::make_shared<BareComponent>();
    zp::LabelHolder* h2 = labeller->FindOrAddHolder(other);
    labeller->BeginCollect();
    Add(1, Box(0, 0, 5, 5));
    Add(2, Box(10, 0, 15, 5), 0, -1, false, h2);
    Frame(0);
    labeller->RemoveOwner(other.get());
    EXPECT_EQ(Ids(labeller->GetSubmittedLabels()), (std::vector<int32>{1}));
    EXPECT_EQ(Ids(labeller->GetPlacedLabels()), (std::vector<int32>{1}));
    EXPECT_EQ(labeller->GetHolders().size(), 1u);
    component.reset();
    labeller->Purge();
    EXPECT_TRUE(labeller->GetSubmittedLabels().empty());
    EXPECT_TRUE(labeller->GetHolders().empty());
}

TEST_F(LabellerTest, ResetDropsEverythingAndAsksForRefresh)
{
    labeller->BeginCollect();
    Add(1, Box(0, 0, 5, 5));
    labeller->AddGroupLabel(zp::make_shared<BoxGroup>(true));
    Frame(0);
    labeller->SetNeedsRefresh(0);
    labeller->Reset();
    EXPECT_TRUE(labeller->GetSubmittedLabels().empty());
    EXPECT_TRUE(labeller->GetPlacedLabels().empty());
    EXPECT_TRUE(labeller->GetHolders().empty());
    EXPECT_TRUE(labeller->GetGroupLabels().empty());
    EXPECT_EQ(labeller->NeedsRefresh(), 1);
}

TEST_F(LabellerPlainTest, IsTextUniqueIsStrict)
{
    struct Case
    {
        double x, y;
        int32 key;
        bool unique;
    };
    const Case cases[] = {
        {100.0, 100.0, 0, false}, // key 0 matches an entry of any key
        {100.0, 100.0, 7, false}, // the same key
        {100.0, 100.0, 3, true},  // another key
        {599.9, 100.0, 0, false}, // 499.9 away: a duplicate
        {600.0, 100.0, 0, true},  // 500 away: not
        {100.0, -400.0, 0, true}, // 500 away on y
        {100.0, -399.0, 0, false},
    };
    NCLabeller labeller;
    labeller.Init(nullptr, nullptr, Box(0, 0, 320, 240), 160, 1);
    const zp::wchar16 name[] = {'R', 'u', 'e', 0};
    const zp::wchar16 other[] = {'R', 'u', 'f', 0};
    labeller.AddText(100.0, 100.0, name, 7);
    for (const Case& c : cases) {
        EXPECT_EQ(labeller.IsTextUnique(c.x, c.y, name, c.key), c.unique)
            << c.x << "," << c.y << " key " << c.key;
    }
    EXPECT_TRUE(labeller.IsTextUnique(100.0, 100.0, other, 0));
    // h = h x 31 + unit over the UTF-16 units.
    EXPECT_EQ(NCLabeller::TextHash(name), ('R' * 31 + 'u') * 31 + 'e');
}

TEST_F(LabellerPlainTest, RepeatSpacingFromLabelScaleAndView)
{
    NCLabeller labeller;
    labeller.Init(nullptr, nullptr, Box(0, 0, 321, 241), 160, 1);
    labeller.SetRepeatSpacing(2.0f);
    EXPECT_EQ(labeller.GetRepeatSpacing().m_near, 320.0f);
    EXPECT_EQ(labeller.GetRepeatSpacing().m_far, 120.0f * 64.0f);
    EXPECT_EQ(labeller.GetRepeatSpacing().m_unit, 64.0f);
}

// A new label: transparent for 300 ms, then a 300 ms ramp; a leaving label ramps down over the
// last 250 ms before its fade-out time and is gone at it.
TEST_F(LabellerPlainTest, FadeInAndOutOverTheFrameClock)
{
    struct Case
    {
        bool fadingOut;
        int64 now;
        int64 reference;
        uint8_t alpha;
        bool result;
    };
    // Fade-in reference = first placement (t = 0) + 300; fade-out time 10,000.
    const Case cases[] = {
        {false, 0, 300, 0, true},       {false, 299, 300, 0, true},
        {false, 300, 300, 0, true},     {false, 450, 300, 128, true},
        {false, 600, 300, 255, true},   {false, 5000, 300, 255, true},
        {true, 9000, 10000, 255, true}, {true, 9750, 10000, 255, true},
        {true, 9875, 10000, 128, true}, {true, 9999, 10000, 1, true},
        {true, 10000, 10000, 0, false}, {true, 10100, 10000, 0, false},
    };
    for (const Case& c : cases) {
        bool fadingOut = c.fadingOut;
        int64 reset = 77;
        zp::uint8 alpha = 99;
        bool redraw = false;
        const bool result = zp::CSymbolRenderer::FadeLabelAlpha(fadingOut, c.now, c.reference,
                                                                reset, alpha, &redraw, 255);
        EXPECT_EQ(result, c.result) << c.now;
        EXPECT_EQ(alpha, c.alpha) << c.now;
        EXPECT_EQ(redraw, c.fadingOut && c.result) << c.now;
        EXPECT_EQ(fadingOut, c.fadingOut && c.result) << c.now;
        EXPECT_EQ(reset, c.result ? 77 : -1) << c.now;
    }
}

TEST_F(LabellerPlainTest, CountryFadeInAndSymbolFadeOut)
{
    int64 ref = -1;
    zp::uint8 alpha = 9;
    EXPECT_FALSE(zp::CSymbolRenderer::FadeInAlpha(ref, 1000, true, alpha, 200));
    EXPECT_TRUE(zp::CSymbolRenderer::FadeInAlpha(ref, 1000, false, alpha, 200));
    EXPECT_EQ(ref, 1000);
    EXPECT_EQ(alpha, 0);
    EXPECT_FALSE(zp::CSymbolRenderer::FadeInAlpha(ref, 1100, false, alpha, 200));
    EXPECT_TRUE(zp::CSymbolRenderer::FadeInAlpha(ref, 1150, true, alpha, 200));
    EXPECT_EQ(alpha, 100);

    ref = -1;
    EXPECT_FALSE(zp::CSymbolRenderer::FadeOutAlpha(ref, 0, false, alpha, 200));
    EXPECT_EQ(alpha, 200);
    EXPECT_TRUE(zp::CSymbolRenderer::FadeOutAlpha(ref, 0, true, alpha, 200));
    EXPECT_EQ(ref, 250);
    EXPECT_EQ(alpha, 200);
    EXPECT_TRUE(zp::CSymbolRenderer::FadeOutAlpha(ref, 125, true, alpha, 200));
    EXPECT_EQ(alpha, 100);
    EXPECT_FALSE(zp::CSymbolRenderer::FadeOutAlpha(ref, 501, true, alpha, 200));
    EXPECT_EQ(ref, -1);
}

} // namespace
} // namespace zptest
