// Geographic areas: emptiness, closing polygon rings, conversions (the 121-vertex circle, the
// rectangle's ring, unsupported pairs), inclusive containment, rectangle algebra, and stored
// forms with a corrupt vertex count refused before anything is allocated; tile collections: the
// tiles of a rectangle, containment, bounds, conversions and their stored form; area lists.

#include "../FakeSdk.h"

#include "Engine/ApiImpl/GeographicAreasImpl.h"

#include "tev/IGeographicArea.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using tevImpl::CCircleGeographicArea;
using tevImpl::CCoordinates;
using tevImpl::CPolygonGeographicArea;
using tevImpl::CRectangleGeographicArea;
using tevImpl::CTileCollectionGeographicArea;

// Level-12 tiles: 46880 integer units (1/3,200,000 degree) square, the world's south-west corner
// at (-576000000, -288000000). The tile holding (0, 0) is row 6143, column 12286; it spans x
// -32320 to 14560 and y -16160 to 30720.
constexpr zp::uint32 Tile(zp::uint32 row, zp::uint32 column)
{
    return 0x80000000u | row << 16 | column;
}
constexpr double KUnit = 1.0 / 3200000.0;

class GeographicAreaTest : public enginetest::SdkTest
{
protected:
    // A private list holding (latitude, longitude) pairs.
    static tev::List<tev::Coordinates> Path(std::initializer_list<std::pair<double, double>> points)
    {
        tev::List<tev::Coordinates> list;
        tev::IList<tev::ICoordinates>* impl = list.Detach();
        EXPECT_NE(nullptr, impl);
        for (const auto& point : points)
            EXPECT_EQ(tev::KNoError, impl->Append(CCoordinates(point.first, point.second, 0)));
        return list;
    }
    static CRectangleGeographicArea Rect(double topLat, double leftLon, double bottomLat,
                                         double rightLon)
    {
        return CRectangleGeographicArea(CCoordinates(topLat, leftLon, 0),
                                        CCoordinates(bottomLat, rightLon, 0));
    }
    using Vertices = std::vector<CPolygonGeographicArea::Vertex>;
};

TEST_F(GeographicAreaTest, DefaultsAreEmpty)
{
    EXPECT_TRUE(CRectangleGeographicArea().IsEmpty());
    EXPECT_TRUE(CCircleGeographicArea().IsEmpty());
    EXPECT_TRUE(CPolygonGeographicArea(*Path({}).GetImpl()).IsEmpty());
    EXPECT_FALSE(CCircleGeographicArea(CCoordinates(0, 0, 0), 1).IsEmpty());
    EXPECT_FALSE(Rect(1, 0, 0, 1).IsEmpty());
}

TEST_F(GeographicAreaTest, PolygonRingsAreClosedOnce)
{
    const CPolygonGeographicArea open(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl());
    const Vertices expected = {{0, 0}, {0, 1}, {1, 1}, {0, 0}};
    EXPECT_EQ(expected, open.GetVertices());
    const CPolygonGeographicArea closed(*Path({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).GetImpl());
    EXPECT_EQ(expected, closed.GetVertices());

    // GetCoordinates appends after what the list holds.
    auto list = Path({{5, 5}});
    open.GetCoordinates(*list.Detach());
    ASSERT_EQ(5, list.Size());
    EXPECT_EQ(5.0, list.GetImpl()->At(0)->GetLatitude());
    EXPECT_EQ(1.0, list.GetImpl()->At(2)->GetLatitude());
    EXPECT_EQ(0.0, list.GetImpl()->At(2)->GetLongitude());
}

TEST_F(GeographicAreaTest, CircleBecomesA121VertexRingFromNorth)
{
    const CCircleGeographicArea circle(CCoordinates(47.5, 19.0, 0), 1000);
    CPolygonGeographicArea polygon;
    ASSERT_EQ(tev::KNoError, circle.ConvertTo(polygon));
    const Vertices& ring = polygon.GetVertices();
    ASSERT_EQ(121u, ring.size());
    EXPECT_EQ(ring.front(), ring.back());
    EXPECT_NEAR(19.0, ring.front().x, 1e-5); // the local grid rounds to half metres
    EXPECT_NEAR(47.5 + 1000.0 / 111200.0, ring.front().y, 1e-4);
    // A quarter turn later the ring is due east (clockwise seen from above).
    EXPECT_GT(ring[30].x, 19.0);
    EXPECT_NEAR(47.5, ring[30].y, 1e-5);
    for (const auto& vertex : ring) {
        const double metres =
            CCoordinates(47.5, 19.0, 0).GetDistance(CCoordinates(vertex.y, vertex.x, 0));
        EXPECT_NEAR(1000.0, metres, 10.0);
    }
}

TEST_F(GeographicAreaTest, RectangleBecomesAFiveVertexRing)
{
    const CRectangleGeographicArea rect = Rect(10, 20, 0, 30);
    CPolygonGeographicArea polygon;
    ASSERT_EQ(tev::KNoError, rect.ConvertTo(polygon));
    const Vertices expected = {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}};
    EXPECT_EQ(expected, polygon.GetVertices());

    CCircleGeographicArea circle;
    ASSERT_EQ(tev::KNoError, rect.ConvertTo(circle));
    CCoordinates center;
    circle.GetCenterPoint(center);
    EXPECT_TRUE(center.IsEqual(CCoordinates(5, 25, 0)));
    EXPECT_NEAR(CCoordinates(10, 20, 0).GetDistance(CCoordinates(0, 30, 0)) / 2.0,
                circle.GetRadius(), 0.5);
}

