// Coordinates: validity bounds, rounding to integer WGS units, equality, azimuth quadrants,
// placing along a path, and the stored form with the altitude in millimetres.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/CoordinatesImpl.h"

#include "tev/ICoordinates.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using tevImpl::CCoordinates;
using zp::int32;

class CoordinatesTest : public enginetest::SdkTest
{
protected:
    // A list of coordinates made by the SDK's factory, holding the given points.
    tev::List<tev::Coordinates> Path(std::initializer_list<CCoordinates> points)
    {
        // A private list: the default empty list is shared by every wrapper.
        tev::List<tev::Coordinates> list;
        tev::IList<tev::ICoordinates>* impl = list.Detach();
        EXPECT_NE(nullptr, impl);
        for (const CCoordinates& point : points)
            EXPECT_EQ(tev::KNoError, impl->Append(point));
        return list;
    }
};

TEST_F(CoordinatesTest, ValidityBoundsAreExclusive)
{
    struct Case
    {
        double latitude, longitude;
        bool valid;
    };
    const Case cases[] = {
        {0.0, 0.0, true},
        {90.0000005, 0.0, true},
        {90.000001, 0.0, false},
        {-90.0000009, 0.0, true},
        {-90.000001, 0.0, false},
        {0.0, -180.0000009, true},
        {0.0, 180.000001, false},
        {tevImpl::KInvalidDegrees, tevImpl::KInvalidDegrees, false},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, false},
    };
    for (const Case& c : cases) {
        const CCoordinates coordinates(c.latitude, c.longitude, 0.0);
        EXPECT_EQ(c.valid, coordinates.IsValid()) << c.latitude << ", " << c.longitude;
    }
    CCoordinates cleared(1.0, 2.0, 3.0);
    cleared.Clear();
    EXPECT_FALSE(cleared.IsValid());
    EXPECT_EQ(0.0, cleared.GetAltitude());
    EXPECT_FALSE(CCoordinates().IsValid());
}

TEST_F(CoordinatesTest, IntegerPointsRoundHalfAwayFromZero)
{
    struct Case
    {
        double latitude;
        int32 y;
    };
    const Case cases[] = {
        {1.0, 3200000},
        {-0.00000015625, -1},
        {0.00000015625, 1},
        {-1.0, -3200000},
        {tevImpl::KInvalidDegrees, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
    };
    for (const Case& c : cases) {
        const CCoordinates coordinates(c.latitude, 0.0, 0.0);
        EXPECT_EQ(c.y, coordinates.ToWgsPoint().y) << c.latitude;
        EXPECT_EQ(c.y, tevImpl::CoordinatesToWgsPoint(coordinates).y) << c.latitude;
    }
    const CCoordinates invalid;
    EXPECT_EQ(INT32_MIN, invalid.ToWgsPoint().x);
    const CCoordinates fromPoint(zp::Vec2<int32>(-3200000, 1600000), 7.0);
    EXPECT_EQ(0.5, fromPoint.GetLatitude());
    EXPECT_EQ(-1.0, fromPoint.GetLongitude());
    EXPECT_EQ(7.0, fromPoint.GetAltitude());
}

TEST_F(CoordinatesTest, EqualityWithinTheToleranceOfValidPositions)
{
    struct Case
    {
        CCoordinates a, b;
        bool equal;
    };
    const Case cases[] = {
        {{10, 20, 5}, {10.0000009, 20, 5}, true},
        {{10, 20, 5}, {10, 20, 5.000002}, false},
        {{10, 20, 5}, {10, 20.000002, 5}, false},
        {{}, {}, false},
        {{10, 20, std::numeric_limits<double>::quiet_NaN()}, {10, 20, 5}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, c.a.IsEqual(c.b));
}

TEST_F(CoordinatesTest, AzimuthQuadrants)
{
    struct Case
    {
        double latitude, longitude;
        double low, high; // inclusive range of the expected azimuth
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 0},
        {-1, 0, 180, 180},
        {1, 1, 0.001, 89.999},
        {1, -1, 270.001, 359.999},
        {-1, 1, 90.001, 269.999},
        {-1, -1, 90.001, 269.999},
        {0, -1, -90.001, -89.999},
        {0, 1, 89.999, 90.001},
    };
    const CCoordinates origin(0, 0, 0);
    for (const Case& c : cases) {
        const double azimuth = origin.GetAzimuth(CCoordinates(c.latitude, c.longitude, 0));
        EXPECT_GE(azimuth, c.low) << c.latitude << ", " << c.longitude;
        EXPECT_LE(azimuth, c.high) << c.latitude << ", " << c.longitude;
    }
}

TEST_F(CoordinatesTest, DistanceIgnoresAltitude)
{
    const CCoordinates a(0, 0, 0);
    const CCoordinates b(0, 1, 500);
    EXPECT_NEAR(111319.5, a.GetDistance(b), 1.0);
    EXPECT_EQ(0.0, a.GetDistance(CCoordinates(0, 0, 900)));
}

TEST_F(CoordinatesTest, SetOnPathPlacesByLength)
{
    const auto path = Path({{0, 0, 0}, {0, 0.001, 10}, {0, 0.002, 30}});
    struct Case
    {
        double fraction;
        double longitude, altitude;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0},
        {1.0, 0.002, 30.0},
        {0.5, 0.001, 10.0},
        {0.75, 0.0015, 20.0},
    };
    for (const Case& c : cases) {
        CCoordinates at;
        ASSERT_EQ(tev::KNoError, at.SetOnPath(*path.GetImpl(), c.fraction)) << c.fraction;
        EXPECT_NEAR(c.longitude, at.GetLongitude(), 1e-5) << c.fraction;
        EXPECT_NEAR(0.0, at.GetLatitude(), 1e-9) << c.fraction;
        EXPECT_NEAR(c.altitude, at.GetAltitude(), 1.0) << c.fraction;
    }
}

