// NMEA reader: the four sentences with their details, acceptance rules, delivery options.

#include "GeoTestSupport.h"

namespace geotest {
namespace {

class NmeaDecoderTest : public GeoTest
{
};

const std::string KGga = "$GPGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*53";
const std::string KRmc = "$GPRMC,093000.00,A,5230.123,N,01322.456,E,10.0,87.5,150323,3.1,E*5c";
const std::string KShortRmc = "$GPRMC,093000.00,A,5230.123,N,01322.456,E*14";
const std::string KGsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39";
const std::string KGsv = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75";

TEST_F(NmeaDecoderTest, GgaWithDetails)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_NMEA, KGga + "\r\n", Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 1u);
    const Event& e = r.events[0];
    EXPECT_EQ(e.kind, EGTPoint);
    EXPECT_EQ(e.origin, 1);
    EXPECT_EQ(e.point.coordinate.lon, 42797653);
    EXPECT_EQ(e.point.coordinate.lat, 168006560);
    ASSERT_TRUE(e.point.extra && e.point.dilution && e.point.description);
    EXPECT_EQ(S(e.point.extra->utcTime), "093000.00");
    EXPECT_EQ(e.point.extra->fixQuality, 1);
    EXPECT_EQ(e.point.extra->satelliteCount, 7);
    EXPECT_EQ(e.point.dilution->hdop, 1.2);
    EXPECT_EQ(e.point.dilution->vdop, KUnsetDouble);
    EXPECT_EQ(e.point.extra->ele, 34.5);
    EXPECT_EQ(S(e.point.extra->eleUnit), "M");
    EXPECT_EQ(e.point.extra->geoidHeight, 39.8);
    EXPECT_EQ(S(e.point.extra->geoidHeightUnit), "M");
    EXPECT_EQ(S(e.point.description->sentence), "$GPGGA");
    EXPECT_EQ(e.point.extra->speed, KUnsetDouble);
}

TEST_F(NmeaDecoderTest, RmcWithDetails)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_NMEA, KRmc + "\n" + KShortRmc + "\n", Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    const TTrackPoint& p = r.events[0].point;
    EXPECT_EQ(p.coordinate.lat, 168006560);
    EXPECT_EQ(p.extra->status, 65);
    EXPECT_DOUBLE_EQ(p.extra->speed, 5.14444);
    EXPECT_EQ(p.extra->course, 87.5);
    EXPECT_EQ(S(p.extra->date), "150323");
    EXPECT_EQ(p.extra->magvar, 3.1);
    EXPECT_EQ(p.extra->magvarDirection, 69);
    EXPECT_FALSE(p.dilution);
    // The short sentence: field 7 holds the checksum digits, read as the speed.
    const TTrackPoint& q = r.events[1].point;
    EXPECT_DOUBLE_EQ(q.extra->speed, 14 * 0.514444);
    EXPECT_EQ(q.extra->course, KUnsetDouble);
    EXPECT_EQ(S(q.extra->date), "");
}