TEST_F(GeographicAreaTest, UnsupportedConversionsLeaveTheTarget)
{
    const CPolygonGeographicArea polygon(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl());
    CCircleGeographicArea circle(CCoordinates(3, 4, 0), 9);
    EXPECT_EQ(tev::KNotSupported, polygon.ConvertTo(circle));
    EXPECT_EQ(9u, circle.GetRadius());

    CRectangleGeographicArea box;
    ASSERT_EQ(tev::KNoError, polygon.ConvertTo(box));
    EXPECT_TRUE(box.IsEqual(Rect(1, 0, 0, 1)));
}

TEST_F(GeographicAreaTest, ContainmentIsInclusive)
{
    struct Case
    {
        double latitude, longitude;
        bool inRectangle, inPolygon;
    };
    const CRectangleGeographicArea rect = Rect(10, 20, 0, 30);
    const CPolygonGeographicArea triangle(*Path({{0, 20}, {0, 30}, {10, 20}}).GetImpl());
    const Case cases[] = {
        {5, 25, true, false}, {10, 20, true, false},          {0, 30, true, false},
        {2, 22, true, true},  {10.0000001, 25, false, false}, {5, 19.9999, false, false},
    };
    for (const Case& c : cases) {
        const CCoordinates at(c.latitude, c.longitude, 0);
        EXPECT_EQ(c.inRectangle, rect.Contains(at)) << c.latitude << ", " << c.longitude;
        EXPECT_EQ(c.inPolygon, triangle.Contains(at)) << c.latitude << ", " << c.longitude;
    }
    // Across the 180th meridian nothing is inside.
    const CRectangleGeographicArea wrapped = Rect(10, 170, 0, -170);
    EXPECT_FALSE(wrapped.Contains(CCoordinates(5, 175, 0)));
    EXPECT_FALSE(wrapped.Contains(CCoordinates(5, -175, 0)));

    const CCircleGeographicArea circle(CCoordinates(0, 0, 0), 1000);
    EXPECT_TRUE(circle.Contains(CCoordinates(0.0089, 0, 0)));
    EXPECT_FALSE(circle.Contains(CCoordinates(0.0091, 0, 0)));
}

TEST_F(GeographicAreaTest, RectangleAlgebra)
{
    CRectangleGeographicArea a = Rect(10, 0, 0, 10);
    const CRectangleGeographicArea b = Rect(15, 5, 5, 15);
    const CRectangleGeographicArea far = Rect(50, 40, 40, 50);
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_TRUE(a.Intersects(Rect(20, 10, 10, 20))); // corners touch
    EXPECT_FALSE(a.Intersects(far));
    EXPECT_TRUE(a.ContainsRectangle(Rect(8, 2, 2, 8)));
    EXPECT_FALSE(a.ContainsRectangle(b));

    CRectangleGeographicArea common = a;
    common.IntersectWith(b);
    EXPECT_TRUE(common.IsEqual(Rect(10, 5, 5, 10)));
    CRectangleGeographicArea disjoint = a;
    disjoint.IntersectWith(far);
    CCoordinates corner;
    disjoint.GetTopLeft(corner);
    EXPECT_FALSE(corner.IsValid());
    disjoint.GetBottomRight(corner);
    EXPECT_FALSE(corner.IsValid());

    a.UniteWith(b);
    EXPECT_TRUE(a.IsEqual(Rect(15, 0, 0, 15)));
    a.UniteWith(CRectangleGeographicArea());
    a.GetTopLeft(corner);
    EXPECT_EQ(tevImpl::KInvalidDegrees, corner.GetLatitude());
}

