// The paged B-tree database: random operations against std::map (with reopen and a tiny node
// cache), non-unique keys, a byte-level layout fixture, clusters, copies and damaged files.

#include "StorageTestSupport.h"

#include "Platform/Containers/Database/db_table.h"
#include "Platform/IO/BitStream.h"

#include <cstring>
#include <map>

using namespace zp;
using namespace zptest;

namespace {

using Table = dbtable<dbkey<int, int>, 15>;
using Db = dbdatabase<int>;

// A record body: u32 length then the bytes.
struct TextRecord : dbrecord
{
    std::string text;
    bool ReadBody(Stream& s, void*) override
    {
        uint32 n = 0;
        if (!s.Read(n) || n > 100000)
            return false;
        text.resize(n);
        return s.Read(&text[0], n) == n;
    }
    bool WriteBody(Stream& s, void*) override
    {
        return s.Write(uint32(text.size())) && s.Write(text.data(), text.size()) == text.size();
    }
};

struct CopyingTable : Table
{
    TextRecord copier;
    dbrecord* record_copier() override { return &copier; }
};

std::string Body(int32 key, int n)
{
    return "rec" + std::to_string(key) + ":" + std::to_string(n) +
           std::string(size_t(key & 7), 'x');
}

class Database : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& ch : name)
            if (ch == '/')
                ch = '_';
        m_path = TempPath(name);
        std::remove(m_path.c_str());
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        std::remove((m_path + ".copy").c_str());
        PlatformTest::TearDown();
    }
    std::u16string Path() const { return U16(m_path); }
    std::string m_path;
};

// Walks the whole table: key -> records in order.
std::map<int32, std::vector<std::string>> Dump(Table& t)
{
    std::map<int32, std::vector<std::string>> out;
    int32 last = 0;
    bool first = true;
    for (Table::cursor c = t.First(); !c.empty(); c = t.Next(c)) {
        EXPECT_TRUE(first || c.key() > last) << c.key();
        first = false;
        last = c.key();
        Table::cursor r = c;
        for (uint32 i = 0; i < c.record_count(); ++i) {
            TextRecord rec;
            EXPECT_TRUE(t.read_record(r, rec, nullptr));
            out[c.key()].push_back(rec.text);
            if (i + 1 < c.record_count()) {
                EXPECT_TRUE(r.move_next());
            }
        }
    }
    return out;
}

struct ModelCase
{
    bool unique;
    bool reuse;
    uint32 cluster;
};

void PrintTo(const ModelCase& c, std::ostream* os)
{
    *os << "{unique " << c.unique << ", reuse " << c.reuse << ", cluster " << c.cluster << "}";
}

class DatabaseModel : public Database, public ::testing::WithParamInterface<ModelCase>
{
};

TEST_P(DatabaseModel, RandomOperationsMatchStdMap)
{
    const ModelCase mc = GetParam();
    std::map<int32, std::vector<std::string>> model;
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table t;
        ASSERT_TRUE(t.create(db, u"model", 0, mc.unique, mc.reuse, mc.cluster, 0, false));
        ASSERT_TRUE(db.close(true));
    }
    uint32 x = 12345;
    auto rnd = [&]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int round = 0; round < 6; ++round) {
        Db db;
        ASSERT_TRUE(db.open(Path().c_str(), nullptr, false));
        Table t;
        ASSERT_TRUE(t.open(db, u"model", 0, false)); // the smallest cache: 10 nodes
        for (int op = 0; op < 700; ++op) {
            const int32 key = int32(rnd() % 900) - 450;
            const uint32 what = rnd() % 10;
            if (what < 6) {
                TextRecord rec;
                auto& recs = model[key];
                rec.text = Body(key, int(recs.size()));
                const bool ok = t.Insert(key, rec, nullptr, 0);
                const bool expected = !mc.unique || recs.empty();
                ASSERT_EQ(ok, expected) << key;
                if (ok)
                    recs.push_back(rec.text);
                else if (recs.empty())
                    model.erase(key);
            } else if (what < 9) {
                const bool expected = model.erase(key) != 0;
                ASSERT_EQ(t.Remove(key), expected) << key;
            } else {
                Table::cursor c = t.Find(key);
                ASSERT_EQ(!c.empty(), model.count(key) != 0) << key;
            }
        }
        EXPECT_EQ(t.header().keys_count, model.size());
        if (round % 2) {
            EXPECT_EQ(Dump(t), model); // before the reopen too
        }
        ASSERT_TRUE(db.close(true));
    }
    Db db;
    ASSERT_TRUE(db.open(Path().c_str(), nullptr, true));
    Table t;
    ASSERT_TRUE(t.open(db, u"model", 1 << 20, false));
    EXPECT_EQ(Dump(t), model);
    size_t records = 0;
    for (const auto& kv : model)
        records += kv.second.size();
    EXPECT_EQ(t.header().recs_count, records);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DatabaseModel,
                         ::testing::Values(ModelCase{true, false, 0}, ModelCase{false, false, 0},
                                           ModelCase{true, false, 24}, ModelCase{false, false, 16}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.unique ? "Unique" : "NonUnique") +
                                    (info.param.cluster ? "Clustered" : "InPlace");
                         });

