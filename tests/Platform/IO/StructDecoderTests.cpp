// The protobuf-wire struct decoder: every member kind, resumption at every byte, skipping,
// registration rules and the bounds that keep malformed input inside its records.

#include "StructDecoderFixture.h"
#include "WireWriter.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"

#include <cstdio>
#include <string>

using namespace zp;
using namespace zptest;

namespace {

struct Inner
{
    int32 a = 0;
    StringA name;
    vector<uint32> values;
};

bool PrepareInner(StructDecoder& d, Inner& i)
{
    return d.AddField(1, &i.a) && d.AddField(2, &i.name) && d.AddField(3, &i.values);
}

struct Record
{
    uint32 u32 = 0;
    int32 s32 = 0;
    uint64 u64 = 0;
    int64 s64 = 0;
    bool flag = false;
    uint8 u8 = 0;
    int8 s8 = 0;
    uint16 u16 = 0;
    int16 s16 = 0;
    float f = 0;
    double d = 0;
    StringA text;
    StringW wide;
    BinMem blob;
    vector<uint32> packed;
    vector<int32> zigzags;
    deque<double> doubles;
    vector<StringA> names;
    Inner inner;
    vector<Inner> items;
    TextA<5> code;
    double fromInt = 0;
    double fromFloat = 0;
    int begins = 0, prepares = 0, ends = 0;

