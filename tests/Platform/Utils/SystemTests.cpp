// System services: the roots table, identity, disk space, time and date pictures, processes,
// dynamic libraries and the abort.

#include "PlatformFixture.h"

#include "Platform/Math/RandomInt.h"
#include "Platform/Math/WgsTypes.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

// The OS layer is private to the library; its child-process rules are checked here directly.
#include "../../../Src/Platform/Src/OS/OsSystem.h"
#include <string>
#include <unistd.h>

using namespace zp;
using namespace zptest;

namespace {

std::string N(const wchar16* s)
{
    return s ? std::string(StringA(s).GetPtr()) : std::string("<null>");
}

} // namespace

using SystemTest = PlatformTest;

TEST_F(SystemTest, Identity)
{
    EXPECT_STREQ(System::GetOSName(12), "Generic");
    EXPECT_STREQ(System::GetOSName(15), "Generic");
    EXPECT_STREQ(System::GetOSName(13), "GNU/Linux");
    EXPECT_STREQ(System::GetOSName(11), "Windows");
    EXPECT_EQ(System::GetOSKind(), 13);
    ASSERT_NE(System::GetDeviceName(), nullptr);
    EXPECT_STRNE(System::GetDeviceName(), "Unknown");
    ASSERT_NE(System::GetUniqueId(), nullptr);
    const std::string id = System::GetUniqueId();
    EXPECT_EQ(id.rfind("TEV_13_", 0), 0u) << id;
    EXPECT_EQ(id.size() - id.rfind('_') - 1, 36u);
    System::SetUniqueId(u"token");
    EXPECT_STREQ(System::GetUniqueId(), "token");
    StringA plain;
    System::GenerateUniqueId(plain, false);
    EXPECT_EQ(plain.GetLength(), 36u);
    StringW folder;
    System::GetCurrentFolder(folder);
    EXPECT_EQ(folder.GetPtr()[folder.GetLength() - 1], u'/');
    StringW module;
    EXPECT_TRUE(System::GetModulePath(module, false));
    EXPECT_EQ(module.GetPtr()[module.GetLength() - 1], u'/');
    EXPECT_EQ(System::GetFileBlockSize(), 512u);
    EXPECT_GT(System::GetTotalPhysicalMemory(), 0u);
    EXPECT_GT(System::GetInitialFreeVirtualMemory(), 0u);
    EXPECT_STREQ(System::GetDecimalSeparator()[0] ? "set" : "", "set");
}

// The roots table: which root each query answers, by what is set and writable.
TEST_F(SystemTest, RootChoice)
{
    struct Case
    {
        const char16_t* first;
        bool firstWritable;
        const char16_t* second;
        bool secondWritable;
        int32 type;
        bool needWritable;
        const char* expected; // "<null>" for none
        int32 index;
    };
    const Case cases[] = {
        {nullptr, false, u"/d/", true, 0, false, "/d/", 1},
        {u"/r/", true, u"/d/", false, 1, true, "/r/", 0},
        {u"/r/", false, u"/d/", false, 1, true, "<null>", -1},
        {u"/r/", false, u"/d/", false, 0, false, "/r/", 0},
        {u"/r/", false, u"/d/", true, 0, true, "/d/", 1},
        {u"/r/", false, u"/d/", false, 1, false, "/d/", 1},
    };
    for (const Case& c : cases) {
        Platform::Shutdown(false);
        ASSERT_TRUE(Platform::Init(false));
        InstallCapture();
        ASSERT_TRUE(System::SetPaths(c.first, c.firstWritable, c.second, c.secondWritable));
        EXPECT_EQ(N(System::GetAppResBasePath(c.type, c.needWritable)), c.expected);
        StringW out;
        EXPECT_EQ(System::GetAppResBasePathNS(out, c.type, c.needWritable), c.index);
    }
    EXPECT_EQ(System::GetAppResBasePath(2, false), nullptr);
    EXPECT_EQ(LinesWith("GetAppResBasePath: Invalid resource type").size(), 1u);
    StringW out;
    EXPECT_FALSE(System::GetPath(3, out));
    EXPECT_TRUE(System::GetPath(0, out));
    EXPECT_EQ(out.GetLength(), 0u);
}

