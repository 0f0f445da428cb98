// The online data storage on a temporary data root: folder and marker, measuring only the
// listed extensions, the size limit and free-space clean-ups (claimed files first, oldest first,
// in paused slices), waiting for space and resuming. Free space comes from a fake probe, the data
// providers are a recording fake, the main thread's clock is fake.

#include "ControllerTestSupport.h"

#include "Engine/Sdk/Online/OnlineDataStorage.h"

#include <fstream>
#include <map>

using namespace tevImpl;
using namespace online_test;

namespace {

std::atomic<uint64_t> g_Free{1ull << 30};

uint64_t FakeFree(const zp::StringW&)
{
    return g_Free.load();
}

class FakeProviders : public IStorageProviders
{
public:
    void CollectStorageExtensions(zp::vector<zp::StringW>& out) override
    {
        out.push_back(zp::StringW(u"mvt"));
    }
    int64_t QueryStorageFile(const zp::StringW& path) override
    {
        auto it = m_Claimed.find(Name(path));
        return it == m_Claimed.end() ? -1 : it->second;
    }
    TCleanResult CleanStorageFile(const zp::StringW& path, double, uint32_t) override
    {
        m_Offered.push_back(Name(path));
        TCleanResult r;
        if (m_PauseOnce) {
            m_PauseOnce = false;
            r.m_Code = 2;
            return r;
        }
        const bool claimed = m_Claimed.count(Name(path)) != 0;
        r.m_Code = claimed ? 1 : 0;
        r.m_Value = 0xFFFFFFFFu;
        return r;
    }
    bool IsBusy() override
    {
        const bool busy = m_BusyOnce;
        m_BusyOnce = false;
        return busy;
    }
    void RequestCacheCleanUp(int32_t) override { ++m_CacheCleanUps; }

    static std::string Name(const zp::StringW& path)
    {
        const std::string p = zp::StringA(path).GetPtr();
        return p.substr(p.rfind('/') + 1);
    }

    std::map<std::string, int64_t> m_Claimed;
    std::vector<std::string> m_Offered;
    bool m_BusyOnce = false;
    bool m_PauseOnce = false;
    int m_CacheCleanUps = 0;
};

class StorageTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(false);
        g_Free.store(1ull << 30);
        m_Controller =
            COnlineServicesController::Create(nullptr, TServicesListEndpoints(), &m_Poster);
        m_Controller->SetOffboardListener(&m_Offboard);
        m_Hooks.m_Providers = &m_Providers;
        m_Hooks.m_Poster = &m_Poster;
        m_Hooks.m_Probe.m_FreeSpace = &FakeFree;
        m_Hooks.m_Controller = m_Controller.get();
        m_Hooks.m_LimitKiB = [this]() { return m_LimitKiB; };
        m_Hooks.m_RefreshMapViews = [this]() { ++m_Refreshes; };
        m_Tiles = m_root / "Data/Temporary/Tiles";
        zptest::fs::create_directories(m_Tiles);
    }
    void TearDown() override
    {
        m_Storage.reset();
        m_Controller.reset();
        zptest::NetTest::TearDown();
    }
    void Make() { m_Storage = std::make_unique<COnlineDataStorage>(m_Hooks); }
    // A file of size bytes, last written hoursAgo hours ago.
    void File(const std::string& name, size_t size, int hoursAgo)
    {
        std::ofstream(m_Tiles / name, std::ios::binary) << std::string(size, 'x');
        zptest::fs::last_write_time(m_Tiles / name, zptest::fs::file_time_type::clock::now() -
                                                        std::chrono::hours(hoursAgo));
    }
    bool Exists(const std::string& name) { return zptest::fs::exists(m_Tiles / name); }
    // Runs what the main thread has, then the scan, then what the scan posted.
    void Settle()
    {
        m_Poster.RunDue();
        m_Storage->WaitForScan();
        m_Poster.RunDue();
    }
    bool StorageFull()
    {
        return m_Controller->GetRegistry().GetServiceRestrictions(2) & KRestrictStorageFull;
    }

    FakePoster m_Poster;
    RecordingOffboard m_Offboard;
    FakeProviders m_Providers;
    zp::shared_ptr<COnlineServicesController> m_Controller;
    TStorageHooks m_Hooks;
    std::unique_ptr<COnlineDataStorage> m_Storage;
    int32_t m_LimitKiB = 0;
    int m_Refreshes = 0;
    zptest::fs::path m_Tiles;
};

TEST_F(StorageTest, InitChoosesTheTilesFolderAndMeasuresOnlyListedFiles)
{
    File("a.tile", 3072, 1);
    File("b.mvt", 4096, 1);
    File("c.txt", 5000, 1);
    File("noext", 7000, 1);
    Make();
    m_Controller->GetRegistry().SetStorageFull(true);
    ASSERT_TRUE(m_Storage->Init(true));
    const std::string path = zp::StringA(m_Storage->GetPath()).GetPtr();
    EXPECT_EQ(m_Tiles.string() + "/", path);
    EXPECT_TRUE(Exists("marked"));
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
    EXPECT_FALSE(StorageFull());
    EXPECT_EQ(u"Data/Temporary/Tiles/",
              std::u16string(m_Storage->GetRelativeStoragePath().GetPtr()));
    EXPECT_TRUE(m_Storage->Init(true)); // a second Init changes nothing
    EXPECT_EQ(path, zp::StringA(m_Storage->GetPath()).GetPtr());

    Settle();
    EXPECT_EQ(std::vector<int>{7}, m_Offboard.Sizes()); // 3 + 4 KiB: not the other files
    m_Storage->CheckStorage(false);
    Settle();
    EXPECT_EQ(std::vector<int>{7}, m_Offboard.Sizes()); // the same size is not told again
    EXPECT_TRUE(Exists("c.txt") && Exists("noext"));
}

