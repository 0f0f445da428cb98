// The graphic stash over a provider with an in-memory tile source (its loads run on the global
// pool and can be held back): fetching, currency, the provider's notifications, purging,
// releases, refreshes, and builds on the pool that outlive a purge.

#include "LayerTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <string>
#include <thread>

namespace {

using zp::shared_ptr;
using zptest::CountingComponent;
using zptest::CountingStash;
using zptest::MemProvider;
using zptest::RecordingOwner;
using zptest::Tile;
using TComponentPtr = zp::IGraphicStash::TComponentPtr;

CountingComponent& C(const TComponentPtr& p)
{
    return static_cast<CountingComponent&>(*p);
}

class GraphicStash : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_NE(zp::Platform::GetThreadsPool(), nullptr);
        provider = dp::MakeProvider<MemProvider>();
        stash = zp::make_shared<CountingStash>(nullptr, nullptr, nullptr);
        stash->SetDataProvider(provider);
        stash->SetOwner(&owner);
    }
    void TearDown() override
    {
        provider->Open();
        stash.reset();
        provider.reset();
        EXPECT_EQ(CountingComponent::s_alive.load(), 0);
        zptest::PlatformTest::TearDown();
    }
    // A component with its tile loaded (joined).
    TComponentPtr Fetched(zp::uint64 id)
    {
        TComponentPtr c;
        stash->FetchComponent(c, id, false);
        if (c)
            c->WaitBuild();
        return c;
    }

    shared_ptr<MemProvider> provider;
    shared_ptr<CountingStash> stash;
    RecordingOwner owner;
};

TEST_F(GraphicStash, LookupOnlyInsertsAnEmptyEntryThatIsDropped)
{
    TComponentPtr c;
    EXPECT_FALSE(stash->FetchComponent(c, Tile(5, 3, 3), true));
    EXPECT_FALSE(c);
    EXPECT_EQ(stash->GetComponentCount(), 1u);
    EXPECT_EQ(provider->GetTileCount(), 0u); // the provider was not asked
    stash->DropUnusedComponents();
    EXPECT_EQ(stash->GetComponentCount(), 0u);
}

TEST_F(GraphicStash, FetchStartsOneLoadAndBuildsFromTheTile)
{
    const zp::uint64 id = Tile(6, 10, 12);
    provider->m_source[id] = 42;
    provider->Hold();
    TComponentPtr c;
    EXPECT_TRUE(stash->FetchComponent(c, id, false));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->m_tileId, id);
    EXPECT_TRUE(c->m_rect == dp::TileRect(id));
    ASSERT_TRUE(c->m_tile);
    EXPECT_EQ(c->m_tile->GetTileId(), id);

    // Current while loading: the same component, no second load.
    TComponentPtr again;
    EXPECT_FALSE(stash->FetchComponent(again, id, false));
    EXPECT_EQ(again.get(), c.get());
    EXPECT_TRUE(stash->IsComponentCurrent(id, false));

    // The build waits for the held load.
    ASSERT_TRUE(CountingComponent::PostBuild(c));
    EXPECT_TRUE(c->m_bUploaded);
    provider->Open();
    c->WaitBuild();
    EXPECT_FALSE(c->m_buildSession);
    EXPECT_EQ(C(c).m_built, 42);
    EXPECT_EQ(C(c).m_builds.load(), 1);
    EXPECT_EQ(provider->m_loads.load(), 1);
}

