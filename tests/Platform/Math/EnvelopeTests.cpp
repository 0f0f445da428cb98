// Envelope and Interval: values, set operations with the all-zero empty value, positions.

#include "MathTestSupport.h"

#include "Platform/Math/Envelope.h"
#include "Platform/Math/Interval.h"

#include <cmath>
#include <limits>

using namespace zp;
using zptest::Val;

namespace {

using Ei = Envelope<int32>;
using Pi = Vec2<int32>;

void ExpectEnv(const Ei& e, int32 a, int32 b, int32 c, int32 d)
{
    EXPECT_EQ(e.minX, a);
    EXPECT_EQ(e.minY, b);
    EXPECT_EQ(e.maxX, c);
    EXPECT_EQ(e.maxY, d);
}

// ---- every coordinate type ----

template <typename T> class EnvelopeAllTypes : public ::testing::Test
{
};
using EnvTypes = ::testing::Types<int16, int32, int64, float, double, Fixed16>;
TYPED_TEST_SUITE(EnvelopeAllTypes, EnvTypes);

TYPED_TEST(EnvelopeAllTypes, EmptyValueIsReplacedNotGrown)
{
    using T = TypeParam;
    using E = Envelope<T>;
    using P = Vec2<T>;
    E e;
    EXPECT_TRUE(e.IsZero());
    e.Extend(P(Val<T>(5), Val<T>(7)));
    EXPECT_TRUE(e == E(Val<T>(5), Val<T>(7), Val<T>(5), Val<T>(7), false));
    e.Extend(Val<T>(1), Val<T>(9));
    EXPECT_TRUE(e == E(Val<T>(1), Val<T>(7), Val<T>(5), Val<T>(9), false));

    // Union: an empty receiver copies; an empty argument takes part with its zeros.
    const E box(Val<T>(2), Val<T>(3), Val<T>(4), Val<T>(5), false);
    E u;
    u.Union(box);
    EXPECT_TRUE(u == box);
    E v = box;
    v.Union(E());
    EXPECT_TRUE(v == E(Val<T>(0), Val<T>(0), Val<T>(4), Val<T>(5), false));

    // A failed Intersect gives the empty value; touching envelopes intersect.
    E a(Val<T>(0), Val<T>(0), Val<T>(10), Val<T>(10), false);
    E touch = a;
    EXPECT_TRUE(touch.Intersect(E(Val<T>(10), Val<T>(5), Val<T>(20), Val<T>(20), false)));
    EXPECT_TRUE(touch == E(Val<T>(10), Val<T>(5), Val<T>(10), Val<T>(10), false));
    E miss = a;
    EXPECT_FALSE(miss.Intersect(E(Val<T>(11), Val<T>(0), Val<T>(20), Val<T>(10), false)));
    EXPECT_TRUE(miss.IsZero());

    // Half-open point containment.
    EXPECT_TRUE(a.Contains(P(Val<T>(0), Val<T>(0))));
    EXPECT_FALSE(a.Contains(P(Val<T>(10), Val<T>(5))));
    EXPECT_TRUE(a.Contains(P(Val<T>(10), Val<T>(5)), Val<T>(1)));
    EXPECT_FALSE(a.Contains(P(Val<T>(11), Val<T>(5)), Val<T>(1)));
}

TEST(Envelope, ValueCases)
{
    ExpectEnv(Ei(Pi(5, 1), Pi(2, 8)), 2, 1, 5, 8);
    Ei raw(5, 1, 2, 8, false);
    EXPECT_TRUE(raw.IsInverted());
    EXPECT_TRUE(raw.IsXInverted());
    EXPECT_FALSE(raw.IsYInverted());
    EXPECT_EQ(raw.GetWidth(), 3);
    EXPECT_EQ(raw.GetArea(), -21);
    Ei moved = raw;
    moved.MoveTo(0, 0);
    ExpectEnv(moved, 0, 0, 3, 7);
    raw.Normalize();
    ExpectEnv(raw, 2, 1, 5, 8);
    const Ei c(Pi(10, 10), 3, 4);
    ExpectEnv(c, 7, 6, 13, 14);
    EXPECT_EQ(c.GetCenter(), Pi(10, 10));
    EXPECT_EQ(Ei(-3, -3, 0, 0, false).GetCenter(), Pi(-1, -1));
    EXPECT_EQ(Envelope<float>(-3, -3, 0, 0, false).GetCenter(), Vec2<float>(-1.5f, -1.5f));
    EXPECT_TRUE(Ei(Pi(0, 0), Pi(0, 0)).IsZero());
    EXPECT_TRUE(Ei(0, 0, 5, 0, false).IsLine());
    EXPECT_FALSE(Ei(0, 0, 0, 0, false).IsLine());
    EXPECT_FALSE(Ei(0, 0, 5, 5, false).IsLine());
    Ei f(1, 2, 3, 4, false);
    f.FlipX();
    ExpectEnv(f, 3, 2, 1, 4);
    Ei g(10, 10, 20, 20, false);
    g.Inflate(Ei(1, 2, 3, 4, false));
    ExpectEnv(g, 9, 8, 23, 24);
    Ei h(10, 10, 20, 20, false);
    h.Deflate(Ei(1, 2, 3, 4, false));
    ExpectEnv(h, 11, 12, 17, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Envelope<float> fn(nan, 0, 1, 1, false);
    EXPECT_FALSE(fn == fn);
    EXPECT_EQ(
        Envelope<Fixed16>(Fixed16(0), Fixed16(0), Fixed16(2.0), Fixed16(3.0), false).GetArea(),
        Fixed16(6.0));
    EXPECT_EQ(
        Envelope<Fixed16>(Fixed16(0), Fixed16(0), Fixed16(0.5), Fixed16(0.5), false).GetArea(),
        Fixed16(0.25));
}

TEST(Envelope, SetOperations)
{
    const Pi two[2] = {Pi(1, 1), Pi(3, 3)};
    Ei a(10, 10, 20, 20, false);
    a.ExtendByPoints(two, 2);
    ExpectEnv(a, 1, 1, 20, 20);
    Ei b;
    b.ExtendByPoints(two, 2);
    ExpectEnv(b, 1, 1, 3, 3);
    Ei c(10, 10, 20, 20, false);
    c.ExtendByPoints(two, 0);
    ExpectEnv(c, 10, 10, 20, 20);
    c.SetPoints(two, 0);
    EXPECT_TRUE(c.IsZero());

    const Ei sq(0, 0, 10, 10, false);
    EXPECT_TRUE(sq.Intersects(Ei(10, 10, 20, 20, false)));
    EXPECT_TRUE(sq.IsDisjoint(Ei(10, 10, 20, 20, false)));
    EXPECT_FALSE(sq.IsDisjoint(Ei(5, 5, 20, 20, false)));
    EXPECT_TRUE(sq.Contains(Pi(9, 9)));
    EXPECT_FALSE(sq.Contains(Pi(5, 10)));
    EXPECT_TRUE(sq.Contains(Pi(-1, -1), 1));

    const Ei swapped(10, 10, 0, 0, false);
    const struct
    {
        Pi p;
        int32 d;
    } dist[] = {{Pi(13, 5), 3}, {Pi(13, 14), 4}, {Pi(5, 5), 0}, {Pi(10, 10), 0}};
    for (const auto& k : dist) {
        EXPECT_EQ(sq.DistanceTo(k.p), k.d);
        EXPECT_EQ(swapped.DistanceTo(k.p), k.d);
    }
    Pi p(15, -3);
    sq.ClampPoint(p);
    EXPECT_EQ(p, Pi(10, 0));
    Pi q(3, 4);
    swapped.ClampPoint(q);
    EXPECT_EQ(q, Pi(10, 10));

    const struct
    {
        Ei other;
        Ei result;
    } subtract[] = {
        {Ei(0, 0, 4, 10, false), Ei(4, 0, 10, 10, false)},
        {Ei(3, 3, 6, 6, false), Ei(0, 6, 10, 10, false)}, // equal areas: the cut along y wins
        {Ei(6, 6, 20, 20, false), Ei(0, 0, 10, 6, false)},
        {Ei(-1, -1, 11, 11, false), Ei()},
        {Ei(20, 20, 30, 30, false), sq},
    };
    for (const auto& k : subtract) {
        Ei e = sq;
        e.Subtract(k.other);
        EXPECT_EQ(e, k.result);
    }
    Ei cut = sq;
    cut.CutAxis(Ei(3, 3, 6, 6, false), true);
    ExpectEnv(cut, 6, 0, 10, 10);
    Ei even = sq;
    even.CutAxis(Ei(4, 4, 6, 6, false), true); // equal remainders: the lower part remains
    ExpectEnv(even, 0, 0, 4, 10);
}

TEST(Envelope, RingAndPositions)
{
    Pi ring[13];
    Ei(0, 0, 10, 10, false).GetRing(ring, 2);
    const Pi expected[13] = {Pi(0, 0),  Pi(3, 0),   Pi(6, 0),  Pi(10, 0), Pi(10, 3),
                             Pi(10, 6), Pi(10, 10), Pi(7, 10), Pi(4, 10), Pi(0, 10),
                             Pi(0, 7),  Pi(0, 4),   Pi(0, 0)};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(ring[i], expected[i]) << i;
    Pi five[5];
    Ei(0, 0, 10, 10, false).GetRing(five, 0);
    EXPECT_EQ(five[2], Pi(10, 10));
    EXPECT_EQ(five[4], Pi(0, 0));

    const Ei box(0, 0, 100, 100, false);
    const struct
    {
        Pi p;
        int32 position;
        int32 orCenter;
    } cases[] = {
        {Pi(2, 3), KMinXMinY, KMinXMinY},  {Pi(98, 101), KMaxXMaxY, KMaxXMaxY},
        {Pi(3, 52), KMinXSide, KMinXSide}, {Pi(50, 99), KMaxYSide, KMaxYSide},
        {Pi(50, 50), KInside, KCenter},    {Pi(104, 50), KMaxXSide, KMaxXSide},
        {Pi(106, 50), KOutside, KOutside}, {Pi(104, 30), KInside, KInside},
        {Pi(52, 51), KInside, KCenter},    {Pi(50, 56), KInside, KInside},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(box.GetPosition(k.p, 5), k.position) << k.p.x << "," << k.p.y;
        EXPECT_EQ(box.GetPositionOrCenter(k.p, 5), k.orCenter) << k.p.x << "," << k.p.y;
    }
    const Ei thin(0, 0, 100, 2, false);
    EXPECT_EQ(thin.GetPosition(Pi(0, 1), 5), KMinXMinY);
    EXPECT_EQ(thin.GetPosition(Pi(100, 1), 5), KMaxXMaxY);
    EXPECT_EQ(thin.GetPosition(Pi(50, 1), 5), KMaxYSide);
}

// The engine's WGS rectangles mark "empty" with both corners at 2147483647; Envelope keeps its
// own all-zero convention and does not take that value for empty.
TEST(Envelope, EmptyConventionsStayApart)
{
    const int32 kNone = 2147483647;
    Ei wgsEmpty(kNone, kNone, kNone, kNone, false);
    EXPECT_FALSE(wgsEmpty.IsZero());
    EXPECT_TRUE(wgsEmpty.IsPoint());
    Ei grown = wgsEmpty;
    grown.Extend(10, 20); // not replaced: grown toward the corner value
    ExpectEnv(grown, 10, 20, kNone, kNone);
    Ei zero;
    zero.Union(Ei(1, 2, 3, 4, false));
    ExpectEnv(zero, 1, 2, 3, 4);
    Ei u = wgsEmpty;
    u.Union(Ei(1, 2, 3, 4, false));
    ExpectEnv(u, 1, 2, kNone, kNone);
    EXPECT_FALSE(Ei(0, 0, 10, 10, false).Intersects(wgsEmpty));
    Ei i(0, 0, 10, 10, false);
    EXPECT_FALSE(i.Intersect(wgsEmpty));
    EXPECT_TRUE(i.IsZero()); // a failed intersection is the all-zero empty value
}

class EnvelopeAssert : public zptest::MathAssertTest
{
};

TEST_F(EnvelopeAssert, OppositePositions)
{
    const int32 cases[][2] = {{0, 2}, {5, 7}, {9, 10}, {10, 9}, {11, 10}, {-1, 10}};
    for (const auto& k : cases)
        EXPECT_EQ(Ei::GetOppositePosition(k[0]), k[1]);
    EXPECT_EQ(AllAsserts(), 0u);
    EXPECT_EQ(Ei::GetOppositePosition(KCenter), KOutside);
    EXPECT_EQ(Asserts("zp::Envelope<int>::GetOppositePosition", "false"), 1u);
    EXPECT_EQ(Envelope<Fixed16>::GetOppositePosition(KCenter), KOutside);
    EXPECT_EQ(Asserts("zp::Envelope<class zp::Fixed<int,16> >::GetOppositePosition", "false"), 1u);
}

// ---- Interval ----

TEST(Interval, Cases)
{
    using I = Interval<int32>;
    EXPECT_EQ(I(7, 3), I(3, 7));
    I s;
    s.Set(7, 3);
    EXPECT_EQ(s.min, 7);
    EXPECT_EQ(s.GetLength(), -4);
    s.Normalize();
    EXPECT_EQ(s, I(3, 7));
    const I around(10, 2, 5);
    EXPECT_EQ(around.min, 8);
    EXPECT_EQ(around.max, 15);
    const I swapped(10, -8, -5);
    EXPECT_EQ(swapped.min, 5);
    EXPECT_EQ(swapped.max, 18);

    I v(4, 9);
    v.SetValues(nullptr, 0);
    EXPECT_EQ(v, I(4, 9));
    const int32 values[] = {6, 2, 8};
    v.SetValues(values, 3);
    EXPECT_EQ(v, I(2, 8));

    I a(0, 10);
    EXPECT_TRUE(a.Intersect(I(10, 20)));
    EXPECT_EQ(a, I(10, 10));
    I b(0, 10);
    EXPECT_FALSE(b.Intersect(I(11, 20)));
    EXPECT_EQ(b, I(0, 10));
    I z;
    z.Union(I(5, 9));
    EXPECT_EQ(z, I(0, 9)); // [0, 0] is a real point
    EXPECT_FALSE(I(0, 10).Contains(10, 0));
    EXPECT_TRUE(I(0, 10).Contains(0, 0));
    EXPECT_TRUE(I(0, 10).Contains(11, 2));
    EXPECT_FALSE(I(0, 10).Contains(12, 2));
    EXPECT_TRUE(I(0, 10).IsDisjoint(I(10, 20)));
    EXPECT_TRUE(I(0, 10).Intersects(I(10, 20)));

    const Interval<uint32> u(9, 4);
    const Interval<uint32> copied(u);
    EXPECT_EQ(copied.min, 4u);
    Interval<uint32> assigned;
    assigned.Set(9, 4);
    Interval<uint32> target;
    target = assigned;
    EXPECT_EQ(target.min, 9u);

    // unsigned short widens in the margin test instead of wrapping below 0.
    const Interval<uint16> small(1, 5);
    EXPECT_TRUE(small.Contains(0, 2));
    EXPECT_TRUE(small.FitsIn(4));
}

} // namespace
