// KML reader: placemark points and lines, document info, node rules, KMZ archives, failures.

#include "GeoTestSupport.h"

namespace geotest {
namespace {

class KmlDecoderTest : public GeoTest
{
};

const char* const KHome = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>Home</name><description>Start point</description>
<Point><coordinates>-122.0822,37.4222,0</coordinates></Point></Placemark>
</Document></kml>)";

TEST_F(KmlDecoderTest, PointPlacemark)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML, KHome, Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].kind, EGTDocumentInfo);
    EXPECT_EQ(r.events[0].recordType, 5);
    EXPECT_EQ(r.events[0].name, "Home");
    EXPECT_EQ(r.events[0].description, "Start point");
    EXPECT_EQ(r.events[1].kind, EGTPoint);
    EXPECT_EQ(r.events[1].origin, 1);
    EXPECT_EQ(r.events[1].point.coordinate.lon, -390663040);
    EXPECT_EQ(r.events[1].point.coordinate.lat, 119751040);
    ASSERT_TRUE(r.events[1].point.extra);
    EXPECT_EQ(r.events[1].point.extra->ele, 0);
    EXPECT_EQ(S(r.events[1].point.extra->eleUnit), "M");

    Recorder lines;
    ASSERT_TRUE(DecodeText(GFT_KML, KHome, Options(0, 0, 0, 1, 0, 0), lines));
    EXPECT_TRUE(lines.events.empty());
}

TEST_F(KmlDecoderTest, LineStringOverTabsAndCrLf)
{
    const std::string text = "<kml><Folder><Placemark><name>Walk</name><LineString>"
                             "<coordinates>\r\n\t\t1.5,2.5,10\r\n\t\t3.5,4.5\r\n\t\t7\r\n"
                             "\t\t5.5,6.5,30\r\n</coordinates></LineString></Placemark>"
                             "<Placemark><LineString><coordinates>8,9</coordinates></LineString>"
                             "</Placemark></Folder></kml>";
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML, text, Options(1, 1, 0, 1, 0, 0), r));
    std::vector<int32> kinds;
    for (const auto& e : r.events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32>{EGTDocumentInfo, EGTPoint, EGTPoint, EGTPoint,
                                         EGTDocumentInfo, EGTPoint, EGTTrack}));
    EXPECT_EQ(r.events[1].point.coordinate.lon, 4800000);
    EXPECT_EQ(r.events[1].point.extra->ele, 10);
    EXPECT_FALSE(r.events[2].point.extra); // two numbers: no elevation
    EXPECT_EQ(r.events[3].point.coordinate.lat, DegreesToUnits(6.5));
    EXPECT_EQ(r.events[1].progress, r.events[3].progress);
    EXPECT_EQ(r.events[1].origin, 0);
    // The second placemark has no name: it carries the first one's.
    EXPECT_EQ(r.events[4].name, "Walk");
    EXPECT_EQ(r.events[6].points.size(), 4u);
}

TEST_F(KmlDecoderTest, DescriptionMarkupStripped)
{
    const std::string text = "<kml><Document><Placemark><name> A &amp; B </name><description>"
                             "<![CDATA[<b>Big</b>\n\tTree]]></description><Point><coordinates>"
                             "1,2</coordinates></Point></Placemark></Document></kml>";
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML, text, Options(0, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].name, "A & B");
    EXPECT_EQ(r.events[0].description, "Big,Tree");
}

TEST_F(KmlDecoderTest, NodeRules)
{
    struct Case
    {
        const char* text;
        size_t points;
    } cases[] = {
        {"<kml><Document><Folder><Placemark><Point><coordinates>1,2</coordinates></Point>"
         "</Placemark></Folder></Document></kml>",
         1},
        {"<kml><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark></kml>", 0},
        // The inner folder's end leaves the outer folder's node: later placemarks are lost.
        {"<kml><Folder><Folder></Folder><Placemark><Point><coordinates>1,2</coordinates></Point>"
         "</Placemark></Folder></kml>",
         0},
        {"<kml><Document><kml:Placemark><Point><coordinates>1,2</coordinates></Point>"
         "</kml:Placemark></Document></kml>",
         0},
        {"<other><Document/></other>", 0},
        // Out of range positions are skipped.
        {"<kml><Document><Placemark><Point><coordinates>190,2</coordinates></Point></Placemark>"
         "</Document></kml>",
         0},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_TRUE(DecodeText(GFT_KML, c.text, Options(0, 0, 1, 0, 0, 0), r)) << c.text;
        EXPECT_EQ(r.Of(EGTPoint).size(), c.points) << c.text;
    }
    // A point without coordinates repeats the text of the point before.
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML,
                           "<kml><Document><Placemark><Point><coordinates>1,2</coordinates>"
                           "</Point></Placemark><Placemark><Point/></Placemark></Document></kml>",
                           Options(0, 0, 1, 0, 1, 0), r));
    auto points = r.Of(EGTPoint);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].point.coordinate.lon, points[0].point.coordinate.lon);
    EXPECT_EQ(r.events.back().kind, EGTWaypointList);
    EXPECT_EQ(r.events.back().points.size(), 2u);
}

