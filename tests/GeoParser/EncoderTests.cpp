// The four writers: exact texts, skipped records, escapes, counters, write failures.

#include "GeoTestSupport.h"

#include "../Platform/IO/IOTestSupport.h"

namespace geotest {
namespace {

class EncoderTest : public GeoTest
{
protected:
    void SetUp() override
    {
        GeoTest::SetUp();
        NmeaEncoder::SetFixToggle(false);
    }
};

TTrackPoint Munich()
{
    return Point(11.5167, 48.1173);
}

TEST_F(EncoderTest, EmptyListWritesNothing)
{
    for (int32 type = 0; type < 4; ++type) {
        zp::BinMem out;
        out.Write("abc", 3);
        auto encoder = CreateGeographicFileEncoder(type);
        EXPECT_FALSE(encoder->Encode(TRecordList(), out));
        EXPECT_EQ(out.Tell(), 3);
        EXPECT_EQ(S(out), "abc");
    }
}

TEST_F(EncoderTest, GpxTrack)
{
    EXPECT_EQ(EncodeText(GFT_GPX, List({Shared(Track({Munich()}, "Run"))})),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<gpx version=\"1.1\">\n"
              "   <trk>\n"
              "      <name>Run</name>\n"
              "      <trkseg>\n"
              "         <trkpt lat=\"48.11730000\" lon=\"11.51670000\">\n"
              "         </trkpt>\n"
              "      </trkseg>\n"
              "   </trk>\n"
              "</gpx>\n");
    TTrack t = Track({Munich()}, "Run");
    t.travelDistanceM = 1200;
    const std::string text = EncodeText(GFT_GPX, List({Shared(t), Shared(Creator("Tools"))}));
    EXPECT_NE(text.find("<gpx creator=\"Pellumar\" version=\"1.1\">\n"), std::string::npos);
    EXPECT_NE(text.find("      <extensions>\n         <travel_distance_m>1200</travel_distance_m>"
                        "\n      </extensions>\n"),
              std::string::npos);
    EXPECT_EQ(text.find("travel_time_sec"), std::string::npos);
}

TEST_F(EncoderTest, GpxGenericPointsShareASegment)
{
    const auto a = Shared(Generic(Point(1, 2), 0));
    const auto w = Shared(Generic(Point(3, 4), 1));
    EXPECT_EQ(EncodeText(GFT_GPX, List({a, a, w})),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n"
              "   <trk>\n      <trkseg>\n"
              "         <trkpt lat=\"2.00000000\" lon=\"1.00000000\">\n         </trkpt>\n"
              "         <trkpt lat=\"2.00000000\" lon=\"1.00000000\">\n         </trkpt>\n"
              "      </trkseg>\n   </trk>\n"
              "   <wpt lat=\"4.00000000\" lon=\"3.00000000\">\n   </wpt>\n"
              "</gpx>\n");
    const std::string two = EncodeText(GFT_GPX, List({a, a}));
    EXPECT_NE(two.find("</trkpt>\n      </trkseg>\n   </trk>\n</gpx>\n"), std::string::npos);
}

TEST_F(EncoderTest, GpxDetailLines)
{
    TTrackPoint p = Munich();
    p.extra = zp::make_shared<ExtraData>();
    p.description = zp::make_shared<PointDescription>();
    p.description->link = "L";
    p.description->desc = "D";
    p.description->name = "not written";
    TWaypointList list;
    list.points.push_back(p);
    const std::string wpt = EncodeText(GFT_GPX, List({Shared(list)}));
    EXPECT_NE(wpt.find("      <wpt lat=\"48.11730000\" lon=\"11.51670000\">\n"
                       "            <link>L</link>\n            <desc>D</desc>\n"
                       "            <ele>0.000</ele>\n      </wpt>\n"),
              std::string::npos)
        << wpt;
    const std::string trk = EncodeText(GFT_GPX, List({Shared(Track({p}))}));
    EXPECT_NE(trk.find("            <ele>0.000</ele>\n            <link>L</link>\n"),
              std::string::npos);
    EXPECT_EQ(trk.find("not written"), std::string::npos);
}

TEST_F(EncoderTest, GpxTimeFromNmeaTexts)
{
    struct Case
    {
        const char* utc;
        const char* date;
        const char* time;
    } cases[] = {
        {"123519.00", "230394", "2094-03-23T12:35:19Z"},
        {"000000", "310295", "2095-02-28T00:00:00Z"},
        {"1", "0101", "2000-01-01T01:00:00Z"},
    };
    for (const auto& c : cases) {
        TTrackPoint p = Munich();
        p.extra = zp::make_shared<ExtraData>();
        p.extra->utcTime = c.utc;
        p.extra->date = c.date;
        const std::string text = EncodeText(GFT_GPX, List({Shared(Track({p}))}));
        EXPECT_NE(text.find(std::string("<time>") + c.time + "</time>"), std::string::npos) << text;
    }
}

TEST_F(EncoderTest, PointsWithoutPositionAreSkipped)
{
    TTrackPoint none;
    none.coordinate = {KUnsetInt, KUnsetInt};
    TWaypointList list;
    list.points.push_back(none);
    const auto records = List({Shared(Track({none})), Shared(list), Shared(Generic(none, 0))});
    EXPECT_EQ(EncodeText(GFT_GPX, records).find("lat="), std::string::npos);
    EXPECT_EQ(EncodeText(GFT_KML, records).find("<coordinates>2"), std::string::npos);
    EXPECT_EQ(EncodeText(GFT_GeoJSON, records).find("Feature\""), std::string::npos);
    EXPECT_EQ(EncodeText(GFT_NMEA, records), "");
}

TEST_F(EncoderTest, UnwrittenRecordKinds)
{
    // NMEA writes waypoint lists only; GeoJSON and KML write no routes; GeoJSON no creator.
    TTrackPoint p = Munich();
    p.extra = zp::make_shared<ExtraData>();
    TRoute route;
    route.points.push_back(p);
    const auto records = List({Shared(Track({p})), Shared(route), Shared(Generic(p, 1))});
    EXPECT_EQ(EncodeText(GFT_NMEA, records), "");
    EXPECT_EQ(EncodeText(GFT_GeoJSON, List({Shared(route), Shared(Creator("Tools"))})),
              "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n"
              "\"features\":[\n\n]\n}\n");
    const std::string kml = EncodeText(GFT_KML, List({Shared(route)}));
    EXPECT_EQ(kml.find("Placemark"), std::string::npos);
    // The GPX writer writes them all, a route as rte.
    const std::string gpx = EncodeText(GFT_GPX, List({Shared(route)}));
    EXPECT_NE(gpx.find("   <rte>\n      <rtept lat=\"48.11730000\" lon=\"11.51670000\">\n"
                       "            <ele>0.000</ele>\n      </rtept>\n   </rte>\n"),
              std::string::npos)
        << gpx;
}

TEST_F(EncoderTest, EscapesReservedCharacters)
{
    TTrackPoint p = Munich();
    p.description = zp::make_shared<PointDescription>();
    p.description->desc = "a<b & \"c\" 'd' \xc3\xa9";
    p.extra = zp::make_shared<ExtraData>();
    p.extra->time = "t\"\\\n";
    TTrack t = Track({p}, "R&D <1>");
    const auto records = List({Shared(t), Shared(Creator("x]]>y"))});
    const std::string gpx = EncodeText(GFT_GPX, records);
    EXPECT_NE(gpx.find("<name>R&amp;D &lt;1&gt;</name>"), std::string::npos);
    EXPECT_NE(gpx.find("<desc>a&lt;b &amp; &quot;c&quot; &apos;d&apos; \xc3\xa9</desc>"),
              std::string::npos);
    const std::string json = EncodeText(GFT_GeoJSON, records);
    EXPECT_NE(json.find("\"time\" : \"t\\\"\\\\\\n\""), std::string::npos) << json;
    const std::string kml = EncodeText(GFT_KML, records);
    EXPECT_NE(kml.find("Created By:</B>x]]&gt;y</TD>"), std::string::npos);
}

TEST_F(EncoderTest, NmeaFixSentencesAlternate)
{
    TTrackPoint p = Munich();
    p.extra = zp::make_shared<ExtraData>();
    p.dilution = zp::make_shared<PointOfDillution>();
    ExtraData& e = *p.extra;
    e.utcTime = "123519";
    e.fixQuality = 1;
    e.satelliteCount = 8;
    e.ele = 545.4;
    e.eleUnit = "M";
    e.geoidHeight = 46.9;
    e.geoidHeightUnit = "M";
    e.status = 'A';
    e.speed = 10;
    e.course = 84.4;
    e.date = "230394";
    p.dilution->hdop = 0.9;
    TWaypointList a;
    a.points.push_back(p);
    EXPECT_EQ(EncodeText(GFT_NMEA, List({Shared(a), Shared(a)})),
              "$GPGGA,123519,4807.0380,N,01131.0020,E,1,8,0.900,545.400,M,46.900,M,,0000*75\n"
              "$GPRMC,123519,A,4807.0380,N,01131.0020,E,19.438,84.400,230394,,*10\n");
    EXPECT_FALSE(NmeaEncoder::GetFixToggle());
    // An odd count so far: the next export starts with RMC; a point without extra changes nothing.
    TWaypointList bare;
    bare.points.push_back(Munich());
    EncodeText(GFT_NMEA, List({Shared(a)}));
    EXPECT_EQ(EncodeText(GFT_NMEA, List({Shared(bare), Shared(a)})).substr(0, 6), "$GPRMC");
    // An empty time text leaves the first field empty.
    e.utcTime = "";
    EXPECT_EQ(EncodeText(GFT_NMEA, List({Shared(a)})).substr(0, 8), "$GPGGA,,");
}

TEST_F(EncoderTest, NmeaRecordedSentences)
{
    TTrackPoint p = Munich();
    p.description = zp::make_shared<PointDescription>();
    p.description->sentence = "$GPGSV";
    p.description->gsvMessageCount = 1;
    p.description->gsvMessageNumber = 1;
    auto sat = zp::make_shared<GPGSVFields>();
    *sat = {4, 40, 83, 46};
    p.satellitesInView.push_back(sat);
    TWaypointList gsv;
    gsv.points.push_back(p);
    TTrackPoint q = p;
    q.description = zp::make_shared<PointDescription>();
    q.description->sentence = "$GPVTG";
    TWaypointList vtg;
    vtg.points.push_back(q);
    EXPECT_EQ(EncodeText(GFT_NMEA, List({Shared(gsv), Shared(vtg)})),
              "$GPGSV,1,1,,4,40,83,46*40\n");
    // Creator: two header sentences, the second one fixed.
    const std::string withCreator = EncodeText(GFT_NMEA, List({Shared(Creator("Tools"))}));
    EXPECT_EQ(withCreator.rfind("$GP_LOG, Generated by Tools on ", 0), 0u);
    EXPECT_NE(withCreator.find("\n$GPMAP, World, from Dep to Dest *73\n"), std::string::npos);
}

TEST_F(EncoderTest, GeoJsonFeatures)
{
    const std::string text =
        EncodeText(GFT_GeoJSON, List({Shared(Track({Munich(), Point(11.5177, 48.1183)}))}));
    EXPECT_EQ(text,
              "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n"
              "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0,"
              " \"track_seg_point_id\" : 1},\"geometry\" : { \"type\" : \"Point\", \"coordinates\""
              " : [11.51670000,48.11730000] } },\n"
              "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0,"
              " \"track_seg_point_id\" : 2},\"geometry\" : { \"type\" : \"Point\", \"coordinates\""
              " : [11.51770000,48.11830000] } }\n]\n}\n");
    TTrackPoint p = Munich();
    p.extra = zp::make_shared<ExtraData>();
    const std::string defaults = EncodeText(GFT_GeoJSON, List({Shared(Generic(p, 1))}));
    EXPECT_NE(defaults.find("\"track_seg_point_id\" : 1, \"ele\" : 0.00000 , \"speedUnit\" : "
                            "\"m/s\"},"),
              std::string::npos)
        << defaults;
    // Point ids run on across tracks.
    const std::string two =
        EncodeText(GFT_GeoJSON, List({Shared(Track({Munich()})), Shared(Track({Munich()}))}));
    EXPECT_NE(two.find("\"track_seg_point_id\" : 2}"), std::string::npos);
}

TEST_F(EncoderTest, KmlDocument)
{
    TTrackPoint e = Munich();
    e.extra = zp::make_shared<ExtraData>();
    TWaypointList list;
    list.points.push_back(e);
    const std::string text = EncodeText(
        GFT_KML, List({Shared(list), Shared(Track({Point(1, 2)})), Shared(Generic(Point(3, 4), 1)),
                       Shared(Generic(Point(5, 6), 0))}));
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
        "xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "   <Document>\n   <name>Tracks</name>\n   <open>1</open>\n   <description>\n"
        "   </description>\n<Folder>\n   <name>GPS data</name>\n   <open>1</open>\n";
    const std::string placemark = "\t  <Placemark>\n\t\t <Point>\n\t\t <coordinates>"
                                  "11.51670000,48.11730000,0.00000000</coordinates>\n"
                                  "\t\t </Point>\n\t  </Placemark>\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(head.size(), placemark.size()), placemark);
    const size_t track = text.find("\t\t1.00000000,2.00000000\n");
    const size_t waypoint = text.find("<coordinates>3.00000000,4.00000000</coordinates>");
    const size_t second = text.find("\t\t5.00000000,6.00000000\n");
    EXPECT_LT(head.size(), track);
    EXPECT_LT(track, waypoint);
    EXPECT_LT(waypoint, second);
    EXPECT_EQ(text.substr(text.size() - 32), "</Folder>\n   </Document>\n</kml>\n");
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(EncoderTest, KmlCutsLongLines)
{
    auto track = [](int n) {
        TTrack t;
        for (int i = 0; i < n; ++i)
            t.points.push_back(Point(i * 1e-5, 1));
        return t;
    };
    const std::string one = EncodeText(GFT_KML, List({Shared(track(15001))}));
    EXPECT_EQ(Count(one, "<LineString>"), 2u);
    EXPECT_NE(one.find("\t\t0.15000000,1.00000000\n\t\t</coordinates>\n\t  </LineString>\n"
                       "\t  <LineString>"),
              std::string::npos);
    EXPECT_NE(one.find("<coordinates>\n\t\t</coordinates>\n\t  </LineString>\n\t</Placemark>"),
              std::string::npos);
    EXPECT_EQ(Count(EncodeText(GFT_KML, List({Shared(track(30002))})), "<LineString>"), 3u);
    // The counter runs across tracks: the cut falls after the 5001st point of the second.
    const std::string two = EncodeText(GFT_KML, List({Shared(track(10000)), Shared(track(10000))}));
    EXPECT_EQ(Count(two, "<LineString>"), 3u);
    EXPECT_NE(two.find("\t\t0.05000000,1.00000000\n\t\t</coordinates>"), std::string::npos);
    auto encoder = CreateGeographicFileEncoder(GFT_KML);
    zp::BinMem out;
    ASSERT_TRUE(encoder->Encode(List({Shared(track(10))}), out));
    EXPECT_EQ(static_cast<KmlEncoder*>(encoder.get())->GetCounter(), 10);
}

TEST_F(EncoderTest, CreatorEmptiedByALaterRecord)
{
    const auto records =
        List({Shared(Creator("Tools")), Shared(Track({Munich()})), Shared(Creator(""))});
    EXPECT_NE(EncodeText(GFT_GPX, records).find("<gpx version=\"1.1\">"), std::string::npos);
    EXPECT_NE(EncodeText(GFT_KML, records).find("<description>\n   </description>"),
              std::string::npos);
}

TEST_F(EncoderTest, FailedWritesAreReported)
{
    const auto records = List({Shared(Track({Munich(), Munich()}, "Run"))});
    for (int32 type = 0; type < 4; ++type) {
        zptest::PlainStream full;
        full.m_writeLimit = 10;
        auto encoder = CreateGeographicFileEncoder(type);
        TWaypointList list;
        TTrackPoint p = Munich();
        p.extra = zp::make_shared<ExtraData>();
        list.points.push_back(p);
        EXPECT_FALSE(encoder->Encode(List({records[0], Shared(list)}), full)) << type;
        zptest::PlainStream room;
        EXPECT_TRUE(encoder->Encode(List({records[0], Shared(list)}), room)) << type;
    }
}

} // namespace
} // namespace geotest
