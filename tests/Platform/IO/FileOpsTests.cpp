// File and folder operations: rename and copy with replacement, the chunked copy's 64-bit
// arithmetic, folder trees with symbolic links, attributes and times, and the archive tools.

#include "FileTestSupport.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/ErrorRecord.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

using namespace zp;
using namespace zptest;

namespace {

// A stream that pretends to hold size zero bytes and swallows writes: a copy of many gigabytes
// without touching a disk.
class HugeStream : public BinMem
{
public:
    explicit HugeStream(uint64 size) : m_size(size) {}
    using BinMem::Read;
    using BinMem::Write;
    uint64 Read(void* data, uint64 n) override
    {
        const uint64 k = n < m_size - m_read ? n : m_size - m_read;
        std::memset(data, 0, k);
        m_read += k;
        return k;
    }
    uint64 Write(const void*, uint64 n) override
    {
        m_written += n;
        return n;
    }
    uint64 m_size;
    uint64 m_read = 0;
    uint64 m_written = 0;
};

class CountingProgress : public ICopyProgress
{
public:
    explicit CountingProgress(int stopAfter = -1) : m_stopAfter(stopAfter) {}
    bool OnProgress(uint64 copied, uint64 total) override
    {
        ++m_calls;
        m_last = copied;
        m_total = total;
        return m_stopAfter < 0 || m_calls < m_stopAfter;
    }
    int m_stopAfter;
    int m_calls = 0;
    uint64 m_last = 0;
    uint64 m_total = 0;
};

} // namespace

using FileOpsTest = FileTest;

TEST_F(FileOpsTest, SizesAndResources)
{
    EXPECT_EQ(Files::GetFileSize(WP("none").GetPtr()), -1);
    WriteText(P("five"), "12345");
    EXPECT_EQ(Files::GetFileSize(WP("five").GetPtr()), 5);
    EXPECT_EQ(Files::GetFileSize(u"qrc:///res/hello.txt"), 15);
    bool ro = false, archive = false, hidden = true;
    EXPECT_TRUE(Files::GetAttributes(u"qrc:/res/hello.txt", &ro, &archive, &hidden));
    EXPECT_TRUE(ro);
    EXPECT_TRUE(archive);
    EXPECT_FALSE(hidden);
}

TEST_F(FileOpsTest, RenameReplacesAtomically)
{
    WriteText(P("src"), "new");
    WriteText(P("dst"), "old");
    System::ClearDiskFull();
    EXPECT_FALSE(Files::RenameFile(WP("src").GetPtr(), WP("dst").GetPtr(), false));
    EXPECT_EQ(ReadText(P("dst")), "old");
    // The target inode is replaced in one step: a reader holding the old one still reads "old".
    FILE* reader = std::fopen(P("dst").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(Files::RenameFile(WP("src").GetPtr(), WP("dst").GetPtr(), true));
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, reader), 3u);
    std::fclose(reader);
    EXPECT_STREQ(buf, "old");
    EXPECT_EQ(ReadText(P("dst")), "new");
    EXPECT_FALSE(FileExists(P("src")));
    // Onto its own name: true when it exists, false (flag untouched) when it does not.
    EXPECT_TRUE(Files::RenameFile(WP("dst").GetPtr(), WP("dst").GetPtr(), true));
    EXPECT_FALSE(Files::RenameFile(WP("gone").GetPtr(), WP("gone").GetPtr(), true));
    EXPECT_FALSE(System::IsDiskFull());
}

TEST_F(FileOpsTest, CopyReplacesWhole)
{
    WriteText(P("a"), "alpha");
    WriteText(P("b"), "beta");
    EXPECT_FALSE(Files::CopyFile(WP("a").GetPtr(), WP("b").GetPtr(), false));
    EXPECT_EQ(ReadText(P("b")), "beta");
    EXPECT_TRUE(Files::CopyFile(WP("a").GetPtr(), WP("b").GetPtr(), true));
    EXPECT_EQ(ReadText(P("b")), "alpha");
    // A failed replacing copy leaves the old target.
    EXPECT_FALSE(Files::CopyFile(WP("missing").GetPtr(), WP("b").GetPtr(), true));
    EXPECT_EQ(ReadText(P("b")), "alpha");
}

