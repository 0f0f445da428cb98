// Parameters: the value conversion table, names and Assign, a symmetric IsEqual, the depth-first
// searches (also over a list that contains itself), list values, and the Variant text form.

#include "FakeSdk.h"

#include "Engine/ApiImpl/ParametersImpl.h"

#include <cmath>
#include <limits>

using namespace enginetest;
using namespace tevImpl;
using tev::IParameter;
using tev::Parameter;

namespace {

class ParameterTest : public SdkTest
{
protected:
    Parameter Int(const char16_t* key, int64_t v, const char16_t* name = u"")
    {
        return Adopt(new CParameter(key, name, v));
    }
    Parameter Real(const char16_t* key, double v) { return Adopt(new CParameter(key, u"", v)); }
    Parameter Bool(const char16_t* key, bool v) { return Adopt(new CParameter(key, u"", v)); }
    Parameter Str(const char16_t* key, const char16_t* v)
    {
        tev::String value(v);
        return Adopt(new CParameter(key, u"", *value.GetImpl()));
    }
    Parameter WithList(const char16_t* key, const tev::IList<IParameter>& list)
    {
        tev::String k(key);
        return Adopt(new CParameter(*k.GetImpl(), list, u""));
    }
    static Parameter Adopt(IParameter* p) { return Parameter(p, Parameter::AdoptTag()); }
    static std::string TextOf(const IParameter& p)
    {
        CString out;
        p.GetText(out);
        return out.ToUtf8(0, -1);
    }
};

TEST_F(ParameterTest, ConversionTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        Parameter p;
        tev::EValueType type;
        bool b;
        int64_t i;
        double d;
        const char* text;
    };
    const Case cases[] = {
        {Str(u"k", u"1"), tev::EValueType::V_String, true, 1, 1.0, "1"},
        {Str(u"k", u"0"), tev::EValueType::V_String, false, 0, 0.0, "0"},
        {Str(u"k", u"yes"), tev::EValueType::V_String, false, 0, 0.0, "yes"},
        {Str(u"k", u""), tev::EValueType::V_String, false, 0, 0.0, ""},
        {Str(u"k", u"-7"), tev::EValueType::V_String, true, -7, -7.0, "-7"},
        {Str(u"k", u"+5"), tev::EValueType::V_String, false, 0, 5.0, "+5"},
        {Str(u"k", u"true"), tev::EValueType::V_String, false, 0, 0.0, "true"},
        {Real(u"k", -2.9), tev::EValueType::V_Double, true, -2, -2.9, "-2.900000"},
        {Real(u"k", 0.0), tev::EValueType::V_Double, false, 0, 0.0, "0.000000"},
        {Real(u"k", 1e300), tev::EValueType::V_Double, true, INT64_MAX, 1e300, nullptr},
        {Int(u"k", -1), tev::EValueType::V_Int, true, -1, -1.0, "18446744073709551615"},
        {Int(u"k", 0), tev::EValueType::V_Int, false, 0, 0.0, "0"},
        {Bool(u"k", true), tev::EValueType::V_Bool, true, 1, 1.0, "true"},
        {Bool(u"k", false), tev::EValueType::V_Bool, false, 0, 0.0, "false"},
    };
    for (const Case& c : cases) {
        const IParameter& p = *c.p.GetImpl();
        const std::string what = TextOf(p);
        EXPECT_EQ(p.GetType(), c.type) << what;
        EXPECT_EQ(p.GetBool(), c.b) << what;
        EXPECT_EQ(p.GetInt64(), c.i) << what;
        EXPECT_DOUBLE_EQ(p.GetDouble(), c.d) << what;
        if (c.text) {
            EXPECT_EQ(what, c.text);
        }
    }
    Parameter n = Real(u"k", nan);
    EXPECT_TRUE(n->GetBool());
    EXPECT_EQ(n->GetInt64(), 0); // through DoubleToInt
}

