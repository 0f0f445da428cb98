// Mapped streams: regions of files and resources, the shared table, read-only refusal, named
// shared memory and the sliding-window stream.

#include "FileTestSupport.h"

#include "Platform/IO/FileStream.h"
#include "Platform/IO/MapFileStream.h"

#include <cstring>
#include <vector>

using namespace zp;
using namespace zptest;

using MapFileTest = FileTest;

TEST_F(MapFileTest, MapsFileRegionsWithinTheFile)
{
    std::string content(10000, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    WriteText(P("m.bin"), content);
    MapFile m;
    ASSERT_TRUE(m.Create(WP("m.bin").GetPtr(), 2, 1, 0, nullptr));
    ASSERT_TRUE(m.Map(4096, 100));
    EXPECT_EQ(m.GetSize(), 100);
    EXPECT_EQ(std::memcmp(m.GetData(), content.data() + 4096, 100), 0);
    // Never past the end: a region asked beyond it is cut, one starting beyond it refused.
    ASSERT_TRUE(m.Map(9990, 100));
    EXPECT_EQ(m.GetSize(), 10);
    EXPECT_FALSE(m.Map(10000, 10));
    // Writes through a read-only mapping are refused.
    ASSERT_TRUE(m.Map(0, 16));
    EXPECT_FALSE(m.Write(uint32(5)));
    EXPECT_EQ(m.Write("abc", 3), 0u);
    void* w = nullptr;
    EXPECT_EQ(m.GetWriteBuffer(&w, 4), 0u);
    uint32 v = 0;
    EXPECT_TRUE(m.Read(v));
    EXPECT_EQ(v, 0x03020100u);
}

TEST_F(MapFileTest, MapsResources)
{
    MapFile m;
    ASSERT_TRUE(m.Create(u"qrc:/res/blob.bin", 2, 1, 0, nullptr));
    ASSERT_TRUE(m.Map(0, 0));
    EXPECT_EQ(m.GetSize(), 5000);
    BinFile f(u":/res/blob.bin", FileRead);
    std::vector<uint8> expected(5000);
    ASSERT_EQ(f.Read(expected.data(), 5000), 5000u);
    EXPECT_EQ(std::memcmp(m.GetData(), expected.data(), 5000), 0);
    MapFile w;
    EXPECT_FALSE(w.Create(u":/res/blob.bin", 4, 1, 0, nullptr));
}

TEST_F(MapFileTest, WholeReadOnlyMapsAreShared)
{
    WriteText(P("s.bin"), "shared content");
    deque<TSharedFileInfo> files;
    {
        MapFile a;
        MapFile b;
        ASSERT_TRUE(a.Create(WP("s.bin").GetPtr(), 2, 1, 0, nullptr));
        ASSERT_TRUE(b.Create(WP("s.bin").GetPtr(), 2, 1, 0, nullptr));
        ASSERT_TRUE(a.Map(0, 0));
        ASSERT_TRUE(b.Map(0, 0));
        EXPECT_EQ(a.GetData(), b.GetData());
        MapFile::GetSharedFiles(files);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(N(files[0].m_name.GetPtr()), P("s.bin"));
        EXPECT_EQ(files[0].m_users, 2);
        // Another spelling of the path is another entry.
        MapFile c;
        const std::string other = m_dir + "./s.bin";
        ASSERT_TRUE(c.Create(W(other).GetPtr(), 2, 1, 0, nullptr));
        ASSERT_TRUE(c.Map(0, 0));
        EXPECT_NE(c.GetData(), a.GetData());
        // A's close leaves B's view mapped.
        a.Close();
        EXPECT_EQ(std::memcmp(b.GetData(), "shared content", 14), 0);
        b.Close();
        c.Close();
        files.clear();
        MapFile::GetSharedFiles(files);
        EXPECT_EQ(files.size(), 0u);
        // After Close the file can be mapped again.
        ASSERT_TRUE(a.Map(0, 0));
        EXPECT_EQ(a.GetSize(), 14);
    }
    files.clear();
    MapFile::GetSharedFiles(files);
    EXPECT_EQ(files.size(), 0u);
}

TEST_F(MapFileTest, WritableMapsAndCopies)
{
    WriteText(P("w.bin"), std::string(8192, 'a'));
    MapFile m;
    ASSERT_TRUE(m.Create(WP("w.bin").GetPtr(), 4, 3, 0, nullptr));
    ASSERT_TRUE(m.Map(100, 10));
    ASSERT_EQ(m.Write("0123456789", 10), 10u);
    EXPECT_TRUE(m.Flush(0));
    EXPECT_EQ(ReadText(P("w.bin")).substr(100, 10), "0123456789");
    // A copy shares the file; releasing the original does not take the copy's mapping away.
    MapFile copy(m);
    ASSERT_TRUE(copy.Map(0, 4));
    m.Release(0);
    EXPECT_EQ(std::memcmp(copy.GetData(), "aaaa", 4), 0);
    EXPECT_STREQ(N(copy.GetFileName()).c_str(), P("w.bin").c_str());

    // A size larger than a writable file grows the file to it.
    MapFile grown;
    ASSERT_TRUE(grown.Create(WP("new.bin").GetPtr(), 5, 0, 10000, nullptr));
    EXPECT_EQ(FileSize(P("new.bin")), 10000);
    ASSERT_TRUE(grown.Map(0, 0));
    EXPECT_EQ(grown.GetSize(), 10000);
}

TEST_F(MapFileTest, NamedSharedMemory)
{
    const char16_t* name = u"tarvune-mapfile-test-region";
    EXPECT_FALSE(MapFile::Exists(name));
    EXPECT_FALSE(MapFile::Exists(name)); // asking created nothing
    MemExtension a;
    void* pa = a.Create(name, 65536);
    ASSERT_NE(pa, nullptr);
    std::memset(pa, 0x5A, 65536);
    EXPECT_TRUE(MapFile::Exists(name));
    MemExtension b;
    bool created = true;
    void* pb = b.Open(name, 65536, created);
    ASSERT_NE(pb, nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(static_cast<uint8*>(pb)[65535], 0x5A);
}

// --- BinMapFile ---

TEST_F(MapFileTest, BinMapFileGrowsAheadAndCutsOnClose)
{
    const std::string path = P("grow.bin");
    BinMapFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), 3, 0, 0, 0));
    EXPECT_TRUE(f.IsWholeFile());
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_EQ(f.GetCapacity(), 524288001);
    EXPECT_EQ(f.GetWindowLength(), 524288001);
    EXPECT_FALSE(f.IsOpen()); // no window until the first access
    ASSERT_EQ(f.Write("0123456789", 10), 10u);
    EXPECT_TRUE(f.Flush());
    f.Close();
    EXPECT_EQ(ReadText(path), "0123456789");

    // An empty content leaves an empty file.
    ASSERT_TRUE(f.Open(W(path).GetPtr(), 5, 4096, 100, 0));
    EXPECT_EQ(f.GetGrowStep(), 1024);
    f.Close();
    EXPECT_EQ(FileSize(path), 0);
}

