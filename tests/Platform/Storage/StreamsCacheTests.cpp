// The streams cache: round trips across reopen, crashes before and after the first write,
// eviction that spares open readers, replacement under a reader, and damaged stored indexes.

#include "StorageTestSupport.h"

#include "Platform/IO/StreamsCache.h"

#include <cstring>

using namespace zp;
using namespace zptest;

namespace {

using Cache = CStreamsCache<uint32>;

class StreamsCache : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_path = TempPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::remove(m_path.c_str());
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        std::remove((m_path + ".copy").c_str());
        PlatformTest::TearDown();
    }
    StringW Path(const std::string& p) const
    {
        StringW s;
        s = U16(p).c_str();
        return s;
    }
    std::string m_path;
};

bool Put(Cache& c, uint32 id, const Bytes& data, int64 ticks = 0)
{
    Cache::COutputStream* out = c.CreateOutputStream(id, Time(ticks));
    if (!out)
        return false;
    const bool ok = out->Write(data.data(), uint32(data.size())) == data.size();
    out->Close(ok);
    return ok;
}

Bytes Get(Cache& c, uint32 id)
{
    Bytes b;
    Cache::CInputStream* in = c.OpenInputStream(id);
    if (!in)
        return {0xEE};
    b.resize(in->GetSize());
    EXPECT_EQ(in->Read(b.data(), uint32(b.size())), b.size());
    uint8 extra;
    EXPECT_EQ(in->Read(&extra, 1), 0u);
    delete in;
    return b;
}

void Drop(Cache::CInputStream* in)
{
    delete in;
}

uint32 Le32(const Bytes& b, size_t at)
{
    return uint32(b[at]) | uint32(b[at + 1]) << 8 | uint32(b[at + 2]) << 16 |
           uint32(b[at + 3]) << 24;
}

TEST_F(StreamsCache, InitRefusesBadParameters)
{
    struct
    {
        uint16 count;
        uint32 chunk;
    } cases[] = {{0, 512}, {0xFFFF, 512}, {10, 0}, {0xFFFE, 0x20000}};
    for (const auto& k : cases) {
        Cache c{Cache::TCallback(), Cache::TCallback()};
        EXPECT_FALSE(c.Init(k.count, k.chunk, Path(m_path), true)) << k.count << " " << k.chunk;
    }
    Cache c{Cache::TCallback(), Cache::TCallback()};
    EXPECT_TRUE(c.Init(0xFFFE, 16, Path(m_path), true));
    EXPECT_FALSE(c.Init(10, 16, Path(m_path), true));
}

