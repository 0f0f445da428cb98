// File streams: the open modes on plain files and on embedded resources, suspension through the
// open-file registry, the buffered window, short writes and the write-fail test stream.

#include "FileTestSupport.h"

#include "Platform/IO/FileStream.h"
#include "Platform/Utils/ErrorRecord.h"

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <vector>

using namespace zp;
using namespace zptest;

namespace {

int32 LastCategory()
{
    return Platform::GetThreadErrorInfo()->m_category;
}

void ClearLastError()
{
    ClearErrorRecord(*Platform::GetThreadErrorInfo());
}

} // namespace

using FileStreamTest = FileTest;

// Each mode against a file that exists ("abc") and one that does not.
TEST_F(FileStreamTest, OpenModesOnPlainFiles)
{
    struct Case
    {
        int32 mode;
        bool opensExisting;
        bool opensMissing;
        const char* contentAfterWriteX; // existing file "abc", write "X" at the start
        bool readsByte;                 // truncating modes leave nothing to read
    };
    const Case cases[] = {
        {FileRead, true, false, "abc", true},
        {FileWrite, true, true, "X", false},
        {FileUpdate, true, false, "Xbc", true},
        {FileReadWrite, true, true, "X", false},
        {FileAppend, true, true, "abcX", false},
        {FileUpdateOrCreate, true, true, "Xbc", true},
        {FileTemporary, true, true, "<missing>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string existing = P("e" + std::to_string(c.mode));
        const std::string missing = P("m" + std::to_string(c.mode));
        WriteText(existing, "abc");
        {
            BinFile f;
            ASSERT_EQ(f.Open(W(existing).GetPtr(), c.mode), c.opensExisting);
            EXPECT_EQ(f.GetMode(), c.mode);
            char ch = 0;
            EXPECT_EQ(f.Read(ch), c.readsByte);
            f.SeekStart();
            const bool wrote = f.Write("X");
            EXPECT_EQ(wrote, c.mode != FileRead);
            f.Close();
            EXPECT_EQ(ReadText(existing), c.contentAfterWriteX);
        }
        ClearLastError();
        BinFile g;
        EXPECT_EQ(g.Open(W(missing).GetPtr(), c.mode), c.opensMissing);
        if (!c.opensMissing) {
            EXPECT_EQ(LastCategory(), 3);
        }
        g.Close();
        EXPECT_EQ(FileExists(missing), c.opensMissing && c.mode != FileTemporary);
    }
}

TEST_F(FileStreamTest, RefusedPathsAndModes)
{
    BinFile f;
    ClearLastError();
    EXPECT_FALSE(f.Open(u"", FileRead));
    EXPECT_FALSE(f.Open(nullptr, FileRead));
    EXPECT_FALSE(f.Open(WP("dir/").GetPtr(), FileWrite));
    EXPECT_EQ(LastCategory(), 0); // refused without a record
    EXPECT_FALSE(f.Open(WP("x").GetPtr(), 9));
    EXPECT_EQ(LastCategory(), 9);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
}

// ":/" and "qrc:///" name the embedded resources: reads work, every write mode fails cleanly.
TEST_F(FileStreamTest, ResourceFilesReadOnly)
{
    for (const char16_t* path :
         {u":/res/hello.txt", u"qrc:/res/hello.txt", u"qrc:///res/hello.txt"}) {
        BinFile f;
        ASSERT_TRUE(f.Open(path, FileRead)) << N(path);
        StringA line;
        EXPECT_TRUE(f.ReadLine(line));
        EXPECT_STREQ(line.GetPtr(), "hello resource");
        EXPECT_EQ(f.GetSize(), 15);
    }
    for (int32 mode :
         {FileWrite, FileUpdate, FileReadWrite, FileAppend, FileUpdateOrCreate, FileTemporary}) {
        BinFile f;
        EXPECT_FALSE(f.Open(u":/res/hello.txt", mode)) << mode;
        EXPECT_FALSE(f.IsOpen());
    }
    BinFile missing;
    EXPECT_FALSE(missing.Open(u"qrc:/res/none.txt", FileRead));
}

TEST_F(FileStreamTest, TemporaryFileSurvivesWhenSuspended)
{
    const std::string path = P("temp.bin");
    BinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileTemporary));
    ASSERT_TRUE(f.Write(uint32(7)));
    ASSERT_TRUE(f.Suspend());
    uint32 v = 0;
    ASSERT_TRUE(f.SeekStart()); // reopens in update mode at the saved position first
    EXPECT_EQ(f.GetMode(), FileUpdate);
    EXPECT_TRUE(f.Read(v));
    EXPECT_EQ(v, 7u);
    f.Close();
    EXPECT_TRUE(FileExists(path));
}