TEST_F(GeographicAreaTest, EqualityByKind)
{
    const CCircleGeographicArea circle(CCoordinates(1, 2, 0), 500);
    EXPECT_TRUE(circle.IsEqual(CCircleGeographicArea(CCoordinates(1, 2, 0), 500)));
    EXPECT_FALSE(circle.IsEqual(CCircleGeographicArea(CCoordinates(1, 2, 0), 600)));
    CRectangleGeographicArea box;
    circle.GetBoundingBox(box);
    EXPECT_FALSE(circle.IsEqual(box)); // another kind
    EXPECT_TRUE(box.IsEqual(box));
    EXPECT_FALSE(CRectangleGeographicArea().IsEqual(CRectangleGeographicArea()));
    const CPolygonGeographicArea p1(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl());
    EXPECT_TRUE(p1.IsEqual(CPolygonGeographicArea(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl())));
    EXPECT_FALSE(p1.IsEqual(CPolygonGeographicArea(*Path({{0, 0}, {1, 0}, {2, 1}}).GetImpl())));
}

TEST_F(GeographicAreaTest, CircleBoundingBoxAndSetAround)
{
    const CCircleGeographicArea circle(CCoordinates(0, 0, 0), 1000);
    CRectangleGeographicArea box;
    circle.GetBoundingBox(box);
    CCoordinates topLeft, bottomRight;
    box.GetTopLeft(topLeft);
    box.GetBottomRight(bottomRight);
    EXPECT_NEAR(0.009, topLeft.GetLatitude(), 0.0002);
    EXPECT_NEAR(-0.009, topLeft.GetLongitude(), 0.0002);
    EXPECT_NEAR(-0.009, bottomRight.GetLatitude(), 0.0002);

    CRectangleGeographicArea around;
    around.SetAround(CCoordinates(0, 0, 0), 1000, 1000);
    EXPECT_TRUE(around.IsEqual(box));
}

TEST_F(GeographicAreaTest, StoredFormsRoundTrip)
{
    CCircleGeographicArea circle(CCoordinates(47.5, 19.25, 12.5), 300);
    CRectangleGeographicArea rect = Rect(10, 20, 0, 30);
    CPolygonGeographicArea polygon(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl());
    zp::BinMem stream;
    ASSERT_TRUE(circle.Serialize(stream));
    EXPECT_EQ(14, stream.GetSize()); // 12 bytes of centre, radius 300 in two varint bytes
    ASSERT_TRUE(rect.Serialize(stream));
    ASSERT_TRUE(polygon.Serialize(stream));
    EXPECT_EQ(14 + 24 + 1 + 4 * 8, stream.GetSize());

    stream.SeekStart();
    CCircleGeographicArea circle2;
    CRectangleGeographicArea rect2;
    CPolygonGeographicArea polygon2;
    ASSERT_TRUE(circle2.Deserialize(stream));
    ASSERT_TRUE(rect2.Deserialize(stream));
    ASSERT_TRUE(polygon2.Deserialize(stream));
    EXPECT_TRUE(circle.IsEqual(circle2));
    EXPECT_TRUE(rect.IsEqual(rect2));
    EXPECT_TRUE(polygon.IsEqual(polygon2));
}

TEST_F(GeographicAreaTest, CorruptVertexCountIsRefusedBeforeAllocating)
{
    // A count of 2^28 - 1 with one vertex of bytes behind it.
    const std::vector<zp::uint8> bytes = {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 2, 0, 0, 0};
    zp::BinMem stream(bytes.data(), bytes.size(), false);
    CPolygonGeographicArea polygon(*Path({{0, 0}, {1, 0}, {1, 1}}).GetImpl());
    EXPECT_FALSE(polygon.Deserialize(stream));
    EXPECT_EQ(4u, polygon.GetVertices().size());

    // An over-long varint is refused too.
    const std::vector<zp::uint8> endless(8, 0xFF);
    zp::BinMem endlessStream(endless.data(), endless.size(), false);
    EXPECT_FALSE(polygon.Deserialize(endlessStream));
}