    bool OnDecodeBegin(bool& skip)
    {
        ++begins;
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& dec)
    {
        ++prepares;
        return dec.AddField(1, &u32) && dec.AddField(2, &s32) && dec.AddField(3, &u64) &&
               dec.AddField(4, &s64) && dec.AddField(5, &flag) && dec.AddField(6, &u8) &&
               dec.AddField(7, &s8) && dec.AddField(8, &u16) && dec.AddField(9, &s16) &&
               dec.AddField(10, &f) && dec.AddField(11, &d) && dec.AddField(12, &text) &&
               dec.AddField(13, &wide) && dec.AddField(14, &blob) && dec.AddField(15, &packed) &&
               dec.AddField(16, &zigzags) && dec.AddField(17, &doubles) &&
               dec.AddField(18, &names) && dec.AddStruct(20, &inner, PrepareInner) &&
               dec.AddStructArray(21, &items, PrepareInner) && dec.AddField(22, &code) &&
               dec.AddFieldCast<int32>(23, &fromInt) && dec.AddFieldCast<float>(24, &fromFloat);
    }
    bool OnDecodeEnd()
    {
        ++ends;
        return true;
    }
};

std::string Describe(Record& r)
{
    char head[512];
    std::snprintf(head, sizeof(head),
                  "%u %d %llu %lld %d %u %d %u %d %g %g [%s] wide%u blob%lld code[%s] %g %g | ",
                  r.u32, r.s32, static_cast<unsigned long long>(r.u64),
                  static_cast<long long>(r.s64), r.flag, r.u8, r.s8, r.u16, r.s16, r.f, r.d,
                  r.text.GetPtr(), r.wide.GetLength(), static_cast<long long>(r.blob.GetSize()),
                  r.code.GetPtr(), r.fromInt, r.fromFloat);
    std::string s = head;
    for (uint32 v : r.packed)
        s += std::to_string(v) + ",";
    s += "|";
    for (int32 v : r.zigzags)
        s += std::to_string(v) + ",";
    s += "|";
    for (uint64 i = 0; i < r.doubles.size(); ++i)
        s += std::to_string(r.doubles[i]) + ",";
    s += "|";
    for (StringA& n : r.names)
        s += std::string(n.GetPtr()) + ",";
    s += "| inner " + std::to_string(r.inner.a) + " " + r.inner.name.GetPtr() + " |";
    for (Inner& i : r.items)
        s += std::to_string(i.a) + ":" + i.name.GetPtr() + ":" + std::to_string(i.values.size()) +
             ",";
    return s;
}

Wire FullMessage()
{
    Wire inner;
    inner.Z(1, -5).Str(2, "in");
    Wire item1, item2, values;
    values.Varint(9).Varint(10);
    item1.Z(1, 1).Str(2, "one").Len(3, values);
    item2.Z(1, 2);
    Wire packed, zz, dbl, names;
    packed.Varint(1).Varint(300).Varint(70000);
    zz.Varint(3).Varint(4);
    double d1 = 1.5, d2 = -2.25;
    dbl.Raw(&d1, 8).Raw(&d2, 8);
    names.Varint(1).Raw("a", 1).Varint(2).Raw("bc", 2);
    Wire m;
    m.Begin()
        .U(1, 4000000000u)
        .Z(2, -70000)
        .U(3, 1ull << 40)
        .Z(4, -(1ll << 40))
        .U(5, 1)
        .U(6, 200)
        .Z(7, -100)
        .U(8, 65535)
        .Z(9, -30000)
        .F32(10, 1.25f)
        .F64(11, -0.5)
        .Str(12, "hello")
        .Str(13, "h\xC3\xA9llo \xF0\x9F\x98\x80")
        .Str(14, std::string("\x00\x01\x02", 3))
        .Len(15, packed)
        .Len(16, zz)
        .Len(17, dbl)
        .Len(18, names)
        .U(99, 5) // fields the record does not declare
        .F64(98, 1.0)
        .F32(97, 2.0f)
        .Str(96, "skip me")
        .Len(20, inner)
        .Len(21, item1)
        .Len(21, item2)
        .Str(22, "abcd")
        .Z(23, -7)
        .F32(24, 0.5f)
        .End();
    return m;
}

TEST_F(StructDecoderTest, DecodesEveryMemberKind)
{
    Wire m = FullMessage();
    Record r;
    _CBMainStructDecoderRef<Record> dec(r, m_mgr);
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(r.u32, 4000000000u);
    EXPECT_EQ(r.s32, -70000);
    EXPECT_EQ(r.u64, 1ull << 40);
    EXPECT_EQ(r.s64, -(1ll << 40));
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.u8, 200);
    EXPECT_EQ(r.s8, -100);
    EXPECT_EQ(r.u16, 65535);
    EXPECT_EQ(r.s16, -30000);
    EXPECT_EQ(r.f, 1.25f);
    EXPECT_EQ(r.d, -0.5);
    EXPECT_EQ(r.text.Compare("hello"), 0);
    EXPECT_EQ(r.wide.Compare(u"h\u00e9llo \U0001F600"), 0);
    EXPECT_EQ(Content(r.blob), B({0, 1, 2}));
    ASSERT_EQ(r.packed.size(), 3u);
    EXPECT_EQ(r.packed[1], 300u);
    EXPECT_EQ(r.packed[2], 70000u);
    ASSERT_EQ(r.zigzags.size(), 2u);
    EXPECT_EQ(r.zigzags[0], -2);
    EXPECT_EQ(r.zigzags[1], 2);
    ASSERT_EQ(r.doubles.size(), 2u);
    EXPECT_EQ(r.doubles[1], -2.25);
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(r.names[1].Compare("bc"), 0);
    EXPECT_EQ(r.inner.a, -5);
    EXPECT_EQ(r.inner.name.Compare("in"), 0);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].name.Compare("one"), 0);
    EXPECT_EQ(r.items[0].values.size(), 2u);
    EXPECT_EQ(r.items[1].a, 2);
    EXPECT_EQ(r.code.Compare("abcd"), 0);
    EXPECT_EQ(r.fromInt, -7.0);
    EXPECT_EQ(r.fromFloat, 0.5);
    EXPECT_EQ(r.begins, 1);
    EXPECT_EQ(r.prepares, 1);
    EXPECT_EQ(r.ends, 1);
}