// A write-only file suspended at 100 comes back appending (not truncating) at 100.
TEST_F(FileStreamTest, SuspendedWriteOnlyReopensAppending)
{
    const std::string path = P("w.bin");
    BinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileWrite));
    std::vector<char> data(100, 'a');
    ASSERT_EQ(f.Write(data.data(), 100), 100u);
    ASSERT_TRUE(f.Suspend());
    EXPECT_TRUE(f.IsSuspended());
    EXPECT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.IsEOF());
    EXPECT_TRUE(f.Write("b"));
    EXPECT_EQ(f.GetMode(), FileAppend);
    f.Close();
    EXPECT_EQ(ReadText(path), std::string(100, 'a') + "b");
}

// The registry suspends files under the data root only; a suspended file reopens by itself.
TEST_F(FileStreamTest, RegistrySuspendsDataRootFiles)
{
    const std::string res = P("res/");
    const std::string data = P("data/");
    ASSERT_EQ(::mkdir(res.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_TRUE(System::SetPaths(W(res).GetPtr(), false, W(data).GetPtr(), true));
    WriteText(res + "r.txt", "resource");
    WriteText(data + "d.txt", "data file");
    BinFile r(W(res + "r.txt").GetPtr(), FileRead);
    BinFile d(W(data + "d.txt").GetPtr(), FileUpdate);
    ASSERT_TRUE(r.IsOpen());
    ASSERT_TRUE(d.IsOpen());
    ASSERT_TRUE(d.Seek(5, SeekFromStart));
    EXPECT_TRUE(Platform::SuspendActiveFiles());
    EXPECT_FALSE(r.IsSuspended());
    EXPECT_TRUE(d.IsSuspended());
    char buf[4] = {};
    EXPECT_EQ(d.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "file");

    // Moving an open file: it is suspended, renamed and resumed on the new path.
    ASSERT_TRUE(
        Platform::MoveOpenFiles(W(data + "d.txt").GetPtr(), W(data + "e.txt").GetPtr(), true));
    EXPECT_STREQ(N(d.GetPath().GetPtr()).c_str(), (data + "e.txt").c_str());
    EXPECT_EQ(d.Tell(), 9);
    EXPECT_FALSE(FileExists(data + "d.txt"));

    Platform::CloseOpenFile(W(data + "e.txt").GetPtr());
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(FileStreamTest, CopyResizeMoveAndFill)
{
    const std::string path = P("ops.bin");
    BinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileReadWrite));
    ASSERT_TRUE(f.Write("0123456789"));
    EXPECT_TRUE(f.InsertGap(2, 3)); // 01234 moves up by 3 from 2
    EXPECT_EQ(ReadText(path), "0123423456789");
    EXPECT_TRUE(f.RemoveRange(2, 3));
    EXPECT_EQ(ReadText(path), "0123456789");
    EXPECT_TRUE(f.Fill(8, 4, 'z'));
    EXPECT_EQ(ReadText(path), "01234567zzzz");
    EXPECT_TRUE(f.SetSize(4));
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_EQ(ReadText(path), "0123");
    BinFile g;
    ASSERT_TRUE(g.Open(WP("copy.bin").GetPtr(), FileWrite));
    EXPECT_TRUE(f.CopyTo(g, 1, 0, 0));
    g.Close();
    EXPECT_EQ(ReadText(P("copy.bin")), "123");
    EXPECT_FALSE(f.Seek(0, 3));
    EXPECT_EQ(LastCategory(), 9);
    EXPECT_TRUE(f.Lock());
    EXPECT_TRUE(f.Unlock());
    FILE* c = f.GetCFile();
    ASSERT_NE(c, nullptr);
}

// A write the file system cuts short (file-size limit) answers the short count and raises the
// disk-full flag; a failed typed write raises it too.
TEST_F(FileStreamTest, ShortWriteRaisesDiskFull)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    BinFile f;
    ASSERT_TRUE(f.Open(WP("limited.bin").GetPtr(), FileWrite));
    struct rlimit small = old;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    System::ClearDiskFull();
    const uint64 put = f.Write("0123456789", 10);
    EXPECT_EQ(put, 4u);
    EXPECT_TRUE(System::IsDiskFull());
    System::ClearDiskFull();
    EXPECT_FALSE(f.Write(uint32(1)));
    EXPECT_TRUE(System::IsDiskFull());

    // The buffered file reports the bytes it could not write at flush and at close.
    BuffBinFile b;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_TRUE(b.Open(WP("buffered.bin").GetPtr(), FileWrite, 1024));
    ASSERT_EQ(b.Write("0123456789", 10), 10u);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_FALSE(b.Flush());
    b.Close();
    EXPECT_FALSE(b.LastCloseFlushed());
    EXPECT_EQ(LastCategory(), 6);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
}