TEST_F(GeographicAreaTest, TilesOfARectangle)
{
    using Ids = std::vector<zp::uint32>;
    struct Case
    {
        CRectangleGeographicArea rect;
        Ids expected;
    };
    const Case cases[] = {
        {Rect(0.001, -0.001, -0.001, 0.001), {Tile(6143, 12286)}},
        // Corners given the wrong way round are sorted first.
        {Rect(-0.001, 0.001, 0.001, -0.001), {Tile(6143, 12286)}},
        {Rect(0.001, 0.001, -0.001, 0.01), {Tile(6143, 12286), Tile(6143, 12287)}},
        {Rect(0.011, -0.001, -0.001, 0.001), {Tile(6143, 12286), Tile(6144, 12286)}},
        // Ending exactly on a tile edge does not take the next tile.
        {Rect(30720 * KUnit, 14560 * KUnit, 0, 0), {Tile(6143, 12286)}},
        // Outside the world (the default rectangle among them) no tile.
        {CRectangleGeographicArea(), {}},
        {Rect(89.99, 179.99 + 1, 89.98, 179.99 + 2), {}},
    };
    for (const Case& c : cases) {
        CTileCollectionGeographicArea tiles;
        tiles.SetTiles({1, 2, 3});
        ASSERT_EQ(tev::KNoError, c.rect.ConvertTo(tiles));
        EXPECT_EQ(c.expected, tiles.GetTiles());
        EXPECT_EQ(c.expected.empty(), tiles.IsEmpty());
    }
}

TEST_F(GeographicAreaTest, TileCollectionAnswersLikeAnArea)
{
    CTileCollectionGeographicArea tiles;
    tiles.SetTiles({Tile(6144, 12286), Tile(6143, 12286)});
    EXPECT_EQ((std::vector<zp::uint32>{Tile(6143, 12286), Tile(6144, 12286)}), tiles.GetTiles());

    EXPECT_TRUE(tiles.Contains(CCoordinates(0, 0, 0)));
    EXPECT_TRUE(tiles.Contains(CCoordinates(0.012, 0, 0)));
    EXPECT_FALSE(tiles.Contains(CCoordinates(0, 0.01, 0)));
    EXPECT_FALSE(tiles.Contains(CCoordinates()));

    CRectangleGeographicArea box;
    tiles.GetBoundingBox(box);
    const zp::Envelope<zp::int32> expected(-32320, -16160, 14560, 30720 + 46880, false);
    EXPECT_EQ(expected, box.GetWgsRect(false));
    CCoordinates center;
    tiles.GetCenterPoint(center);
    EXPECT_NEAR(30720 * KUnit, center.GetLatitude(), 1e-12);

    CTileCollectionGeographicArea none;
    none.GetBoundingBox(box);
    EXPECT_EQ(zp::Envelope<zp::int32>(0, 0, 0, 0, false), box.GetWgsRect(false));
    EXPECT_TRUE(none.IsEmpty());

    CTileCollectionGeographicArea copy;
    ASSERT_EQ(tev::KNoError, tiles.ConvertTo(copy));
    EXPECT_TRUE(copy.IsEqual(tiles));
    EXPECT_FALSE(copy.IsEqual(none));
    EXPECT_FALSE(tiles.IsEqual(box));
    CCircleGeographicArea circle(CCoordinates(3, 4, 0), 9);
    CPolygonGeographicArea polygon;
    EXPECT_EQ(tev::KNotSupported, tiles.ConvertTo(circle));
    EXPECT_EQ(tev::KNotSupported, tiles.ConvertTo(polygon));
    EXPECT_EQ(9u, circle.GetRadius());
    EXPECT_TRUE(polygon.GetVertices().empty());

    // Circles and polygons give the tiles of their bounding boxes.
    CTileCollectionGeographicArea fromCircle, fromPolygon;
    ASSERT_EQ(tev::KNoError,
              CCircleGeographicArea(CCoordinates(0, 0, 0), 50).ConvertTo(fromCircle));
    EXPECT_EQ(std::vector<zp::uint32>{Tile(6143, 12286)}, fromCircle.GetTiles());
    const CPolygonGeographicArea triangle(*Path({{0, 0}, {0.012, 0}, {0, 0.001}}).GetImpl());
    ASSERT_EQ(tev::KNoError, triangle.ConvertTo(fromPolygon));
    EXPECT_TRUE(fromPolygon.IsEqual(tiles));
}

