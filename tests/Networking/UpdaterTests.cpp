// One-shot calls and the resource updater end to end against the loopback server's update peer:
// fingerprints, downloads with a digest mismatch and refused paths, deployment at the next start.

#include "NetTestSupport.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/AsyncCall.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Internet/ResourceUpdater.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/MD5.h"

#include <fstream>
#include <sstream>
#include <thread>

using namespace zp;
using zptest::Loopback;
using zptest::RecordingObserver;

namespace {

namespace fs = std::filesystem;

class AsyncCallTest : public zptest::NetTest
{
protected:
    void SetUp() override { StartPlatform(false); }
};

TEST_F(AsyncCallTest, DroppedHandleStillRunsToTheEnd)
{
    std::atomic<int> runs{0};
    std::atomic<int>* counter = &runs;
    AsyncCall::Start(procedure<void>([counter] { ++*counter; }));
    EXPECT_TRUE(AsyncCall::WaitForRunningCalls(10000));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(AsyncCall::GetRunningCount(), 0);
}

TEST_F(AsyncCallTest, KeptHandleOutlivesTheCall)
{
    std::atomic<int> runs{0};
    std::atomic<int>* counter = &runs;
    shared_ptr<async_call_control> handle = AsyncCall::Start(procedure<void>([counter] { ++*counter; }));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(AsyncCall::WaitForRunningCalls(10000));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(handle.use_count(), 1); // only ours is left
    handle.reset();
}

TEST_F(AsyncCallTest, EmptyProcedureStartsNothing)
{
    EXPECT_FALSE(AsyncCall::Start(procedure<void>()));
    EXPECT_EQ(AsyncCall::GetRunningCount(), 0);
}

TEST_F(AsyncCallTest, ShutdownWaitsForARunningCall)
{
    static std::atomic<bool> shuttingDown{false};
    static std::atomic<bool> done{false};
    shuttingDown = false;
    done = false;
    AsyncCall::Start(procedure<void>([] {
        while (!shuttingDown)
            std::this_thread::yield();
        // Still inside the platform after Shutdown began: its memory manager must be there.
        for (int i = 0; i < 2000; ++i) {
            StringA text("work");
            text += "more";
        }
        done = true;
    }));
    shuttingDown = true;
    Platform::Shutdown(false);
    m_started = false;
    EXPECT_TRUE(done);
    EXPECT_EQ(AsyncCall::GetRunningCount(), 0);
}

// --- Resource updater ---

constexpr uint32 kTag = 0x0A000000;

std::string Md5Text(std::string data)
{
    // The fingerprint drops the CR of each CR LF (files here are shorter than one 64 KiB block).
    for (size_t at; (at = data.find("\r\n")) != std::string::npos;)
        data.erase(at, 1);
    MD5 md5;
    md5.Update(data.data(), uint32(data.size()));
    md5.Final();
    char hex[33];
    md5.GetHexDigest(hex);
    std::string s(hex);
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class Listener : public ResourceUpdater::IResourceUpdaterListener
{
public:
    void ResourceUpdateFinish(int32 count, int32 result) override
    {
        m_finishes.push_back({count, result});
    }
    void ResourceReady(const wchar16* path) override { m_ready.push_back(StringA(path).GetPtr()); }
    void ResourceUpdated(const wchar16* path, int32 result) override
    {
        m_updated.push_back(std::string(StringA(path).GetPtr()) + " " + std::to_string(result));
    }
    const char* GetUpdateURL() override { return m_url.empty() ? nullptr : m_url.c_str(); }
    uint32 GetRequestTag() override { return kTag; }
    void GetCapabilities(const int32*& begin, const int32*& end) override
    {
        begin = m_caps.data();
        end = m_caps.data() + m_caps.size();
    }
    HTTPConnectionPool::ITransfer* GetTransfer() override { return nullptr; }

    std::string m_url;
    std::vector<int32> m_caps{1, -2};
    std::vector<std::pair<int32, int32>> m_finishes;
    std::vector<std::string> m_ready;
    std::vector<std::string> m_updated;
};

class UpdaterTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        Write("Data/Res/a.txt", "alpha\r\nline\r\n");
        Write("Data/Res/sub/b.bin", "old b");
    }
    void Write(const std::string& rel, const std::string& data)
    {
        fs::create_directories((m_root / rel).parent_path());
        std::ofstream(m_root / rel, std::ios::binary) << data;
    }
    std::string Read(const std::string& rel)
    {
        std::ifstream in(m_root / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return in ? s.str() : "<missing>";
    }
    std::string Post(const std::string& path, const std::string& body)
    {
        auto mem = make_shared<BinMem>();
        mem->Write(body.data(), body.size());
        HttpEngine engine;
        RecordingObserver o;
        EXPECT_EQ(engine.Request(Loopback().Url(path).c_str(), shared_ptr<Stream>(mem), &o, 0), 0);
        EXPECT_TRUE(o.Wait());
        return o.Body();
    }
    static std::string Base64(const std::string& data)
    {
        BinMem mem;
        mem.Write(data.data(), data.size());
        return mem.ToBase64().GetPtr();
    }
    // Configures what the update peer answers: {path, content, digest or ""}.
    void Serve(const std::vector<std::array<std::string, 3>>& files)
    {
        std::string json = "[";
        for (const auto& f : files) {
            if (json.size() > 1)
                json += ",";
            std::string path;
            for (char c : f[0])
                path += c == '\\' ? std::string("\\\\") : std::string(1, c);
            json += "{\"path\": \"" + path + "\", \"data\": \"" + Base64(f[1]) + "\"";
            if (!f[2].empty())
                json += ", \"digest\": \"" + f[2] + "\"";
            json += "}";
        }
        json += "]";
        EXPECT_EQ(Post("/resupd/config", json), "ok");
    }
    // Ticks the main timer manager (as the host does) until the run has reported.
    static bool Pump(Listener& listener, size_t finishes)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (listener.m_finishes.size() < finishes && std::chrono::steady_clock::now() < limit) {
            Platform::GetTimerService(false)->OnTimer();
            std::this_thread::yield();
        }
        return listener.m_finishes.size() >= finishes;
    }
    static deque<StringW> Folders()
    {
        deque<StringW> folders;
        folders.push_back(StringW(u"/Data\\Res"));
        folders.push_back(StringW(u"Data/Res/")); // the same folder
        return folders;
    }
};