TEST_F(ParameterTest, NamesAssignAndSymmetricEquality)
{
    Parameter a = Int(u"a", 5);
    EXPECT_EQ(Text(a->GetName()), u"a"); // an empty name shows the key
    Parameter b = Int(u"a", 5);
    // Both sides compare GetName, so two equal parameters without names are equal both ways.
    EXPECT_TRUE(a->IsEqual(*b.GetImpl()));
    EXPECT_TRUE(b->IsEqual(*a.GetImpl()));
    Parameter named = Int(u"a", 5, u"Label");
    EXPECT_FALSE(a->IsEqual(*named.GetImpl()));
    EXPECT_FALSE(named->IsEqual(*a.GetImpl()));
    Parameter c = Int(u"other", 1);
    c->Assign(*named.GetImpl());
    EXPECT_TRUE(c->IsEqual(*named.GetImpl()));
    EXPECT_TRUE(named->IsEqual(*c.GetImpl()));
    c->Assign(*a.GetImpl());
    EXPECT_EQ(Text(c->GetName()), u"a"); // the stored name is now the key
    EXPECT_FALSE(Int(u"a", 6)->IsEqual(*a.GetImpl()));
    EXPECT_FALSE(Real(u"a", 5.0)->IsEqual(*a.GetImpl()));
}

TEST_F(ParameterTest, ListValues)
{
    CParameterList source;
    source.Append(*Int(u"x", 1).GetImpl());
    Parameter p = WithList(u"list", source);
    EXPECT_EQ(p->GetType(), tev::EValueType::V_ParameterList);
    source.Append(*Int(u"y", 2).GetImpl()); // the value holds copies
    tev::IList<IParameter>* list = nullptr;
    ASSERT_EQ(p->GetList(list), 0);
    EXPECT_EQ(list->Size(), 1);
    EXPECT_TRUE(p->GetBool());
    EXPECT_NE(p->GetInt64(), 0);

    // Assign shares the list: a change through one parameter shows through the other.
    Parameter q = Int(u"q", 0);
    q->Assign(*p.GetImpl());
    list->Append(*Int(u"z", 3).GetImpl());
    tev::IList<IParameter>* seen = nullptr;
    ASSERT_EQ(q->GetList(seen), 0);
    EXPECT_EQ(seen, list);
    EXPECT_EQ(seen->Size(), 2);
    EXPECT_TRUE(q->IsEqual(*p.GetImpl()));
    seen->Release();
    list->Release();

    CParameterList empty;
    tev::IList<IParameter>* none = nullptr;
    EXPECT_EQ(WithList(u"e", empty)->GetList(none), 0); // an empty list, not nothing
    EXPECT_EQ(none->Size(), 0);
    none->Release();
    EXPECT_EQ(Int(u"i", 1)->GetList(none), tev::KInvalidInput);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ParameterTest, FindAndFindAll)
{
    // [x (k1, [y (k2)]), z (k2)]
    CParameterList inner;
    inner.Append(*Int(u"k2", 1).GetImpl());
    CParameterList list;
    list.Append(*WithList(u"k1", inner).GetImpl());
    list.Append(*Int(u"k2", 2).GetImpl());
    tev::String k1(u"k1"), k2(u"k2"), k3(u"k3");

    IParameter* found = nullptr;
    ASSERT_EQ(CParameter::FindIn(list, *k2.GetImpl(), found), 0);
    EXPECT_EQ(found->GetInt64(), 1); // y, not z
    found->Release();
    EXPECT_EQ(CParameter::FindIn(list, *k3.GetImpl(), found), tev::KNotFound);
    EXPECT_EQ(found, nullptr);

    tev::IList<IParameter>* all = nullptr;
    ASSERT_EQ(list.At(0)->FindAll(list, *k1.GetImpl(), all), 0);
    EXPECT_EQ(all->Size(), 1);
    all->Release();
    all = nullptr;
    ASSERT_EQ(CParameter::FindAllIn(list, *k2.GetImpl(), all), 0);
    ASSERT_EQ(all->Size(), 2);
    EXPECT_EQ(all->At(0)->GetInt64(), 1);
    EXPECT_EQ(all->At(1)->GetInt64(), 2);
    all->Release();
}

