// Decoding the routing side of the parameters resource: framing, value kinds and their failures,
// seeding and completion around the decoded fields, bike profiles and ride-sharing topics.

#include "PlatformFixture.h"
#include "WireWriter.h"

#include "ParamsResourceDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zp;
using zptest::Wire;
using P = IRoutingParameters;

namespace {

class ParamsResourceTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_store = new TRoutingParamStore(CDefRoutingParams::GetInstance());
        ASSERT_NE(m_store, nullptr);
        ASSERT_TRUE(m_store->defaults);
    }
    void TearDown() override
    {
        delete m_store;
        zptest::PlatformTest::TearDown();
    }
    // "t39traffic" and the given body.
    bool Decode(const Wire& body)
    {
        std::vector<uint8> bytes{'t', '3', '9', 't', 'r', 'a', 'f', 'f', 'i', 'c'};
        bytes.insert(bytes.end(), body.b.begin(), body.b.end());
        BinMem mem(bytes.data(), bytes.size(), false);
        return TResDecoder::Decode(mem, *m_store, m_traffic);
    }
    // One group holding the routing message.
    bool DecodeRouting(const Wire& routing) { return Decode(Wire().Begin().Len(4, routing).End()); }
    static Wire Doubles(std::vector<double> v)
    {
        Wire w;
        for (double d : v)
            w.Raw(&d, 8);
        return w;
    }
    static std::vector<float> Vec(const vector<float>& v)
    {
        return std::vector<float>(v.begin(), v.end());
    }
    TRoutingParamStore* m_store = nullptr;
    TTrafficParamStore m_traffic;
};

} // namespace

TEST_F(ParamsResourceTest, EmptyGroupSeedsAndCompletes)
{
    m_store->uiFerryBoardingTime = 1;
    ASSERT_TRUE(Decode(Wire().Begin().End()));
    const TRoutingParamStore& s = *m_store;
    EXPECT_EQ(s.uiFerryBoardingTime, 1u); // not seeded
    EXPECT_EQ(s.track.uiSearchDistance, 20u);
    EXPECT_EQ(s.car.maxDist.uiMaxLegDistance, 4294967295u);
    ASSERT_EQ(s.profiles.size(), 1u);
    EXPECT_EQ(s.profiles[0].second.uiSpeed, 19u);
    EXPECT_EQ(s.lengthSteps.size(), 5u);
    EXPECT_EQ(s.car.climbCateg.arrCriteria.size(), 15u);
}

