// The struct decoder's reuse mode: message after message into one record, its arrays of structs
// refilled in place. A reused record must read exactly like a fresh one, keep its memory, and
// drop what the latest message no longer holds.

#include "StructDecoderFixture.h"
#include "WireWriter.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/StringA.h"

#include <string>
#include <vector>

using namespace zp;
using namespace zptest;

namespace {

struct Leaf
{
    int32 a = 0;
    StringA name;
    vector<uint32> values;

    // Keeps the text's and the values' memory.
    void Clear()
    {
        a = 0;
        name.SetLength(0);
        values.clear();
    }
};

bool PrepareLeaf(StructDecoder& d, Leaf& l)
{
    return d.AddField(1, &l.a) && d.AddField(2, &l.name) && d.AddField(3, &l.values);
}

// No Clear: a reused group is replaced by a default one.
struct Group
{
    int32 id = 7; // a default that is not zero
    vector<Leaf> leaves;
};

bool PrepareGroup(StructDecoder& d, Group& g)
{
    return d.AddField(1, &g.id) && d.AddStructArray(2, &g.leaves, PrepareLeaf);
}

struct Book
{
    int32 n = 0;
    vector<Leaf> leaves;
    vector<Group> groups;
    vector<uint32> tags;

    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &n) && d.AddStructArray(2, &leaves, PrepareLeaf) &&
               d.AddStructArray(3, &groups, PrepareGroup) && d.AddField(4, &tags);
    }
};

std::string Describe(Leaf& l)
{
    std::string s = std::to_string(l.a) + ":" + l.name.GetPtr() + ":";
    for (uint32 v : l.values)
        s += std::to_string(v) + ",";
    return s;
}

std::string Describe(Book& b)
{
    std::string s = std::to_string(b.n) + " |";
    for (Leaf& l : b.leaves)
        s += Describe(l) + " ";
    s += "|";
    for (Group& g : b.groups) {
        s += " g" + std::to_string(g.id) + "(";
        for (Leaf& l : g.leaves)
            s += Describe(l) + " ";
        s += ")";
    }
    s += " tags";
    for (uint32 t : b.tags)
        s += " " + std::to_string(t);
    return s;
}

// A leaf with the fields whose bits are set in mask (1 a, 2 name, 4 values).
Wire LeafWire(int32 a, const std::string& name, std::vector<uint32> values, int mask)
{
    Wire w;
    if (mask & 1)
        w.Z(1, a);
    if (mask & 2)
        w.Str(2, name);
    if (mask & 4) {
        Wire packed;
        for (uint32 v : values)
            packed.Varint(v);
        w.Len(3, packed);
    }
    return w;
}

// Message k of a sequence: leaves and groups in counts that rise and fall, with fields present
// or absent from one message to the next.
Wire BookWire(int k, int leaves, int groups)
{
    Wire m;
    m.Begin();
    if (k % 2)
        m.Z(1, k);
    for (int i = 0; i < leaves; ++i)
        m.Len(2, LeafWire(k * 10 + i, std::string(static_cast<size_t>(3 + (k + i) % 9), 'a' + i),
                          {uint32(k), uint32(i), 300}, (k + i) % 8));
    for (int g = 0; g < groups; ++g) {
        Wire group;
        if ((k + g) % 3)
            group.Z(1, 100 + g);
        for (int i = 0; i < (k + g) % 4; ++i)
            group.Len(2, LeafWire(i, "leaf" + std::to_string(k), {uint32(i)}, 7 - (i % 2)));
        m.Len(3, group);
    }
    // Tags in two runs, one run, or none.
    for (int run = 0; run < k % 3; ++run)
        m.Len(4, Wire().Varint(uint64(k)).Varint(uint64(run)));
    return m.End();
}

class StructDecoderReuseTest : public StructDecoderTest
{
protected:
    int32 Decode(StructDecoder& dec, const Wire& w)
    {
        dec.Reset();
        BinMem in(w.b.data(), w.b.size(), false);
        return StructDecoder::DecodeAll(dec, in);
    }
};

} // namespace

// Every message decoded into the reused record reads exactly as into a fresh record.
TEST_F(StructDecoderReuseTest, ReusedRecordReadsLikeAFreshOne)
{
    struct Step
    {
        int leaves;
        int groups;
    };
    const Step steps[] = {{3, 2}, {1, 3}, {0, 0}, {5, 1}, {2, 2}, {2, 0}, {6, 4}, {1, 1}};
    Book reused;
    _CBMainStructDecoderRef<Book> dec(reused, m_mgr);
    dec.SetReuse(true);
    EXPECT_TRUE(dec.IsReuse());
    int k = 0;
    for (const Step& s : steps) {
        const Wire w = BookWire(++k, s.leaves, s.groups);
        Book fresh;
        _CBMainStructDecoderRef<Book> freshDec(fresh, m_mgr);
        ASSERT_EQ(Decode(freshDec, w), CBDone) << k;
        // The main record itself is filled over (no Clear): only what the message holds moves.
        reused.n = fresh.n = 0;
        ASSERT_EQ(Decode(dec, w), CBDone) << k;
        reused.n = fresh.n;
        EXPECT_EQ(Describe(reused), Describe(fresh)) << "message " << k;
        EXPECT_EQ(reused.leaves.size(), uint64(s.leaves));
        EXPECT_EQ(reused.groups.size(), uint64(s.groups));
    }
}