TEST_F(StructDecoderTest, OneByteAtATimeGivesTheSameRecord)
{
    Wire m = FullMessage();
    Record whole;
    {
        _CBMainStructDecoderRef<Record> dec(whole, m_mgr);
        BinMem in(m.b.data(), m.b.size(), false);
        ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    }
    // Memory chunks of one byte each.
    Record bytewise;
    {
        _CBMainStructDecoderRef<Record> dec(bytewise, m_mgr);
        for (size_t i = 0; i < m.b.size(); ++i) {
            BinMem chunk(&m.b[i], 1, false);
            int32 r = StructDecoder::DecodeAll(dec, chunk);
            ASSERT_EQ(r, i + 1 < m.b.size() ? CBNeedData : CBDone) << "byte " << i;
        }
    }
    EXPECT_EQ(Describe(bytewise), Describe(whole));
    EXPECT_EQ(bytewise.wide.Compare(whole.wide.GetPtr()), 0);
    // A plain stream whose data arrives one byte at a time.
    Record arriving;
    {
        _CBMainStructDecoderRef<Record> dec(arriving, m_mgr);
        PlainStream s;
        for (size_t i = 0; i < m.b.size(); ++i) {
            s.m_data.push_back(m.b[i]);
            int32 r = dec.Step(s);
            ASSERT_EQ(r, i + 1 < m.b.size() ? CBNeedData : CBDone) << "byte " << i;
        }
    }
    EXPECT_EQ(Describe(arriving), Describe(whole));
}

struct Hooks
{
    int begins = 0, prepares = 0, ends = 0;
    bool skip = false;
    bool OnDecodeBegin(bool& s)
    {
        ++begins;
        s = skip;
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder&)
    {
        ++prepares;
        return true;
    }
    bool OnDecodeEnd()
    {
        ++ends;
        return true;
    }
};

TEST_F(StructDecoderTest, EmptyMainMessageCallsEveryHook)
{
    Hooks h;
    _CBMainStructDecoderRef<Hooks> dec(h, m_mgr);
    const uint8 bytes[] = {0x03, 0x04};
    BinMem in(bytes, 2, false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(h.begins, 1);
    EXPECT_EQ(h.prepares, 1);
    EXPECT_EQ(h.ends, 1);
}

TEST_F(StructDecoderTest, SkippedMainMessageEndsWithoutItsEndHook)
{
    Hooks h;
    h.skip = true;
    _CBMainStructDecoderRef<Hooks> dec(h, m_mgr);
    Wire m;
    m.Begin().U(1, 5).Str(2, "x").F64(3, 1).F32(4, 1).End().Begin().End();
    BinMem in(m.b.data(), m.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(h.begins, 2);
    EXPECT_EQ(h.prepares, 0);
    EXPECT_EQ(h.ends, 0);
}

// A record with a few fields for the failure and bound cases.
struct Small
{
    int32 a = 0;
    StringA s;
    Inner inner;
    vector<uint32> packed;
    TextA<4> code;
    uint32 fixedStorage[2] = {};
    _CBvector<uint32> fixed{fixedStorage, 2};
    StructInfoDecoder info;

    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &a) && d.AddField(2, &s) && d.AddStruct(3, &inner, PrepareInner) &&
               d.AddField(4, &packed) && d.AddField(5, &code) && d.AddField(6, &fixed) &&
               d.AddField(7, &info);
    }
};

struct BoundCase
{
    const char* name;
    Wire input;
    int32 result;
};

Wire Msg()
{
    return Wire().Begin();
}