uint32 U32(const Bytes& b, size_t at)
{
    uint32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST_F(Database, LayoutOfASmallTable)
{
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table t;
        ASSERT_TRUE(t.create(db, u"t", 0, true, false, 0, 0, false));
        for (int32 k : {3, 1, 2}) {
            TextRecord r;
            r.text = std::string(1, char('a' + k));
            ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
        }
        ASSERT_TRUE(db.close(true));
    }
    const Bytes f = ReadAll(m_path);
    ASSERT_EQ(f.size(), 9u + 36 + 46 + 186 + 3 * 5);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 5), "ASDB1");
    EXPECT_EQ(U32(f, 5), 1u);
    EXPECT_EQ(f[9], 't');
    EXPECT_EQ(f[10], 0);
    EXPECT_EQ(std::string(f.begin() + 45, f.begin() + 51), std::string("ASBT2\0", 6));
    const size_t h = 51;
    EXPECT_EQ(U32(f, h), 91u);     // root, right behind the 46-byte header
    EXPECT_EQ(U32(f, h + 4), 1u);  // unique keys
    EXPECT_EQ(U32(f, h + 8), 0u);  // no clusters (no cluster state follows)
    EXPECT_EQ(U32(f, h + 12), 0u); // prealloc nodes, next, left
    EXPECT_EQ(U32(f, h + 24), 3u); // keys
    EXPECT_EQ(U32(f, h + 28), 3u); // records
    EXPECT_EQ(U32(f, h + 32), 0u); // free nodes
    EXPECT_EQ(U32(f, h + 36), 0u); // free records
    EXPECT_EQ(f[91], 3);           // three keys
    EXPECT_EQ(f[92], 1);           // a leaf
    // Records in insertion order behind the root slot: 3, 1, 2.
    EXPECT_EQ(U32(f, 93), 1u);
    EXPECT_EQ(U32(f, 97), 277u + 5);
    EXPECT_EQ(U32(f, 101), 2u);
    EXPECT_EQ(U32(f, 105), 277u + 10);
    EXPECT_EQ(U32(f, 109), 3u);
    EXPECT_EQ(U32(f, 113), 277u);
    EXPECT_EQ(U32(f, 277), 1u);
    EXPECT_EQ(f[281], 'd');
}

