// The filter stream: zlib output checked with the gzip tool, staging behaviour, and failures
// that must surface as failures.

#include "StorageTestSupport.h"

#include "Platform/IO/FileStream.h"
#include "Platform/IO/FilterStream.h"

using namespace zp;
using namespace zptest;

namespace {

using Filters = FilterStream::TFilters;

Filters One(const FilterStream::TFilter& f)
{
    Filters v;
    v.push_back(f);
    return v;
}

class Filter : public PlatformTest
{
protected:
    void TearDown() override
    {
        for (const std::string& p : m_files)
            std::remove(p.c_str());
        PlatformTest::TearDown();
    }
    std::string Tmp(const std::string& n)
    {
        m_files.push_back(TempPath(n));
        return m_files.back();
    }
    std::vector<std::string> m_files;
};

TEST_F(Filter, GzipWriteReadsBackWithTheTool)
{
    const Bytes data = SampleData(300000, 3);
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        const std::string gz = Tmp(empty ? "empty.gz" : "data.gz"), plain = Tmp("plain");
        {
            BinFile f;
            ASSERT_TRUE(f.Open(U16(gz).c_str(), FileWrite));
            FilterStream s;
            s.m_bRead = false;
            ASSERT_TRUE(s.Open(&f, One(FilterStream::ZCompressFilter(3, true)), 4096));
            if (!empty) {
                EXPECT_EQ(s.Write(data.data(), 1000), 1000u);
                EXPECT_TRUE(s.Flush());
                EXPECT_EQ(s.Write(data.data() + 1000, data.size() - 1000), data.size() - 1000);
            }
            s.Close();
            EXPECT_TRUE(s.LastCloseSucceeded());
            f.Close();
        }
        ASSERT_EQ(Shell("gzip -dc " + gz + " > " + plain), 0);
        EXPECT_EQ(ReadAll(plain), empty ? Bytes() : data);
    }
}

TEST_F(Filter, EmptyRawDeflateCloseWritesTheFinalBlock)
{
    BinMem inner;
    FilterStream s;
    s.m_bRead = false;
    ASSERT_TRUE(s.Open(&inner, One(FilterStream::ZCompressFilter(1, false)), 64));
    s.Close();
    EXPECT_EQ(Bytes(inner.GetData(), inner.GetData() + inner.GetSize()), (Bytes{0x03, 0x00}));
}

TEST_F(Filter, GzipReadThroughTheDecompressor)
{
    const Bytes data = SampleData(200000, 4);
    const std::string plain = Tmp("in"), gz = plain + ".gz";
    m_files.push_back(gz);
    WriteAll(plain, data);
    ASSERT_EQ(Shell("gzip -kf " + plain), 0);
    BinFile f;
    ASSERT_TRUE(f.Open(U16(gz).c_str(), FileRead));
    FilterStream s;
    ASSERT_TRUE(s.Open(&f, One(FilterStream::ZUncompressFilter(true)), 1000));
    EXPECT_FALSE(s.IsEOF());
    Bytes out(data.size() + 10);
    EXPECT_EQ(s.Read(out.data(), out.size()), data.size());
    out.resize(data.size());
    EXPECT_EQ(out, data);
    uint8 x;
    EXPECT_EQ(s.Read(&x, 1), 0u);
    EXPECT_TRUE(s.IsEOF());
    EXPECT_FALSE(s.HasFailed());
    EXPECT_EQ(s.Tell(), int64(ReadAll(gz).size()));
    EXPECT_FALSE(s.Seek(0, SeekFromStart));
    EXPECT_FALSE(s.SeekStart());
}

