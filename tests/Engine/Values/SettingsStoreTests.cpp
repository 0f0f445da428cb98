// The settings store: its file format (a golden file and hand-written files), typed values, the
// "Custom" override merge, the save timer on an injected clock, and saves that fail without
// losing the good file.

#include "../../Platform/Utils/PlatformFixture.h"

#include "Engine/ApiImpl/SettingsServiceImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Utils/System.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using tevImpl::CSettingsService;

class ManualClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_now; }
    zp::int64 GetFrequency() override { return 1000; }
    void Advance(zp::int64 ms) { m_now += ms; }

private:
    zp::int64 m_now = 1;
};

class SettingsStoreTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        char pattern[] = "/tmp/settingsXXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        m_timers = std::make_unique<zp::MultiTimer>(nullptr, &m_clock);
    }
    void TearDown() override
    {
        m_timers.reset();
        std::system(("rm -rf " + m_dir).c_str());
        zptest::PlatformTest::TearDown();
    }

    // A UTF-8 text as an interface string (a temporary for one call).
    struct S : tevImpl::CString
    {
        explicit S(const char* text) { SetUtf8(text, -1); }
    };
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }
    std::unique_ptr<CSettingsService> Open(const std::string& name)
    {
        return std::make_unique<CSettingsService>(S(name.c_str()), m_timers.get());
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "<missing>";
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // The roots: the test folder, writable, as the resources root.
    void UseRoot()
    {
        ASSERT_TRUE(zp::System::SetPaths(S(m_dir.c_str()).c_str(), true, nullptr, false));
    }

    std::string m_dir;
    ManualClock m_clock;
    std::unique_ptr<zp::MultiTimer> m_timers;
};

TEST_F(SettingsStoreTest, GoldenFile)
{
    auto store = Open(PathOf("golden.ini"));
    store->SetSection(S("view"));
    store->SetInt(S("Zoom"), 12);
    store->SetDefaultSection();
    store->SetBool(S("units"), true);
    store->Sync();
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ("[DEFAULT]\r\nUNITS=true\r\n\r\n[VIEW]\r\nZOOM=12\r\n", Read(PathOf("golden.ini")));
    EXPECT_FALSE(Exists(PathOf("golden.tmp")));
}

TEST_F(SettingsStoreTest, TypedValuesRoundTrip)
{
    const std::string path = PathOf("values.ini");
    {
        auto store = Open(path);
        store->SetInt(S("a"), 5);
        store->SetUInt64(S("big"), std::numeric_limits<uint64_t>::max());
        store->SetDouble(S("ratio"), 0.1234567);
        store->SetString(S("name"), S("K\xC3\xB6ln = city"));
        store->SetSection(S("net"));
        store->SetInt(S("port"), -80);
        tevImpl::CString section;
        store->GetSection(section);
        EXPECT_EQ(u"NET", std::u16string(section.c_str()));
    } // the destructor saves
    EXPECT_NE(std::string::npos, Read(path).find("A=5\r\n"));
    EXPECT_NE(std::string::npos, Read(path).find("RATIO=0.123457\r\n"));

    auto store = Open(path);
    EXPECT_EQ(5, store->GetInt(S("A"), 0));
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), store->GetUInt64(S("Big"), 0));
    EXPECT_EQ(0.123457, store->GetDouble(S("ratio"), 0));
    tevImpl::CString text;
    store->GetString(S("NAME"), S("none"), text);
    EXPECT_EQ("K\xC3\xB6ln = city", text.ToUtf8(0, -1));
    store->GetString(S("missing"), S("none"), text);
    EXPECT_EQ("none", text.ToUtf8(0, -1));
    EXPECT_EQ(7, store->GetInt(S("port"), 7)); // another section
    store->SetSection(S("NET"));
    EXPECT_EQ(-80, store->GetInt(S("port"), 7));
    EXPECT_FALSE(store->IsDirty());
}

TEST_F(SettingsStoreTest, HandWrittenFileLoadsByTheFormatRules)
{
    const std::string path = PathOf("hand.ini");
    Write(path, "top=1\n\n  [DEFAULT]  \r\n x=1=2\norphan\nn = 12\n[Other]\r\nk=v\n");
    {
        auto store = Open(path);
        // "n = 12": the key "N " and the value " 12".
        EXPECT_EQ(12, store->GetInt(S("n "), 0));     // _wtoi skips leading blanks
        EXPECT_EQ(0u, store->GetUInt64(S("n "), 99)); // strict: a blank gives 0
        EXPECT_EQ(-1, store->GetInt(S("n"), -1));
        EXPECT_EQ(0u, store->GetUInt64(S("x"), 99));
        tevImpl::CString text;
        // "x=1=2" after trimming: the key "X", the value "1=2".
        EXPECT_EQ("1=2", store->GetString(S("x"), S(""), text).ToUtf8(0, -1));
        EXPECT_EQ("orphan", store->GetString(S("ORPHAN"), S(""), text).ToUtf8(0, -1));
        // Reading a section that does not exist adds it, empty.
        store->SetSection(S("fresh"));
        EXPECT_EQ(3, store->GetInt(S("k"), 3));
        store->SetBool(S("flag"), false);
    }
    EXPECT_EQ("\r\nTOP=1\r\n\r\n[DEFAULT]\r\nN = 12\r\nORPHAN=orphan\r\nX=1=2\r\n\r\n[FRESH]\r\n"
              "FLAG=false\r\n\r\n[Other]\r\nK=v\r\n",
              Read(path));
}