TEST_F(StructDecoderTest, MalformedInputFailsInsideItsRecord)
{
    Bytes elevenBytes(10, 0x80);
    elevenBytes.push_back(0x00);
    const BoundCase cases[] = {
        {"no start group", Wire().U(1, 1).End(), CBFail},
        {"unregistered wire type 3", Msg().Tag(50, 3).End(), CBFail},
        {"unregistered wire type 6", Msg().Tag(50, 6).End(), CBFail},
        {"unregistered wire type 7", Msg().Tag(50, 7).End(), CBFail},
        {"registered field, wrong wire type", Msg().Tag(1, 2).Varint(0).End(), CBFail},
        {"end group inside a nested struct", Msg().Len(3, Wire().Byte(0x04)).End(), CBFail},
        {"text over its capacity", Msg().Str(5, "abcd").End(), CBFail},
        {"text that fits", Msg().Str(5, "abc").End(), CBDone},
        {"varint of six bytes into 32 bits",
         Msg().Tag(1, 0).Raw("\x80\x80\x80\x80\x80\x00", 6).End(), CBFail},
        {"skipped varint of eleven bytes", Msg().Tag(60, 0).Raw(elevenBytes.data(), 11).End(),
         CBFail},
        {"string longer than its nested record",
         Msg().Tag(3, 2).Varint(4).Tag(2, 2).Varint(10).Raw("ab", 2).End().Raw("0123456789", 10),
         CBFail},
        {"packed array longer than its nested record",
         Msg().Tag(3, 2).Varint(3).Tag(3, 2).Varint(50).Varint(1).End().Raw("0123456789", 10),
         CBFail},
        {"skipped field longer than its nested record",
         Msg().Tag(3, 2).Varint(3).Tag(9, 2).Varint(50).Byte(1).End().Raw("0123456789", 10),
         CBFail},
        {"varint running past its nested record",
         Msg().Tag(3, 2).Varint(2).Tag(1, 0).Byte(0x80).Byte(0x01).End(), CBFail},
        {"packed count cutting an element",
         Msg().Tag(4, 2).Varint(2).Varint(1).Byte(0xAC).Byte(0x02).End(), CBFail},
        {"packed varints 1 and 300", Msg().Tag(4, 2).Varint(3).Varint(1).Varint(300).End(), CBDone},
        {"fixed array full", Msg().Tag(6, 2).Varint(3).Varint(1).Varint(2).Varint(3).End(), CBFail},
        {"fixed array filled", Msg().Tag(6, 2).Varint(2).Varint(1).Varint(2).End(), CBDone},
        {"tag running past its nested record",
         Msg().Tag(3, 2).Varint(1).Byte(0xF0).Byte(0xA2).Byte(0x04).Varint(1).End(), CBFail},
        {"long tag running past its nested record",
         Msg().Tag(3, 2).Varint(1).Raw("\x8a\xff\xff\xff\xff\x01\xff", 7).End(), CBFail},
        {"nested length of 2^62", Msg().Tag(3, 2).Varint(1ull << 62).Z(1, 1).End(), CBFail},
        {"skipped length of 2^62", Msg().Tag(60, 2).Varint(1ull << 62).Z(1, 1).End(), CBFail},
        {"empty nested struct, then a parent field", Msg().Len(3, Wire()).Z(1, 7).End(), CBDone},
        {"empty string", Msg().Str(2, "").End(), CBDone},
        {"skipped fields of every wire type",
         Msg().Str(60, "xyz").U(61, 1ull << 63).F64(62, 1.0).F32(63, 1.0f).End(), CBDone},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        Small rec;
        _CBMainStructDecoderRef<Small> dec(rec, m_mgr);
        BinMem in(c.input.b.data(), c.input.b.size(), false);
        EXPECT_EQ(StructDecoder::DecodeAll(dec, in), c.result);
        if (c.result == CBFail) {
            EXPECT_EQ(dec.GetState(), StructDecoder::StateFailed);
        }
        // The same input arriving one byte at a time ends the same way.
        Small rec2;
        _CBMainStructDecoderRef<Small> dec2(rec2, m_mgr);
        int32 r = CBNeedData;
        for (size_t i = 0; i < c.input.b.size() && r != CBFail; ++i) {
            BinMem one(&c.input.b[i], 1, false);
            r = StructDecoder::DecodeAll(dec2, one);
        }
        EXPECT_EQ(r, c.result) << "one byte at a time";
    }
}

TEST_F(StructDecoderTest, ResultsOfTheBoundCasesAreRight)
{
    Small rec;
    _CBMainStructDecoderRef<Small> dec(rec, m_mgr);
    Wire m = Msg().Len(3, Wire()).Z(1, 7).Tag(4, 2).Varint(3).Varint(1).Varint(300).Z(1, -2).End();
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(rec.a, -2); // a signed member receiving the varint 3
    EXPECT_EQ(rec.inner.a, 0);
    ASSERT_EQ(rec.packed.size(), 2u);
    EXPECT_EQ(rec.packed[0], 1u);
    EXPECT_EQ(rec.packed[1], 300u);
}