TEST_F(Filter, StagingKeepsTheTailPending)
{
    BinMem inner;
    FilterStream s;
    s.m_bRead = false;
    ASSERT_TRUE(s.Open(&inner, One(FilterStream::PassFilter()), 4));
    EXPECT_EQ(s.Write("0123456789", 10), 10u);
    EXPECT_EQ(inner.GetSize(), 8); // two blocks straight from the caller
    EXPECT_TRUE(s.Unwrite(2));     // exactly what is pending: nothing happens
    s.Close();
    EXPECT_EQ(inner.GetSize(), 10);
    const std::string text(reinterpret_cast<const char*>(inner.GetData()), 10);
    EXPECT_EQ(text, "0123456789");
}

TEST_F(Filter, FailuresAreReportedAsFailures)
{
    FilterStream::TFilter failing(
        [](BinMem&, FilterStream::TFilterOp) -> BinMem* { return nullptr; });
    const Bytes data = SampleData(100);
    {
        BinMem inner(data.data(), data.size(), false);
        FilterStream s;
        ASSERT_TRUE(s.Open(&inner, One(failing), 16));
        uint8 buf[10];
        EXPECT_EQ(s.Read(buf, 10), 0u);
        EXPECT_TRUE(s.HasFailed());
        BinMem target;
        EXPECT_FALSE(s.CopyTo(target, 0, 0, 0));
    }
    {
        // The inner stream takes only 5 bytes: the write and the final pass fail visibly.
        uint8 room[5];
        BinMem inner(room, sizeof(room), true);
        FilterStream s;
        s.m_bRead = false;
        ASSERT_TRUE(s.Open(&inner, One(FilterStream::PassFilter()), 8));
        EXPECT_LT(s.Write(data.data(), 20), 20u);
        EXPECT_TRUE(s.HasFailed());
        s.Close();
        EXPECT_FALSE(s.LastCloseSucceeded());
    }
    {
        // A decompressor in write mode refuses the final pass: nothing is written.
        BinMem inner;
        FilterStream s;
        s.m_bRead = false;
        ASSERT_TRUE(s.Open(&inner, One(FilterStream::ZUncompressFilter(false)), 8));
        s.Close();
        EXPECT_FALSE(s.LastCloseSucceeded());
        EXPECT_EQ(inner.GetSize(), 0);
    }
}

TEST_F(Filter, CopyToPreconditions)
{
    const Bytes data = SampleData(1000);
    BinMem inner(data.data(), data.size(), false);
    FilterStream s;
    ASSERT_TRUE(s.Open(&inner, One(FilterStream::PassFilter()), 64));
    BinMem target;
    EXPECT_FALSE(s.CopyTo(target, 1, 0, 0));
    EXPECT_FALSE(s.CopyTo(target, 0, 0, 10));
    EXPECT_TRUE(s.CopyTo(target, 0, 0, 0));
    EXPECT_EQ(Bytes(target.GetData(), target.GetData() + target.GetSize()), data);
    EXPECT_FALSE(s.CopyTo(target, 0, 0, 0)); // after reading: the position is past 0
}

// Only the final flush at Close fails: every write before it succeeded, so the failure can only
// come from Close checking what the inner stream took. Rooms: the exact size passes, one byte
// less fails; the bytes that fit are still there.
TEST_F(Filter, OnlyTheFinalFlushFailsAndIsReported)
{
    const Bytes data = SampleData(12);
    for (size_t roomSize : {size_t(12), size_t(11), size_t(8)}) {
        SCOPED_TRACE(roomSize);
        std::vector<uint8> room(roomSize);
        BinMem inner(room.data(), room.size(), true);
        FilterStream s;
        s.m_bRead = false;
        ASSERT_TRUE(s.Open(&inner, One(FilterStream::PassFilter()), 8));
        ASSERT_EQ(s.Write(data.data(), data.size()), data.size()); // 8 through, 4 pending
        EXPECT_FALSE(s.HasFailed());
        s.Close();
        EXPECT_EQ(s.LastCloseSucceeded(), roomSize == data.size());
        EXPECT_EQ(Bytes(room.begin(), room.begin() + 8), Bytes(data.begin(), data.begin() + 8));
    }
}

} // namespace