TEST_F(UpdaterTest, DownloadsVerifiedFilesAndDeploysThemAtTheNextStart)
{
    const std::string fresh = std::string(3000, 'n') + "\r\nend";
    Serve({{"Data\\Res\\new.txt", fresh, ""},
           {"Data/Res/sub/b.bin", "new b", ""},
           {"Data/Res/bad.txt", "tampered", std::string(32, '0')}, // digest mismatch
           {"../evil.txt", "x", ""},                                // traversal
           {"Data/Res/../../evil.txt", "x", ""},
           {"/etc/evil.txt", "x", ""},
           {"Data/Other/x.txt", "x", ""}, // not a watched folder
           {"Data//Res/y.txt", "x", ""}});
    Listener listener;
    listener.m_url = Loopback().Url("/resupd/run");
    {
        ResourceUpdater updater(&listener);
        ASSERT_TRUE(updater.Start(u"Data\\Temporary\\ResDownload", Folders()));
        EXPECT_FALSE(updater.Start(u"Data\\Temporary\\ResDownload", Folders()));
        updater.NotifyTimer();
        ASSERT_TRUE(Pump(listener, 1));
        EXPECT_EQ(listener.m_finishes[0], std::make_pair(2, 0));
        EXPECT_EQ(listener.m_ready, (std::vector<std::string>{"/Data/Res/new.txt", "/Data/Res/sub/b.bin"}));
        EXPECT_EQ(updater.GetState(), 4);
        updater.NotifyTimer(); // no further run in this process
        EXPECT_EQ(updater.GetState(), 4);
        EXPECT_EQ(Read("Data/Res/sub/b.bin"), "old b"); // nothing in use is replaced now
    }
    const fs::path download = m_root / "Data/Temporary/ResDownload";
    EXPECT_EQ(Read("Data/Temporary/ResDownload/Data/Res/new.txt"), fresh);
    EXPECT_FALSE(fs::exists(download / "Data/Res/bad.txt"));
    EXPECT_FALSE(fs::exists(download / "Data/Res/bad.txt._dw"));
    EXPECT_FALSE(fs::exists(m_root / "Data/Temporary/evil.txt"));
    EXPECT_FALSE(fs::exists(m_root / "evil.txt"));
    EXPECT_FALSE(fs::exists(download / "Data/Other"));

    // The request body: one record per watched file; the first carries the capabilities.
    std::string sent;
    {
        BinMem decoded;
        ASSERT_TRUE(decoded.FromBase64(StringA(Post("/resupd/last", "").c_str())));
        sent.assign(reinterpret_cast<const char*>(decoded.GetData()), size_t(decoded.GetSize()));
    }
    const std::string recordA = std::string("\x0A\x0E") + "Data\\Res\\a.txt" + "\x12\x20" + Md5Text("alpha\r\nline\r\n");
    const std::string recordB = std::string("\x0A\x12") + "Data\\Res\\sub\\b.bin" + "\x12\x20" + Md5Text("old b");
    const std::string caps = std::string("\x1A\x06\x01\xFE\xFF\xFF\xFF\x0F", 8);
    EXPECT_NE(sent.find(recordA), std::string::npos);
    EXPECT_NE(sent.find(recordB), std::string::npos);
    EXPECT_EQ(sent.find("\x1A\x06"), sent.find(caps));
    EXPECT_EQ(sent.find(caps), sent.rfind(caps)); // only in the first record
    EXPECT_EQ(sent.front(), '\x03');
    EXPECT_EQ(sent.back(), '\x04');

    // The next construction deploys: an existing copy is replaced, a new file lands in the root.
    Write("Data/Temporary/ResDownload/Data/Res/left._dw", "partial");
    Listener next;
    ResourceUpdater updater(&next);
    ASSERT_TRUE(updater.Start(u"Data\\Temporary\\ResDownload", Folders()));
    ASSERT_TRUE(updater.ApplyDownloaded());
    EXPECT_EQ(next.m_updated.size(), 2u);
    EXPECT_EQ(Read("Data/Res/new.txt"), fresh);
    EXPECT_EQ(Read("Data/Res/sub/b.bin"), "new b");
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(m_root / "Data/Res/left"));
    EXPECT_EQ(updater.GetState(), 0);
}

