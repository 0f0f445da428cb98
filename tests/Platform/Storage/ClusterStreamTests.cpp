// The cluster stream on its own: one-cluster items, shorter rewrites that free the old tail,
// skips into later clusters, refused operations and chains that loop.

#include "StorageTestSupport.h"

#include "Platform/IO/ClusterStream.h"

#include <cstring>

using namespace zp;
using namespace zptest;

namespace {

class Cluster : public PlatformTest
{
};

// Writes an item at the parent's end (or at `at`); the item's first cluster offset.
int64 Put(ClusterStream& cs, BinMem& parent, const Bytes& item, int64 at = -1)
{
    if (at < 0)
        parent.SeekEnd();
    else
        parent.Seek(at, SeekFromStart);
    const int64 first = cs.PrepareWrite(0);
    EXPECT_EQ(cs.Write(item.data(), item.size()), item.size());
    EXPECT_TRUE(cs.FinishItem());
    return first;
}

Bytes Get(ClusterStream& cs, BinMem& parent, int64 at, size_t n)
{
    parent.Seek(at, SeekFromStart);
    EXPECT_TRUE(cs.PrepareRead(0));
    Bytes b(n);
    b.resize(size_t(cs.Read(b.data(), n)));
    return b;
}

TEST_F(Cluster, ItemsRewritesAndSkips)
{
    BinMem parent;
    ClusterStream cs;
    ASSERT_TRUE(cs.Attach(&parent, 8, -1, false));
    EXPECT_EQ(cs.GetType(), 3);
    // Exactly one cluster: no second one is taken.
    const int64 a = Put(cs, parent, SampleData(8, 1));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(parent.GetSize(), 12);
    int32 link = 0;
    std::memcpy(&link, parent.GetData(), 4);
    EXPECT_EQ(link, -1);
    // Three clusters, then rewritten with one: the two left go to the free list.
    const int64 b = Put(cs, parent, SampleData(20, 2));
    EXPECT_EQ(parent.GetSize(), 12 + 36);
    Put(cs, parent, SampleData(5, 3), b);
    EXPECT_EQ(cs.FreeHead(), b + 12);
    EXPECT_EQ(Get(cs, parent, b, 5), SampleData(5, 3));
    // The next new item takes the freed clusters before growing the parent.
    const int64 c = Put(cs, parent, SampleData(16, 4));
    EXPECT_EQ(c, b + 12);
    EXPECT_EQ(parent.GetSize(), 12 + 36);
    EXPECT_EQ(cs.FreeHead(), -1);
    // A skip that ends in the second cluster, then a read of that cluster's bytes.
    parent.Seek(c, SeekFromStart);
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_TRUE(cs.Skip(10));
    uint8 x[6];
    EXPECT_EQ(cs.Read(x, 6), 6u);
    const Bytes item = SampleData(16, 4);
    EXPECT_EQ(Bytes(x, x + 6), Bytes(item.begin() + 10, item.end()));
    EXPECT_EQ(cs.Read(x, 1), 0u); // the chain ends
    // Unsupported operations report and fail.
    InstallCapture();
    EXPECT_EQ(cs.GetSize(), -1);
    EXPECT_FALSE(cs.SeekStart());
    EXPECT_TRUE(LogContains("zp::ClusterStream::GetSize"));
    parent.SeekStart();
    cs.PrepareRead(8);
    EXPECT_TRUE(LogContains("nSkipSize < m_Cluster.GetSize()"));
}

TEST_F(Cluster, LoopingChainsEnd)
{
    BinMem parent;
    ClusterStream cs;
    ASSERT_TRUE(cs.Attach(&parent, 4, -1, false));
    Put(cs, parent, SampleData(12, 5)); // clusters at 0, 8, 16
    const int32 back = 0;
    std::memcpy(parent.GetData() + 16, &back, 4); // the last links to the first
    Bytes big(1000);
    parent.SeekStart();
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_LT(cs.Read(big.data(), big.size()), 1000u);
    parent.SeekStart();
    ASSERT_TRUE(cs.PrepareRead(0));
    EXPECT_FALSE(cs.Skip(1000));
    ClusterStream other;
    ASSERT_TRUE(other.Attach(&parent, 4, 8, false)); // a free list to append to
    EXPECT_FALSE(other.FreeChain(0));
}

} // namespace
