// Variant: kinds, deep copies, moves, shared objects and the equality matrix.

#include "PlatformFixture.h"

#include "Platform/Utils/Variant.h"

#include <cmath>
#include <limits>

using namespace zp;

namespace {

using VariantTest = zptest::PlatformTest;

Variant Integer(int64 v)
{
    Variant x(Variant::KInteger);
    *x.GetInteger() = v;
    return x;
}

Variant Real(double v)
{
    Variant x(Variant::KDouble);
    *x.GetDouble() = v;
    return x;
}

Variant Text(const char* s)
{
    Variant x(Variant::KText);
    x.GetText()->Set(s);
    return x;
}

Variant Tuple(int32 kind, double a, double b)
{
    Variant x(kind);
    x.GetTuple()[0] = a;
    x.GetTuple()[1] = b;
    return x;
}

struct Counted : VariantObject
{
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }
    int* m_deaths;
};

} // namespace

TEST_F(VariantTest, EmptyValuesOfEachKind)
{
    for (int32 kind = Variant::KNull; kind <= Variant::KShared; ++kind) {
        Variant v(kind);
        EXPECT_EQ(v.GetKind(), kind);
        EXPECT_TRUE(v == Variant(kind)) << kind;
    }
    EXPECT_EQ(*Variant(Variant::KInteger).GetInteger(), 0);
    EXPECT_EQ(Variant(Variant::KTime).GetTime()->GetTicks(), 0);
    EXPECT_EQ(Variant(Variant::KBytes).GetBytes()->GetStep(), 1024u);
    EXPECT_EQ(Variant(Variant::KQuadruple).GetTupleSize(), 4u);
    EXPECT_EQ(Variant(Variant::KInteger).GetText(), nullptr); // another kind: no payload
    EXPECT_TRUE(zptest::LinesWith("RUNTIME ASSERTION").empty());
}

TEST_F(VariantTest, EqualityMatrix)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        Variant a;
        Variant b;
        bool equal;
        const char* what;
    } cases[] = {
        {Integer(5), Real(5.0), false, "integer and double"},
        {Integer(5), Integer(5), true, "integers"},
        {Tuple(Variant::KPair, 1, 2), Tuple(Variant::KSecondPair, 1, 2), false, "pair kinds"},
        {Tuple(Variant::KSecondPair, 1, 2), Tuple(Variant::KSecondPair, 1, 2), true, "pairs"},
        {Tuple(Variant::KPair, 1, nan), Tuple(Variant::KPair, 1, nan), false, "NaN in a pair"},
        {Real(nan), Real(nan), false, "NaN"},
        {Real(0.0), Real(-0.0), true, "signed zeros"},
        {Text("abc"), Text("abc"), true, "texts"},
        {Text("abc"), Text("ABC"), false, "case of texts"},
        {Variant(Variant::KNull), Variant(Variant::KNull), true, "nulls"},
        {Variant(Variant::KNull), Integer(0), false, "null and integer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
}

TEST_F(VariantTest, MapsCompareInKeyOrder)
{
    Variant a(Variant::KMap);
    Variant b(Variant::KMap);
    a.GetMap()->insert(StringA("x"), Integer(1));
    a.GetMap()->insert(StringA("y"), Text("t"));
    b.GetMap()->insert(StringA("y"), Text("t"));
    b.GetMap()->insert(StringA("x"), Integer(1));
    EXPECT_TRUE(a == b);
    b.GetMap()->insert(StringA("z"), Variant());
    EXPECT_FALSE(a == b);

    Variant copy(a);
    EXPECT_TRUE(copy == a);
    copy.GetMap()->begin()->second = Integer(2);
    EXPECT_FALSE(copy == a);
}

TEST_F(VariantTest, BytesCompareBySizeThenContent)
{
    uint8 block[4] = {1, 2, 3, 4};
    Variant a(Variant::KBytes);
    Variant b(Variant::KBytes);
    a.GetBytes()->Attach(block, 4, false);
    b.GetBytes()->Attach(block, 4, false);
    EXPECT_TRUE(a == b); // the same buffer
    Variant c(Variant::KBytes);
    c.GetBytes()->Write(block, 4);
    EXPECT_TRUE(a == c); // other buffer, same bytes
    c.GetBytes()->Write(block, 1);
    EXPECT_FALSE(a == c);
    Variant d(c);
    EXPECT_NE(d.GetBytes()->GetData(), c.GetBytes()->GetData());
    EXPECT_TRUE(d == c);
}

TEST_F(VariantTest, ArrayCopiesAreDeepAndMovesEmptyTheSource)
{
    Variant a(Variant::KArray);
    for (const char* s : {"one", "two", "three"})
        a.GetArray()->push_back(Text(s));
    Variant copy(a);
    ASSERT_EQ(copy.GetArray()->size(), 3u);
    EXPECT_EQ(copy.GetArray()->capacity(), 3u);
    (*copy.GetArray())[0].GetText()->Set("changed");
    EXPECT_STREQ((*a.GetArray())[0].GetText()->GetPtr(), "one");
    EXPECT_FALSE(copy == a);

    Variant moved(std::move(a));
    EXPECT_EQ(moved.GetArray()->size(), 3u);
    EXPECT_EQ(a.GetKind(), Variant::KArray);
    EXPECT_EQ(a.GetArray()->size(), 0u);

    Variant text = Text("abc");
    Variant target(Variant::KNull);
    target = std::move(text);
    EXPECT_STREQ(target.GetText()->GetPtr(), "abc");
    EXPECT_EQ(text.GetKind(), Variant::KText);
    EXPECT_STREQ(text.GetText()->GetPtr(), "");

    Variant self = Text("keep");
    const Variant& alias = self;
    self = alias; // self-assignment keeps the value
    EXPECT_STREQ(self.GetText()->GetPtr(), "keep");
}

TEST_F(VariantTest, SharedObjectsShareAndReleaseOnce)
{
    int deaths = 0;
    {
        Variant a(Variant::KShared);
        *a.GetShared() = Variant::Shared(new Counted(&deaths));
        EXPECT_EQ(a.GetShared()->use_count(), 1);
        Variant b(std::move(a));
        EXPECT_EQ(a.GetShared()->get(), b.GetShared()->get()); // the source keeps its reference
        EXPECT_EQ(b.GetShared()->use_count(), 2);
        EXPECT_TRUE(a == b);

        Variant c(Variant::KShared);
        *c.GetShared() = Variant::Shared(new Counted(&deaths));
        c = b; // the old object's only reference goes
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(b.GetShared()->use_count(), 3);
    }
    EXPECT_EQ(deaths, 2);
}

TEST_F(VariantTest, InvalidKindIsReportedAndEqualsNothing)
{
    Variant bad(14);
    EXPECT_EQ(bad.GetKind(), 14);
    EXPECT_EQ(zptest::LinesWith("<RUNTIME ASSERTION><zp::Variant::Variant> false").size(), 1u);
    EXPECT_FALSE(bad == bad);
    EXPECT_EQ(zptest::LinesWith("<RUNTIME ASSERTION><zp::Variant::operator ==> false").size(), 1u);
    Variant copy(bad);
    EXPECT_EQ(copy.GetKind(), 14);
    EXPECT_EQ(zptest::LinesWith("<zp::Variant::copy> false").size(), 1u);
    Variant moved(Variant::KText);
    moved = std::move(copy);
    EXPECT_EQ(moved.GetKind(), 14);
    EXPECT_EQ(zptest::LinesWith("<zp::Variant::move> false").size(), 1u);
}