TEST_F(ParamsResourceTest, FramingFailures)
{
    struct Case
    {
        const char* name;
        Wire body;
    };
    const Case cases[] = {
        {"signature only", Wire()},
        {"no group start", Wire().Byte(0x08).Byte(0x01)},
        {"group not ended", Wire().Begin().Len(4, Wire().U(9, 5))},
        {"garbage after a group", Wire().Begin().End().Byte(0x05)},
        {"end tag inside a nested message", Wire().Begin().Len(4, Wire().Byte(0x04)).End()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(c.body)) << c.name;
    std::vector<uint8> wrong{'t', '3', '9', 't', 'r', 'a', 'f', 'f', 'i', 'x', 0x03, 0x04};
    BinMem mem(wrong.data(), wrong.size(), false);
    EXPECT_FALSE(TResDecoder::Decode(mem, *m_store, m_traffic));
}

// Each value kind right, with the wrong wire type, and the overlong varint; routing field 9 is
// uint32, track field 5 bool, track field 6 float, pedestrian field 2 a double kept as float.
TEST_F(ParamsResourceTest, ValueKinds)
{
    struct Case
    {
        const char* name;
        Wire routing;
        bool ok;
    };
    float f = 0.25f;
    const Case cases[] = {
        {"uint32", Wire().U(9, 4294967295u), true},
        {"uint32 as fixed32", Wire().Tag(9, 5).Raw(&f, 4), false},
        {"uint32 six bytes", Wire().Tag(9, 0).Raw("\xFF\xFF\xFF\xFF\x8F\x00", 6), false},
        {"bool", Wire().Len(15, Wire().U(5, 1)), true},
        {"bool as length", Wire().Len(15, Wire().Str(5, "x")), false},
        {"float", Wire().Len(15, Wire().F32(6, 0.25f)), true},
        {"float as double", Wire().Len(15, Wire().F64(6, 0.25)), false},
        {"double as float", Wire().Len(14, Wire().Len(1, Wire().F64(2, 0.125))), true},
        {"double as float given as float", Wire().Len(14, Wire().Len(1, Wire().F32(2, 0.125f))),
         false},
        {"message as varint", Wire().U(15, 3), false},
        {"unknown length field skipped", Wire().Str(99, "abc").U(21, 77), true},
        {"unknown group wire type", Wire().Tag(99, 3), false},
        {"unknown wire type 7", Wire().Tag(99, 7), false},
        {"zero-length message", Wire().Len(15, Wire()), true},
    };
    for (const Case& c : cases) {
        delete m_store;
        m_store = new TRoutingParamStore(CDefRoutingParams::GetInstance());
        EXPECT_EQ(DecodeRouting(c.routing), c.ok) << c.name;
    }
    delete m_store;
    m_store = new TRoutingParamStore(CDefRoutingParams::GetInstance());
    ASSERT_TRUE(DecodeRouting(Wire()
                                  .U(9, 4294967295u)
                                  .Len(15, Wire().U(5, 1).F32(6, 0.25f))
                                  .Len(14, Wire().Len(1, Wire().F64(2, 0.125)))
                                  .Str(99, "abc")
                                  .U(21, 77)));
    EXPECT_EQ(m_store->uiFerryBoardingTime, 4294967295u);
    EXPECT_TRUE(m_store->track.bValue5);
    EXPECT_EQ(m_store->track.fMinMatchRatio, 0.25f);
    EXPECT_EQ(m_store->track.uiSearchDistance, 20u); // seeded, then untouched
    EXPECT_EQ(m_store->pedestrian.fType22SpeedFactor, 0.125f);
    EXPECT_EQ(m_store->uiMaxCarSpeed, 77u);
}

TEST_F(ParamsResourceTest, FailedDecodeLeavesTheSeededDefaults)
{
    EXPECT_FALSE(DecodeRouting(Wire().Len(15, Wire().U(1, 99)).Tag(9, 5)));
    EXPECT_EQ(m_store->track.uiSearchDistance, 20u);
}

TEST_F(ParamsResourceTest, PackedListsAppendAcrossOccurrences)
{
    const Wire bike1 = Wire().Len(11, Doubles({-2, 0}));
    const Wire bike2 = Wire().Len(11, Doubles({2.5}));
    ASSERT_TRUE(DecodeRouting(Wire().Len(12, Wire().Len(3, bike1)).Len(12, Wire().Len(3, bike2))));
    EXPECT_EQ(Vec(m_store->bike.arrGrades), (std::vector<float>{-2, 0, 2.5f}));
    EXPECT_EQ(m_store->bike.arrGradeSpeedFactors.size(), 16u); // filled by the completion
}

TEST_F(ParamsResourceTest, BikeProfiles)
{
    float rolling[2] = {0.01f, 0.02f};
    const Wire group =
        Wire()
            .Len(3, Wire().F64(3, 0.33).F64(8, 0.77))
            .Len(4, Wire().Str(1, "EBP_City").U(2, 21).Len(3, Doubles({1, 0.5})).F32(7, 0.9f))
            .Len(4, Wire().Str(1, "Unknown").U(2, 12).Len(5, Wire().Raw(rolling, 8)).U(6, 7))
            .Len(4, Wire().Str(1, "BP_Mountain").F32(7, -1.0f));
    ASSERT_TRUE(DecodeRouting(Wire().Len(12, group)));
    const TRoutingParamStore& s = *m_store;
    ASSERT_EQ(s.profiles.size(), 3u);
    EXPECT_EQ(s.profiles[0].first, 2u);
    EXPECT_EQ(s.profiles[0].second.uiSpeed, 21u);
    EXPECT_EQ(Vec(s.profiles[0].second.arrSpeedClassFactors), (std::vector<float>{1, 0.5f}));
    EXPECT_EQ(s.profiles[0].second.arrRollingResistance.size(), 9u); // the city profile's
    EXPECT_EQ(s.profiles[0].second.uiValue6, 60u);
    EXPECT_EQ(std::vector<float>(s.profiles[0].second.arrStreetClassFactors,
                                 s.profiles[0].second.arrStreetClassFactors + 5),
              (std::vector<float>{0.9f, 0, 0, 0, 0.77f}));
    EXPECT_EQ(s.profiles[1].first, 0u); // an unknown name leaves the new element's kind
    EXPECT_EQ(Vec(s.profiles[1].second.arrRollingResistance), (std::vector<float>{0.01f, 0.02f}));
    EXPECT_EQ(s.profiles[1].second.uiValue6, 7u);
    EXPECT_TRUE(s.profiles[1].second.arrSpeedClassFactors.empty());
    EXPECT_EQ(s.profiles[2].first, 3u);
    EXPECT_EQ(s.profiles[2].second.arrStreetClassFactors[0], 0.33f); // -1 means not given
    EXPECT_EQ(s.profiles[2].second.uiValue6, 120u);
}

TEST_F(ParamsResourceTest, ProfileNamesToKinds)
{
    struct Case
    {
        const char* name;
        uint32 kind;
    };
    const Case cases[] = {{"BP_Road", 0}, {"EBP_Road", 0}, {"BP_Cross", 1},    {"EBP_Cross", 1},
                          {"BP_City", 2}, {"EBP_City", 2}, {"BP_Mountain", 3}, {"EBP_Mountain", 3},
                          {"bp_city", 9}, {"", 9},         {"EBP_City ", 9}};
    for (const Case& c : cases) {
        StringA name;
        name.Set(c.name);
        uint32 kind = 9;
        TResDecoder::ProfileKindFromName(name, kind);
        EXPECT_EQ(kind, c.kind) << c.name;
    }
}

TEST_F(ParamsResourceTest, CriteriaLengthStepsAndTopics)
{
    const Wire climb = Wire()
                           .Len(1, Wire().U(1, 100).U(2, 1).U(3, 4))
                           .Len(1, Wire().U(1, 200).U(2, 2).U(3, 0))
                           .U(2, 600);
    const Wire routing = Wire()
                             .Len(13, Wire().Len(1, Wire().U(1, 90).Len(2, climb)))
                             .Len(19, Wire().U(1, 9000).U(2, 3))
                             .Len(19, Wire().U(1, 10).U(2, 4))
                             .Len(17, Wire().U(14, 5).F64(10, 2.5).U(65, 6));
    const Wire rides = Wire()
                           .Len(1, Wire().Str(1, "a").Str(2, "first").U(4, 1))
                           .Len(1, Wire().Str(1, "a").Str(2, "second").U(4, 2))
                           .U(3, 8);
    ASSERT_TRUE(Decode(Wire().Begin().Len(4, routing).Len(5, rides).End()));
    const TRoutingParamStore& s = *m_store;
    EXPECT_EQ(s.car.uiSpeed, 90u);
    EXPECT_EQ(s.car.climbCateg.uiWindowLength, 600u);
    ASSERT_EQ(s.car.climbCateg.arrCriteria.size(), 2u);
    EXPECT_EQ(s.car.climbCateg.arrCriteria[0].uiMinLength, 200u); // category 0 first
    ASSERT_EQ(s.lengthSteps.size(), 2u);
    EXPECT_EQ(s.lengthSteps[0].first, 10u);
    EXPECT_EQ(s.navigation.uiValue14, 5u);
    EXPECT_EQ(s.navigation.fWaypointDropDistanceThreshold, 2.5f);
    EXPECT_EQ(s.navigation.uiValue65, 6u);
    EXPECT_EQ(s.navigation.uiValue4, 100u); // untouched
    EXPECT_EQ(s.ridesharing.uiValue3, 8u);
    ASSERT_EQ(s.ridesharing.topics.size(), 1u);
    EXPECT_EQ(s.ridesharing.topics.begin()->second.strValue2.Compare("first"), 0);
}

TEST_F(ParamsResourceTest, TwoGroupsBackToBack)
{
    ASSERT_TRUE(Decode(Wire()
                           .Begin()
                           .Len(4, Wire().U(21, 100))
                           .End()
                           .Begin()
                           .Len(4, Wire().U(22 - 1, 110))
                           .End()));
    EXPECT_EQ(m_store->uiMaxCarSpeed, 110u);
    EXPECT_EQ(m_store->profiles.size(), 1u); // the completion adds the fallback profile once
}