TEST_F(SettingsStoreTest, GetBoolTable)
{
    const std::string path = PathOf("bools.ini");
    Write(path, "[DEFAULT]\nzero=0\nfalse=false\ncapital=False\nno=no\nempty=\none=1\n");
    auto store = Open(path);
    struct Case
    {
        const char* key;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"zero", true, false},   {"false", true, false},    {"capital", false, true},
        {"no", false, true},     {"empty", false, true},    {"one", false, true},
        {"missing", true, true}, {"missing", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, store->GetBool(S(c.key), c.defaultValue)) << c.key;
}

TEST_F(SettingsStoreTest, RemoveKeysMatchesWildcardsWithoutSaving)
{
    const std::string path = PathOf("remove.ini");
    auto store = Open(path);
    store->SetInt(S("navmode"), 1);
    store->SetInt(S("nav"), 2);
    store->SetInt(S("mode"), 3);
    store->Sync();
    store->RemoveKeys(S("nav*"));
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ(-1, store->GetInt(S("NAVMODE"), -1));
    EXPECT_EQ(-1, store->GetInt(S("NAV"), -1));
    EXPECT_EQ(3, store->GetInt(S("MODE"), -1));
    EXPECT_EQ("[DEFAULT]\r\nMODE=3\r\nNAV=2\r\nNAVMODE=1\r\n", Read(path));
}

TEST_F(SettingsStoreTest, CustomOverrideMergesAndIsDeleted)
{
    UseRoot();
    Write(PathOf("default.ini"), "[DEFAULT]\r\nA=1\r\nC=5\r\n");
    Write(PathOf("Customdefault.ini"), "a=2\nB=3\n");
    {
        auto store = Open("");
        tevImpl::CString path;
        store->GetFilePath(path);
        EXPECT_EQ(PathOf("default.ini"), path.ToUtf8(0, -1));
        EXPECT_EQ(2, store->GetInt(S("a"), 0));
        EXPECT_EQ(3, store->GetInt(S("b"), 0));
        EXPECT_EQ(5, store->GetInt(S("c"), 0));
        EXPECT_FALSE(Exists(PathOf("Customdefault.ini")));
        // The merged values are changes: they reach the store file without another setter.
        EXPECT_TRUE(store->IsDirty());
    }
    EXPECT_EQ("[DEFAULT]\r\nA=2\r\nB=3\r\nC=5\r\n", Read(PathOf("default.ini")));
}

TEST_F(SettingsStoreTest, OverrideWithoutStoreFileIsLeftAlone)
{
    UseRoot();
    Write(PathOf("Customdefault.ini"), "A=2\n");
    {
        auto store = Open("");
        EXPECT_EQ(0, store->GetInt(S("a"), 0));
    }
    EXPECT_TRUE(Exists(PathOf("Customdefault.ini")));
}

TEST_F(SettingsStoreTest, RelativeNamesStayInsideTheirRoot)
{
    UseRoot();
    auto store = Open("..\\escape.ini");
    tevImpl::CString path;
    store->GetFilePath(path);
    EXPECT_EQ(0, path.Length());
    store->SetInt(S("a"), 1);
    store->Sync();
    EXPECT_TRUE(store->IsDirty());
    EXPECT_EQ(1, store->GetInt(S("a"), 0));
    EXPECT_EQ(1u, zptest::LinesWith("Settings file name leaves its root!").size());
}

TEST_F(SettingsStoreTest, QuickChangesGiveOneWriteASecondAfterTheLast)
{
    const std::string path = PathOf("timer.ini");
    auto store = Open(path);
    for (int i = 0; i < 10; ++i) {
        store->SetInt(S("count"), i);
        m_clock.Advance(100);
        m_timers->OnTimer();
        EXPECT_FALSE(Exists(path)) << i;
    }
    m_clock.Advance(899);
    m_timers->OnTimer();
    EXPECT_FALSE(Exists(path));
    m_clock.Advance(1);
    m_timers->OnTimer();
    EXPECT_EQ("[DEFAULT]\r\nCOUNT=9\r\n", Read(path));
    EXPECT_FALSE(store->IsDirty());
    // The timer does not repeat.
    std::remove(path.c_str());
    m_clock.Advance(5000);
    m_timers->OnTimer();
    EXPECT_FALSE(Exists(path));
}

TEST_F(SettingsStoreTest, FailedWriteKeepsTheGoodFileAndTheChanges)
{
    const std::string path = PathOf("limited.ini");
    const std::string good = "[DEFAULT]\r\nKEEP=1\r\n";
    Write(path, good);
    auto store = Open(path);
    store->SetString(S("long"), S(std::string(4096, 'x').c_str()));

    // Files may not grow beyond 64 bytes; the signal that would end the process is ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit limit = old;
    limit.rlim_cur = 64;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    store->Sync();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));

    EXPECT_TRUE(store->IsDirty());
    EXPECT_EQ(good, Read(path));
    EXPECT_FALSE(Exists(PathOf("limited.tmp")));
    EXPECT_EQ(1u, zptest::LinesWith("Cannot write temp settings file!").size());

    store->Sync();
    EXPECT_FALSE(store->IsDirty());
    EXPECT_NE(std::string::npos, Read(path).find("KEEP=1\r\nLONG=xxxx"));
}

} // namespace
