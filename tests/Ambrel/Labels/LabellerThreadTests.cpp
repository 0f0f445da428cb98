// The labeller across threads (run in the TSan configuration as well): collection jobs on the
// global pool submit labels while the render thread adds reservers' pass and places; a labeller
// replaced on resize while its jobs still run lives until they end, and nothing they collect
// reaches the new one.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zptest {
namespace {

using zp::NCLabeller;

constexpr int32 KItemsPerComponent = 40;

// Collects KItemsPerComponent box labels (made once, then reused) into the labeller's holder.
class CollectingComponent : public BareComponent
{
public:
    explicit CollectingComponent(int32 column) : m_column(column) {}
    void CollectLabels(const zp::shared_ptr<zp::IGraphicComponent>& self, zp::C3DCameraView*,
                       NCLabeller* labeller) override
    {
        zp::LabelHolder* holder = labeller->FindOrAddHolder(self);
        if (!holder)
            return;
        {
            zp::ScopedLock lock(labeller->LockCollection());
            if (holder->GetItems().empty()) {
                for (int32 i = 0; i < KItemsPerComponent; ++i) {
                    const int32 x = (m_column * 37 + i * 13) % 300;
                    const int32 y = (i * 29 + m_column * 7) % 220;
                    holder->AddItem(new BoxLabel(i, nullptr, Box(x, y, x + 12, y + 8), i % 5));
                }
            }
        }
        for (zp::ILabelItem* item : holder->GetItems())
            labeller->SubmitLabel(item, holder);
        ++collected;
    }
    std::atomic<int> collected{0};

private:
    int32 m_column;
};

class Reserver : public zp::ITrolReserve
{
public:
    void Reserve(zp::LabelOccupancyMap& map, zp::C3DCameraView*, zp::Camera*) override
    {
        map.MarkRect(Box(0, 0, 4, 4));
        ++calls;
    }
    int calls = 0;
};

class LabellerThreadTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_NE(zp::Platform::GetThreadsPool(), nullptr);
        for (int32 i = 0; i < 8; ++i)
            components.push_back(zp::make_shared<CollectingComponent>(i));
    }
    void TearDown() override
    {
        components.clear();
        PlatformTest::TearDown();
    }
    zp::shared_ptr<NCLabeller> Make()
    {
        zp::shared_ptr<NCLabeller> l = zp::make_shared<NCLabeller>();
        l->Init(nullptr, nullptr, Box(0, 0, 320, 240), 160, 1);
        return l;
    }
    void Cycle(const zp::shared_ptr<NCLabeller>& l)
    {
        l->BeginCollect();
        for (const auto& c : components)
            ASSERT_TRUE(NCLabeller::QueueCollection(l, c, nullptr));
    }

    std::vector<zp::shared_ptr<CollectingComponent>> components;
};

TEST_F(LabellerThreadTest, CollectionJobsReservationsAndPlacement)
{
    zp::shared_ptr<NCLabeller> labeller = Make();
    std::vector<zp::shared_ptr<Reserver>> reservers;
    for (int i = 0; i < 64; ++i)
        reservers.push_back(zp::make_shared<Reserver>());
    std::atomic<bool> stop{false};
    // Reservers arrive from another thread while the render thread places.
    std::thread adder([&] {
        for (const auto& r : reservers)
            labeller->AddReserver(zp::weak_ptr<zp::ITrolReserve>(r));
        stop = true;
    });
    int frames = 0;
    while (!stop.load() || frames < 20) {
        Cycle(labeller);
        labeller->FinishCollection(nullptr, nullptr);
        labeller->Purge();
        labeller->SetFrameTime(frames * 16);
        labeller->Place(nullptr, nullptr);
        EXPECT_EQ(labeller->GetSubmittedLabels().size(), 8u * KItemsPerComponent);
        EXPECT_FALSE(labeller->GetPlacedLabels().empty());
        ++frames;
    }
    adder.join();
    labeller->Place(nullptr, nullptr);
    EXPECT_EQ(reservers.back()->calls > 0, true);
}

TEST_F(LabellerThreadTest, ResizeDuringCollectionKeepsTheOldLabellerForItsJobs)
{
    for (int round = 0; round < 10; ++round) {
        zp::shared_ptr<NCLabeller> old = Make();
        Cycle(old);
        // The view is resized while the jobs may still run: it drops its reference at once.
        zp::weak_ptr<NCLabeller> watch(old);
        old.reset();
        zp::shared_ptr<NCLabeller> fresh = Make();
        fresh->FinishCollection(nullptr, nullptr);
        fresh->Place(nullptr, nullptr);
        EXPECT_TRUE(fresh->GetSubmittedLabels().empty());
        EXPECT_TRUE(fresh->GetHolders().empty());
        Cycle(fresh);
        fresh->FinishCollection(nullptr, nullptr);
        fresh->Place(nullptr, nullptr);
        EXPECT_EQ(fresh->GetSubmittedLabels().size(), 8u * KItemsPerComponent);
        EXPECT_EQ(fresh->GetHolders().size(), 8u);
        fresh.reset();
        // The old labeller's jobs end on their own; nothing waits for them here but the pool.
        for (int spin = 0; spin < 100000 && !watch.expired(); ++spin)
            std::this_thread::yield();
        EXPECT_TRUE(watch.expired());
    }
}

} // namespace
} // namespace zptest