TEST_F(ParameterTest, SearchesEndOnAListThatContainsItself)
{
    CParameterList list;
    zp::Variant pointer(zp::Variant::KPointer);
    *pointer.GetPointer() = static_cast<tev::IList<IParameter>*>(&list);
    Parameter self = Adopt(new CParameter("self", "", pointer));
    list.Append(*self.GetImpl()); // its copy points at the list again
    tev::String missing(u"missing"), key(u"self");
    IParameter* found = nullptr;
    EXPECT_EQ(CParameter::FindIn(list, *missing.GetImpl(), found), tev::KNotFound);
    tev::IList<IParameter>* all = nullptr;
    EXPECT_EQ(CParameter::FindAllIn(list, *missing.GetImpl(), all), 0);
    EXPECT_EQ(all->Size(), 0);
    all->Release();
    ASSERT_EQ(CParameter::FindIn(list, *key.GetImpl(), found), 0);
    found->Release();
}

TEST_F(ParameterTest, VariantText)
{
    zp::Variant real(zp::Variant::KDouble);
    *real.GetDouble() = 0.5;
    zp::Variant yes(zp::Variant::KBoolean);
    *yes.GetBoolean() = 1;
    zp::Variant minusOne(zp::Variant::KInteger);
    *minusOne.GetInteger() = -1;
    zp::Variant pair(zp::Variant::KPair);
    pair.GetTuple()[0] = 1.0;
    pair.GetTuple()[1] = 2.5;
    zp::Variant quad(zp::Variant::KQuadruple);
    for (int i = 0; i < 4; ++i)
        quad.GetTuple()[i] = i;
    zp::Variant text(zp::Variant::KText);
    text.GetText()->Set("t");
    const struct
    {
        const zp::Variant* value;
        const char* text;
    } cases[] = {
        {&real, "0.500000"},
        {&yes, "true"},
        {&minusOne, "18446744073709551615"},
        {&pair, "1.000000,2.500000"},
        {&quad, "0.000000,1.000000,2.000000,3.000000"},
        {&text, "t"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VariantToString(*c.value).GetPtr(), c.text);
    EXPECT_STREQ(VariantToString(zp::Variant(zp::Variant::KArray)).GetPtr(), "");
    EXPECT_STREQ(VariantToString(zp::Variant(zp::Variant::KNull)).GetPtr(), "");
}

TEST_F(ParameterTest, InvalidKindIsReported)
{
    Parameter p = Adopt(new CParameter("k", "", zp::Variant(zp::Variant::KArray)));
    EXPECT_EQ(p->GetType(), tev::EValueType::V_Invalid);
    EXPECT_FALSE(zptest::LinesWith("GetType() != tev::EValueType::V_Invalid").empty());
    EXPECT_FALSE(p->GetBool());
    EXPECT_EQ(TextOf(*p.GetImpl()), "");
}

TEST_F(ParameterTest, FactoriesMakeParameters)
{
    tev::String key(u"k"), value(u"v");
    IParameter* p = nullptr;
    ASSERT_EQ(m_sdk->CreateParameterWithText(p, *key.GetImpl(), *value.GetImpl(), nullptr), 0);
    EXPECT_EQ(TextOf(*p), "v");
    EXPECT_EQ(Text(p->GetName()), u"k");
    p->Release();
    ASSERT_EQ(m_sdk->CreateParameterWithBool(p, *key.GetImpl(), true, value.GetImpl()), 0);
    EXPECT_EQ(Text(p->GetName()), u"v");
    p->Release();
    tevImpl::SetFactoryFailHook([](std::size_t) { return true; });
    CParameterList list;
    EXPECT_EQ(m_sdk->CreateParameterWithList(p, *key.GetImpl(), list, nullptr), tev::KNoMemory);
    EXPECT_EQ(p, nullptr);
}

} // namespace
