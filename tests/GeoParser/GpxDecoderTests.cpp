// GPX reader: passes and their order, details and their carry-over, refusals, malformed input.

#include "GeoTestSupport.h"

namespace geotest {
namespace {

class GpxDecoderTest : public GeoTest
{
};

const char* const KTwoTracks = R"(<?xml version="1.0"?>
<gpx version="1.1">
<wpt lat="1" lon="2"><name>W1</name></wpt>
<trk><name>A</name>
 <trkseg><trkpt lat="47.5" lon="-122.25"/><trkpt lat="47.6" lon="-122.2"/></trkseg>
 <trkseg><trkpt lat="47.7" lon="-122.1"/></trkseg>
</trk>
<trk><trkseg><trkpt lat="10" lon="20"/></trkseg><trkseg><trkpt lat="11" lon="21"/></trkseg></trk>
<wpt lat="3" lon="4"/>
<rte><rtept lat="5" lon="6"/></rte>
</gpx>
)";

TEST_F(GpxDecoderTest, TracksCollectAllSegments)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GPX, KTwoTracks, Options(0, 1, 0, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].kind, EGTTrack);
    EXPECT_EQ(r.events[0].recordType, 3);
    ASSERT_EQ(r.events[0].points.size(), 3u);
    EXPECT_EQ(r.events[0].points[0].coordinate.lat, 152000000);
    EXPECT_EQ(r.events[0].points[0].coordinate.lon, -391200000);
    EXPECT_FALSE(r.events[0].points[0].extra);
    EXPECT_EQ(r.events[1].points.size(), 2u);
}

TEST_F(GpxDecoderTest, PassesRunTracksThenWaypointsThenRoutes)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GPX, KTwoTracks, Options(0, 0, 1, 1, 1, 1), r));
    std::vector<std::pair<int32, int32>> order; // kind, origin
    for (const auto& e : r.events)
        order.push_back({e.kind, e.origin});
    const std::vector<std::pair<int32, int32>> expected = {
        {EGTPoint, 0}, {EGTPoint, 0}, {EGTPoint, 0},         {EGTPoint, 0},     {EGTPoint, 0},
        {EGTPoint, 1}, {EGTPoint, 1}, {EGTWaypointList, -1}, {EGTRoutePoint, 0}};
    EXPECT_EQ(order, expected);
    // Each pass computes its progress from 0; the route point travels as a type-2 record.
    EXPECT_LT(r.events[5].progress, r.events[4].progress);
    EXPECT_EQ(r.events[8].recordType, 2);
    EXPECT_EQ(r.events[7].points.size(), 2u);
    EXPECT_EQ(r.events[7].progress, r.events[6].progress);
}

TEST_F(GpxDecoderTest, DetailsCarryOverBetweenPoints)
{
    const char* text = R"(<gpx>
<wpt lat="1" lon="1"><ele>1250.5</ele><name>First</name><time>2024-01-02T03:04:05Z</time>
 <hdop>0.9</hdop><link href="http://x"><text>Site</text></link><cmt>ignored</cmt></wpt>
<wpt lat="2" lon="2"/>
<wpt lat="3" lon="3"><ele>0</ele><extensions><speed>4.5</speed></extensions></wpt>
<wpt lat="4" lon="4"/>
</gpx>)";
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GPX, text, Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 4u);
    const TTrackPoint& a = r.events[0].point;
    ASSERT_TRUE(a.extra && a.dilution && a.description);
    EXPECT_EQ(a.extra->ele, 1250.5);
    EXPECT_EQ(S(a.extra->time), "2024-01-02T03:04:05Z");
    EXPECT_EQ(a.dilution->hdop, 0.9);
    EXPECT_EQ(a.dilution->vdop, KUnsetDouble);
    EXPECT_EQ(S(a.description->name), "First");
    EXPECT_EQ(S(a.description->link), "Site"); // the character data, not the address
    const TTrackPoint& b = r.events[1].point;
    EXPECT_EQ(b.extra->ele, 1250.5);
    EXPECT_EQ(S(b.description->name), "First");
    const TTrackPoint& c = r.events[2].point;
    EXPECT_EQ(c.extra->ele, 0);
    EXPECT_EQ(c.extra->speed, 4.5); // extensions are transparent
    EXPECT_EQ(r.events[3].point.extra->ele, 0);
    EXPECT_EQ(r.events[3].point.extra->speed, 4.5);
}