TEST_F(KmlDecoderTest, WaypointsBeforeLinesWhateverTheOrder)
{
    const std::string text = "<kml><Document><Placemark><LineString><coordinates>1,1 2,2"
                             "</coordinates></LineString></Placemark><Placemark><Point>"
                             "<coordinates>3,3</coordinates></Point></Placemark></Document></kml>";
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML, text, Options(0, 0, 1, 1, 0, 0), r));
    std::vector<std::pair<int32, int32>> order;
    for (const auto& e : r.events)
        order.push_back({e.kind, e.origin});
    EXPECT_EQ(order, (std::vector<std::pair<int32, int32>>{{EGTDocumentInfo, -1},
                                                           {EGTPoint, 1},
                                                           {EGTDocumentInfo, -1},
                                                           {EGTPoint, 0},
                                                           {EGTPoint, 0}}));
}

TEST_F(KmlDecoderTest, MalformedPlainInputFails)
{
    Recorder r;
    std::string error;
    EXPECT_FALSE(DecodeText(GFT_KML,
                            "<kml><Document><Placemark><name>a < b</name></Placemark></Document>"
                            "</kml>",
                            Options(0, 0, 1, 0, 0, 0), r, &error));
    EXPECT_EQ(error.rfind("\"not well-formed (invalid token)\" around here \"", 0), 0u) << error;
}

TEST_F(KmlDecoderTest, RefusalsFailThePass)
{
    Recorder r;
    r.refuseAll = true;
    std::string error;
    EXPECT_FALSE(DecodeText(GFT_KML, KHome, Options(0, 0, 1, 0, 0, 0), r, &error));
    EXPECT_EQ(error.rfind("\"Callback abort\" around here", 0), 0u) << error;
    Recorder list;
    list.refuseAt = 2; // info, point, then the list
    EXPECT_FALSE(DecodeText(GFT_KML, KHome, Options(0, 0, 1, 0, 1, 0), list, &error));
    EXPECT_EQ(error, "Callback abort");
}

TEST_F(KmlDecoderTest, ArchiveReadsTheFirstKmlEntry)
{
    const std::string zip =
        MakeStoredZip({{"readme.txt", "<kml>not this</kml>"}, {"doc.KML", KHome}, {"b.kml", "x"}});
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_KML, zip, Options(0, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[1].point.coordinate.lat, 119751040);
    // The progress base is the entry's size.
    EXPECT_LE(r.events[1].progress, 100);
    EXPECT_GT(r.events[1].progress, 50);

    Recorder none;
    EXPECT_TRUE(DecodeText(GFT_KML, MakeStoredZip({{"readme.txt", "x"}, {"kml", "y"}}),
                           Options(0, 0, 1, 0, 0, 0), none));
    EXPECT_TRUE(none.events.empty());
}

TEST_F(KmlDecoderTest, ArchiveFailures)
{
    std::string error;
    Recorder bad;
    EXPECT_FALSE(DecodeText(GFT_KML,
                            MakeStoredZip({{"doc.kml", "<kml><Document><name>a < b</name>"}}),
                            Options(0, 0, 1, 0, 0, 0), bad, &error));
    EXPECT_EQ(error.rfind("\"not well-formed (invalid token)\" around here", 0), 0u) << error;
    Recorder damaged;
    std::string zip = MakeStoredZip({{"doc.kml", KHome}});
    zip[zip.size() - 6] = 0x7F; // the central directory's offset points nowhere
    EXPECT_FALSE(DecodeText(GFT_KML, zip, Options(0, 0, 1, 0, 0, 0), damaged, &error));
    EXPECT_EQ(error.rfind("\"Damaged archive\" around here", 0), 0u) << error;
}

TEST_F(KmlDecoderTest, LargeArchiveEntryGivesThePlainFilesPoints)
{
    // More than 2 MiB of KML, with repairs that change the length of every 512 KiB chunk.
    std::string text = "<kml><Document>\n";
    int n = 0;
    while (text.size() < 2300000) {
        text += "<Placemark><name>P&Q " + std::to_string(n) + "</name><Point><coordinates>" +
                std::to_string(n % 360 - 179.5) + "," + std::to_string((n % 170) - 84.25) +
                "</coordinates></Point></Placemark>\n";
        ++n;
    }
    text += "</Document></kml>\n";
    Recorder plain;
    ASSERT_TRUE(DecodeText(GFT_KML, text, Options(0, 0, 1, 0, 1, 0), plain));
    Recorder packed;
    ASSERT_TRUE(
        DecodeText(GFT_KML, MakeStoredZip({{"doc.kml", text}}), Options(0, 0, 1, 0, 1, 0), packed));
    ASSERT_EQ(plain.events.back().points.size(), size_t(n));
    ASSERT_EQ(packed.events.back().points.size(), size_t(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(packed.events.back().points[i].coordinate.lon,
                  plain.events.back().points[i].coordinate.lon);
        EXPECT_EQ(packed.events.back().points[i].coordinate.lat,
                  plain.events.back().points[i].coordinate.lat);
    }
    EXPECT_EQ(packed.Of(EGTDocumentInfo).back().name, "P&Q " + std::to_string(n - 1));
}

} // namespace
} // namespace geotest