// The elements, their texts and their packed values keep their memory from message to message.
TEST_F(StructDecoderReuseTest, ElementsKeepTheirMemory)
{
    Book book;
    _CBMainStructDecoderRef<Book> dec(book, m_mgr);
    dec.SetReuse(true);
    auto three = [](const std::string& name) {
        Wire m;
        m.Begin();
        for (int i = 0; i < 3; ++i)
            m.Len(2, LeafWire(i, name, {1, 2, 3, 4}, 7));
        return m.End();
    };
    ASSERT_EQ(Decode(dec, three("a rather long first name")), CBDone);
    const Leaf* elements = &book.leaves[0];
    std::vector<const char*> names;
    std::vector<const uint32*> values;
    for (Leaf& l : book.leaves) {
        names.push_back(l.name.GetPtr());
        values.push_back(&l.values[0]);
    }
    ASSERT_EQ(Decode(dec, three("short")), CBDone);
    ASSERT_EQ(book.leaves.size(), 3u);
    EXPECT_EQ(&book.leaves[0], elements);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(book.leaves[i].name.GetPtr(), names[i]);
        EXPECT_STREQ(book.leaves[i].name.GetPtr(), "short");
        EXPECT_EQ(&book.leaves[i].values[0], values[i]);
        EXPECT_EQ(book.leaves[i].values.size(), 4u);
    }
}

// Without reuse, messages decoded into one record accumulate in its arrays (as before).
TEST_F(StructDecoderReuseTest, WithoutReuseArraysAccumulate)
{
    Book book;
    _CBMainStructDecoderRef<Book> dec(book, m_mgr);
    EXPECT_FALSE(dec.IsReuse());
    ASSERT_EQ(Decode(dec, BookWire(1, 2, 1)), CBDone);
    ASSERT_EQ(Decode(dec, BookWire(2, 3, 2)), CBDone);
    EXPECT_EQ(book.leaves.size(), 5u);
    EXPECT_EQ(book.groups.size(), 3u);
}

// A skipped occurrence fills no element; a reused slot it passed over is dropped at the end.
struct Picky
{
    vector<Leaf> leaves;
    std::vector<bool> skips; // by occurrence in the current message
    size_t seen = 0;
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        seen = 0;
        return d.AddStructArray(1, &leaves, PrepareLeaf, nullptr, [this](Leaf&, bool& skip) {
            skip = seen < skips.size() && skips[seen];
            ++seen;
            return true;
        });
    }
};

TEST_F(StructDecoderReuseTest, SkippedOccurrencesLeaveNoElement)
{
    struct Case
    {
        int firstCount;
        std::vector<bool> secondSkips; // one per occurrence of the second message
        std::string expected;          // the second message's kept elements
    };
    const Case cases[] = {
        {3, {true, false}, "21:s1:2, "},
        {1, {true, true, false, true}, "22:s2:2, "},
        {2, {true}, ""},
        {0, {false, true, false}, "20:s0:2, 22:s2:2, "},
        {4, {false, false}, "20:s0:2, 21:s1:2, "},
    };
    for (const Case& c : cases) {
        Picky p;
        _CBMainStructDecoderRef<Picky> dec(p, m_mgr);
        dec.SetReuse(true);
        Wire first;
        first.Begin();
        for (int i = 0; i < c.firstCount; ++i)
            first.Len(1, LeafWire(10 + i, "first", {1}, 7));
        ASSERT_EQ(Decode(dec, first.End()), CBDone);
        EXPECT_EQ(p.leaves.size(), uint64(c.firstCount));
        p.skips = c.secondSkips;
        Wire second;
        second.Begin();
        for (size_t i = 0; i < c.secondSkips.size(); ++i)
            second.Len(1, LeafWire(20 + int32(i), "s" + std::to_string(i), {2}, 7));
        second.End();
        ASSERT_EQ(Decode(dec, second), CBDone);
        std::string got;
        for (Leaf& l : p.leaves)
            got += Describe(l) + " ";
        EXPECT_EQ(got, c.expected) << c.firstCount;

        // Without reuse the kept occurrences of the second message are appended.
        Picky appended;
        _CBMainStructDecoderRef<Picky> plain(appended, m_mgr);
        appended.skips = c.secondSkips;
        ASSERT_EQ(Decode(plain, second), CBDone);
        got.clear();
        for (Leaf& l : appended.leaves)
            got += Describe(l) + " ";
        EXPECT_EQ(got, c.expected) << c.firstCount;
    }
}