TEST_F(UpdaterTest, FailedRequestLeavesNothingAndPlainHttpIsNotUsed)
{
    Listener listener;
    ResourceUpdater updater(&listener);
    ASSERT_TRUE(updater.Start(u"Data\\Temporary\\ResDownload", Folders()));
    listener.m_url = "http://127.0.0.1:" + std::to_string(Loopback().plain) + "/resupd/run";
    updater.NotifyTimer();
    EXPECT_EQ(updater.GetState(), 0);
    listener.m_url.clear();
    updater.NotifyTimer();
    EXPECT_EQ(updater.GetState(), 0);
    listener.m_url = "https://127.0.0.1:" + std::to_string(zptest::ClosedPort()) + "/resupd/run";
    updater.NotifyTimer();
    ASSERT_TRUE(Pump(listener, 1));
    EXPECT_EQ(listener.m_finishes[0], std::make_pair(0, -24));
    EXPECT_EQ(updater.GetState(), 0);
    EXPECT_FALSE(fs::exists(m_root / "Data/Temporary/ResDownload"));
}

TEST_F(UpdaterTest, ServerPathsAreCheckedAgainstTheWatchedFolders)
{
    Listener listener;
    ResourceUpdater updater(&listener);
    ASSERT_TRUE(updater.Start(u"Data\\Temporary\\ResDownload", Folders()));
    struct Case
    {
        const char* path;
        const char* accepted; // "" when refused
    } cases[] = {
        {"Data\\Res\\x.txt", "Data/Res/x.txt"},
        {"Data/Res/a/b.txt", "Data/Res/a/b.txt"},
        {"Data/Res/", ""},
        {"Data/Res/../x", ""},
        {"Data/Res/./x", ""},
        {"/Data/Res/x", ""},
        {"C:/Data/Res/x", ""},
        {"Data/Res/a:b", ""},
        {"Data/Res//x", ""},
        {"Data/Resx/y", ""},
        {"Other/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(StringA(updater.CheckServerPath(StringA(c.path))).GetPtr(), c.accepted) << c.path;
}

} // namespace
