// The record model's conversions and defaults, and the reader and writer factories.

#include "GeoTestSupport.h"

namespace geotest {
namespace {

class GeoTypes : public GeoTest
{
};

TEST(Coordinates, DegreesRoundHalfAwayFromZero)
{
    struct Case
    {
        double degrees;
        int32 units;
    } cases[] = {
        {10.5, 33600000},      {-10.5, -33600000}, {0.00000015625, 1},
        {-0.00000015625, -1},  {-0.0000001, 0},    {47.5, 152000000},
        {-122.25, -391200000}, {180.0, 576000000}, {1e12, 2147483647}, // saturates
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DegreesToUnits(c.degrees), c.units) << c.degrees;
}

TEST(Coordinates, PositionRange)
{
    EXPECT_TRUE(IsValidPosition(180, -90));
    EXPECT_TRUE(IsValidPosition(-180, 90));
    EXPECT_FALSE(IsValidPosition(180.000001, 0));
    EXPECT_FALSE(IsValidPosition(0, -90.5));
    EXPECT_FALSE(IsValidPosition(std::nan(""), 0));
}

TEST_F(GeoTypes, DetailDefaults)
{
    EXPECT_EQ(KUnsetDouble, 9.999999747378752e-6);
    ExtraData e;
    EXPECT_EQ(e.ele, 0);
    EXPECT_EQ(e.speed, KUnsetDouble);
    EXPECT_EQ(S(e.speedUnit), "m/s");
    EXPECT_EQ(S(e.geoidHeightUnit), "M");
    EXPECT_EQ(e.fixQuality, KUnsetInt);
    EXPECT_EQ(e.status, 0);
    PointDescription d;
    EXPECT_EQ(d.gsaFixType, KUnsetInt);
    EXPECT_EQ(d.gsaMode, 0);
    TTrack t;
    EXPECT_EQ(t.travelTimeSec, 0xFFFFFFFFu);
}

TEST_F(GeoTypes, CopiedPointsShareDetails)
{
    TTrackPoint a;
    a.extra = zp::make_shared<ExtraData>();
    a.satellitesUsed.push_back(4);
    TTrackPoint b = a;
    EXPECT_EQ(a.extra.get(), b.extra.get());
    b.satellitesUsed[0] = 5;
    EXPECT_EQ(a.satellitesUsed[0], 4);
}

class Factories : public GeoTest
{
};

TEST_F(Factories, DecoderPerType)
{
    Recorder r;
    TDecodeOptions o;
    EXPECT_TRUE(dynamic_cast<GpxDecoder*>(CreateGeographicFileDecoder(r.Callback(), 0, o).get()));
    EXPECT_TRUE(dynamic_cast<NMEADecoder*>(CreateGeographicFileDecoder(r.Callback(), 1, o).get()));
    EXPECT_TRUE(dynamic_cast<KmlDecoder*>(CreateGeographicFileDecoder(r.Callback(), 2, o).get()));
    EXPECT_TRUE(
        dynamic_cast<GeoJsonDecoder*>(CreateGeographicFileDecoder(r.Callback(), 3, o).get()));
    EXPECT_FALSE(CreateGeographicFileDecoder(r.Callback(), 4, o));
    EXPECT_FALSE(CreateGeographicFileDecoder(r.Callback(), -1, o));
}

TEST_F(Factories, EncoderPerCode)
{
    EXPECT_TRUE(dynamic_cast<GpxEncoder*>(CreateGeographicFileEncoder(0).get()));
    EXPECT_TRUE(dynamic_cast<NmeaEncoder*>(CreateGeographicFileEncoder(1).get()));
    auto kml = CreateGeographicFileEncoder(2);
    auto json = CreateGeographicFileEncoder(3);
    ASSERT_TRUE(dynamic_cast<KmlEncoder*>(kml.get()));
    ASSERT_TRUE(dynamic_cast<GeoJsonEncoder*>(json.get()));
    EXPECT_EQ(static_cast<KmlEncoder*>(kml.get())->GetCounter(), 0);
    EXPECT_EQ(static_cast<GeoJsonEncoder*>(json.get())->GetCounter(), 0);
    EXPECT_FALSE(CreateGeographicFileEncoder(4));
    EXPECT_FALSE(CreateGeographicFileEncoder(-1));
    // Every call a new writer: counters are never shared between exports.
    EXPECT_NE(CreateGeographicFileEncoder(3).get(), CreateGeographicFileEncoder(3).get());
}

TEST_F(Factories, PathExportCodesSwapKmlAndNmea)
{
    // The map view's path export maps its own codes: 1 KML, 2 NMEA, 3 GeoJSON, others GPX.
    auto map = [](int32 c) { return c == 1 ? 2 : c == 2 ? 1 : c == 3 ? 3 : 0; };
    EXPECT_TRUE(dynamic_cast<KmlEncoder*>(CreateGeographicFileEncoder(map(1)).get()));
    EXPECT_TRUE(dynamic_cast<NmeaEncoder*>(CreateGeographicFileEncoder(map(2)).get()));
}

TEST_F(Factories, EmptyOrClosedInputFailsWithoutText)
{
    for (int32 type = 0; type < 4; ++type) {
        Recorder r;
        auto d = CreateGeographicFileDecoder(r.Callback(), type, Options(1, 1, 1, 1, 1, 1));
        zp::BinMem empty;
        zp::StringA error("kept");
        EXPECT_FALSE(d->Decode(empty, &error)) << type;
        EXPECT_EQ(S(error), "kept");
        EXPECT_TRUE(r.events.empty());
    }
}

} // namespace
} // namespace geotest