TEST_F(GpxDecoderTest, StructureRules)
{
    struct Case
    {
        const char* text;
        TDecodeOptions options;
        size_t points;
    } cases[] = {
        // A waypoint fragment is not read; a track fragment is.
        {"<wpt lat='1' lon='1'/>", Options(0, 0, 1, 0, 0, 0), 0},
        {"<trk><trkseg><trkpt lat='1' lon='1'/></trkseg></trk>", Options(0, 0, 0, 1, 0, 0), 1},
        // A track point without a segment is ignored.
        {"<gpx><trk><trkpt lat='1' lon='1'/></trk></gpx>", Options(0, 0, 0, 1, 0, 0), 0},
        // Prefixed names never match.
        {"<gpx xmlns:g='urn:g'><g:wpt lat='1' lon='1'/></gpx>", Options(0, 0, 1, 0, 0, 0), 0},
        // Out of range degrees are skipped, the other points kept.
        {"<gpx><wpt lat='91' lon='1'/><wpt lat='1' lon='-180.5'/><wpt lat='-90' lon='180'/></gpx>",
         Options(0, 0, 1, 0, 0, 0), 1},
        // A bare ampersand and Latin-1 text are repaired before parsing.
        {"<gpx><wpt lat='1' lon='1'><name>AT&T 5\xb0</name></wpt></gpx>", Options(1, 0, 1, 0, 0, 0),
         1},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_TRUE(DecodeText(GFT_GPX, c.text, c.options, r)) << c.text;
        EXPECT_EQ(r.Of(EGTPoint).size(), c.points) << c.text;
    }
}

TEST_F(GpxDecoderTest, RepairedNameReachesTheRecord)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GPX, "<gpx><wpt lat='1' lon='1'><name>AT&T 5\xb0</name></wpt></gpx>",
                           Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(S(r.events[0].point.description->name), "AT&T 5\xc2\xb0");
}

TEST_F(GpxDecoderTest, Failures)
{
    struct Case
    {
        const char* text;
        const char* reasonStart;
    } cases[] = {
        {"<gpx><trk><trkseg><trkpt lat='1'/></trkseg></trk></gpx>",
         "\"Callback abort\" around here \""},
        {"<gpx><trk><name>a < b</name></trk></gpx>", "\"not well-formed (invalid token)\" around "
                                                     "here \""},
        {"<gpx><trk>", "\"no element found\" around here \""},
    };
    for (const auto& c : cases) {
        Recorder r;
        std::string error;
        EXPECT_FALSE(DecodeText(GFT_GPX, c.text, Options(0, 1, 0, 1, 0, 0), r, &error));
        EXPECT_EQ(error.rfind(c.reasonStart, 0), 0u) << error;
    }
}

TEST_F(GpxDecoderTest, RefusalsStopTheRead)
{
    {
        // The first track point refused: not appended to the track, nothing more delivered.
        Recorder r;
        r.refuseAt = 0;
        std::string error;
        EXPECT_FALSE(DecodeText(GFT_GPX, KTwoTracks, Options(0, 1, 1, 1, 0, 0), r, &error));
        EXPECT_EQ(r.events.size(), 1u);
        EXPECT_EQ(error.rfind("\"Callback abort\" around here", 0), 0u);
    }
    {
        // The final track refused after a complete parse: the plain text.
        Recorder r;
        r.refuseAll = true;
        std::string error;
        EXPECT_FALSE(DecodeText(GFT_GPX, "<trk><trkseg><trkpt lat='1' lon='1'/></trkseg>",
                                Options(0, 1, 0, 0, 0, 0), r, &error));
        EXPECT_EQ(error.rfind("\"no element found\"", 0), 0u) << error; // unfinished document
        EXPECT_TRUE(r.events.empty());
    }
    {
        Recorder r;
        r.refuseAll = true;
        std::string error;
        EXPECT_FALSE(DecodeText(GFT_GPX, "<gpx><wpt lat='1' lon='1'/></gpx>",
                                Options(0, 0, 0, 0, 1, 0), r, &error));
        EXPECT_EQ(error, "Callback abort");
        EXPECT_EQ(r.events.size(), 1u);
    }
}

TEST_F(GpxDecoderTest, LargeInputStreamsInChunks)
{
    // More than one 128 KiB chunk, with repairs near the chunk boundaries.
    std::string text = "<gpx><trk><trkseg>\n";
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        text +=
            "<trkpt lat=\"" + std::to_string(i * 0.001) + "\" lon=\"1\"><name>A&B</name></trkpt>\n";
    text += "</trkseg></trk></gpx>\n";
    ASSERT_GT(text.size(), 2u * 131072);
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_GPX, text, Options(1, 1, 0, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 1u);
    ASSERT_EQ(r.events[0].points.size(), size_t(n));
    EXPECT_EQ(r.events[0].points[n - 1].coordinate.lat, DegreesToUnits((n - 1) * 0.001));
    EXPECT_EQ(S(r.events[0].points[n - 1].description->name), "A&B");
    EXPECT_GE(r.events[0].progress, 99);
}

} // namespace
} // namespace geotest
