// The track record's end step: delta-coded coordinates, centimetre altitudes, indices kept as
// stored, and truncated arrays refused.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/CoordinatesImpl.h"
#include "Engine/ApiImpl/TrackRecord.h"

#include "tev/ListValueTypes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tevImpl::CCoordinates;
using tevImpl::TTrackArrays;

class TrackRecordTest : public enginetest::SdkTest
{
protected:
    struct Decoded
    {
        bool ok = false;
        std::vector<CCoordinates> points;
        std::vector<int> indices;
    };
    static Decoded Decode(TTrackArrays arrays)
    {
        tev::List<tev::Coordinates> points;
        tev::List<int> indices;
        Decoded out;
        out.ok = tevImpl::TrackArraysToPoints(arrays, *points.Detach(), *indices.Detach());
        for (int32_t i = 0; i < points.Size(); ++i)
            out.points.emplace_back(*points.GetImpl()->At(i));
        for (int index : indices)
            out.indices.push_back(index);
        return out;
    }
};

TEST_F(TrackRecordTest, DecodeVectors)
{
    constexpr double u = 3200000.0;
    struct Case
    {
        const char* name;
        TTrackArrays arrays;
        std::vector<CCoordinates> points;
        std::vector<int> indices;
    };
    const Case cases[] = {
        {"deltas, no altitudes",
         {{100, 5, -5}, {200, 0, 10}, {}, {0, 2}},
         {{200 / u, 100 / u, 0}, {200 / u, 105 / u, 0}, {210 / u, 100 / u, 0}},
         {0, 2}},
        {"centimetre altitudes",
         {{0, 0}, {0, 0}, {1234, -34}, {}},
         {{0, 0, 12.34}, {0, 0, 12.0}},
         {}},
        {"indices are not accumulated",
         {{1, 1}, {1, 1}, {}, {0, 5, 9}},
         {{1 / u, 1 / u, 0}, {2 / u, 2 / u, 0}},
         {0, 5, 9}},
        {"one point", {{7}, {8}, {9}, {}}, {{8 / u, 7 / u, 0.09}}, {}},
    };
    for (const Case& c : cases) {
        const Decoded d = Decode(c.arrays);
        ASSERT_TRUE(d.ok) << c.name;
        ASSERT_EQ(c.points.size(), d.points.size()) << c.name;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(c.points[i].GetLatitude(), d.points[i].GetLatitude()) << c.name << i;
            EXPECT_DOUBLE_EQ(c.points[i].GetLongitude(), d.points[i].GetLongitude()) << c.name << i;
            EXPECT_DOUBLE_EQ(c.points[i].GetAltitude(), d.points[i].GetAltitude()) << c.name << i;
        }
        EXPECT_EQ(c.indices, d.indices) << c.name;
    }
}

TEST_F(TrackRecordTest, TruncatedArraysAreRefused)
{
    const TTrackArrays cases[] = {
        {{}, {}, {}, {0, 1}},            // no longitudes
        {{1, 2, 3}, {1, 2}, {}, {}},     // latitudes shorter
        {{1, 2, 3}, {1, 2, 3}, {5}, {}}, // altitudes present but shorter
    };
    for (const TTrackArrays& arrays : cases) {
        const Decoded d = Decode(arrays);
        EXPECT_FALSE(d.ok);
        EXPECT_TRUE(d.points.empty());
    }
}

TEST_F(TrackRecordTest, DeltasWrapAround)
{
    const Decoded d = Decode({{INT32_MAX, 1}, {0, 0}, {}, {}});
    ASSERT_TRUE(d.ok);
    EXPECT_DOUBLE_EQ(INT32_MIN / 3200000.0, d.points[1].GetLongitude());
}

} // namespace
