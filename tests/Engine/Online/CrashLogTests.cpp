// Crash records from minidumps, companions and the exception log, over a fake "CrashDump" store:
// the framing, which record carries the application log, what is kept, moved and deleted, the
// 10 MiB tail cut, and the upload gate.

#include "../../Networking/NetTestSupport.h"

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/Sdk/Online/CrashLogs.h"

#include <chrono>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using sdk_internal::CRunExceptionLogger;

class FakeStore : public sdk_internal::ICrashStore
{
public:
    bool AddStore() override { return m_Usable; }
    bool Serialize(const zp::BinMem& record) override
    {
        if (!m_Keep)
            return false;
        m_Records.emplace_back(reinterpret_cast<const char*>(record.GetData()),
                               size_t(const_cast<zp::BinMem&>(record).GetSize()));
        return true;
    }
    int32_t PrepareUpload() override
    {
        ++m_Prepared;
        m_Uploaded += m_Records.size();
        return 0;
    }
    int32_t GetPendingCount() override { return 0; }
    void RemoveStore() override { ++m_Removed; }

    bool m_Usable = true;
    bool m_Keep = true;
    std::vector<std::string> m_Records;
    int m_Prepared = 0;
    size_t m_Uploaded = 0;
    int m_Removed = 0;
};

class FakeLog : public sdk_internal::IAppLogSource
{
public:
    bool IsLive() override { return true; }
    zp::StringW GetLogFilePath() override { return zp::StringW(zp::StringA(m_Path.c_str()).GetPtr()); }
    bool GetLogData(zp::BinMem& out) override
    {
        out.Write(m_Data.data(), m_Data.size());
        return !m_Data.empty();
    }
    std::string m_Path;
    std::string m_Data;
};

// Field number -> values (length-delimited as bytes, varints as decimal text), of one record.
using TFields = std::multimap<int, std::string>;