TEST_F(GeographicAreaTest, TileCollectionStoredForm)
{
    CTileCollectionGeographicArea tiles;
    tiles.SetTiles({Tile(6143, 12286), 300});
    zp::BinMem stream;
    ASSERT_TRUE(tiles.Serialize(stream));
    const std::vector<zp::uint8> expected = {2, 0xAC, 0x02, 0xFE, 0xDF, 0xFC, 0xBF, 0x09};
    ASSERT_EQ(zp::int64(expected.size()), stream.GetSize());
    EXPECT_EQ(0, memcmp(expected.data(), stream.GetData(), expected.size()));
    stream.SeekStart();
    CTileCollectionGeographicArea read;
    ASSERT_TRUE(read.Deserialize(stream));
    EXPECT_TRUE(read.IsEqual(tiles));

    // Stored out of order: read back sorted.
    const std::vector<zp::uint8> unsorted = {2, 5, 3};
    zp::BinMem unsortedStream(unsorted.data(), unsorted.size(), false);
    ASSERT_TRUE(read.Deserialize(unsortedStream));
    EXPECT_EQ((std::vector<zp::uint32>{3, 5}), read.GetTiles());

    // A count of 2^28 - 1 with two bytes behind it is refused before allocating.
    const std::vector<zp::uint8> corrupt = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    zp::BinMem corruptStream(corrupt.data(), corrupt.size(), false);
    EXPECT_FALSE(read.Deserialize(corruptStream));
    EXPECT_EQ((std::vector<zp::uint32>{3, 5}), read.GetTiles());
}

TEST_F(GeographicAreaTest, AreaListsHoldPrivateCopies)
{
    tev::List<tev::RectangleGeographicArea> rects;
    tev::List<tev::CircleGeographicArea> circles;
    tev::List<tev::PolygonGeographicArea> polygons;
    ASSERT_NE(nullptr, rects.Detach());
    ASSERT_NE(nullptr, circles.Detach());
    ASSERT_NE(nullptr, polygons.Detach());
    ASSERT_EQ(tev::KNoError, rects->Append(Rect(1, 0, 0, 1)));
    ASSERT_EQ(tev::KNoError, circles->Append(CCircleGeographicArea(CCoordinates(1, 2, 0), 5)));
    ASSERT_NE(nullptr, polygons->AppendNew());
    EXPECT_TRUE(rects->At(0)->IsEqual(Rect(1, 0, 0, 1)));
    EXPECT_EQ(5u, circles->At(0)->GetRadius());
    EXPECT_TRUE(polygons->At(0)->IsEmpty());

    tev::List<tev::RectangleGeographicArea> copy = rects;
    ASSERT_NE(nullptr, copy->At(0));
    copy.Detach()->At(0)->SetBounds(0, 2, 0, 2);
    EXPECT_TRUE(rects->At(0)->IsEqual(Rect(1, 0, 0, 1)));
}

TEST_F(GeographicAreaTest, FactoriesMakeEmptyAreas)
{
    tev::IRectangleGeographicArea* rect = tev::CreateNew<tev::IRectangleGeographicArea>();
    tev::ICircleGeographicArea* circle = tev::CreateNew<tev::ICircleGeographicArea>();
    tev::IPolygonGeographicArea* polygon = tev::CreateNew<tev::IPolygonGeographicArea>();
    tev::ITilesCollectionGeographicArea* tiles =
        tev::CreateNew<tev::ITilesCollectionGeographicArea>();
    ASSERT_TRUE(rect && circle && polygon && tiles);
    EXPECT_EQ(tev::TileCollection, tiles->GetType());
    EXPECT_TRUE(tiles->IsEmpty());
    tiles->Release();
    EXPECT_EQ(tev::Rectangle, rect->GetType());
    EXPECT_EQ(tev::Circle, circle->GetType());
    EXPECT_EQ(tev::Polygon, polygon->GetType());
    EXPECT_TRUE(rect->IsEmpty() && circle->IsEmpty() && polygon->IsEmpty());
    rect->Release();
    circle->Release();
    polygon->Release();
}

} // namespace
