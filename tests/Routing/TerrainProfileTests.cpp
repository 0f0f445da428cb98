// The terrain profile: sampling links, statistics, climb counting, cutting and joining, the
// stored form, climb and descent between distances, steep and climb sections.

#include "PlatformFixture.h"

#include "Routing/Description/TerrainProfile.h"
#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Helpers/RoutingParameters.h"

#include "Platform/IO/MemStream.h"

#include <cstring>
#include <gtest/gtest.h>

#include <vector>

using namespace zp;

namespace {

using TerrainProfileTest = zptest::PlatformTest;

// A finished profile of the given samples, step metres apart (one link of their length).
void Fill(CTerrainProfile& p, const std::vector<float>& samples)
{
    std::vector<float> points;
    for (size_t i = 0; i < samples.size(); ++i) {
        points.push_back(samples[i]);
        points.push_back(static_cast<float>(i * p.GetStep()));
    }
    const uint32 length = static_cast<uint32>((samples.size() - 1) * p.GetStep());
    p.AddSamples(length, 0.0, 100.0, points.data(), static_cast<uint32>(samples.size()));
    p.Finish();
}

std::vector<float> Samples(const CTerrainProfile& p)
{
    std::vector<float> out;
    for (uint64 i = 0; i < p.GetSamples().size(); ++i)
        out.push_back(p.GetSamples()[i]);
    return out;
}

TEST_F(TerrainProfileTest, ClimbCountingUsesTheThresholdUntilTheEnd)
{
    CTerrainProfile p(10, 5.0f);
    const float points[8] = {100, 0, 103, 10, 106, 20, 108, 30};
    p.AddSamples(30, 0.0, 100.0, points, 4);
    EXPECT_EQ(p.GetTotalUp(), 6.0f); // one climb counted at 106
    p.Finish();
    EXPECT_EQ(Samples(p), (std::vector<float>{100, 103, 106, 108}));
    EXPECT_EQ(p.GetTotalUp(), 8.0f);
    EXPECT_EQ(p.GetTotalDown(), 0.0f);
    // The final sample counts for the highest point, as after reading a stored profile.
    EXPECT_EQ(p.GetMaxIndex(), 3u);
    EXPECT_EQ(p.GetMaxElevation(), 108.0f);
    p.RecomputeStatistics();
    EXPECT_EQ(p.GetMaxIndex(), 3u);
    EXPECT_EQ(p.GetTotalUp(), 8.0f);
}

TEST_F(TerrainProfileTest, AllNegativeProfileStillHasAMaximum)
{
    CTerrainProfile p(10, 1.0f);
    Fill(p, {-20, -5, -30, -12});
    EXPECT_EQ(p.GetMaxElevation(), -5.0f);
    EXPECT_EQ(p.GetMaxIndex(), 1u);
    EXPECT_EQ(p.GetMinElevation(), -30.0f);
    EXPECT_EQ(p.GetMinIndex(), 2u);
    p.RecomputeStatistics();
    EXPECT_EQ(p.GetMaxElevation(), -5.0f);
    EXPECT_EQ(p.GetTotalUp(), 15.0f + 18.0f);
    EXPECT_EQ(p.GetTotalDown(), 25.0f);
}

TEST_F(TerrainProfileTest, ShortRoutesAndJoinedLinksKeepTheGrid)
{
    CTerrainProfile shortRoute(100, 1.0f);
    const float flat[4] = {50, 0, 60, 40};
    shortRoute.AddSamples(40, 0.0, 100.0, flat, 2);
    shortRoute.Finish();
    EXPECT_EQ(Samples(shortRoute), (std::vector<float>{50, 60}));

    // 130 m then 100 m with a 50 m step: the second link's first sample lies 20 m into it.
    CTerrainProfile p(50, 1.0f);
    const float first[4] = {0, 0, 130, 130};
    const float second[4] = {130, 0, 230, 100};
    p.AddSamples(130, 0.0, 100.0, first, 2);
    EXPECT_EQ(p.GetSampleOffset(), 20u);
    p.AddSamples(100, 0.0, 100.0, second, 2);
    p.Finish();
    EXPECT_EQ(Samples(p), (std::vector<float>{0, 50, 100, 150, 200, 230}));
    EXPECT_EQ(p.GetTotalLength(), 230u);
}

TEST_F(TerrainProfileTest, CutDropsDrivenSamples)
{
    CTerrainProfile p(10, 1.0f);
    Fill(p, {1, 2, 3, 4, 5, 6});
    p.Cut(50, 30); // two steps driven
    EXPECT_EQ(Samples(p), (std::vector<float>{3, 4, 5, 6}));
    EXPECT_EQ(p.GetSampleOffset(), 0u);
    EXPECT_EQ(p.GetTotalLength(), 30u);
    p.Cut(30, 25);
    EXPECT_EQ(p.GetSampleOffset(), 5u);
    EXPECT_EQ(p.GetSamples().size(), 4u);
    EXPECT_EQ(p.GetMinElevation(), 3.0f);
}

TEST_F(TerrainProfileTest, AppendJoinsTheRestOfTheRoute)
{
    CTerrainProfile head(10, 1.0f), rest(10, 1.0f);
    Fill(head, {0, 10, 20});  // 20 m
    Fill(rest, {20, 30, 40}); // 20 m from the end of head
    head.Append(rest);
    EXPECT_EQ(Samples(head), (std::vector<float>{0, 10, 20, 30, 40}));
    EXPECT_EQ(head.GetTotalLength(), 40u);
    EXPECT_EQ(head.GetMaxElevation(), 40.0f);
}

TEST_F(TerrainProfileTest, StoredFormIsZigzagVarintsOfCentimetres)
{
    BinMem stream;
    {
        CTerrainProfile r(10, 1.0f);
        Fill(r, {100.0f, 100.5f, 99.0f});
        ASSERT_TRUE(r.Serialize(stream));
    }
    // 10000 -> 20000, 50 -> 100, -150 -> 299.
    const std::vector<uint8> expected = {0xA0, 0x9C, 0x01, 0x64, 0xAB, 0x02};
    ASSERT_EQ(stream.GetSize(), int64(expected.size()));
    stream.SeekStart();
    std::vector<uint8> bytes(expected.size());
    ASSERT_EQ(stream.Read(bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(bytes, expected);

    stream.SeekStart();
    CTerrainProfile q(10, 1.0f);
    ASSERT_TRUE(q.Deserialize(stream, 20));
    EXPECT_EQ(Samples(q), (std::vector<float>{100.0f, 100.5f, 99.0f}));
    EXPECT_EQ(q.GetTotalLength(), 20u);
    EXPECT_EQ(q.GetMaxIndex(), 1u);

    // Nothing to read, or a first varint cut short: refused.
    BinMem empty;
    CTerrainProfile none(10, 1.0f);
    EXPECT_FALSE(none.Deserialize(empty, 0));
    BinMem cut;
    const uint8 partial = 0xA0;
    cut.Write(&partial, 1);
    cut.SeekStart();
    EXPECT_FALSE(none.Deserialize(cut, 0));
}

TEST_F(TerrainProfileTest, StoredHeightsSurviveRepeatedRoundTrips)
{
    // Heights that are not whole centimetres in binary (101.6 is 10159.99... cm) come back as
    // the same float however often the profile is stored and read.
    const std::vector<float> heights = {101.6f, -3.7f, 0.29f, 2471.13f};
    CTerrainProfile p(10, 1.0f);
    Fill(p, heights);
    BinMem first;
    ASSERT_TRUE(p.Serialize(first));
    for (int round = 0; round < 3; ++round) {
        first.SeekStart();
        CTerrainProfile q(10, 1.0f);
        ASSERT_TRUE(q.Deserialize(first, 30));
        EXPECT_EQ(Samples(q), heights) << "round " << round;
        BinMem again;
        ASSERT_TRUE(q.Serialize(again));
        ASSERT_EQ(again.GetSize(), first.GetSize());
        EXPECT_EQ(0, std::memcmp(again.GetData(), first.GetData(), size_t(first.GetSize())));
    }
}

TEST_F(TerrainProfileTest, UpDownBetweenAnswersNoValueOutsideTheSamples)
{
    CTerrainProfile p(10, 0.5f);
    Fill(p, {0, 10, 5, 15}); // 30 m, plus the repeated last sample
    const auto whole = p.GetUpDownBetween(0, 30);
    EXPECT_FLOAT_EQ(whole.first, 20.0f);
    EXPECT_FLOAT_EQ(whole.second, 5.0f);
    const auto part = p.GetUpDownBetween(5, 15);
    EXPECT_FLOAT_EQ(part.first, 5.0f);
    EXPECT_FLOAT_EQ(part.second, 2.5f);
    struct Case
    {
        uint32 from, to;
    } outside[] = {{0, 0}, {0, 41}, {20, 10}};
    for (const Case& c : outside) {
        const auto r = p.GetUpDownBetween(c.from, c.to);
        EXPECT_EQ(r.first, -1.0f) << c.from << ".." << c.to;
        EXPECT_EQ(r.second, -1.0f);
    }
}

// Steep sections from the gradients; a window of one step leaves them unsmoothed.
TEST_F(TerrainProfileTest, SteepSectionsFollowTheBandsWithMargins)
{
    struct Case
    {
        std::vector<float> gradients;
        std::vector<float> boundaries;
        uint32 windowM;
        std::vector<std::pair<uint32, uint32>> expected;
    } cases[] = {
        {{2, 3.5f, 3.9f, 6.5f, 4.5f}, {3, 6}, 10, {{0, 0}, {30, 2}, {40, 1}}},
        {{2, 3.5f, 3.9f, 6.5f, 5.5f}, {3, 6}, 10, {{0, 0}, {30, 2}}},
        {{-10, -4.5f}, {-5, 5}, 10, {{0, 0}}},
        {{-10, 20}, {}, 10, {{0, 0}}},
        // Window of four steps: the means of 0..1, 0..2, 0..3, 1..3 (the last value excluded).
        {{0, 0, 12, 12, 12}, {5}, 40, {{0, 0}, {20, 1}}},
    };
    for (const Case& c : cases) {
        CTerrainProfile p(10, 1.0f);
        std::vector<float> samples = {0.0f};
        for (float g : c.gradients)
            samples.push_back(samples.back() + g / 10.0f);
        Fill(p, samples);
        vector<float> bounds;
        for (float b : c.boundaries)
            bounds.push_back(b);
        std::vector<std::pair<uint32, uint32>> got;
        for (const TSteepSection& s : p.GetSteepSections(bounds, c.windowM))
            got.push_back({s.nStart, s.nBand});
        EXPECT_EQ(got, c.expected) << c.gradients.size() << " gradients";
    }
}

TEST_F(TerrainProfileTest, ClimbSectionsNeedTheWindowGradientAndLength)
{
    CDefRoutingParams defaults; // the built-in climb criteria
    const IRoutingParameters& params = defaults;
    const IRoutingParameters::TClimbCategParams& car = params.GetCarParams().climbCateg;
    ASSERT_GT(car.arrCriteria.size(), 0u);
    // A long steady climb well above the threshold gradient over flat ground on both sides.
    const uint32 step = 10;
    const uint32 climbSteps = (car.uiWindowLength * 4) / step + 4;
    const float rise = static_cast<float>(car.uiMinGrade + 10) * step / 100.0f;
    std::vector<float> samples(20, 0.0f);
    for (uint32 i = 0; i < climbSteps; ++i)
        samples.push_back(samples.back() + rise);
    samples.insert(samples.end(), 20, samples.back());
    CTerrainProfile p(step, 1.0f);
    Fill(p, samples);
    const vector<TClimbSection>* sections = p.GetClimbSections(params, 0);
    ASSERT_NE(sections, nullptr);
    ASSERT_EQ(sections->size(), 1u);
    const TClimbSection& s = (*sections)[0];
    EXPECT_GE(s.nStart, 190u);
    EXPECT_LE(s.nStart, 200u);
    EXPECT_GT(s.nEnd - s.nStart, car.uiWindowLength);
    EXPECT_NEAR(s.fGradient, car.uiMinGrade + 10.0f, 2.0f);
    EXPECT_EQ(p.GetClimbSections(params, 0), sections); // made once
    // A flat profile has none; an unknown mode gives an empty list.
    EXPECT_EQ(p.GetClimbSections(params, 2)->size(), 1u); // still the list of the first call
    CTerrainProfile flat(step, 1.0f);
    Fill(flat, std::vector<float>(100, 5.0f));
    EXPECT_EQ(flat.GetClimbSections(params, 9)->size(), 0u);
}

// Window of three samples (30 m), threshold 5 %: ten flat samples, ten rising 60 cm (6 %) each,
// ten flat. The window's mean reaches 6 % at sample 12 (100 m, the first full window of rises)
// and falls to 4 % at sample 20, where the rises up to the last one above 50 cm are dropped.
TEST_F(TerrainProfileTest, ClimbSectionOpensAndClosesWithTheWindowMean)
{
    IRoutingParameters::TClimbCategParams params;
    params.uiWindowLength = 30;
    params.uiMinGrade = 5;
    params.arrCriteria.push_back({200, 3, 1}); // too long for this climb
    params.arrCriteria.push_back({50, 5, 7});
    std::vector<float> samples(10, 0.0f);
    for (int i = 0; i < 10; ++i)
        samples.push_back(samples.back() + 0.6f);
    samples.insert(samples.end(), 10, samples.back());
    CTerrainProfile p(10, 1.0f);
    Fill(p, samples);
    vector<TClimbSection> sections;
    ASSERT_TRUE(p.ComputeClimbSections(params, sections));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].nStart, 100u);
    EXPECT_EQ(sections[0].nEnd, 200u);
    EXPECT_NEAR(sections[0].fGradient, 5.4f, 1e-3f);
    EXPECT_EQ(sections[0].nCategory, 7u);

    // The same climb with a threshold of 7 % opens nothing; a category needing 6 % takes none.
    params.uiMinGrade = 7;
    sections.clear();
    ASSERT_TRUE(p.ComputeClimbSections(params, sections));
    EXPECT_EQ(sections.size(), 0u);
    params.uiMinGrade = 5;
    params.arrCriteria[1].uiMinGrade = 6;
    ASSERT_TRUE(p.ComputeClimbSections(params, sections));
    EXPECT_EQ(sections.size(), 0u);
}

} // namespace