TEST_F(Database, NonUniqueChainsAndSplits)
{
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table t;
        ASSERT_TRUE(t.create(db, u"n", 0, false, false, 0, 0, false));
        for (int i = 0; i < 3; ++i) {
            TextRecord r;
            r.text = "r" + std::to_string(i);
            ASSERT_TRUE(t.Insert(5, r, nullptr, 0));
        }
        TextRecord one;
        one.text = "one";
        ASSERT_TRUE(t.Insert(9, one, nullptr, 0));
        ASSERT_TRUE(db.close(true));
    }
    Bytes f = ReadAll(m_path);
    const size_t root = U32(f, 51);
    const uint32 v5 = U32(f, root + 6), v9 = U32(f, root + 14);
    EXPECT_EQ(v5 & 0x80000000u, 0u); // three records: first position, bit clear
    EXPECT_NE(v9 & 0x80000000u, 0u); // one record: bit set
    const uint32 second = U32(f, v5);
    EXPECT_EQ(second & 0x80000000u, 0u);
    EXPECT_NE(U32(f, second) & 0x80000000u, 0u); // the link to the last has bit 31
    Db db;
    ASSERT_TRUE(db.open(Path().c_str(), nullptr, false));
    Table t;
    ASSERT_TRUE(t.open(db, u"n", 0, false));
    auto dump = Dump(t);
    EXPECT_EQ(dump[5], (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(dump[9], (std::vector<std::string>{"one"}));
    // 16 keys in a root leaf: the 16th splits it, the new root holds the old key 7.
    for (int32 k = 100; k < 114; ++k) {
        TextRecord r;
        r.text = "k";
        ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
    }
    ASSERT_TRUE(db.close(true));
    f = ReadAll(m_path);
    const size_t newRoot = U32(f, 51);
    EXPECT_EQ(f[newRoot], 1);                   // one key
    EXPECT_EQ(f[newRoot + 1], 0);               // inner
    EXPECT_EQ(int32(U32(f, newRoot + 2)), 105); // keys 5, 9, 100..113: index 7 is 105
    const size_t c0 = U32(f, newRoot + 10), c1 = U32(f, newRoot + 14);
    EXPECT_EQ(f[c0], 7);
    EXPECT_EQ(f[c1], 8);
}

TEST_F(Database, MergedSlotsAreReusedAndPoolsReserve)
{
    Db db;
    ASSERT_TRUE(db.create(Path().c_str()));
    Table t;
    ASSERT_TRUE(t.create(db, u"p", 0, true, true, 0, 5 * 186, false));
    const int64 afterCreate = ReadAll(m_path).size() + 0; // flushed by create's open
    EXPECT_EQ(t.header().prealloc_left, 4u);
    EXPECT_EQ(t.header().root + 186, t.header().prealloc_next);
    (void)afterCreate;
    for (int32 k = 0; k < 200; ++k) {
        TextRecord r;
        r.text = "v";
        ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
    }
    for (int32 k = 0; k < 200; k += 2)
        ASSERT_TRUE(t.Remove(k));
    EXPECT_NE(t.header().free_nodes, 0); // merges gave slots back
    EXPECT_NE(t.header().free_recs, 0);  // fixed-size records reuse their slots
    const int32 freeNode = t.header().free_nodes, freeRec = t.header().free_recs;
    for (int32 k = 0; k < 200; k += 2) {
        TextRecord r;
        r.text = "w";
        ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
    }
    EXPECT_NE(t.header().free_nodes, freeNode);
    EXPECT_NE(t.header().free_recs, freeRec);
    EXPECT_FALSE(t.has_holes());
    {
        Table::cursor c = t.Find(0);
        TextRecord r;
        ASSERT_TRUE(t.read_record(c, r, nullptr));
        EXPECT_EQ(r.text, "w");
    }
    EXPECT_TRUE(t.Remove(1) && t.has_holes() == false);
    ASSERT_TRUE(db.close(true));
}

TEST_F(Database, ClusteredCopyIsValid)
{
    std::map<int32, std::vector<std::string>> expected;
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        CopyingTable t;
        ASSERT_TRUE(t.create(db, u"c", 0, false, false, 20, 0, false));
        for (int32 k = 0; k < 60; ++k)
            for (int i = 0; i < 1 + k % 3; ++i) {
                TextRecord r;
                r.text = Body(k, i) + std::string(size_t(k), 'y'); // spans clusters
                ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
                expected[k].push_back(r.text);
            }
        for (int32 k = 0; k < 60; k += 5) {
            ASSERT_TRUE(t.Remove(k));
            expected.erase(k);
        }
        EXPECT_EQ(Dump(t), expected);
        // The copy goes into a second database at the header position of a fresh entry.
        Db other;
        const std::string copyPath = m_path + ".copy";
        ASSERT_TRUE(other.create(U16(copyPath).c_str()));
        const int32 at = other._add_table(u"copy", nullptr, true);
        ASSERT_GT(at, 0);
        ASSERT_EQ(t.CopyTo(*other.stream()), at);
        ASSERT_TRUE(other.close(true));
        ASSERT_TRUE(db.close(true));
    }
    Db db;
    ASSERT_TRUE(db.open(U16(m_path + ".copy").c_str(), nullptr, true));
    Table t;
    ASSERT_TRUE(t.open(db, u"copy", 0, false));
    EXPECT_EQ(t.header().cluster_size, 0u);
    EXPECT_EQ(Dump(t), expected);
}