TEST_F(GraphicStash, OutdatedTileIsRefetchedIntoTheSameComponent)
{
    const zp::uint64 id = Tile(7, 20, 30), parentId = Tile(6, 10, 15);
    provider->m_source[id] = 1;
    TComponentPtr c = Fetched(id);
    TComponentPtr parent = Fetched(parentId);
    c->m_parent = parent;
    c->m_bUploaded = true;
    const shared_ptr<dp::ITile> before = c->m_tile;

    provider->Invalidate(id);
    provider->m_source[id] = 2;
    // Outdated: not current; with release the uploaded component gives its GPU data up.
    EXPECT_FALSE(stash->IsComponentCurrent(id, false));
    EXPECT_EQ(C(c).m_releases, 0);
    EXPECT_FALSE(stash->IsComponentCurrent(id, true));
    EXPECT_EQ(C(c).m_releases, 1);
    EXPECT_TRUE(C(c).m_lastDelete);
    EXPECT_FALSE(c->m_bUploaded);
    // A second release finds nothing uploaded.
    EXPECT_FALSE(stash->IsComponentCurrent(id, true));
    EXPECT_EQ(C(c).m_releases, 1);

    // Lookup-only leaves it as it is; a fetch loads again into the same component.
    TComponentPtr same;
    EXPECT_FALSE(stash->FetchComponent(same, id, true));
    EXPECT_EQ(same.get(), c.get());
    EXPECT_TRUE(stash->FetchComponent(same, id, false));
    EXPECT_EQ(same.get(), c.get());
    EXPECT_EQ(c->m_tile.get(), before.get()); // the provider's same tile, reloaded
    EXPECT_FALSE(c->m_parent);
    c->WaitBuild();
    EXPECT_EQ(static_cast<zptest::MemTile*>(c->m_tile.get())->m_value, 2);
    EXPECT_TRUE(stash->IsComponentCurrent(id, false));
    EXPECT_EQ(provider->m_loads.load(), 3);
}

TEST_F(GraphicStash, CurrencyWithoutComponentOrTile)
{
    EXPECT_FALSE(stash->IsComponentCurrent(Tile(4, 1, 1), true));
    TComponentPtr c;
    stash->GetComponent(c, Tile(4, 1, 1));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->m_tile);
    EXPECT_FALSE(stash->IsComponentCurrent(Tile(4, 1, 1), true));
    // GetComponent never asks the provider and hands out the same component.
    TComponentPtr again;
    stash->GetComponent(again, Tile(4, 1, 1));
    EXPECT_EQ(again.get(), c.get());
    EXPECT_EQ(provider->GetTileCount(), 0u);
}

TEST_F(GraphicStash, ParentChangeDropsBorrowingChildren)
{
    const zp::uint64 parentId = Tile(5, 4, 4), childId = Tile(6, 8, 8), otherId = Tile(6, 9, 9);
    TComponentPtr parent = Fetched(parentId);
    TComponentPtr other = Fetched(otherId);
    TComponentPtr child;
    stash->GetComponent(child, childId);
    child->m_parent = parent;
    parent->m_bUploaded = child->m_bUploaded = other->m_bUploaded = true;
    const CountingComponent* childSeen = &C(child);
    child.reset(); // only the stash holds the child now

    stash->OnTileChanged(parentId, false, 0);
    // The parent keeps its entry (not dropped), without GPU data; the borrowing child is gone.
    EXPECT_EQ(C(parent).m_releases, 1);
    EXPECT_FALSE(parent->m_bUploaded);
    EXPECT_TRUE(other->m_bUploaded);
    EXPECT_EQ(stash->GetComponentCount(), 2u);
    TComponentPtr probe;
    stash->FetchComponent(probe, childId, true);
    EXPECT_FALSE(probe);
    EXPECT_NE(probe.get(), childSeen);
    EXPECT_EQ(owner.m_calls, (std::vector<std::pair<char, zp::uint64>>{{'I', childId}, {'R', 0}}));
}

TEST_F(GraphicStash, DroppedTilesAreErasedWithTheirTileRenders)
{
    const zp::uint64 id = Tile(5, 6, 6);
    TComponentPtr c = Fetched(id);
    c.reset();
    stash->OnTileChanged(id, true, 0);
    EXPECT_EQ(stash->GetComponentCount(), 0u);
    EXPECT_EQ(owner.m_calls, (std::vector<std::pair<char, zp::uint64>>{{'I', id}, {'R', 0}}));
}