// Sizes past 4 GiB are counted in 64 bits: all bytes go, progress reaches the true total.
TEST_F(FileOpsTest, ChunkedCopyPastFourGiB)
{
    const uint64 total = (5ull << 30) + 123;
    HugeStream src(total);
    HugeStream dst(0);
    std::vector<uint8> buffer(2097152);
    CountingProgress progress;
    int32 step = 0;
    ASSERT_TRUE(Files::CopyChunks(&progress, src, dst, total, buffer.data(), buffer.size(), &step));
    EXPECT_EQ(dst.m_written, total);
    EXPECT_EQ(progress.m_last, total);
    EXPECT_EQ(progress.m_total, total);
    EXPECT_EQ(progress.m_calls, static_cast<int>((total + buffer.size() - 1) / buffer.size()));
}

TEST_F(FileOpsTest, CopyWithProgress)
{
    WriteText(P("empty"), "");
    CountingProgress none;
    EXPECT_TRUE(Files::CopyFileProgress(&none, WP("empty").GetPtr(), WP("empty2").GetPtr(), false));
    EXPECT_EQ(none.m_calls, 0);
    EXPECT_EQ(FileSize(P("empty2")), 0);

    WriteText(P("data"), std::string(3000000, 'd'));
    CountingProgress stop(1);
    EXPECT_FALSE(Files::CopyFileProgress(&stop, WP("data").GetPtr(), WP("out").GetPtr(), true));
    EXPECT_FALSE(FileExists(P("out")));
    const ErrorInfo* e = Platform::GetThreadErrorInfo();
    EXPECT_EQ(e->m_category, 5);
    EXPECT_EQ(e->m_sysCode, 6);

    EXPECT_FALSE(
        Files::CopyFileProgress(nullptr, WP("data").GetPtr(), WP("empty").GetPtr(), false));
    EXPECT_EQ(e->m_category, 3);
    EXPECT_EQ(e->m_sysCode, 1);

    CountingProgress all;
    EXPECT_TRUE(Files::CopyFileProgress(&all, WP("data").GetPtr(), WP("out").GetPtr(), true));
    EXPECT_EQ(all.m_last, 3000000u);
    EXPECT_EQ(FileSize(P("out")), 3000000);
}

// A link back up the tree is neither followed by listings nor by deletion, and a link to a
// folder outside the tree leaves that folder's files alone.
TEST_F(FileOpsTest, SymbolicLinksAreNeverFollowed)
{
    const std::string tree = P("tree/");
    const std::string outside = P("outside/");
    ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tree + "sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    WriteText(tree + "a.txt", "a");
    WriteText(tree + "sub/b.txt", "b");
    WriteText(outside + "keep.txt", "keep");
    ASSERT_TRUE(Files::CreateSymbolicLink(W(tree).GetPtr(), W(tree + "sub/loop").GetPtr()));
    ASSERT_TRUE(Files::CreateSymbolicLink(W(outside).GetPtr(), W(tree + "out").GetPtr()));

    shared_ptr<FolderData> list = MakeFolderData(W(tree).GetPtr());
    ASSERT_TRUE(list->Open(u"*", true));
    EXPECT_EQ(list->GetEntryCount(), 2u);

    StringW found;
    EXPECT_FALSE(Files::FindFile(W(tree).GetPtr(), u"keep.txt", found, true));

    EXPECT_TRUE(Files::DeleteFolder(W(tree).GetPtr()));
    EXPECT_FALSE(FileExists(tree));
    EXPECT_EQ(ReadText(outside + "keep.txt"), "keep");
}

TEST_F(FileOpsTest, DeleteFolderKeepsHiddenFiles)
{
    const std::string tree = P("h/");
    ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
    WriteText(tree + ".hidden", "x");
    WriteText(tree + "shown", "x");
    EXPECT_FALSE(Files::DeleteFolder(W(tree).GetPtr()));
    EXPECT_TRUE(FileExists(tree + ".hidden"));
    EXPECT_FALSE(FileExists(tree + "shown"));
}