TEST_F(FileStreamTest, RenameReopensReadOnlyAndDelete)
{
    BinFile f;
    ASSERT_TRUE(f.Open(WP("old.txt").GetPtr(), FileReadWrite));
    ASSERT_TRUE(f.Write("moved"));
    ASSERT_TRUE(f.Rename(WP("new.txt").GetPtr()));
    EXPECT_EQ(f.GetMode(), FileRead);
    EXPECT_EQ(N(f.GetPath().GetPtr()), P("new.txt"));
    EXPECT_EQ(f.Tell(), 0);
    StringA text;
    EXPECT_TRUE(f.ReadLine(text));
    EXPECT_STREQ(text.GetPtr(), "moved");
    EXPECT_FALSE(FileExists(P("old.txt")));
    EXPECT_TRUE(f.Delete());
    EXPECT_FALSE(FileExists(P("new.txt")));
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(FileStreamTest, WriteFailRateOneShortensEveryWrite)
{
    zp_test::BinFile_WriteFail f(1);
    ASSERT_TRUE(f.Open(WP("wf.bin").GetPtr(), FileWrite));
    char data[64] = {};
    for (int i = 0; i < 20; ++i) {
        const uint64 n = f.Write(data, 64);
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 64u);
    }
}

// --- BuffBinFile ---

TEST_F(FileStreamTest, BufferedOpenAndFlush)
{
    const std::string path = P("b.bin");
    BuffBinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileWrite, 0));
    EXPECT_EQ(f.GetMode(), FileReadWrite);
    EXPECT_EQ(f.GetCapacity(), 1024u);
    ASSERT_EQ(f.Write("0123456789", 10), 10u);
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(FileSize(path), 0);
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(FileSize(path), 10);
    ASSERT_TRUE(f.SeekStart());
    char buf[10];
    EXPECT_EQ(f.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_TRUE(f.IsEOF());
}