TEST_F(CoordinatesTest, SetOnPathRefusesBadInputAndHandlesDegeneratePaths)
{
    const auto path = Path({{0, 0, 0}, {0, 0.001, 10}});
    CCoordinates at(5, 6, 7);
    EXPECT_EQ(tev::KInvalidInput, at.SetOnPath(*path.GetImpl(), 1.0000001));
    EXPECT_EQ(tev::KInvalidInput, at.SetOnPath(*path.GetImpl(), -0.1));
    EXPECT_EQ(tev::KInvalidInput,
              at.SetOnPath(*path.GetImpl(), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(tev::KInvalidInput, at.SetOnPath(*Path({}).GetImpl(), 0.5));
    EXPECT_TRUE(at.IsEqual(CCoordinates(5, 6, 7)));

    // One point, and a path of coinciding points: the first point.
    ASSERT_EQ(tev::KNoError, at.SetOnPath(*Path({{1, 2, 3}}).GetImpl(), 0.7));
    EXPECT_TRUE(at.IsEqual(CCoordinates(1, 2, 3)));
    ASSERT_EQ(tev::KNoError, at.SetOnPath(*Path({{4, 5, 6}, {4, 5, 9}}).GetImpl(), 0.5));
    EXPECT_TRUE(at.IsEqual(CCoordinates(4, 5, 6)));
}

TEST_F(CoordinatesTest, StoredFormUsesMillimetresForTheAltitude)
{
    struct Case
    {
        double latitude, longitude, altitude;
        int32 stored[3];
        double readAltitude;
    };
    const Case cases[] = {
        {47.5, 19.25, 100.5, {475000000, 192500000, 100500}, 100.5},
        {-47.5, -19.25, 300.0, {-475000000, -192500000, 300000}, 300.0},
        {0.0, 0.0, -8848.8886, {0, 0, -8848889}, -8848.889},
        {0.0, 0.0, 3.0e6, {0, 0, INT32_MIN}, -2147483.648},
    };
    for (const Case& c : cases) {
        CCoordinates coordinates(c.latitude, c.longitude, c.altitude);
        zp::BinMem stream;
        ASSERT_TRUE(coordinates.Serialize(stream));
        ASSERT_EQ(12, stream.GetSize());
        int32 stored[3];
        std::memcpy(stored, stream.GetData(), sizeof(stored));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.stored[i], stored[i]) << c.altitude << " field " << i;

        stream.SeekStart();
        CCoordinates read;
        ASSERT_TRUE(read.Deserialize(stream));
        EXPECT_EQ(c.latitude, read.GetLatitude());
        EXPECT_EQ(c.longitude, read.GetLongitude());
        EXPECT_DOUBLE_EQ(c.readAltitude, read.GetAltitude());
    }
}

TEST_F(CoordinatesTest, TruncatedStoredFormFails)
{
    const int32 twoValues[2] = {100000000, 200000000};
    zp::BinMem stream(twoValues, sizeof(twoValues), false);
    CCoordinates read(1, 2, 3);
    EXPECT_FALSE(read.Deserialize(stream));
    // The fields read before the failure keep their values.
    EXPECT_EQ(10.0, read.GetLatitude());
    EXPECT_EQ(20.0, read.GetLongitude());
    EXPECT_EQ(3.0, read.GetAltitude());
}

TEST_F(CoordinatesTest, FactoryMakesInvalidCoordinatesAndListsCopy)
{
    tev::Coordinates made;
    tev::ICoordinates* impl = tev::CreateNew<tev::ICoordinates>();
    ASSERT_NE(nullptr, impl);
    EXPECT_FALSE(impl->IsValid());
    impl->Set(1, 2, 3);
    auto list = Path({});
    ASSERT_EQ(tev::KNoError, list.Detach()->Append(*impl));
    impl->Set(4, 5, 6);
    EXPECT_TRUE(list.GetImpl()->At(0)->IsEqual(CCoordinates(1, 2, 3)));
    impl->Release();
}

} // namespace
