// The process-wide routing parameters: sharing and re-creation of the instance, loading from the
// resource folder, the failure line, and the answers read from the loaded store.

#include "LogCapture.h"
#include "PlatformFixture.h"
#include "WireWriter.h"

#include "Routing/Helpers/RoutingParamStore.h"
#include "Routing/Helpers/TrafficAndRoutingParameters.h"
#include "Routing/Helpers/TrafficParams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace zp;
using zptest::Wire;

namespace {

const char KFailLine[] = "<TrafficAndRoutingParams><LoadResouce> Decode fail !";

class RoutingParamsAccessTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("routing-params-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir / "Data" / "Res");
        const std::string dir = m_dir.string();
        const std::u16string wide(dir.begin(), dir.end());
        ASSERT_TRUE(CRoutingParams::SetTrafficResourceFolder(wide.c_str()));
    }
    void TearDown() override
    {
        CRoutingParams::SetTrafficResourceFolder(u"");
        // The traffic store lives until a traffic instance dies or a reload: each test starts
        // without stores.
        CTrafficParams::DropStore();
        CRoutingParams::DropStore();
        std::filesystem::remove_all(m_dir);
        zptest::PlatformTest::TearDown();
    }
    void WriteResource(const std::string& magic, const Wire& body)
    {
        std::ofstream out(m_dir / "Data" / "Res" / "Traffic.proto", std::ios::binary);
        out << magic;
        out.write(reinterpret_cast<const char*>(body.b.data()),
                  static_cast<std::streamsize>(body.b.size()));
    }
    std::filesystem::path m_dir;
};

} // namespace

TEST_F(RoutingParamsAccessTest, PathIsTheFolderWithSlashes)
{
    const StringW path = CRoutingParams::GetTrafficResourcePath();
    const std::string want = m_dir.string() + "/Data/Res/Traffic.proto";
    EXPECT_EQ(std::u16string(path.GetPtr()), std::u16string(want.begin(), want.end()));
}

TEST_F(RoutingParamsAccessTest, InstanceIsSharedLoadedOnceAndRecreated)
{
    WriteResource("t39traffic", Wire().Begin().Len(4, Wire().U(21, 99).U(7, 701)).End());
    zptest::ClearCapture();
    shared_ptr<CRoutingParams> a = CRoutingParams::GetInstance();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetMaxCarSpeed(), 99u);
    EXPECT_EQ(a->GetNoThroughTrafficZonePenalty(true, true), 701u);
    EXPECT_EQ(a->GetNoThroughTrafficZonePenalty(false, false), 20u);
    // A changed file is not read again while an instance lives.
    WriteResource("t39traffic", Wire().Begin().Len(4, Wire().U(21, 55)).End());
    shared_ptr<CRoutingParams> b = CRoutingParams::GetInstance();
    EXPECT_EQ(b.get(), a.get());
    EXPECT_EQ(b->GetMaxCarSpeed(), 99u);
    a.reset();
    b.reset();
    shared_ptr<CRoutingParams> c = CRoutingParams::GetInstance();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->GetMaxCarSpeed(), 55u); // a new instance with a new store
    EXPECT_TRUE(zptest::LinesWith(KFailLine).empty());
}

TEST_F(RoutingParamsAccessTest, ForeignFileGivesOneLineAndTheInitialValues)
{
    struct Case
    {
        const char* name;
        std::string magic;
    };
    const Case cases[] = {{"wrong magic", "t39traffix"}, {"short file", "t39"}};
    for (const Case& c : cases) {
        WriteResource(c.magic, Wire().Begin().End());
        zptest::ClearCapture();
        shared_ptr<CRoutingParams> p = CRoutingParams::GetInstance();
        ASSERT_TRUE(p) << c.name;
        EXPECT_EQ(zptest::LinesWith(KFailLine).size(), 1u) << c.name;
        EXPECT_EQ(p->GetMaxCarSpeed(), 120u) << c.name;
        EXPECT_EQ(p->GetTrackParams().uiSearchDistance, 20u) << c.name; // seeded
        EXPECT_EQ(p->GetCarParams().maxDist.uiMaxLegDistance, 4294967295u) << c.name;
    }
}

TEST_F(RoutingParamsAccessTest, AnswersFromTheStore)
{
    const Wire profile = Wire().Str(1, "BP_Road").U(2, 33);
    const Wire rides = Wire().Len(1, Wire().Str(1, "car").U(4, 4)).U(2, 12);
    WriteResource("t39traffic", Wire()
                                    .Begin()
                                    .Len(4, Wire()
                                                .U(1, 41)
                                                .U(2, 42)
                                                .U(5, 11)
                                                .Len(12, Wire().Len(4, profile))
                                                .Len(17, Wire().U(2, 77)))
                                    .Len(5, rides)
                                    .End());
    shared_ptr<CRoutingParams> p = CRoutingParams::GetInstance();
    ASSERT_TRUE(p);
    struct Case
    {
        bool shortest;
        uint32 links;
        uint32 want;
    };
    const Case cases[] = {{true, 4, 41},    {false, 4, 42},   {true, 1, 11},
                          {false, 1, 1200}, {true, 2, 30000}, {false, 2, 1600}};
    for (const Case& c : cases)
        EXPECT_EQ(p->GetPenaltyForEnteringRestrictedLinks(c.shortest, c.links), c.want);
    zptest::ClearCapture();
    EXPECT_EQ(p->GetPenaltyForEnteringRestrictedLinks(true, 3), 4294967295u);
    EXPECT_EQ(zptest::LinesWith("CRoutingParams::GetPenaltyForEnteringRestrictedLinks").size(), 1u);
    EXPECT_EQ(p->GetBikeProfileParams(0).uiSpeed, 33u);
    EXPECT_EQ(p->GetBikeProfileParams(7).uiSpeed, 19u); // the built-in city profile
    EXPECT_EQ(CRoutingParams::GetAlarmRange(), 77u);
    EXPECT_EQ(CRoutingParams::GetValue65(), 5u);
    EXPECT_TRUE(CRoutingParams::GetValue5());
    EXPECT_EQ(CRoutingParams::GetWaypointDropDistanceThreshold(), 1.3f);
    EXPECT_EQ(CRoutingParams::GetLengthStepTable().size(), 5u);
    ASSERT_NE(CRoutingParams::GetRidesharingTopic("car"), nullptr);
    EXPECT_EQ(CRoutingParams::GetRidesharingTopic("car")->uiValue4, 4u);
    EXPECT_EQ(CRoutingParams::GetRidesharingTopic("bus"), nullptr);
    EXPECT_EQ(CRoutingParams::GetRidesharingValue2(), 12u);
    EXPECT_EQ(p->GetFerryBoardingTime(), 300u);
    EXPECT_EQ(p->GetSearchLimitFactor(), 2.0f);
}

TEST_F(RoutingParamsAccessTest, DroppedStoreIsBuiltAgainForTheNextInstance)
{
    WriteResource("t39traffic", Wire().Begin().Len(4, Wire().U(9, 17)).End());
    shared_ptr<CRoutingParams> p = CRoutingParams::GetInstance();
    ASSERT_TRUE(p);
    CRoutingParams::DropStore();
    EXPECT_EQ(p->GetFerryBoardingTime(), 300u); // construction value without a store
    EXPECT_TRUE(CRoutingParams::LoadResource());
    EXPECT_EQ(p->GetFerryBoardingTime(), 17u);
}