TEST_F(FileStreamTest, BufferedWindowPlacement)
{
    const std::string path = P("big.bin");
    std::string content(8192, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    WriteText(path, content);
    struct Case
    {
        int64 position;
        uint64 n;
        int64 start;
        int64 end;
    };
    const Case cases[] = {
        {2000, 4, 1024, 2048},    // centred start 1488, aligned down to 1024
        {1500, 1000, 1476, 2500}, // the aligned window would not reach 2500
        {0, 10, 0, 1024},
        {8000, 100, 7168, 8192}, // cut short by the end of the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        BuffBinFile f;
        ASSERT_TRUE(f.Open(W(path).GetPtr(), FileRead, 1024));
        ASSERT_TRUE(f.Seek(c.position, SeekFromStart));
        std::vector<char> buf(c.n);
        const uint64 expected = std::min<uint64>(c.n, 8192 - c.position);
        ASSERT_EQ(f.Read(buf.data(), c.n), expected);
        EXPECT_EQ(f.GetWindowStart(), c.start);
        EXPECT_EQ(f.GetWindowEnd(), c.end);
        EXPECT_EQ(std::string(buf.data(), expected), content.substr(c.position, expected));
    }
}

TEST_F(FileStreamTest, BufferedSeekSizeAndGrow)
{
    const std::string path = P("g.bin");
    WriteText(path, "abc");
    BuffBinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileUpdate, 1024));
    EXPECT_TRUE(f.Seek(5000, SeekFromStart)); // beyond the size, outside the window
    EXPECT_EQ(f.Tell(), 3);
    EXPECT_FALSE(f.Seek(0, 7));
    EXPECT_EQ(LastCategory(), 9);
    ASSERT_TRUE(f.Grow(5));
    EXPECT_EQ(f.GetSize(), 8);
    EXPECT_EQ(ReadText(path), std::string("abc") + std::string(5, '\0'));
    uint8 last = 1;
    ASSERT_TRUE(f.Seek(-1, SeekFromEnd));
    EXPECT_TRUE(f.Read(last));
    EXPECT_EQ(last, 0);
    uint32 none;
    EXPECT_FALSE(f.Read(none)); // at the end: fails without moving
    EXPECT_EQ(f.Tell(), 8);
    // SetSize cuts the file on disk too.
    ASSERT_TRUE(f.SeekStart());
    ASSERT_EQ(f.Write("XYZW", 4), 4u);
    ASSERT_TRUE(f.SetSize(2));
    EXPECT_EQ(f.GetSize(), 2);
    EXPECT_EQ(f.Tell(), 2);
    EXPECT_EQ(ReadText(path), "XY");
    // Large transfers bypass the buffer.
    std::vector<char> big(3000, 'q');
    ASSERT_EQ(f.Write(big.data(), big.size()), big.size());
    f.Close();
    EXPECT_TRUE(f.LastCloseFlushed());
    EXPECT_EQ(FileSize(path), 3002);
}

// A dirty buffer is written out before the registry suspends the file: nothing is lost.
TEST_F(FileStreamTest, BufferedSuspendKeepsUnwrittenBytes)
{
    const std::string data = P("data/");
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    ASSERT_TRUE(System::SetPaths(nullptr, false, W(data).GetPtr(), true));
    const std::string path = data + "cache.bin";
    BuffBinFile f;
    ASSERT_TRUE(f.Open(W(path).GetPtr(), FileWrite, 4096));
    ASSERT_TRUE(f.Write(uint32(0x11223344)));
    ASSERT_TRUE(f.Write(uint32(0x55667788)));
    ASSERT_TRUE(Platform::SuspendActiveFiles());
    EXPECT_TRUE(f.IsSuspended());
    EXPECT_EQ(FileSize(path), 8);
    ASSERT_TRUE(f.Write(uint32(0x99AABBCC))); // reopens at position 8
    ASSERT_TRUE(f.SeekStart());
    uint32 v[3] = {};
    for (uint32& x : v)
        ASSERT_TRUE(f.Read(x));
    EXPECT_EQ(v[0], 0x11223344u);
    EXPECT_EQ(v[1], 0x55667788u);
    EXPECT_EQ(v[2], 0x99AABBCCu);
    f.Close();
    EXPECT_EQ(FileSize(path), 12);
}

TEST_F(FileStreamTest, BufferedDirectWindows)
{
    BuffBinFile f;
    ASSERT_TRUE(f.Open(WP("direct.bin").GetPtr(), FileReadWrite, 1024));
    void* w = nullptr;
    ASSERT_EQ(f.GetWriteBuffer(&w, 16), 16u);
    std::memcpy(w, "0123456789abcdef", 16);
    EXPECT_EQ(f.GetSize(), 16);
    ASSERT_TRUE(f.SeekStart());
    const void* r = nullptr;
    ASSERT_EQ(f.GetReadBuffer(&r, 0), 16u); // cut at the end of the file
    EXPECT_EQ(std::memcmp(r, "0123456789abcdef", 16), 0);
}
