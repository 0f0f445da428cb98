#pragma once

// Support shared by the map tile cache tests and the online cache tests: a platform per test on
// roots of its own, Base64 of byte runs (the loopback server's scripts and logs carry bytes so),
// the recorder of one GrabTiles, the loopback server's control requests and pumping until a
// condition holds.

#include "../Networking/NetTestSupport.h"

#include "DataProvider/Cache.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HttpEngine.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cachetest {

using Bytes = std::vector<uint8_t>;

// Makes root a fresh pair of platform roots, "res/" (with Data/Res/cacerts) and "data/", and
// starts the platform on them with host as its host; trustLoopback puts the loopback server's CA
// among the resources. started turns true once the platform is up (the caller shuts it down). A
// failure is fatal to the calling test: the caller checks HasFatalFailure().
inline void StartPlatformAt(const std::filesystem::path& root, zptest::NetHost& host,
                            bool trustLoopback, bool& started)
{
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "res/Data/Res/cacerts");
    std::filesystem::create_directories(root / "data");
    if (trustLoopback)
        std::filesystem::copy_file(zptest::Loopback().ca, root / "res/Data/Res/cacerts/bundle.pem");
    ASSERT_TRUE(zp::Platform::Init(false));
    started = true;
    zptest::InstallCapture();
    zp::Platform::SetExternalFunctions(&host);
    zp::StringW res((root.string() + "/res/").c_str());
    zp::StringW data((root.string() + "/data/").c_str());
    ASSERT_TRUE(zp::System::SetPaths(res.GetPtr(), true, data.GetPtr(), true));
}

inline std::string Base64(const Bytes& data)
{
    zp::BinMem mem;
    mem.Write(data.data(), data.size());
    return mem.ToBase64().GetPtr();
}

// Empty when text is not Base64.
inline Bytes FromBase64(const std::string& text)
{
    zp::BinMem mem;
    zp::StringA a;
    a.Set(text.c_str());
    if (!mem.FromBase64(a))
        return {};
    return Bytes(mem.GetData(), mem.GetData() + mem.GetSize());
}

// The reports of one GrabTiles, in the order they reached the completion (which any thread may
// call).
struct GrabRecord
{
    std::mutex m_Mutex;
    std::vector<std::pair<zp::int32, zp::int32>> m_Reports;
    std::atomic<bool> m_Finished{false};
    zp::function<void, dp::TAsyncOpStatus, zp::int32> Completion()
    {
        return zp::function<void, dp::TAsyncOpStatus, zp::int32>(
            [this](dp::TAsyncOpStatus s, zp::int32 v) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Reports.emplace_back(zp::int32(s), v);
                if (s == dp::KAsyncOpFinished)
                    m_Finished = true;
            });
    }
    std::vector<std::pair<zp::int32, zp::int32>> Reports()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Reports;
    }
};

// A control request to the loopback server (its scripts, configuration and logs): the reply's
// body.
inline std::string PostToLoopback(const std::string& path, const std::string& body)
{
    auto mem = zp::make_shared<zp::BinMem>();
    mem->Write(body.data(), body.size());
    zp::HttpEngine engine;
    zptest::RecordingObserver o;
    EXPECT_EQ(engine.Request(zptest::Loopback().Url(path).c_str(), zp::shared_ptr<zp::Stream>(mem),
                             &o, 0),
              0);
    EXPECT_TRUE(o.Wait());
    return o.Body();
}

// Calls pump() until done() holds, then once more; false after the limit (seconds).
template <class Pump, class P> bool PumpUntil(Pump pump, P done, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pump();
        std::this_thread::yield();
    }
    pump();
    return true;
}

} // namespace cachetest