TEST_F(StructDecoderTest, FailureIsFinalUntilReset)
{
    Small rec;
    _CBMainStructDecoderRef<Small> dec(rec, m_mgr);
    Wire bad = Msg().Tag(50, 7).End();
    Wire good = Msg().Z(1, 3).End();
    BinMem b1(bad.b.data(), bad.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, b1), CBFail);
    BinMem g1(good.b.data(), good.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, g1), CBFail);
    EXPECT_TRUE(dec.Reset());
    BinMem g2(good.b.data(), good.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, g2), CBDone);
    EXPECT_EQ(rec.a, 3);
}

TEST_F(StructDecoderTest, ConsecutiveAndTruncatedMessages)
{
    Small rec;
    _CBMainStructDecoderRef<Small> dec(rec, m_mgr);
    Wire two = Msg().Z(1, 1).End().Append(Msg().Z(1, 2).Str(2, "second").End());
    BinMem in(two.b.data(), two.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(rec.a, 2);
    EXPECT_EQ(rec.s.Compare("second"), 0);

    Small cut;
    _CBMainStructDecoderRef<Small> dec2(cut, m_mgr);
    BinMem part(two.b.data(), two.b.size() - 3, false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec2, part), CBNeedData);
}

// A wide string whose bytes have not all arrived stays terminated at its length: its UTF-8 bytes
// wait in the buffer below the terminator, never over it, so a record that never completes leaves
// no unterminated text behind (a length read by scanning stays inside the buffer).
TEST_F(StructDecoderTest, WideStringAwaitingItsBytesStaysTerminated)
{
    for (uint8 arrived = 0; arrived < 9; ++arrived) {
        StringW w(u"an earlier value, longer than the new one");
        _CBStringWDecoder dec(&w);
        std::string bytes = std::string(1, char(9)) + std::string("123456789", arrived);
        BinMem data(bytes.data(), bytes.size(), false);
        CBInput in(data);
        EXPECT_EQ(dec.decode(in, CBWireLength), CBNeedData) << "arrived " << int(arrived);
        EXPECT_LE(w.GetLength(), 10u) << "arrived " << int(arrived);
    }
}

TEST_F(StructDecoderTest, DecodeSizeBoundsTheBlock)
{
    Wire m = Msg().Str(2, "abc").End();
    Wire tail = m;
    tail.Raw("more", 4);
    Small rec;
    _CBMainStructDecoderRef<Small> dec(rec, m_mgr);
    PlainStream s(tail.b);
    EXPECT_EQ(StructDecoder::DecodeSize(dec, s, m.b.size()), CBDone);
    EXPECT_EQ(s.Tell(), static_cast<int64>(m.b.size()));

    // A string that claims more than the block holds fails at its count.
    Small rec2;
    _CBMainStructDecoderRef<Small> dec2(rec2, m_mgr);
    PlainStream s2(tail.b);
    EXPECT_EQ(StructDecoder::DecodeSize(dec2, s2, 5), CBFail);
}

TEST_F(StructDecoderTest, StructInfoRecordsPositionAndSize)
{
    struct Info : StructInfoDecoder
    {
        int calls = 0;
        void OnStructInfo() override { ++calls; }
    };
    struct Holder
    {
        Info info;
        int32 after = 0;
        bool RegisterFieldDecoders(StructDecoder& d)
        {
            return d.AddField(7, static_cast<StructInfoDecoder*>(&info)) && d.AddField(8, &after);
        }
    } h;
    _CBMainStructDecoderRef<Holder> dec(h, m_mgr);
    Wire m = Msg().Len(7, Wire().Z(1, 4).Str(2, "zz")).Z(8, 9).End();
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(h.info.m_position, 3);
    EXPECT_EQ(h.info.m_size, 6u);
    EXPECT_EQ(h.info.calls, 1);
    EXPECT_EQ(h.after, 9);
}