TEST_F(SystemTest, RootsAndPaths)
{
    // Nested roots are refused but stay set; the same folder twice is fine.
    EXPECT_FALSE(System::SetPaths(u"/x/data", true, u"/x/data/res", true));
    StringW out;
    System::GetPath(1, out);
    EXPECT_EQ(N(out.GetPtr()), "/x/data/");
    System::GetPath(2, out);
    EXPECT_EQ(N(out.GetPtr()), "/x/data/res/");
    EXPECT_TRUE(System::SetPaths(u"/r/./a/../", false, u"/r/", true));
    System::GetPath(1, out);
    EXPECT_EQ(N(out.GetPtr()), "/r/");
    EXPECT_TRUE(System::SetPaths(nullptr, false, u"/d", true));
    System::GetPath(1, out);
    EXPECT_EQ(N(out.GetPtr()), "/r/"); // left as it was
    EXPECT_TRUE(System::IsStorageWritable(2));
    EXPECT_FALSE(System::IsStorageWritable(1));
    EXPECT_FALSE(System::IsStorageWritable(3));

    EXPECT_EQ(System::GetPathRootIndex(u"/r/x"), 0);
    EXPECT_EQ(System::GetPathRootIndex(u"/d/x"), 1);
    EXPECT_EQ(System::GetPathRootIndex(u"/q/x"), -1);
    EXPECT_EQ(System::GetPathStorage(u"/q/x"), 1);
    EXPECT_EQ(System::GetPathStorage(u"/d/x"), 2);
    EXPECT_EQ(System::GetPathRoot(u"/q/x"), nullptr);
    EXPECT_EQ(System::GetPathRelativeToRoot(u"/q/x"), nullptr);
    EXPECT_EQ(N(System::GetPathRelativeToRoot(u"/d/maps/a.map")), "maps/a.map");

    StringW p(u"/d/maps/a.map");
    EXPECT_EQ(System::SwitchPathRoot(p), 0);
    EXPECT_EQ(N(p.GetPtr()), "/r/maps/a.map");
    EXPECT_EQ(System::SwitchPathRoot(p), 1);
    EXPECT_EQ(N(p.GetPtr()), "/d/maps/a.map");
}

TEST_F(SystemTest, OneRootOnly)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/";
    ASSERT_TRUE(System::SetPaths(nullptr, false, StringW(root.c_str()).GetPtr(), true));
    StringW p(StringW(root.c_str()));
    p.Append(u"x");
    EXPECT_EQ(System::SwitchPathRoot(p), -1);
    EXPECT_EQ(N(p.GetPtr()), root + "x");
    EXPECT_EQ(System::SelectRootWithSpace(1, 1), 1);
    EXPECT_EQ(System::SelectRootWithSpace(1ull << 62, 0), -1);
    EXPECT_GT(System::GetResFreeDiskSpace(0), 0);
}

TEST_F(SystemTest, DiskSpace)
{
    EXPECT_GT(System::GetDiskSpace(u"/", 1), 0);
    EXPECT_GE(System::GetFreeDiskSpace(u"/"), 0);
    EXPECT_EQ(System::GetDiskSpace(u"/", 2), -1);
    // A file still to be made is measured on the volume of its nearest folder.
    EXPECT_EQ(System::GetTotalDiskSpace(u"/no/such/folder/x.map"), System::GetDiskSpace(u"/", 1));
    EXPECT_EQ(System::GetDiskSpace(u":/res", 0), -1);
    EXPECT_EQ(System::GetDriveWithMostSpace(), u'Z');
}

TEST_F(SystemTest, TimeAndDatePictures)
{
    Time::TSystemTime t;
    t.m_year = 2024;
    t.m_month = 3;
    t.m_day = 5;
    t.m_dayOfWeek = 2;
    t.m_hour = 14;
    t.m_minute = 7;
    t.m_second = 9;
    struct Case
    {
        uint32 locale;
        const char16_t* picture;
        bool date;
        const char* out;
    };
    const Case cases[] = {
        {0x0407, nullptr, true, "05.03.24"}, // primary language 7: refused, then its picture
        {0x0407, nullptr, false, "14:07:09"},
        {0x0404, nullptr, true, "03/05/24"}, // 4
        {0x0404, nullptr, false, "02:07:09 PM"},
        {0x0411, nullptr, true, "03/05/24"}, // 17: no picture of its own, MM/dd/yy
        {0x0400, u"dddd, MMMM d yyyy", true, "Tuesday, March 5 2024"},
        {0x0400, u"h 'o''clock' tt", false, "2 o'clock PM"},
        {0, nullptr, false, "14:07:09"},
    };
    for (const Case& c : cases) {
        wchar16 out[64];
        const int32 n = c.date ? System::GetDateFormat(c.locale, 0, &t, c.picture, out, 64)
                               : System::GetTimeFormat(c.locale, 0, &t, c.picture, out, 64);
        EXPECT_EQ(N(out), c.out) << c.locale;
        EXPECT_EQ(n, static_cast<int32>(std::string(c.out).size()) + 1);
    }
    struct Pattern
    {
        uint32 primary;
        const char* date;
        const char* time;
    };
    const Pattern patterns[] = {
        {7, "dd.MM.yy", "HH:mm:ss"},     {4, "MM/dd/yy", "hh:mm:ss tt"},
        {9, "dd/MM/yy", "HH:mm:ss"},     {14, "yy.MM.dd.", "HH:mm:ss"},
        {54, "yy/MM/dd", "HH:mm:ss"},    {1, "MM/dd/yy", "hh:mm:ss tt"},
        {64, "MM/dd/yy", "hh:mm:ss tt"}, {45, "MM/dd/yy", "hh:mm:ss tt"},
        {6, "dd-MM-yy", "HH:mm:ss"},     {21, "yy-MM-dd", "HH:mm:ss"},
    };
    for (const Pattern& p : patterns) {
        EXPECT_EQ(N(System::GetFallbackDatePattern(p.primary)), p.date) << p.primary;
        EXPECT_EQ(N(System::GetFallbackTimePattern(p.primary)), p.time) << p.primary;
    }
    wchar16 small[4];
    EXPECT_EQ(System::GetTimeFormat(0, 0, &t, nullptr, nullptr, 0), 9);
    EXPECT_EQ(System::GetTimeFormat(0, 0, &t, nullptr, small, 4), 0);
    t.m_hour = 25;
    EXPECT_EQ(System::GetTimeFormat(0x0407, 0, &t, nullptr, small, 4), 0);
}