TEST_F(GraphicStash, QuietChangesRedrawOnlyWhenKnown)
{
    const zp::uint64 known = Tile(5, 1, 2), unknown = Tile(5, 2, 1);
    TComponentPtr c = Fetched(known);
    const struct
    {
        zp::uint64 tile;
        zp::uint8 quiet;
        int redraws;
    } cases[] = {
        {unknown, 1, 0},
        {unknown, 0, 1},
        {known, 1, 1},
        {known, 0, 1},
    };
    for (const auto& k : cases) {
        owner.m_calls.clear();
        stash->OnTileChanged(k.tile, false, k.quiet);
        EXPECT_EQ(owner.Count('R'), k.redraws) << k.tile << " quiet " << int(k.quiet);
        EXPECT_EQ(owner.Count('I'), 0);
    }
    EXPECT_TRUE(owner.m_notified.empty()); // not the elevation provider
}

TEST_F(GraphicStash, ElevationChangesReachTheUpdateListener)
{
    provider->Init(2, 3);
    const zp::uint64 id = Tile(5, 1, 2);
    stash->OnTileChanged(id, false, 0);
    ASSERT_EQ(owner.m_notified.size(), 1u);
    EXPECT_EQ(owner.m_notified[0].first, id);
    EXPECT_EQ(owner.m_notified[0].second, 0x300000002u);
    // Quiet and unknown: neither a notification nor a redraw.
    stash->OnTileChanged(id, false, 1);
    EXPECT_EQ(owner.m_notified.size(), 1u);
    EXPECT_EQ(owner.Count('R'), 1);
}

TEST_F(GraphicStash, TouchingRectanglesIntersect)
{
    const zp::uint64 id = Tile(6, 20, 20);
    TComponentPtr c = Fetched(id);
    const dp::TRect r = dp::TileRect(id);
    const struct
    {
        const char* name;
        dp::TRect rect;
        bool matches;
    } cases[] = {
        {"inside", {r.x0 + 1, r.y0 + 1, r.x1 - 1, r.y1 - 1}, true},
        {"touches the right edge", {r.x1, r.y0, r.x1 + 10, r.y1}, true},
        {"touches the bottom-left corner", {r.x0 - 10, r.y0 - 10, r.x0, r.y0}, true},
        {"right of it", {r.x1 + 1, r.y0, r.x1 + 10, r.y1}, false},
        {"above it", {r.x0, r.y1 + 1, r.x1, r.y1 + 10}, false},
    };
    for (const auto& k : cases) {
        const int before = C(c).m_releases;
        owner.m_calls.clear();
        stash->OnAreaChanged(k.rect, false, 1);
        EXPECT_EQ(C(c).m_releases - before, k.matches ? 1 : 0) << k.name;
        EXPECT_EQ(owner.Count('R'), k.matches ? 1 : 0) << k.name;
    }
    // Dropped: the entry goes and its tile render is invalidated; no update listener.
    owner.m_calls.clear();
    c.reset();
    stash->OnAreaChanged(r, true, 0);
    EXPECT_EQ(stash->GetComponentCount(), 0u);
    EXPECT_EQ(owner.m_calls, (std::vector<std::pair<char, zp::uint64>>{{'I', id}, {'R', 0}}));
    EXPECT_TRUE(owner.m_notified.empty());
}

TEST_F(GraphicStash, EntriesHeldByATileRenderSurviveThePurge)
{
    TComponentPtr held = Fetched(Tile(5, 1, 1));
    Fetched(Tile(5, 2, 2));
    TComponentPtr empty;
    stash->FetchComponent(empty, Tile(5, 3, 3), true);
    EXPECT_EQ(stash->GetComponentCount(), 3u);
    EXPECT_EQ(CountingComponent::s_alive.load(), 2);
    stash->DropUnusedComponents();
    EXPECT_EQ(stash->GetComponentCount(), 1u);
    EXPECT_EQ(CountingComponent::s_alive.load(), 1);
    TComponentPtr again;
    stash->FetchComponent(again, Tile(5, 1, 1), true);
    EXPECT_EQ(again.get(), held.get());
}

