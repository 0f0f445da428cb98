#pragma once

// Shared pieces of the networking tests: the platform running with a host, a resources root that
// trusts the loopback server's CA ("Data/Res/cacerts/bundle.pem"), and an observer that records
// everything the engine hands it and lets a test wait for the completion.

#include "LoopbackServer.h"

#include "../Platform/Utils/HostStub.h"
#include "../Platform/Utils/LogCapture.h"

#include "Platform/Internet/HttpEngineHeader.h"
#include "Platform/Internet/HttpEngineObserver.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zptest {

namespace fs = std::filesystem;

class NetHost : public HostStub
{
public:
    bool UsePlainHttp() override { return m_plainHttp.load(); }
    void ReportTransferDiagnostics(const char* title, const char* report) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.emplace_back(std::string(title) + "\n" + report);
    }
    void OnCertificatesSetUp() override { ++m_certificatesSetUp; }
    zp::int32 GetProxy(zp::StringA& address, zp::int32& port) override
    {
        if (!m_proxyPort)
            return 0;
        address.Set("127.0.0.1");
        port = m_proxyPort;
        return 2; // HTTP proxy
    }
    std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

    std::atomic<bool> m_plainHttp{false};
    std::atomic<int> m_certificatesSetUp{0};
    std::atomic<int> m_proxyPort{0};

private:
    std::mutex m_mutex;
    std::vector<std::string> m_reports;
};

inline std::string PatternBytes(size_t n, size_t start = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((start + i) % 251);
    return s;
}

// Starts the platform with a host and a fresh resources root; trustTestCa puts the loopback
// server's CA at "Data/Res/cacerts/bundle.pem" under it.
class NetTest : public ::testing::Test
{
protected:
    void StartPlatform(bool trustTestCa)
    {
        ASSERT_TRUE(Loopback().ok) << "the loopback server did not start";
        m_root = fs::temp_directory_path() /
                 ("tarvune-net-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        fs::create_directories(m_root / "Data/Res/cacerts");
        if (trustTestCa)
            fs::copy_file(Loopback().ca, m_root / "Data/Res/cacerts/bundle.pem");
        ASSERT_TRUE(zp::Platform::Init(false));
        InstallCapture();
        zp::Platform::SetExternalFunctions(&m_host);
        zp::StringW root((m_root.string() + "/").c_str());
        ASSERT_TRUE(zp::System::SetPaths(root.GetPtr(), true, nullptr, false));
        m_started = true;
    }
    void TearDown() override
    {
        if (m_started)
            zp::Platform::Shutdown(false);
        std::error_code ec;
        if (!m_root.empty())
            fs::remove_all(m_root, ec);
    }

    NetHost m_host;
    fs::path m_root;
    bool m_started = false;
    static inline int s_counter = 0;
};

// Records one request at a time; Wait blocks until the completion (or a limit) arrives.
class RecordingObserver : public zp::HttpEngineObserver
{
public:
    void HttpStatusReceived(zp::int32 status) override { m_status = status; }
    const char* GetHttpMethod() override { return m_method.empty() ? nullptr : m_method.c_str(); }
    void HttpHeaderReceived(zp::HttpEngineHeader* header) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_headerStatus = header->GetStatusCode();
            m_headerCount++;
            for (zp::uint32 i = 0; i < header->GetCount(); ++i)
                m_headers.emplace_back(std::string(header->GetName(i).GetPtr()) + "=" +
                                       header->GetValueAt(i).GetPtr());
            m_headerSeen = true;
            m_cv.notify_all(); // under the lock: a woken test may destroy the observer at once
        }
        if (m_onHeader)
            m_onHeader();
    }
    zp::int32 HttpDataReceived(const zp::uint8* data, zp::uint32 length) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_body.append(reinterpret_cast<const char*>(data), length);
        }
        if (m_onData)
            return m_onData();
        return 0;
    }
    void HttpRequestCompleted(zp::int32 code, const char* text) override
    {
        if (m_onCompleted)
            m_onCompleted(code);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_code = code;
            m_text = text ? text : "";
            m_done = true;
            m_completions++;
            m_cv.notify_all();
        }
    }
    void HttpChunkBegin(zp::uint32 length) override { m_chunks.push_back("begin " + std::to_string(length)); }
    zp::int32 HttpChunkData(const zp::uint8* data, zp::uint32* length) override
    {
        m_chunkData.append(reinterpret_cast<const char*>(data), *length);
        return 0;
    }
    zp::int32 HttpChunkEnd(const zp::uint8*, zp::uint32 length) override
    {
        m_chunks.push_back("end " + std::to_string(length));
        return 0;
    }
    zp::uint32 GetRequestHeaderCount() override { return static_cast<zp::uint32>(m_extraHeaders.size()); }
    zp::StringA GetRequestHeader(zp::StringA& out, zp::uint32 index) override
    {
        out.Set(m_extraHeaders[index].c_str());
        return out;
    }
    void HttpTransferStatistics(zp::int64 sent, zp::int64 received, zp::uint32 tls, zp::int32,
                                float, zp::int32 result) override
    {
        m_statistics++;
        m_sent = sent;
        m_received = received;
        m_tlsBytes = tls;
        m_statisticsResult = result;
    }
    bool WantsTransferTrace() override { return m_trace; }

    bool Wait(int seconds = 30)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; });
    }
    bool WaitHeader(int seconds = 30)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_headerSeen || m_done; });
    }
    bool Done()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_done;
    }
    std::string Body()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_body;
    }
    bool HasHeader(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& h : m_headers)
            if (h == entry)
                return true;
        return false;
    }

    // Steering.
    std::string m_method;
    std::vector<std::string> m_extraHeaders;
    bool m_trace = false;
    std::function<void()> m_onHeader;
    std::function<zp::int32()> m_onData;
    std::function<void(zp::int32)> m_onCompleted;

    // Records.
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_headerSeen = false;
    int m_completions = 0;
    zp::int32 m_code = 1;
    std::string m_text;
    std::atomic<zp::int32> m_status{0};
    int m_headerStatus = 0;
    int m_headerCount = 0;
    std::vector<std::string> m_headers;
    std::string m_body;
    std::vector<std::string> m_chunks;
    std::string m_chunkData;
    int m_statistics = 0;
    zp::int64 m_sent = 0;
    zp::int64 m_received = 0;
    zp::uint32 m_tlsBytes = 0;
    zp::int32 m_statisticsResult = 1;
};

} // namespace zptest