uint64_t ReadVarint(const std::string& s, size_t& at)
{
    uint64_t v = 0;
    for (int shift = 0; at < s.size(); shift += 7) {
        const uint8_t b = uint8_t(s[at++]);
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

TFields Decode(const std::string& record)
{
    TFields fields;
    EXPECT_EQ('\x03', record.front());
    EXPECT_EQ('\x04', record.back());
    size_t at = 1;
    while (at + 1 < record.size()) {
        const uint64_t key = ReadVarint(record, at);
        if ((key & 7) == 2) {
            const uint64_t n = ReadVarint(record, at);
            fields.emplace(int(key >> 3), record.substr(at, size_t(n)));
            at += size_t(n);
        } else {
            fields.emplace(int(key >> 3), std::to_string(ReadVarint(record, at)));
        }
    }
    return fields;
}

std::string Field(const TFields& f, int n)
{
    auto it = f.find(n);
    return it == f.end() ? "<none>" : it->second;
}

class CrashLogTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(false);
        m_Folder = m_root / "TVcrashlogs";
        fs::create_directories(m_Folder / "last");
        Write("last/old.dmp", "stale");
    }
    void Write(const std::string& rel, const std::string& data, int ageSeconds = 0)
    {
        std::ofstream(m_Folder / rel, std::ios::binary) << data;
        fs::last_write_time(m_Folder / rel,
                            fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    void Run(FakeStore& store, FakeLog* log, bool uploadAllowed)
    {
        CRunExceptionLogger::TContext context;
        context.store = &store;
        context.appLog = log;
        context.uploadAllowed = uploadAllowed;
        CRunExceptionLogger::Serialize(context);
    }
    bool Exists(const std::string& rel) const { return fs::exists(m_Folder / rel); }
    fs::path m_Folder;
};

TEST_F(CrashLogTest, MinidumpsBecomeRecordsAndOnlyTheNewestIsKept)
{
    Write("a.dmp", "dump a", 300);
    Write("a.txt", "companion a", 300);
    Write("b.dmp", "dump b", 100); // the newest
    Write("b.txt", "companion b", 100);
    Write("c.dmp", "dump c", 200);
    Write("c.txt", "", 200); // empty: no field 10, still deleted
    Write("os_exceptions.txt", "#### exception ####\r\n");
    FakeStore store;
    FakeLog log;
    log.m_Data = "app log line\n";
    Run(store, &log, false);

    ASSERT_EQ(4u, store.m_Records.size());
    const char* order[] = {"dump b", "dump c", "dump a", "#### exception ####\r\n"};
    for (size_t i = 0; i < 4; ++i) {
        const TFields f = Decode(store.m_Records[i]);
        EXPECT_EQ(order[i], Field(f, 1)) << i;
        EXPECT_EQ(i == 3 ? "1" : "0", Field(f, 8)) << i;
        EXPECT_EQ(std::to_string(zp::System::GetOSKind()), Field(f, 7));
        // Only the newest minidump carries the application log.
        EXPECT_EQ(i == 0 ? "app log line\n" : "<none>", Field(f, 11)) << i;
        EXPECT_EQ(32u, Field(f, 9).size());
    }
    EXPECT_EQ("companion b", Field(Decode(store.m_Records[0]), 10));
    EXPECT_EQ("<none>", Field(Decode(store.m_Records[1]), 10));
    // Field 3: zigzag seconds of the file time.
    const uint64_t zigzag = std::stoull(Field(Decode(store.m_Records[0]), 3));
    const int64_t seconds = int64_t(zigzag >> 1) ^ -int64_t(zigzag & 1);
    EXPECT_NEAR(double(std::time(nullptr) - 100), double(seconds), 5.0);

    EXPECT_TRUE(Exists("last/b.dmp"));
    EXPECT_FALSE(Exists("last/old.dmp")); // "last" was emptied first
    for (const char* gone : {"a.dmp", "b.dmp", "c.dmp", "a.txt", "b.txt", "c.txt", "os_exceptions.txt"})
        EXPECT_FALSE(Exists(gone)) << gone;
    // Without the permission to go online nothing was prepared for upload.
    EXPECT_EQ(0, store.m_Prepared);
}

TEST_F(CrashLogTest, UploadIsPreparedOnlyWhileTheConnectionIsAllowed)
{
    Write("a.dmp", "dump a");
    FakeStore store;
    Run(store, nullptr, true);
    EXPECT_EQ(1, store.m_Prepared);
    EXPECT_EQ(1u, store.m_Uploaded);
    EXPECT_EQ(1, store.m_Removed);
}

TEST_F(CrashLogTest, FilesStayWhenNothingIsStored)
{
    Write("a.dmp", "dump a");
    Write("a.txt", "companion");
    Write("os_exceptions.txt", "entry");
    FakeStore refusing;
    refusing.m_Keep = false;
    Run(refusing, nullptr, true);
    for (const char* kept : {"a.dmp", "a.txt", "os_exceptions.txt", "last/old.dmp"})
        EXPECT_TRUE(Exists(kept)) << kept;
    FakeStore unusable;
    unusable.m_Usable = false;
    Run(unusable, nullptr, true);
    EXPECT_TRUE(Exists("a.dmp"));
    EXPECT_EQ(0, unusable.m_Prepared);
    // Without a store (the data acquisition gone) nothing happens at all.
    CRunExceptionLogger::Serialize(CRunExceptionLogger::TContext());
    EXPECT_TRUE(Exists("a.dmp"));
}

TEST_F(CrashLogTest, AnEmptyExceptionLogIsNeitherSentNorDeleted)
{
    Write("os_exceptions.txt", "");
    FakeStore store;
    Run(store, nullptr, false);
    EXPECT_TRUE(store.m_Records.empty());
    EXPECT_TRUE(Exists("os_exceptions.txt"));
}

TEST_F(CrashLogTest, TheApplicationLogComesFromItsFileAndIsCutAtALine)
{
    Write("a.dmp", "dump");
    const std::string head = "first line that is dropped\n";
    // The cut point lies inside "partial line\n"; the tail starts after it and its line feeds.
    std::string tail = "kept 1\nkept 2\n";
    tail.append(CRunExceptionLogger::KMaxAppLog - tail.size() - 5, 'x');
    const std::string log = head + "partial line\n\n" + tail;
    const size_t cutAt = log.size() - CRunExceptionLogger::KMaxAppLog;
    ASSERT_GT(cutAt, head.size());
    ASSERT_LT(cutAt, head.size() + 13);
    Write("app.log", log);
    FakeLog source;
    source.m_Path = (m_Folder / "app.log").string();
    FakeStore store;
    Run(store, &source, false);
    ASSERT_EQ(1u, store.m_Records.size());
    EXPECT_EQ(tail, Field(Decode(store.m_Records[0]), 11));

    // A log of 10 MiB exactly goes whole; a log file that cannot be opened is logged.
    struct Case
    {
        std::string data;
        std::string path;
        std::string expected;
    };
    const std::string whole(CRunExceptionLogger::KMaxAppLog, 'w');
    const Case cases[] = {{whole, "app.log", whole}, {"", "missing.log", "<none>"}};
    for (const Case& c : cases) {
        Write("a.dmp", "dump");
        if (!c.data.empty())
            Write(c.path, c.data);
        source.m_Path = (m_Folder / c.path).string();
        FakeStore s;
        zptest::ClearCapture();
        Run(s, &source, false);
        ASSERT_EQ(1u, s.m_Records.size());
        EXPECT_EQ(c.expected, Field(Decode(s.m_Records[0]), 11)) << c.path;
        EXPECT_EQ(c.data.empty() ? 1u : 0u,
                  zptest::LinesWith("<SDK><sdk_internal::CRunExceptionLogger::Serialize> Fail to open app log at").size());
    }
}

} // namespace

TEST_F(CrashLogTest, ARecordedExceptionQueuesTheTaskOnThePool)
{
    ASSERT_TRUE(tevImpl::CExternalFunctions::RecordException("where", "what happened"));
    std::ifstream in(m_Folder / "os_exceptions.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "##################### Generic:where exception #####################\r\n"
                    "what happened\r\n");
    // The task runs on a pool worker; without a started SDK there is no store and every file
    // stays for a later run.
    zp::ThreadsPool::TSessionPtr job = CRunExceptionLogger::Post();
    ASSERT_TRUE(job);
    EXPECT_TRUE(zp::ThreadsPool::TSession::Wait(job, -1));
    EXPECT_TRUE(job->IsOver());
    EXPECT_TRUE(Exists("os_exceptions.txt"));
    EXPECT_TRUE(Exists("last/old.dmp"));
}