TEST_F(StorageTest, LimitCleanUpOffersClaimedFilesFirstThenTheOldest)
{
    File("new.tile", 1024, 1);
    File("claimed.mvt", 2048, 2);
    File("old.tile", 1024, 3);
    File("other.txt", 9000, 4);
    m_Providers.m_Claimed["claimed.mvt"] = 6144;
    Make();
    ASSERT_TRUE(m_Storage->Init(false));
    Settle();
    EXPECT_EQ(std::vector<int>{8}, m_Offboard.Sizes()); // 1 + 6 (claimed size) + 1 KiB

    m_LimitKiB = 1;
    m_Storage->CheckStorage(true);
    Settle();
    EXPECT_EQ((std::vector<std::string>{"claimed.mvt", "old.tile", "new.tile"}),
              m_Providers.m_Offered);
    EXPECT_TRUE(Exists("claimed.mvt")); // its provider freed it
    EXPECT_FALSE(Exists("old.tile") || Exists("new.tile"));
    EXPECT_TRUE(Exists("other.txt"));
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
    EXPECT_FALSE(StorageFull());
    EXPECT_EQ(1, m_Refreshes);
    m_Poster.RunDue();
    EXPECT_EQ((std::vector<int>{8, 4}), m_Offboard.Sizes()); // less the 4 KiB on disk freed
    EXPECT_EQ(1u, zptest::LinesWith("Begin storage clean-up").size());
}

TEST_F(StorageTest, LowSpaceCleansUpWaitsForSpaceAndResumes)
{
    File("a.tile", 2048, 1);
    g_Free.store(KStorageFloor);
    Make();
    ASSERT_TRUE(m_Storage->Init(false));
    Settle();
    m_Storage->TimerEvent(); // exactly the floor: no clean-up
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
    EXPECT_EQ(0, m_Providers.m_CacheCleanUps);

    g_Free.store(KStorageFloor - 1);
    m_Storage->TimerEvent();
    EXPECT_EQ(1, m_Providers.m_CacheCleanUps);
    EXPECT_EQ(COnlineDataStorage::ModeReadOnly, m_Storage->GetMode());
    EXPECT_TRUE(StorageFull());
    int32_t error = 0;
    m_Controller->GetRegistry().SetServiceRestriction(2, KRestrictNotConnected, false);
    EXPECT_FALSE(m_Controller->GetRegistry().CheckService(2, &error));
    EXPECT_EQ(-9, error);
    Settle();
    EXPECT_FALSE(Exists("a.tile"));
    EXPECT_EQ(COnlineDataStorage::ModeWaitForSpace, m_Storage->GetMode());
    EXPECT_EQ(std::vector<int>{tev::IOffboardListener::NeedMoreDiskSpace}, m_Offboard.Disabled());
    EXPECT_TRUE(StorageFull());

    g_Free.store(KStorageFloor);
    m_Storage->TimerEvent(); // not strictly above: still waiting
    EXPECT_EQ(COnlineDataStorage::ModeWaitForSpace, m_Storage->GetMode());
    g_Free.store(KStorageFloor + 1);
    m_Storage->TimerEvent();
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
    EXPECT_FALSE(StorageFull());
    EXPECT_EQ(1, m_Refreshes);
}

TEST_F(StorageTest, CleanUpSlicesPauseWhileProvidersAreBusy)
{
    File("a.tile", 1024, 2);
    File("b.tile", 1024, 1);
    Make();
    ASSERT_TRUE(m_Storage->Init(false));
    Settle();
    m_Providers.m_BusyOnce = true;
    m_Storage->CleanUp(); // posted: any thread may ask
    Settle();
    EXPECT_EQ(std::vector<int64_t>{50}, m_Poster.Pending());
    EXPECT_TRUE(m_Providers.m_Offered.empty());
    m_Providers.m_PauseOnce = true; // the first file's provider asks for a pause
    m_Poster.Advance(50);
    EXPECT_EQ((std::vector<std::string>{"a.tile"}), m_Providers.m_Offered);
    EXPECT_TRUE(Exists("a.tile"));
    m_Poster.Advance(50);
    EXPECT_EQ((std::vector<std::string>{"a.tile", "a.tile", "b.tile"}), m_Providers.m_Offered);
    EXPECT_FALSE(Exists("a.tile") || Exists("b.tile"));
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
}

TEST_F(StorageTest, WithoutDataProvidersNothingIsScannedAndLowSpaceStillResumes)
{
    File("a.tile", 1024, 1);
    m_Hooks.m_Providers = nullptr;
    Make();
    ASSERT_TRUE(m_Storage->Init(false));
    Settle();
    EXPECT_TRUE(m_Offboard.Sizes().empty());
    g_Free.store(KStorageFloor - 1);
    m_Storage->TimerEvent();
    EXPECT_TRUE(StorageFull());
    EXPECT_TRUE(Exists("a.tile"));
    // Nothing can be freed: the storage waits for space instead of staying read-only.
    EXPECT_EQ(COnlineDataStorage::ModeWaitForSpace, m_Storage->GetMode());
    g_Free.store(KStorageFloor + 1);
    m_Storage->TimerEvent();
    EXPECT_EQ(COnlineDataStorage::ModeReadWrite, m_Storage->GetMode());
    EXPECT_FALSE(StorageFull());
}

} // namespace
