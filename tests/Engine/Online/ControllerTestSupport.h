#pragma once

// Pieces of the online services controller tests: a main-thread poster over a fake clock (the
// test thread is the main thread and runs what is due), the loopback server's scripted replies
// and request log, and recording stand-ins of the offboard listener and the network provider.

#include "../../Networking/NetTestSupport.h"

#include "Engine/Sdk/Online/OnlineServicesController.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HttpEngine.h"

#include <algorithm>
#include <sstream>

namespace online_test {

class FakePoster : public tevImpl::IMainThreadPoster
{
public:
    bool Post(int32_t delayMs, const zp::procedure<void>& proc, const void* owner) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Items.push_back({m_Now + std::max(delayMs, 0), m_Seq++, proc, owner});
        m_Cv.notify_all();
        return true;
    }
    void Cancel(const void* owner) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Items.erase(std::remove_if(m_Items.begin(), m_Items.end(),
                                     [owner](const Item& i) { return i.owner == owner; }),
                      m_Items.end());
    }

    // Runs what is due now, earliest first, then in posting order; the count run.
    int RunDue()
    {
        int n = 0;
        for (;;) {
            zp::procedure<void> proc;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                auto best = m_Items.end();
                for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
                    if (it->due <= m_Now && (best == m_Items.end() || it->due < best->due ||
                                             (it->due == best->due && it->seq < best->seq)))
                        best = it;
                if (best == m_Items.end())
                    return n;
                proc = best->proc;
                m_Items.erase(best);
            }
            proc();
            ++n;
            ++m_Runs;
        }
    }
    // Procedures run so far.
    int Runs() const { return m_Runs.load(); }
    void Advance(int64_t ms)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Now += ms;
        }
        RunDue();
    }
    // Waits (real time, bounded) until something is due now, then runs it.
    bool WaitAndRun(int seconds = 30)
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            const bool due = m_Cv.wait_for(lock, std::chrono::seconds(seconds), [this] {
                for (const Item& i : m_Items)
                    if (i.due <= m_Now)
                        return true;
                return false;
            });
            if (!due)
                return false;
        }
        return RunDue() > 0;
    }
    // Waits (real time, bounded) until count procedures are pending.
    bool WaitPending(size_t count = 1, int seconds = 30)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cv.wait_for(lock, std::chrono::seconds(seconds),
                             [this, count] { return m_Items.size() >= count; });
    }
    // Delays (from now) of what is pending, in posting order.
    std::vector<int64_t> Pending()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<int64_t> out;
        for (const Item& i : m_Items)
            out.push_back(i.due - m_Now);
        return out;
    }

private:
    struct Item
    {
        int64_t due;
        uint64_t seq;
        zp::procedure<void> proc;
        const void* owner;
    };
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::vector<Item> m_Items;
    int64_t m_Now = 0;
    uint64_t m_Seq = 0;
    std::atomic<int> m_Runs{0};
};

class RecordingOffboard : public tev::IOffboardListener
{
public:
    void NotifyConnectionStatus(bool connected) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Connection.push_back(connected);
    }
    void NotifyWorldwideRoadMapSupportDisabled(EReason reason) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Disabled.push_back(reason);
        m_Events.push_back("disabled:" + std::to_string(reason));
    }
    void NotifyWorldwideRoadMapSupportStatus(EStatus status) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back("status:" + std::to_string(status));
    }
    void NotifyWorldwideRoadMapUnsupportedCapabilities() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back("unsupported");
    }
    // Map support notifications in order: "status:N", "unsupported", "disabled:N".
    std::vector<std::string> MapEvents()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    void NotifyOnlineCacheSizeChange(int size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Sizes.push_back(size);
    }
    std::vector<int> Disabled()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Disabled;
    }
    std::vector<int> Sizes()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Sizes;
    }
    std::vector<bool> Connection()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Connection;
    }

private:
    std::mutex m_Mutex;
    std::vector<bool> m_Connection;
    std::vector<int> m_Disabled;
    std::vector<int> m_Sizes;
    std::vector<std::string> m_Events;
};

class RecordingProvider : public tev::INetworkProvider
{
public:
    void SetListener(tev::INetworkListener* listener) override { m_Listener = listener; }
    int32_t Connect() override
    {
        ++m_Connects;
        return m_ConnectResult;
    }
    void OnNetworkFailed() override { ++m_Failures; }
    void ReportFailedURL(const std::u16string& url) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_FailedUrls.push_back(zp::StringA(url.c_str()).GetPtr());
    }
    std::u16string GetInfo() override { return u"loopback"; }
    std::vector<std::string> FailedUrls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_FailedUrls;
    }

    std::atomic<tev::INetworkListener*> m_Listener{nullptr};
    std::atomic<int> m_Connects{0};
    std::atomic<int> m_Failures{0};
    int32_t m_ConnectResult = 0;

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_FailedUrls;
};

struct Reply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct LoggedRequest
{
    std::string body;
    std::string headers; // "name: value\n" lines, names lower-case
};

inline std::string Base64(const std::string& data)
{
    zp::BinMem mem;
    mem.Write(data.data(), data.size());
    return mem.ToBase64().GetPtr();
}

inline std::string FromBase64(const std::string& text)
{
    zp::BinMem mem;
    if (!mem.FromBase64(zp::StringA(text.c_str())))
        return "<bad base64>";
    return std::string(reinterpret_cast<const char*>(mem.GetData()), size_t(mem.GetSize()));
}

// One request to the loopback server outside the pool; the answer's body.
inline std::string Fetch(const std::string& path, const std::string* body = nullptr)
{
    zp::HttpEngine engine;
    zptest::RecordingObserver o;
    const zp::StringA url(zptest::Loopback().Url(path).c_str());
    int32_t started;
    if (body) {
        auto mem = zp::make_shared<zp::BinMem>();
        mem->Write(body->data(), body->size());
        mem->SeekStart();
        started = engine.Request(url, zp::shared_ptr<zp::Stream>(mem), &o, 0);
    } else {
        started = engine.Request(url, &o, 0);
    }
    if (started != 0 || !o.Wait())
        return "<failed>";
    return o.Body();
}

// Requests to path get replies in order (the last one again and again).
inline void Script(const std::string& path, const std::vector<Reply>& replies)
{
    std::string json = "{\"path\": \"" + path + "\", \"replies\": [";
    for (size_t i = 0; i < replies.size(); ++i) {
        json += i ? ", " : "";
        json += "{\"status\": " + std::to_string(replies[i].status) + ", \"headers\": [";
        for (size_t h = 0; h < replies[i].headers.size(); ++h)
            json += (h ? ", [\"" : "[\"") + replies[i].headers[h].first + "\", \"" +
                    replies[i].headers[h].second + "\"]";
        json += "], \"body\": \"" + Base64(replies[i].body) + "\"}";
    }
    json += "]}";
    EXPECT_EQ("ok", Fetch("/script/set", &json)) << path;
}

inline std::vector<LoggedRequest> RequestsTo(const std::string& path)
{
    std::vector<LoggedRequest> out;
    std::istringstream lines(Fetch("/script/log?path=" + path));
    std::string body, headers;
    while (lines >> body >> headers)
        out.push_back({body == "-" ? std::string() : FromBase64(body), FromBase64(headers)});
    return out;
}

} // namespace online_test