TEST_F(FileOpsTest, FoldersAndMoves)
{
    EXPECT_TRUE(Files::CreateFolder(WP("x/y/z").GetPtr()));
    EXPECT_TRUE(Files::CreateParentFolder(WP("p/q/file.txt").GetPtr()));
    EXPECT_TRUE(FileExists(P("p/q")));
    WriteText(P("x/1.txt"), "1");
    WriteText(P("x/y/2.txt"), "2");
    WriteText(P("x/y/z/3.dat"), "3");
    const StringW src = W(m_dir + "x");
    EXPECT_TRUE(Files::CopyFolder(src.GetPtr(), WP("c").GetPtr(), false, u"*", false, true));
    EXPECT_EQ(ReadText(P("c/y/z/3.dat")), "3");
    EXPECT_TRUE(Files::CopyFolder(src.GetPtr(), WP("m").GetPtr(), true, u"*.txt", false, true));
    EXPECT_EQ(ReadText(P("m/y/2.txt")), "2");
    EXPECT_FALSE(FileExists(P("x/1.txt")));
    EXPECT_TRUE(FileExists(P("x/y/z/3.dat"))); // left by the mask, so the folder stays
    EXPECT_TRUE(Files::DeleteFiles(WP("c/y/z").GetPtr(), u"*.dat"));
    EXPECT_FALSE(FileExists(P("c/y/z/3.dat")));
    EXPECT_TRUE(Files::RemoveFolder(WP("c/y/z").GetPtr()));
}

TEST_F(FileOpsTest, AccessTimesAndSizes)
{
    bool existed = true;
    EXPECT_TRUE(Files::CanCreateFile(WP("new").GetPtr(), existed));
    EXPECT_FALSE(existed);
    EXPECT_FALSE(FileExists(P("new")));
    WriteText(P("f"), "abc");
    EXPECT_TRUE(Files::TestAccess(WP("f").GetPtr(), 2));
    EXPECT_TRUE(Files::TestAccess(WP("f").GetPtr(), 4));
    EXPECT_FALSE(Files::TestAccess(WP("f").GetPtr(), 7));
    EXPECT_FALSE(Files::TestAccess(WP("f").GetPtr(), 1));
    EXPECT_TRUE(Files::SetReadOnly(WP("f").GetPtr(), true));
    bool ro = false;
    Files::GetAttributes(WP("f").GetPtr(), &ro, nullptr, nullptr);
    EXPECT_EQ(ro, ::geteuid() != 0);
    EXPECT_TRUE(Files::SetReadOnly(WP("f").GetPtr(), false));

    Time t;
    t.FromUnixSeconds(1000000000);
    EXPECT_TRUE(Files::SetModifiedTime(WP("f").GetPtr(), t));
    EXPECT_EQ(Files::GetModifiedTime(WP("f").GetPtr(), false).GetTicks(), t.GetTicks());
    EXPECT_EQ(Files::GetModifiedTime(WP("none").GetPtr(), true).GetTicks(), 0);

    EXPECT_TRUE(Files::EnsureFileSize(WP("f").GetPtr(), 10));
    EXPECT_EQ(FileSize(P("f")), 10);
    EXPECT_FALSE(Files::EnsureFileSize(WP("f").GetPtr(), 5));

    StringW found;
    EXPECT_TRUE(Files::FindFile(W(m_dir).GetPtr(), u"?", found, false));
    EXPECT_EQ(N(found.GetPtr()), "f");

    FileSystemInfo info;
    Files::GetFileSystemInfo(info, WP("f").GetPtr());
    EXPECT_FALSE(info.m_reserved);
}

TEST_F(FileOpsTest, VolumeInfoOfUnslashedPathLogs)
{
    FileSystemInfo info;
    Files::GetFileSystemInfo(info, u"C:\\maps\\x.db");
    EXPECT_EQ(info.m_kind, 0);
    EXPECT_EQ(info.m_serial, 0u);
}

// A file named "-n" is a file name to gzip, not an option.
TEST_F(FileOpsTest, GzipOfDashNamedFile)
{
    const std::string src = P("-n");
    WriteText(src, std::string(1000, 'z'));
    ASSERT_TRUE(Files::GzipFile(W(src).GetPtr(), WP("packed.gz").GetPtr(), true, true));
    EXPECT_FALSE(FileExists(src));
    EXPECT_TRUE(FileExists(P("packed.gz")));
    EXPECT_LT(FileSize(P("packed.gz")), 1000);
    ASSERT_TRUE(Files::GunzipFile(WP("packed.gz").GetPtr(), WP("-back").GetPtr()));
    EXPECT_EQ(ReadText(P("-back")), std::string(1000, 'z'));
}