TEST_F(GraphicStash, ReleaseAllClearsUploadsOfComponentsWithTiles)
{
    TComponentPtr a = Fetched(Tile(5, 1, 1)), b = Fetched(Tile(5, 2, 2));
    TComponentPtr placeholder;
    stash->GetComponent(placeholder, Tile(6, 2, 2));
    a->m_bUploaded = b->m_bUploaded = placeholder->m_bUploaded = true;
    stash->ReleaseTile(Tile(5, 1, 1));
    EXPECT_FALSE(a->m_bUploaded);
    EXPECT_TRUE(b->m_bUploaded);
    stash->ReleaseTile(Tile(7, 0, 0)); // unknown: nothing
    stash->ReleaseAll();
    EXPECT_FALSE(b->m_bUploaded);
    EXPECT_EQ(C(a).m_releases, 2);
    EXPECT_EQ(C(b).m_releases, 1);
    // A component without its tile is not released (its parent's data is not its own).
    EXPECT_TRUE(placeholder->m_bUploaded);
    EXPECT_EQ(C(placeholder).m_releases, 0);
    EXPECT_EQ(stash->GetComponentCount(), 3u);
}

TEST_F(GraphicStash, ClearedDataEmptiesTheStash)
{
    TComponentPtr a = Fetched(Tile(5, 1, 1));
    TComponentPtr placeholder;
    stash->GetComponent(placeholder, Tile(6, 2, 2));
    provider->ResetTiles();
    EXPECT_EQ(stash->GetComponentCount(), 0u);
    EXPECT_EQ(C(a).m_releases, 1);
    EXPECT_EQ(C(placeholder).m_releases, 1);
    EXPECT_EQ(owner.m_calls, (std::vector<std::pair<char, zp::uint64>>{
                                 {'R', 0}, {'I', zp::IGraphicStashOwner::KAllTiles}}));
}

TEST_F(GraphicStash, RefreshTouchesTilesUpToTheReduceLevel)
{
    provider->m_reduce = 6;
    Fetched(Tile(7, 1, 1));
    TComponentPtr keep[] = {Fetched(Tile(6, 5, 5)), Fetched(Tile(4, 1, 1)), Fetched(Tile(7, 1, 1))};
    TComponentPtr placeholder;
    stash->GetComponent(placeholder, Tile(5, 2, 2));
    stash->OnCacheRefresh();
    std::vector<zp::uint64> expected = {Tile(6, 5, 5), Tile(4, 1, 1)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(provider->m_refreshed, expected);

    // A changed dataset refreshes the same tiles and invalidates every tile render.
    provider->m_refreshed.clear();
    provider->OnDatasetChanged(true);
    EXPECT_EQ(provider->m_refreshed, expected);
    EXPECT_EQ(owner.m_calls, (std::vector<std::pair<char, zp::uint64>>{
                                 {'I', zp::IGraphicStashOwner::KAllTiles}, {'R', 0}}));
}

TEST_F(GraphicStash, CacheQueriesForwardToTheProvider)
{
    provider->m_cached = Tile(8, 3, 3);
    provider->m_cachedAs = Tile(8, 3, 3);
    provider->m_fetchable = Tile(9, 1, 1);
    zp::uint64 found = 99;
    EXPECT_TRUE(stash->FindCachedTile(Tile(8, 3, 3), &found));
    EXPECT_EQ(found, Tile(8, 3, 3));
    EXPECT_FALSE(stash->FindCachedTile(Tile(8, 4, 4), nullptr));
    EXPECT_TRUE(stash->CanFetchTile(Tile(9, 1, 1)));
    EXPECT_FALSE(stash->CanFetchTile(Tile(9, 1, 2)));

    // Without a provider: nothing cached, nothing fetched, no refresh.
    CountingStash bare(nullptr, nullptr, nullptr);
    found = 99;
    EXPECT_FALSE(bare.FindCachedTile(Tile(8, 3, 3), &found));
    EXPECT_EQ(found, 0u);
    EXPECT_FALSE(bare.CanFetchTile(Tile(9, 1, 1)));
    bare.RefreshTiles();
    TComponentPtr c;
    EXPECT_FALSE(bare.FetchComponent(c, Tile(9, 1, 1), false));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->m_tile);
}

