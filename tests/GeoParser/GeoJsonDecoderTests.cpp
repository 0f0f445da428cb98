// GeoJSON reader: delivery timing, progress, geometry kinds, the collection, failures.

#include "GeoTestSupport.h"

namespace geotest {
namespace {

class GeoJsonDecoderTest : public GeoTest
{
};

// A callback that records how many bytes of the feature list had opened when it was called is
// not available from outside; timing is checked through a refusal instead: refusing the first
// point cancels the parse before the third feature is read.
const char* const KThree = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"features":[{"geometry":{"coordinates":[9,9]}}]},
 "geometry":{"type":"Point","coordinates":[13.4,52.5,34.0]}},
{"type":"Feature","geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}},
{"type":"Feature","geometry":{"type":"LineString","coordinates":[1,2]}},
{"type":"Feature","geometry":null},
{"type":"Feature","geometry":{"type":"Point","coordinates":[10,20]}},
{"type":"Feature","geometry":{"type":"Point","coordinates":[200,20]}}
]})";

TEST_F(GeoJsonDecoderTest, PointsInInputOrder)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GeoJSON, KThree, Options(1, 1, 1, 1, 1, 1), r));
    auto points = r.Of(EGTPoint);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].point.coordinate.lon, 42880000);
    EXPECT_EQ(points[0].point.coordinate.lat, 168000000);
    EXPECT_FALSE(points[0].point.extra); // the third number is not used
    EXPECT_EQ(points[0].origin, 0);
    EXPECT_EQ(points[1].point.coordinate.lon, 3200000);
    EXPECT_EQ(points[1].point.coordinate.lat, 6400000);
    EXPECT_EQ(points[2].point.coordinate.lon, 32000000);
    EXPECT_EQ(points[2].point.coordinate.lat, 64000000);
    // The list comes last, as a waypoint list, with the same points and progress 100.
    ASSERT_EQ(r.events.back().kind, EGTWaypointList);
    EXPECT_EQ(r.events.back().points.size(), 3u);
    EXPECT_EQ(r.events.back().progress, 100);
    EXPECT_LT(points[0].progress, points[2].progress);
}

TEST_F(GeoJsonDecoderTest, EachFeatureArrivesWhenTheNextOpens)
{
    Recorder r;
    r.refuseAt = 0;
    std::string error;
    EXPECT_FALSE(DecodeText(GFT_GeoJSON, KThree, Options(0, 1, 0, 1, 0, 0), r, &error));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_NE(error.find("client cancelled parse via callback return value"), std::string::npos)
        << error;
    EXPECT_NE(error.find("#offset: "), std::string::npos);
}

TEST_F(GeoJsonDecoderTest, SingleFeatureAndLoneFeature)
{
    {
        Recorder r;
        ASSERT_TRUE(DecodeText(GFT_GeoJSON,
                               R"({"features":[{"geometry":{"coordinates":[1.5,2.5]}}]})",
                               Options(0, 0, 0, 1, 0, 0), r));
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].point.coordinate.lon, 4800000);
    }
    {
        Recorder r;
        ASSERT_TRUE(DecodeText(GFT_GeoJSON,
                               R"({"type":"Feature","geometry":{"coordinates":[1.5,2.5]}})",
                               Options(0, 1, 0, 1, 0, 0), r));
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].kind, EGTWaypointList);
        EXPECT_TRUE(r.events[0].points.empty());
    }
}

TEST_F(GeoJsonDecoderTest, ProgressFromTheGeometryOffset)
{
    // Progress is the bytes consumed when the geometry object opened (through its brace) over
    // the input size, truncated, and at least 1.
    struct Case
    {
        size_t geometryAt; // where "geometry" starts
        size_t size;
        int32 progress;
    } cases[] = {{40, 1000, 5}, {14, 10000, 1}, {500, 1000, 51}};
    for (const auto& c : cases) {
        std::string text = R"({"features":[{"geometry":{"coordinates":[1,2]}}]})";
        text.insert(14, std::string(c.geometryAt - 14, ' '));
        text.resize(c.size, ' ');
        Recorder r;
        ASSERT_TRUE(DecodeText(GFT_GeoJSON, text, Options(0, 0, 0, 1, 0, 0), r));
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].progress, c.progress) << c.geometryAt;
    }
}

TEST_F(GeoJsonDecoderTest, TruncatedInputKeepsWhatWasDelivered)
{
    const std::string text = KThree;
    Recorder r;
    std::string error;
    EXPECT_FALSE(DecodeText(GFT_GeoJSON, text.substr(0, text.find("[10,20]")),
                            Options(0, 0, 0, 1, 0, 0), r, &error));
    EXPECT_EQ(r.events.size(), 2u);
    EXPECT_NE(error.find("#offset: "), std::string::npos) << error;
}

} // namespace
} // namespace geotest