TEST_F(MapFileTest, BinMapFileGrowSteps)
{
    const std::string path = P("steps.bin");
    WriteText(path, std::string(4096, 'x'));
    BinMapFile f;
    const int64 target = static_cast<int64>(0x8000000000000000ull | 1048576);
    ASSERT_TRUE(f.Open(W(path).GetPtr(), 4, 8192, target, 0));
    EXPECT_EQ(f.GetGrowStep(), 1044480);
    EXPECT_EQ(f.GetSize(), 4096);
    f.Close();
    EXPECT_EQ(FileSize(path), 4096);
}

TEST_F(MapFileTest, BinMapFileReads)
{
    const std::string path = P("r.bin");
    std::string content(300, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i);
    WriteText(path, content);
    BinMapFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), 2, 100000, 0, 1));
    EXPECT_EQ(f.GetWindowLength(), 300); // cut to the file
    ASSERT_TRUE(f.Seek(270, SeekFromStart));
    std::vector<char> buf(100);
    EXPECT_EQ(f.Read(buf.data(), 100), 30u);
    EXPECT_EQ(f.Read(buf.data(), 100), 0u);
    EXPECT_EQ(f.Tell(), 300);
    ASSERT_TRUE(f.Seek(298, SeekFromStart));
    uint32 v;
    EXPECT_FALSE(f.Read(v));
    EXPECT_EQ(f.Tell(), 298);
    EXPECT_TRUE(f.Seek(5, 3));
    EXPECT_EQ(f.Tell(), 298);
    EXPECT_EQ(f.Write("x", 1), 0u); // read only
    EXPECT_TRUE(f.Seek(1000, SeekFromStart));
    EXPECT_EQ(f.Read(buf.data(), 10), 0u);

    BinMapFile small;
    ASSERT_TRUE(small.Open(W(path).GetPtr(), 2, 64, 0, 1));
    EXPECT_EQ(small.Read(buf.data(), 65), 0u); // larger than the window
    const void* r = nullptr;
    ASSERT_TRUE(small.Seek(200, SeekFromStart));
    EXPECT_EQ(small.GetReadBuffer(&r, 1000), 64u);
    EXPECT_EQ(std::memcmp(r, content.data() + 200, 64), 0);
    uint16 w16 = 0;
    EXPECT_TRUE(small.Read(w16));
    EXPECT_EQ(w16, static_cast<uint16>((265 & 0xFF) << 8 | (264 & 0xFF)));
}

TEST_F(MapFileTest, BinMapFileSlidingWrites)
{
    const std::string path = P("slide.bin");
    BinMapFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), 3, 4096, 4096, 0));
    for (uint32 i = 0; i < 10000; ++i)
        ASSERT_TRUE(f.Write(i));
    EXPECT_EQ(f.GetSize(), 40000);
    ASSERT_TRUE(f.Seek(4 * 5000, SeekFromStart));
    uint32 v = 0;
    ASSERT_TRUE(f.Read(v));
    EXPECT_EQ(v, 5000u);
    BinMem copy;
    EXPECT_TRUE(f.CopyTo(copy, 0, 0, 0));
    EXPECT_EQ(copy.GetSize(), 40000);
    f.Close();
    EXPECT_EQ(FileSize(path), 40000);
}