// Registration: the same number twice, and a number whose decoder kind changes.
struct Rebinding
{
    int32 first = 0, second = 0;
    uint8 small = 0;
    StringA text;
    int round = 0;
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        ++round;
        if (round == 1)
            return d.AddField(1, &first) && d.AddField(1, &second) && d.AddField(2, &small);
        // The same number now needs a larger decoder than the one registered before.
        return d.AddField(2, &text);
    }
};

TEST_F(StructDecoderTest, ReRegistration)
{
    Rebinding r;
    _CBMainStructDecoderRef<Rebinding> dec(r, m_mgr);
    Wire m = Msg().Z(1, 5).U(2, 9).End().Append(Msg().Str(2, "a longer text value").End());
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.second, 5);
    EXPECT_EQ(r.small, 9);
    EXPECT_EQ(r.text.Compare("a longer text value"), 0);
}

struct Filtered
{
    vector<Inner> items;
    int32 after = 0;
    int ends = 0;
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddStructArray(
                   1, &items, PrepareInner,
                   [this](Inner&) {
                       ++ends;
                       return true;
                   },
                   [](Inner&, bool& skip) {
                       skip = true;
                       return true;
                   }) &&
               d.AddField(2, &after);
    }
};

TEST_F(StructDecoderTest, SkippedArrayElementsAreRemoved)
{
    Filtered f;
    _CBMainStructDecoderRef<Filtered> dec(f, m_mgr);
    Wire m = Msg().Len(1, Wire().Z(1, 1)).Len(1, Wire().Z(1, 2)).Z(2, 3).End();
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(f.items.size(), 0u);
    EXPECT_EQ(f.ends, 0);
    EXPECT_EQ(f.after, 3);
}

struct InDeques
{
    deque<Inner> items;
    deque<StringA> words;
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddStructArray(1, &items, PrepareInner) && d.AddField(2, &words);
    }
};

TEST_F(StructDecoderTest, DequeTargets)
{
    InDeques r;
    _CBMainStructDecoderRef<InDeques> dec(r, m_mgr);
    Wire words;
    words.Varint(2).Raw("ab", 2).Varint(0).Varint(1).Raw("c", 1);
    Wire m = Msg().Len(1, Wire().Z(1, 4)).Len(2, words).Len(1, Wire().Str(2, "x")).End();
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].a, 4);
    EXPECT_EQ(r.items[1].name.Compare("x"), 0);
    ASSERT_EQ(r.words.size(), 3u);
    EXPECT_EQ(r.words[0].Compare("ab"), 0);
    EXPECT_EQ(r.words[1].GetLength(), 0u);
    EXPECT_EQ(r.words[2].Compare("c"), 0);
}

TEST_F(StructDecoderTest, ContainerWithoutArrayDecoderFails)
{
    vector<uint32> target;
    _CBFieldDecoder<vector<uint32>> decoder;
    const uint8 bytes[] = {0x01};
    BinMem in(bytes, 1, false);
    CBInput input(in);
    EXPECT_EQ(decoder.decode(input, CBWireLength), CBFail);
}

TEST_F(StructDecoderTest, SharedTargetDecoder)
{
    shared_ptr<Small> target = make_shared<Small>();
    _CBMainStructDecoderPtr<Small> dec(target, m_mgr);
    Wire m = Msg().Z(1, 11).End();
    BinMem in(m.b.data(), m.b.size(), false);
    ASSERT_EQ(StructDecoder::DecodeAll(dec, in), CBDone);
    EXPECT_EQ(target->a, 11);
    EXPECT_EQ(dec.GetTarget(), target.get());
}

