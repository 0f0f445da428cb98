// The stream logger: byte-exact records, statistics, and replay confined to its root.

#include "StorageTestSupport.h"

#include "Platform/IO/FileStreamLogger.h"

#include <sys/stat.h>

using namespace zp;
using namespace zptest;

namespace {

class Logger : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_root = TempPath("logroot");
        mkdir(m_root.c_str(), 0700);
        m_log = m_root + "/trace.log";
    }
    void TearDown() override
    {
        Shell("rm -rf " + m_root);
        PlatformTest::TearDown();
    }
    std::string m_root, m_log;
};

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(Logger, RecordsAreByteExact)
{
    {
        shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), false);
        ASSERT_TRUE(static_cast<bool>(log));
        log->LogOpen(7, u"/a/b.dat", 2, 0, 0, 0);
        log->LogRead(7, 16);
        log->LogWrite(7, 0, nullptr);
        log->LogClose(7);
    }
    const Bytes expected = Concat({
        {0x03, 0x08, 0x02, 0x10, 0x07, 0x22, 0x08},
        {'/', 'a', '/', 'b', '.', 'd', 'a', 't'},
        {0x18, 0x04, 0x28, 0x00, 0x30, 0x00, 0x38, 0x00, 0x04},
        {0x03, 0x08, 0x06, 0x10, 0x07, 0x18, 0x20, 0x04},
        {0x03, 0x08, 0x08, 0x10, 0x07, 0x18, 0x00, 0x04}, // a write of 0: no field 4
        {0x03, 0x08, 0x0C, 0x10, 0x07, 0x04},
    });
    EXPECT_EQ(ReadAll(m_log), expected);
}

TEST_F(Logger, StatisticsFileBesideTheLog)
{
    {
        shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), false);
        ASSERT_TRUE(static_cast<bool>(log));
        for (int i = 0; i < 3; ++i)
            log->LogRead(1, 512);
        log->LogOpen(1, u"x", 2, 0, 0, 0);
    }
    const Bytes stats = ReadAll(m_root + "/trace.stats.txt");
    EXPECT_EQ(std::string(stats.begin(), stats.end()),
              "Opens: 1\r\nCloses: 0\r\nSeeks: 0\r\nReads: 3, 1.50 KB\r\nWrites: 0, 0.00 KB\r\n"
              "Flushes: 0\r\n");
    // A replaying logger writes none.
    std::remove((m_root + "/trace.stats.txt").c_str());
    {
        shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), true);
    }
    EXPECT_TRUE(ReadAll(m_root + "/trace.stats.txt").empty());
}

struct ReplayCase
{
    const char* what;
    const char16_t* path;
    int32 mode;
    bool allowWrites;
    bool withRoot;
    bool expected;
};

TEST_F(Logger, ReplayIsConfinedToItsRoot)
{
    WriteAll(m_root + "/data.bin", SampleData(100));
    const ReplayCase cases[] = {
        {"plain name anywhere", u"C:\\maps\\data.bin", 2, false, true, true},
        {"climbing path keeps only the name", u"/x/../../data.bin", 2, false, true, true},
        {"dot-dot name", u"/x/..", 2, false, true, false},
        {"wildcard", u"/x/da*.bin", 2, false, true, false},
        {"question mark", u"/x/dat?.bin", 2, false, true, false},
        {"write mode refused", u"/x/data.bin", 4, false, true, false},
        {"write mode allowed", u"/x/data.bin", 4, true, true, true},
        {"no root", u"/x/data.bin", 2, false, false, false},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), false);
            log->LogOpen(1, c.path, c.mode, 0, 0, 0);
            log->LogSeek(1, 10, 0);
            log->LogRead(1, 50);
            log->LogClose(1);
        }
        shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), true);
        ASSERT_TRUE(static_cast<bool>(log));
        if (c.withRoot)
            log->SetReplayRoot(U16(m_root).c_str(), c.allowWrites);
        EXPECT_EQ(log->Replay(), c.expected);
        if (c.expected) {
            EXPECT_EQ(log->GetCounters().bytesRead, 50u);
        }
    }
}

TEST_F(Logger, ReplayFailuresAndTruncatedLogs)
{
    WriteAll(m_root + "/data.bin", SampleData(100));
    auto replay = [&](const std::function<void(StreamLogger&)>& record, size_t cut) {
        {
            shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), false);
            record(*log);
        }
        Bytes b = ReadAll(m_log);
        b.resize(b.size() - cut);
        WriteAll(m_log, b);
        shared_ptr<StreamLogger> log = StreamLogger::Create(U16(m_log).c_str(), true);
        log->SetReplayRoot(U16(m_root).c_str(), false);
        return log->Replay();
    };
    // A read past the file's end fails.
    EXPECT_FALSE(replay(
        [](StreamLogger& l) {
            l.LogOpen(1, u"data.bin", 2, 0, 0, 0);
            l.LogRead(1, 101);
        },
        0));
    // A seek on an identifier never opened fails without an assertion.
    InstallCapture();
    EXPECT_FALSE(replay([](StreamLogger& l) { l.LogSeek(9, 0, 0); }, 0));
    EXPECT_FALSE(LogContains("RUNTIME ASSERTION"));
    // An unknown operation type fails with one.
    EXPECT_FALSE(replay(
        [](StreamLogger& l) {
            l.LogOpen(1, u"data.bin", 2, 0, 0, 0);
            l.LogOther(1, 7);
        },
        0));
    EXPECT_TRUE(LogContains("RUNTIME ASSERTION"));
    // A log cut inside its last record replays the complete ones and succeeds.
    EXPECT_TRUE(replay(
        [](StreamLogger& l) {
            l.LogOpen(1, u"data.bin", 2, 0, 0, 0);
            l.LogRead(1, 10);
            l.LogRead(1, 1000);
        },
        2));
}

} // namespace