TEST_F(FileOpsTest, GunzipRenamesOtherExtensionsAndChecksStatus)
{
    WriteText(P("x.txt"), "hello");
    ASSERT_TRUE(Files::GzipFile(WP("x.txt").GetPtr(), WP("x.zip").GetPtr(), false, true));
    ASSERT_TRUE(Files::GunzipFile(WP("x.zip").GetPtr(), WP("x.out").GetPtr()));
    EXPECT_EQ(ReadText(P("x.out")), "hello");
    // Not gzip data: the tool fails and so does the call.
    WriteText(P("bad.gz"), "not compressed");
    EXPECT_FALSE(Files::GunzipFile(WP("bad.gz").GetPtr(), WP("bad.out").GetPtr()));
    EXPECT_FALSE(FileExists(P("bad.out")));
}

TEST_F(FileOpsTest, TarRoundTripAndUnsafeEntries)
{
    ASSERT_EQ(::mkdir(P("pack").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(P("pack/-dir").c_str(), 0700), 0);
    WriteText(P("pack/-dir/f.txt"), "tarred");
    ASSERT_TRUE(Files::TarCreate(WP("pack").GetPtr(), u"-dir", u"out.tar.gz", true, false));
    ASSERT_EQ(::mkdir(P("into").c_str(), 0700), 0);
    ASSERT_TRUE(Files::TarExtract(WP("pack/out.tar.gz").GetPtr(), WP("into").GetPtr()));
    EXPECT_EQ(ReadText(P("into/-dir/f.txt")), "tarred");

    // Archives whose entries would land outside the folder are refused whole.
    ASSERT_EQ(::mkdir(P("evil").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(P("evil/in").c_str(), 0700), 0);
    WriteText(P("evil/escape.txt"), "escape");
    const std::string cmd1 = "cd '" + P("evil/in") + "' && tar -P -cf ../dots.tar ../escape.txt";
    ASSERT_EQ(std::system(cmd1.c_str()), 0);
    const std::string cmd2 =
        "cd '" + P("evil/in") + "' && ln -s /etc link && tar -cf ../link.tar link";
    ASSERT_EQ(std::system(cmd2.c_str()), 0);
    ASSERT_EQ(::mkdir(P("target").c_str(), 0700), 0);
    EXPECT_FALSE(Files::TarExtract(WP("evil/dots.tar").GetPtr(), WP("target").GetPtr()));
    EXPECT_FALSE(Files::TarExtract(WP("evil/link.tar").GetPtr(), WP("target").GetPtr()));
    EXPECT_FALSE(FileExists(P("target/link")));
    EXPECT_FALSE(FileExists(P("escape.txt")));
}

// Link lines are read from a quoted listing: a " -> " or a quote inside a member's own name is
// not taken for the separator, so the real target is what gets checked.
TEST_F(FileOpsTest, TarLinkNamesWithArrowsAreReadWhole)
{
    struct Case
    {
        const char* what;
        const char* make; // shell commands run in the case's folder; they create x.tar
        bool extracts;
    };
    const Case cases[] = {
        {"arrow in a symlink's name, target outside",
         "ln -s /etc 'a -> b' && tar -cf x.tar 'a -> b'", false},
        {"arrow in a symlink's name, target inside",
         "echo hi > f && ln -s f 'a -> b' && tar -cf x.tar f 'a -> b'", true},
        {"quote in the name, target inside",
         "echo hi > f && ln -s f 'q\"x' && tar -cf x.tar f 'q\"x'", true},
        {"hard link whose name has an arrow",
         "echo hi > f && ln f 'h -> f' && tar -cf x.tar f 'h -> f'", true},
        {"arrow to a climbing target", "ln -s ../../out 'c -> d' && tar -cf x.tar 'c -> d'", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = P("arrows" + std::to_string(n) + "/");
        const std::string into = P("into" + std::to_string(n++) + "/");
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir(into.c_str(), 0700), 0);
        const std::string cmd = "cd '" + dir + "' && " + c.make;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(Files::TarExtract(W(dir + "x.tar").GetPtr(), W(into).GetPtr()), c.extracts);
    }
}