TEST_F(SystemTest, ExecuteAndWait)
{
    EXPECT_EQ(System::Execute(u"/bin/sh", u"-c \"exit 0\"", nullptr, true, false), -1);
    EXPECT_EQ(System::Execute(u"/no/such/program", u"", nullptr, true, false), 0);
    EXPECT_EQ(Platform::GetThreadErrorInfo()->m_category, 7);
    const ProcessHandle p = System::Execute(u"/bin/sleep", u"30", u"/", false, false);
    ASSERT_GT(p, 0);
    System::TerminateProcess(p); // ends and reaps it
    System::CloseProcessHandle(0);
}

// A child sees none of our descriptors beyond the standard three, and its status is reported.
TEST_F(SystemTest, ChildrenInheritNoDescriptors)
{
    const int fd = ::open("/dev/null", O_RDONLY); // deliberately without close-on-exec
    ASSERT_GE(fd, 3);
    const std::string probe = "test -e /proc/self/fd/" + std::to_string(fd);
    const char* argv[] = {"sh", "-c", probe.c_str(), nullptr};
    const pid_t pid = os::Spawn(argv, os::SpawnOptions());
    ASSERT_GT(pid, 0);
    int32 status = -1;
    EXPECT_EQ(os::WaitChild(pid, 60000, &status), 1);
    EXPECT_EQ(status, 1);
    ::close(fd);
    const char* missing[] = {"no-such-tool-anywhere", nullptr};
    EXPECT_EQ(os::Spawn(missing, os::SpawnOptions()), -1);
}

TEST_F(SystemTest, LibrariesAreShared)
{
    shared_ptr<Library> a = Library::Produce(u"libz.so.1");
    ASSERT_TRUE(a);
    shared_ptr<Library> b = Library::Produce(u"libz.so.1");
    EXPECT_EQ(a.get(), b.get());
    shared_ptr<System::PLibraryProc> proc = System::GetLibraryProc(u"libz.so.1", "zlibVersion");
    ASSERT_TRUE(proc);
    EXPECT_NE(proc->m_proc, nullptr);
    shared_ptr<System::PLibraryProc> none = System::GetLibraryProc(u"libz.so.1", "noSuchSymbol");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->m_proc, nullptr);
    // A library that cannot be loaded is logged with the loader's own reason.
    InstallCapture();
    EXPECT_FALSE(System::GetLibraryProc(u"libnosuch.so", "x"));
    EXPECT_FALSE(Library::Produce(u"libnosuch.so"));
    EXPECT_EQ(LinesWith("<Platform><zp::Library::Produce> Failed, reason libnosuch.so: cannot "
                        "open shared object file")
                  .size(),
              2u);
    EXPECT_TRUE(LinesWith("reason 0").empty());
    // Destroying any library drops the registry: the next call makes a new object.
    shared_ptr<Library> other = Library::Produce(u"libm.so.6");
    ASSERT_TRUE(other);
    other.reset();
    shared_ptr<Library> c = Library::Produce(u"libz.so.1");
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), a.get());
}

TEST_F(SystemTest, RandomSeedRepeats)
{
    System::SetRandomSeed(42);
    const int32 first = Rand15();
    System::SetRandomSeed(42);
    EXPECT_EQ(Rand15(), first);
}

// Numbers stay in the C locale whatever the host's locale says.
TEST_F(SystemTest, NumericLocaleStaysC)
{
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(SystemTest, RandomIntAndWgsRecords)
{
    System::SetRandomSeed(1);
    for (int i = 0; i < 1000; ++i) {
        const int32 v = RandomInt(1, 2147483647);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 2147483647);
        const int32 w = RandomInt(3, 5);
        ASSERT_GE(w, 3);
        ASSERT_LE(w, 5);
    }
    WgsPoint p;
    p.x = -1;
    p.y = 2;
    EXPECT_EQ(p.ToInt64(), (int64(2) << 32) | 0xFFFFFFFFll);
    EXPECT_EQ(WgsPoint::FromInt64(p.ToInt64()), p);
    EXPECT_TRUE(WgsRect().IsEmpty());
}

using SystemDeathTest = PlatformTest;

TEST_F(SystemDeathTest, AbortShowsUnknownErrorAndExitsZero)
{
    EXPECT_EXIT(System::Abort(nullptr, nullptr), ::testing::ExitedWithCode(0),
                "Error:  \\( Unknown error \\)");
}

TEST_F(SystemDeathTest, AbortExitsWithTheCategory)
{
    ErrorInfo e;
    e.m_category = 3;
    EXPECT_EXIT(System::Abort(u"Cannot go on", &e), ::testing::ExitedWithCode(3), "Cannot go on");
}