TEST_F(StructDecoderTest, HugeBlobCountReservesNothingUpFront)
{
    // A count alone must not make the decoder allocate: the blob grows as its bytes arrive.
    Record r;
    _CBMainStructDecoderRef<Record> dec(r, m_mgr);
    Wire m = Msg().Tag(14, 2).Varint(1ull << 40).Raw("abc", 3);
    BinMem in(m.b.data(), m.b.size(), false);
    EXPECT_EQ(StructDecoder::DecodeAll(dec, in), CBNeedData);
    EXPECT_EQ(Content(r.blob), B("abc"));
    EXPECT_LT(r.blob.GetCapacity(), 4096u);
}

TEST_F(StructDecoderTest, DumpWritesTheMessageAsText)
{
    Wire nested;
    nested.U(1, 7).Str(2, "hi");
    Wire m = Msg().U(1, 300).F64(2, 1.5).F32(3, -0.25f).Len(4, nested).Str(5, "raw").End();
    BinMem in(m.b.data(), m.b.size(), false);
    vector<StringA> paths;
    paths.push_back(StringA("/4"));
    BinMem out;
    ASSERT_TRUE(StructDecoder::dump(in, paths, out));
    const std::string expected = "<uint 1>300</uint>\r\n"
                                 "<double 2>1.50000</double>\r\n"
                                 "<float 3>-0.25000</float>\r\n"
                                 "<struct /4>\r\n"
                                 "\t<uint 1>7</uint>\r\n"
                                 "\t<blob 2>hi</blob>\r\n"
                                 "</struct>\r\n"
                                 "<blob 5>raw</blob>\r\n";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.GetData()), out.GetSize()), expected);

    Wire noStart = Wire().U(1, 1).End();
    BinMem bad(noStart.b.data(), noStart.b.size(), false);
    BinMem out2;
    EXPECT_FALSE(StructDecoder::dump(bad, paths, out2));
}

} // namespace

// Float and double members, read in place from memory input when their value lies whole in the
// window: the same results (and the same failures) as their decoders give.
struct Fixed
{
    double d1 = 0, d15 = 0, d16 = 0;
    float f2 = 0;
    int32 i3 = 0;
    struct Nested
    {
        double d = 0;
        float f = 0;
    } nested;
    int prepares = 0;
    bool RegisterFieldDecoders(StructDecoder& dec)
    {
        ++prepares;
        return dec.AddField(1, &d1) && dec.AddField(2, &f2) && dec.AddField(3, &i3) &&
               dec.AddField(15, &d15) && dec.AddField(16, &d16) &&
               dec.AddStruct(4, &nested, [](StructDecoder& d, Nested& n) {
                   return d.AddField(1, &n.d) && d.AddField(2, &n.f);
               });
    }
};

TEST_F(StructDecoderTest, FloatAndDoubleFieldsReadLikeTheirDecoders)
{
    Wire nested;
    nested.F64(1, -8.5).F32(2, 0.75f);
    Wire nestedCut; // the double's tag, then 3 of its 8 bytes: the record ends first
    nestedCut.Tag(1, 1).Byte(1).Byte(2).Byte(3);
    const struct
    {
        const char* name;
        Wire message;
        int32 result;
        std::string expected; // d1 f2 i3 d15 d16 nested.d nested.f
    } cases[] = {
        {"a run of fixed fields", Msg().F64(1, 1.5).F32(2, 2.5f).F64(15, 3.5).End(), CBDone,
         "1.5 2.5 0 3.5 0 0 0"},
        {"two-byte tag after the run", Msg().F64(1, 1.5).F64(16, 4.5).F32(2, 2.5f).End(),
         CBDone, "1.5 2.5 0 0 4.5 0 0"},
        {"varints between", Msg().Z(3, -4).F64(1, 1).Z(3, 6).F32(2, 2).End(), CBDone,
         "1 2 6 0 0 0 0"},
        {"repeated field: the last wins", Msg().F64(1, 1).F64(1, 2).End(), CBDone,
         "2 0 0 0 0 0 0"},
        {"unregistered fixed fields skipped", Msg().F64(9, 1).F32(10, 2).F64(1, 3).End(),
         CBDone, "3 0 0 0 0 0 0"},
        {"nested record", Msg().F64(1, 1).Len(4, nested).F32(2, 3).End(), CBDone,
         "1 3 0 0 0 -8.5 0.75"},
        {"double sent as float", Msg().F32(1, 1).End(), CBFail, ""},
        {"float sent as double", Msg().F64(2, 1).End(), CBFail, ""},
        {"double sent as varint", Msg().U(1, 1).End(), CBFail, ""},
        {"value cut by its nested record", Msg().Len(4, nestedCut).End(), CBFail, ""},
        {"value cut by the input", Msg().F64(1, 1).Tag(15, 1).Byte(0), CBNeedData, ""},
    };
    for (const auto& c : cases) {
        Fixed rec;
        _CBMainStructDecoderRef<Fixed> dec(rec, m_mgr);
        BinMem in(c.message.b.data(), c.message.b.size(), false);
        EXPECT_EQ(StructDecoder::DecodeAll(dec, in), c.result) << c.name;
        if (c.result != CBDone)
            continue;
        char text[160];
        std::snprintf(text, sizeof(text), "%g %g %d %g %g %g %g", rec.d1, rec.f2, rec.i3,
                      rec.d15, rec.d16, rec.nested.d, rec.nested.f);
        EXPECT_EQ(std::string(text), c.expected) << c.name;
    }
}