TEST_F(NmeaDecoderTest, GsaAndGsv)
{
    Recorder r;
    ASSERT_TRUE(DecodeText(GFT_NMEA, KGsa + "\n" + KGsv + "\n", Options(1, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 2u);
    const TTrackPoint& gsa = r.events[0].point;
    EXPECT_FALSE(gsa.HasPosition());
    EXPECT_EQ(std::vector<int32>(gsa.satellitesUsed.begin(), gsa.satellitesUsed.end()),
              (std::vector<int32>{4, 5, 9, 12, 24}));
    EXPECT_EQ(gsa.dilution->pdop, 2.5);
    EXPECT_EQ(gsa.dilution->hdop, 1.3);
    EXPECT_EQ(gsa.dilution->vdop, 2.1);
    EXPECT_EQ(gsa.description->gsaMode, 'A');
    EXPECT_EQ(gsa.description->gsaFixType, 3);
    const TTrackPoint& gsv = r.events[1].point;
    ASSERT_EQ(gsv.satellitesInView.size(), 4u);
    EXPECT_EQ(gsv.satellitesInView[3]->prn, 14);
    EXPECT_EQ(gsv.satellitesInView[3]->azimuth, 228);
    EXPECT_EQ(gsv.description->gsvMessageCount, 2);
    EXPECT_EQ(gsv.description->gsvMessageNumber, 1);
}

TEST_F(NmeaDecoderTest, AcceptanceTable)
{
    struct Case
    {
        std::string line;
        size_t points;
    } cases[] = {
        {KGga, 1},
        {"$GPGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*5C", 0}, // wrong sum
        {"$GPGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*00", 0},
        {"$GPGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*", 0},   // 15 fields
        {"$GPGGA,093000.00,,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*49", 0},         // no latitude
        {"$GPGGA,093000.00,5230.123,,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*1D", 0},  // no letter
        {"$GPGGA,093000.00,9130.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*5C", 0}, // > 90 deg
        {"$GPGSV,2,2,08,01,40,083,46,02,17,308,41,12,07,344,39*4A", 0},             // 3 satellites
        {"$GNGGA,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*4D", 0},
        {"$gpgga,093000.00,5230.123,N,01322.456,E,1,07,1.2,34.5,M,39.8,M,,*53", 0},
        {"garbage", 0},
        {KShortRmc, 1},
    };
    for (const auto& c : cases) {
        Recorder r;
        EXPECT_TRUE(DecodeText(GFT_NMEA, c.line + "\n", Options(0, 0, 1, 0, 0, 0), r));
        EXPECT_EQ(r.events.size(), c.points) << c.line;
    }
    // The upper-case checksum passes too.
    Recorder r;
    std::string upper = KRmc;
    upper.replace(upper.size() - 2, 2, "5C");
    EXPECT_TRUE(DecodeText(GFT_NMEA, upper, Options(0, 0, 1, 0, 0, 0), r));
    EXPECT_EQ(r.events.size(), 1u);
}

TEST_F(NmeaDecoderTest, SouthAndWestNegate)
{
    Recorder r;
    const std::string line = "$GPRMC,093000.00,A,5230.123,S,01322.456,W*";
    unsigned c = 0;
    for (size_t i = 1; i < line.size() - 1; ++i)
        c ^= unsigned(static_cast<unsigned char>(line[i]));
    char sum[3];
    std::snprintf(sum, sizeof(sum), "%02X", c);
    ASSERT_TRUE(DecodeText(GFT_NMEA, line + sum, Options(0, 0, 1, 0, 0, 0), r));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].point.coordinate.lon, -42797653);
    EXPECT_EQ(r.events[0].point.coordinate.lat, -168006560);
}

TEST_F(NmeaDecoderTest, ListsProgressAndRefusals)
{
    const std::string text = "\r\n\r\n" + KGga + "\r\n\r\n" + KGsa + "\r\n" + KRmc;
    {
        Recorder r;
        r.refuseAll = true; // ignored: everything still comes
        ASSERT_TRUE(DecodeText(GFT_NMEA, text, Options(0, 0, 1, 0, 1, 0), r));
        ASSERT_EQ(r.events.size(), 4u);
        EXPECT_EQ(r.events[3].kind, EGTWaypointList);
        EXPECT_EQ(r.events[3].points.size(), 3u);
        EXPECT_EQ(r.events[3].progress, 100);
        EXPECT_EQ(r.events[2].progress, 100);
        EXPECT_LT(r.events[0].progress, r.events[1].progress);
    }
    {
        Recorder r;
        ASSERT_TRUE(DecodeText(GFT_NMEA, "no sentences here\n", Options(1, 1, 0, 1, 1, 1), r));
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_TRUE(r.events[0].points.empty());
        EXPECT_EQ(r.events[0].progress, 100);
    }
    {
        Recorder r;
        ASSERT_TRUE(DecodeText(GFT_NMEA, text, Options(1, 1, 0, 1, 0, 1), r));
        EXPECT_TRUE(r.events.empty());
    }
}

} // namespace
} // namespace geotest