TEST_F(GraphicStash, ListenerRegistrationFollowsTheStash)
{
    // Set twice: one listener; a new provider takes the stash from the old one.
    stash->SetDataProvider(provider);
    TComponentPtr c = Fetched(Tile(5, 1, 1));
    c->m_bUploaded = true;
    provider->NotifyTileChanged(Tile(5, 1, 1), 0);
    EXPECT_EQ(C(c).m_releases, 1);

    shared_ptr<MemProvider> other = dp::MakeProvider<MemProvider>();
    stash->SetDataProvider(other);
    EXPECT_EQ(stash->GetDataProvider(), other.get());
    provider->NotifyTileChanged(Tile(5, 1, 1), 0);
    EXPECT_EQ(C(c).m_releases, 1);

    // A destroyed stash is no longer called.
    stash.reset();
    other->NotifyTileChanged(Tile(5, 1, 1), 0);
    other->ResetTiles();
}

TEST_F(GraphicStash, ABuildOutlivesThePurgeOfItsComponent)
{
    const zp::uint64 id = Tile(6, 1, 1);
    provider->m_source[id] = 5;
    provider->Hold();
    TComponentPtr c;
    stash->FetchComponent(c, id, false);
    ASSERT_TRUE(CountingComponent::PostBuild(c));
    zp::ThreadsPool::TSessionPtr job = c->m_buildSession;
    c.reset();
    // The provider drops the tile: the stash forgets the component while its build waits.
    stash->OnTileChanged(id, true, 0);
    EXPECT_EQ(stash->GetComponentCount(), 0u);
    EXPECT_EQ(CountingComponent::s_alive.load(), 1);
    provider->Open();
    ASSERT_TRUE(zp::ThreadsPool::TSession::Wait(job, -1));
    job.reset();
    // The job let go of it: gone once the pool has completed it.
    for (int spin = 0; spin < 1000 && CountingComponent::s_alive.load() != 0; ++spin)
        std::this_thread::yield();
    EXPECT_EQ(CountingComponent::s_alive.load(), 0);
}

TEST_F(GraphicStash, FramesWhileBuildsRun)
{
    // A render thread's frames (fetch, build, currency, parent walk, purge) and the provider's
    // notifications, serialised as under the manager lock, while builds run on the pool.
    for (zp::uint32 col = 0; col < 16; ++col)
        provider->m_source[Tile(6, col, 3)] = int32_t(col);
    for (int frame = 0; frame < 20; ++frame) {
        std::vector<TComponentPtr> visible;
        for (zp::uint32 col = 0; col < 16; ++col) {
            TComponentPtr c;
            const zp::uint64 id = Tile(6, col, 3);
            if (stash->FetchComponent(c, id, false) || !c->m_bUploaded)
                CountingComponent::PostBuild(c);
            if (!stash->IsComponentCurrent(Tile(5, col / 2, 1), true)) {
                TComponentPtr parent;
                stash->GetComponent(parent, Tile(5, col / 2, 1));
                parent->m_parent.reset();
            }
            visible.push_back(c);
        }
        if (frame % 3 == 0)
            provider->NotifyTileChanged(Tile(6, zp::uint32(frame % 16), 3), 0);
        if (frame % 5 == 0)
            provider->NotifyAreaChanged(dp::TileRect(Tile(5, 2, 1)), 0);
        for (const TComponentPtr& c : visible)
            c->WaitBuild();
        for (const TComponentPtr& c : visible) {
            if (c->m_tile) {
                EXPECT_EQ(C(c).m_built, static_cast<zptest::MemTile*>(c->m_tile.get())->m_value);
            }
        }
        visible.clear();
        stash->DropUnusedComponents();
    }
}

} // namespace