// A record that binds the same plain members every time registers them once per target.
struct FixedOnce
{
    static constexpr bool kFixedFieldDecoders = true;
    double x = 0;
    float y = 0;
    int32 n = 0;
    StringA s;
    int prepares = 0;
    bool RegisterFieldDecoders(StructDecoder& dec)
    {
        ++prepares;
        return dec.AddField(1, &x) && dec.AddField(2, &y) && dec.AddField(3, &n) &&
               dec.AddField(4, &s);
    }
};

TEST_F(StructDecoderTest, FixedFieldsAreRegisteredOncePerTarget)
{
    FixedOnce rec;
    _CBMainStructDecoderRef<FixedOnce> dec(rec, m_mgr);
    const auto decode = [&dec](const Wire& m) {
        BinMem in(m.b.data(), m.b.size(), false);
        return StructDecoder::DecodeAll(dec, in);
    };
    ASSERT_EQ(decode(Msg().F64(1, 1.5).F32(2, 2.5f).Z(3, -3).Str(4, "one").End()), CBDone);
    // Fields a message lacks keep their values, as with registration at every message.
    ASSERT_EQ(decode(Msg().F64(1, 7).End().Append(Msg().Z(3, 9).Str(4, "two").End())), CBDone);
    EXPECT_EQ(rec.prepares, 1);
    EXPECT_EQ(rec.x, 7);
    EXPECT_EQ(rec.y, 2.5f);
    EXPECT_EQ(rec.n, 9);
    EXPECT_EQ(rec.s.Compare("two"), 0);

    // A message cut in the middle of a value resumes in the registered decoder.
    Wire split = Msg().F64(1, -2).Str(4, "three").End();
    for (size_t i = 0; i < split.b.size(); ++i) {
        BinMem chunk(&split.b[i], 1, false);
        ASSERT_EQ(StructDecoder::DecodeAll(dec, chunk), i + 1 < split.b.size() ? CBNeedData : CBDone);
    }
    EXPECT_EQ(rec.x, -2);
    EXPECT_EQ(rec.s.Compare("three"), 0);
    EXPECT_EQ(rec.prepares, 1);

    // After a failure and Reset, and for a new target, the fields are registered again.
    EXPECT_EQ(decode(Msg().U(1, 1).End()), CBFail);
    EXPECT_TRUE(dec.Reset());
    ASSERT_EQ(decode(Msg().F64(1, 4).End()), CBDone);
    EXPECT_EQ(rec.prepares, 2);
    EXPECT_EQ(rec.x, 4);
    FixedOnce other;
    dec.SetTarget(other);
    ASSERT_EQ(decode(Msg().F64(1, 5).End()), CBDone);
    EXPECT_EQ(other.prepares, 1);
    EXPECT_EQ(other.x, 5);
    EXPECT_EQ(rec.x, 4);
}