TEST_F(Database, DirectoryNamesAndHeaderlessTables)
{
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table a, b, c;
        ASSERT_TRUE(a.create(db, u"sixteen_units_ab", 0, true, false, 0, 0, false));
        EXPECT_FALSE(b.create(db, u"sixteen_units_ab", 0, true, false, 0, 0, false));
        ASSERT_TRUE(c.create(db, u"third", 0, true, false, 0, 0, false));
        ASSERT_TRUE(db.close(true));
    }
    Db db;
    ASSERT_TRUE(db.open(Path().c_str(), nullptr, false));
    ASSERT_EQ(db.table_count(), 2u);
    Table t;
    EXPECT_TRUE(t.open(db, u"sixteen_units_ab", 0, false));
    EXPECT_TRUE(t.Close());
    EXPECT_FALSE(t.open(db, u"third", 0, true)); // not headerless: the magic is read as root
    EXPECT_TRUE(t.open(db, u"third", 0, false));
    EXPECT_EQ(t.header().version, 2);
}

TEST_F(Database, DamagedFilesFailInsteadOfHanging)
{
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table t;
        ASSERT_TRUE(t.create(db, u"d", 0, false, false, 0, 0, false));
        for (int32 k = 0; k < 100; ++k) {
            TextRecord r;
            r.text = "z";
            ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
            ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
        }
        ASSERT_TRUE(db.close(true));
    }
    Bytes f = ReadAll(m_path);
    const uint32 root = U32(f, 51);
    // Every child of the root points back at the root: descents must stop.
    const uint32 n = f[root];
    Bytes loop = f;
    for (uint32 i = 0; i <= n; ++i)
        std::memcpy(&loop[root + 2 + n * 8 + i * 4], &root, 4);
    // The first record chain of the root's first key points at itself.
    Bytes chain = f;
    const uint32 rec = U32(f, root + 6) & 0x7FFFFFFF;
    std::memcpy(&chain[rec], &rec, 4);
    for (const Bytes& bad : {loop, chain}) {
        WriteAll(m_path, bad);
        Db db;
        ASSERT_TRUE(db.open(Path().c_str(), nullptr, true));
        Table t;
        ASSERT_TRUE(t.open(db, u"d", 0, false));
        Dump(t);
        t.Find(50);
        t.Find(int32(U32(f, root + 2)));
    }
}

} // namespace

namespace {

// A read-only table whose nodes are in the packed layout: a root with key 20 over two leaves.
TEST_F(Database, StaticLayoutReads)
{
    std::map<int32, int32> pos;
    {
        Db db;
        ASSERT_TRUE(db.create(Path().c_str()));
        Table t;
        ASSERT_TRUE(t.create(db, u"s", 0, true, false, 0, 0, false));
        for (int32 k : {10, 20, 30}) {
            TextRecord r;
            r.text = "r" + std::to_string(k);
            ASSERT_TRUE(t.Insert(k, r, nullptr, 0));
        }
        for (int32 k : {10, 20, 30})
            pos[k] = t.Find(k).record_position();
        ASSERT_TRUE(db.close(true));
    }
    Bytes f = ReadAll(m_path);
    const int32 A = int32(f.size()), B = A + 186, R = B + 186;
    auto slot = [](std::initializer_list<std::pair<int32, bool>> ints, uint8 head) {
        BinMem m;
        m.Write(head);
        for (const auto& v : ints)
            WriteCompactInt32(m, v.first, v.second);
        Bytes b(m.GetData(), m.GetData() + m.GetSize());
        b.resize(186);
        return b;
    };
    const Bytes a = slot({{10, true}, {pos[10] - A, true}}, 0x81);
    const Bytes b = slot({{30, true}, {pos[30] - B, true}}, 0x81);
    const Bytes r = slot({{20, true}, {pos[20] - R, true}, {R - A, true}, {B - A, false}}, 0x01);
    f.insert(f.end(), a.begin(), a.end());
    f.insert(f.end(), b.begin(), b.end());
    f.insert(f.end(), r.begin(), r.end());
    std::memcpy(&f[51], &R, 4);
    WriteAll(m_path, f);
    Db db;
    ASSERT_TRUE(db.open(Path().c_str(), nullptr, false));
    Table t;
    ASSERT_TRUE(t.open(db, u"s", 0, false, true));
    auto dump = Dump(t);
    EXPECT_EQ(dump.size(), 3u);
    EXPECT_EQ(dump[20], (std::vector<std::string>{"r20"}));
    EXPECT_EQ(dump[30], (std::vector<std::string>{"r30"}));
    TextRecord rec;
    EXPECT_FALSE(t.Insert(40, rec, nullptr, 0));
    EXPECT_FALSE(t.Remove(10));
}

} // namespace
