// Round trips through the serializer: the hand-made state written by the tests' encoder and read
// back equals the original field by field; a response split into three blocks anywhere decodes
// to the same state as in one block.

#include "RouteSerializerTestSupport.h"

#include "PlatformFixture.h"

namespace {

using namespace rstest;

class RouteRoundTrip : public zptest::PlatformTest
{
};

TEST_F(RouteRoundTrip, RichStateComesBackFieldByField)
{
    struct Case
    {
        const char* name;
        uint8_t scale;
        bool copyLinks;
        bool junk;
    };
    const Case cases[] = {
        {"half metres, links copied by id", 2, true, false},
        {"tenths of metres, every link sent whole, a skipped field 15", 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_ptr<TRouteStateVector> original = MakeRichState(10);
        TEncodeOptions options;
        options.altitudeScale = c.scale;
        options.copyLinks = c.copyLinks;
        options.junkField15 = c.junk;
        CRouteTestEncoder encoder(options);
        const std::string bytes = encoder.EncodeState(*original);

        shared_ptr<TRouteStateVector> decoded = MakeEmptyState();
        ASSERT_TRUE(Decode(decoded, bytes, c.scale, 10));
        ExpectSameState(*original, *decoded);
        // Nothing was lost or invented: the decoded state writes the same bytes.
        CRouteTestEncoder again(options);
        EXPECT_EQ(bytes, again.EncodeState(*decoded));
    }
}

TEST_F(RouteRoundTrip, CopiedLinkIsShorterAndKeepsThePointBeforeIt)
{
    shared_ptr<TRouteStateVector> original = MakeRichState(10);
    TEncodeOptions whole;
    whole.copyLinks = false;
    const std::string plain = CRouteTestEncoder(whole).EncodeState(*original);
    const std::string copied = CRouteTestEncoder().EncodeState(*original);
    EXPECT_LT(copied.size(), plain.size());
    shared_ptr<TRouteStateVector> a = MakeEmptyState();
    shared_ptr<TRouteStateVector> b = MakeEmptyState();
    ASSERT_TRUE(Decode(a, plain));
    ASSERT_TRUE(Decode(b, copied));
    ExpectSameState(*a, *b);
}

TEST_F(RouteRoundTrip, EverySplitIntoThreeBlocksDecodesTheSame)
{
    // A small route by hand: two waypoints, one segment of one element with guidance (a text,
    // a sign) and three links: names and a text code inside the compact bytes, a speed-limit
    // list, altitudes, a second link continuing at the first's last point, a copy by id.
    const std::string names = TCompact().Var(1).Raw(std::string("\x04\0\0\0", 4)).Raw("Ring")
                                  .Raw(std::string("\0\0\0\0", 4)).Var(0).Var(255).b;
    const std::string l1 = TCompact().Head(300).Var(kBitFirstPoint | kBitAltitudes | kBitValue |
                                                    kBitSpeedList)
                               .Var(5).Float(25.0f).Var(2).Var(0).Var(0).Var(1440).Var(50)
                               .Var(31).Var(420).Var(1140).Var(30).Raw("AUT").Raw(names).Var(200)
                               .Tail(0).Var(2).Zig(-70000).Zig(150000).Zig(4000).Zig(130)
                               .Zig(-200).Zig(-15).b;
    const std::string l2 = TCompact().Head(301).Var(kBitSameText | kBitSameNames).Var(5)
                               .Float(25.0f).Float(13.5f).Tail(0).Var(2).Zig(300).Zig(300).b;
    const std::string l3 = TCompact().Head(300).Var(kBitCopy).b;
    TWire sign;
    sign.Text(1, "Linz").U(3, 2);
    TWire signs;
    signs.Rec(7, sign);
    TWire guidance;
    guidance.U(11, 3).Rec(16, signs);
    TWire element;
    element.Rec(12, guidance).Rec(13, LinkRecord(l1)).Rec(13, LinkRecord(l2))
        .Rec(13, LinkRecord(l3));
    TWire segment;
    segment.U(11, 0).U(12, 1).Rec(13, element);
    TWire description;
    description.Rec(13, segment);
    TWire route;
    route.Rec(9, description);
    TWire collection;
    collection.Rec(3, route);
    TWire waypoints; // two waypoints of default values
    waypoints.Rec(2, TWire()).Rec(2, TWire());
    TWire top;
    top.Rec(3, waypoints).Rec(4, collection);
    const std::string bytes = Frame(top);
    EXPECT_LT(bytes.size(), 200u); // small enough for every pair of cuts

    shared_ptr<TRouteStateVector> whole = MakeEmptyState();
    ASSERT_TRUE(Decode(whole, bytes, 10));
    ASSERT_EQ(FirstLinks(*whole).size(), 3u);
    TEncodeOptions options;
    options.altitudeScale = 10;
    const std::string expected = CRouteTestEncoder(options).EncodeState(*whole);

    const size_t n = bytes.size();
    size_t mismatches = 0;
    for (size_t i = 0; i <= n; ++i)
        for (size_t j = i; j <= n; ++j) {
            shared_ptr<TRouteStateVector> split = MakeEmptyState();
            const bool ok = DecodeBlocks(
                split, {bytes.substr(0, i), bytes.substr(i, j - i), bytes.substr(j)}, 10);
            if (!ok || CRouteTestEncoder(options).EncodeState(*split) != expected) {
                ++mismatches;
                ADD_FAILURE() << "split at " << i << " and " << j;
                if (mismatches > 5)
                    return;
            }
        }
}

} // namespace