TEST_F(StreamsCache, RoundTripAcrossReopen)
{
    const uint32 cs = 64;
    const Bytes a = SampleData(1, 1), b = SampleData(cs, 2), d = SampleData(cs * 3 + 20, 3);
    {
        Cache c{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(c.Init(50, cs, Path(m_path), true));
        ASSERT_TRUE(Put(c, 7, a, 70));
        ASSERT_TRUE(Put(c, 3, b, 30));
        ASSERT_TRUE(Put(c, 9, d, 90));
        ASSERT_TRUE(Put(c, 5, {}, 50)); // empty: indexed, never saved
        EXPECT_TRUE(c.Exists(5));
        Cache::CInputStream* in = c.OpenInputStream(3);
        ASSERT_NE(in, nullptr);
        uint8 x;
        EXPECT_EQ(in->Skip(cs), cs);
        EXPECT_EQ(in->Read(&x, 1), 0u); // offset == size
        Drop(in);
        c.Close();
    }
    const Bytes file = ReadAll(m_path);
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(Le32(file, 0), 83u);
    EXPECT_EQ(Le32(file, 4), 0x00020000u);
    EXPECT_EQ(Le32(file, 8), 12u + 6 * cs); // 1 + 1 + 4 chunks used
    EXPECT_EQ(Le32(file, 12 + 6 * cs), 0x53545249u);

    Cache c{Cache::TCallback(), Cache::TCallback()};
    ASSERT_TRUE(c.Init(50, cs, Path(m_path), true));
    EXPECT_EQ(Get(c, 7), a);
    EXPECT_EQ(Get(c, 3), b);
    EXPECT_EQ(Get(c, 9), d);
    EXPECT_FALSE(c.Exists(5));
    Time t;
    EXPECT_EQ(c.GetStreamInfo(9, t), d.size());
    EXPECT_EQ(t.GetTicks(), 90);
    // The iterator walks ids in order.
    std::vector<uint32> ids;
    for (Cache::iterator it = c.begin(); !it.AtEnd(); ++it)
        ids.push_back(it.GetStreamId());
    EXPECT_EQ(ids, (std::vector<uint32>{3, 7, 9}));
    EXPECT_EQ(c.begin().GetStreamId(), 3u);
}

TEST_F(StreamsCache, CrashBeforeAndAfterFirstWrite)
{
    {
        Cache c{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(c.Init(20, 32, Path(m_path), true));
        ASSERT_TRUE(Put(c, 1, SampleData(100)));
        c.Close();
    }
    const std::string copy = m_path + ".copy";
    {
        Cache c{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(c.Init(20, 32, Path(m_path), true));
        WriteAll(copy, ReadAll(m_path)); // "crash" before any write
        {
            Cache r{Cache::TCallback(), Cache::TCallback()};
            ASSERT_TRUE(r.Init(20, 32, Path(copy), true));
            EXPECT_EQ(Get(r, 1), SampleData(100));
            r.Close();
        }
        ASSERT_TRUE(Put(c, 2, SampleData(10, 5)));
        WriteAll(copy, ReadAll(m_path)); // "crash" after the first write
        Cache r{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(r.Init(20, 32, Path(copy), true));
        EXPECT_FALSE(r.Exists(1));
        EXPECT_FALSE(r.Exists(2));
        c.Close();
        r.Close();
    }
}

TEST_F(StreamsCache, EvictionSparesOpenReaders)
{
    Cache c{Cache::TCallback(), Cache::TCallback()};
    ASSERT_TRUE(c.Init(4, 16, Path(m_path), false));
    const Bytes a = SampleData(32, 1), b = SampleData(32, 2), d = SampleData(32, 3);
    ASSERT_TRUE(Put(c, 1, a));
    ASSERT_TRUE(Put(c, 2, b));
    Cache::CInputStream* reader = c.OpenInputStream(1); // 1 is the least recently used
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(c.OpenInputStream(1), nullptr); // one reader at a time
    ASSERT_TRUE(Put(c, 3, d));
    EXPECT_TRUE(c.Exists(1));
    EXPECT_FALSE(c.Exists(2));
    Bytes got(32);
    EXPECT_EQ(reader->Read(got.data(), 32), 32u);
    EXPECT_EQ(got, a);
    Drop(reader);
    // Nothing evictable but 1 and 3 now; a fourth stream evicts 1 (read longest ago... after 3's
    // commit it went back at the most recently used end, so 3 goes first).
    ASSERT_TRUE(Put(c, 4, SampleData(16, 4)));
    EXPECT_FALSE(c.Exists(3));
    EXPECT_EQ(Get(c, 1), a);
    c.Close();
    EXPECT_TRUE(ReadAll(m_path).empty()); // not persistent: deleted
}

TEST_F(StreamsCache, ReplacementKeepsTheOldReader)
{
    Cache c{Cache::TCallback(), Cache::TCallback()};
    ASSERT_TRUE(c.Init(6, 16, Path(m_path), false));
    const Bytes oldData = SampleData(40, 1), newData = SampleData(40, 2);
    ASSERT_TRUE(Put(c, 1, oldData));
    Cache::CInputStream* reader = c.OpenInputStream(1);
    ASSERT_TRUE(Put(c, 1, newData)); // takes the last 3 free chunks
    Bytes got(40);
    EXPECT_EQ(reader->Read(got.data(), 40), 40u);
    EXPECT_EQ(got, oldData);
    Drop(reader); // the old chain returns to the free list
    ASSERT_TRUE(Put(c, 2, SampleData(48, 3)));
    EXPECT_EQ(Get(c, 1), newData);
    c.Close();
}

// A valid two-stream cache file, then one damage per case: each must reopen as an empty cache
// that hands out every chunk exactly once.
TEST_F(StreamsCache, DamagedIndexStartsEmpty)
{
    const uint16 count = 8;
    const uint32 cs = 16;
    {
        Cache c{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(c.Init(count, cs, Path(m_path), true));
        ASSERT_TRUE(Put(c, 1, SampleData(40, 1))); // chunks 0,1,2
        ASSERT_TRUE(Put(c, 2, SampleData(20, 2))); // chunks 3,4
        c.Close();
    }
    const Bytes good = ReadAll(m_path);
    const size_t info = Le32(good, 8);
    const size_t table = info + 10, freeHead = table + 2 * count, recs = freeHead + 6;
    struct Damage
    {
        const char* what;
        size_t at;
        std::vector<uint8> bytes;
    } cases[] = {
        {"link out of range", table + 2 * 0, {0x40, 0x00}},
        {"chain loops", table + 2 * 1, {0x00, 0x00}},
        {"free head out of range", freeHead, {0x20, 0x00}},
        {"size longer than chain", recs + 4, {0x50, 0x00, 0x00, 0x00}},
        {"two streams share a chunk", recs + 20 + 8, {0x02, 0x00}},
        {"first chunk invalid with data", recs + 8, {0xFF, 0xFF}},
        {"records out of order", recs + 20, {0x01, 0x00, 0x00, 0x00}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes bad = good;
        std::memcpy(&bad[d.at], d.bytes.data(), d.bytes.size());
        WriteAll(m_path, bad);
        Cache c{Cache::TCallback(), Cache::TCallback()};
        ASSERT_TRUE(c.Init(count, cs, Path(m_path), true));
        EXPECT_FALSE(c.Exists(1));
        EXPECT_FALSE(c.Exists(2));
        for (uint32 id = 10; id < 10u + count; ++id)
            ASSERT_TRUE(Put(c, id, SampleData(cs, id)));
        for (uint32 id = 10; id < 10u + count; ++id)
            EXPECT_EQ(Get(c, id), SampleData(cs, id));
        c.Close();
        WriteAll(m_path, good);
    }
}

TEST_F(StreamsCache, SixtyFourBitIdsRoundTrip)
{
    CStreamsCache<uint64> c{CStreamsCache<uint64>::TCallback(), CStreamsCache<uint64>::TCallback()};
    ASSERT_TRUE(c.Init(10, 32, Path(m_path), true));
    CStreamsCache<uint64>::COutputStream* out = c.CreateOutputStream(0x123456789ull, Time(1));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Write("abc", 3), 3u);
    out->Close(true);
    c.Close();
    ASSERT_TRUE(c.Init(10, 32, Path(m_path), true));
    EXPECT_TRUE(c.Exists(0x123456789ull));
    EXPECT_EQ(c.begin().GetStreamId(), 0x123456789ull);
    c.Close();
}

} // namespace

namespace {

// The owner's data travels behind the index; a refusing load callback empties the cache, and a
// second Init after a Close without writes marks the file dirty at once.
TEST_F(StreamsCache, CallbacksAndReInit)
{
    bool accept = true;
    uint32 loaded = 0;
    Cache::TCallback save([](Stream& s) { return s.Write(uint32(0xC0FFEE)); });
    Cache::TCallback load([&](Stream& s) { return s.Read(loaded) && accept; });
    {
        Cache c{load, save};
        ASSERT_TRUE(c.Init(10, 16, Path(m_path), true));
        ASSERT_TRUE(Put(c, 4, SampleData(20)));
        c.Close();
        ASSERT_TRUE(c.Init(10, 16, Path(m_path), true));
        EXPECT_EQ(loaded, 0xC0FFEEu);
        EXPECT_TRUE(c.Exists(4));
        c.Close();
        ASSERT_TRUE(c.Init(10, 16, Path(m_path), true)); // no write since the last Init
        EXPECT_EQ(Le32(ReadAll(m_path), 8), 0u);
        c.Close();
    }
    accept = false;
    Cache c{load, save};
    ASSERT_TRUE(c.Init(10, 16, Path(m_path), true));
    EXPECT_FALSE(c.Exists(4));
    c.Close();
}

} // namespace
