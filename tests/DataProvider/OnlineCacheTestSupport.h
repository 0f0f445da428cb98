#pragma once

// Support of the online cache tests: a platform per test (with the loopback server's CA when the
// test goes online), a hand-set environment (addresses, online flag, clock, cache folder), a
// timer manager on a hand-moved clock that runs the posted work, a recording provider, an
// in-memory online cache, and builders of the protocol's replies.

#include "CacheTestSupport.h"

#include "DataProvider/OnlineCache.h"
#include "DataProvider/OnlineDownloaders.h"
#include "DataProvider/OnlineRecords.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HttpEngine.h"
#include "Platform/Internet/StructEncoder.h"
#include "Platform/Threads/EmulTimer.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace octest {

using cachetest::Base64;
using cachetest::Bytes;
using cachetest::FromBase64;
using cachetest::GrabRecord;
using dp::cache::COnlineCache;
using dp::online::TReqTile;
using dp::online::TReqTiles;
using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;
namespace fs = std::filesystem;

// 2026-01-01 00:00:00 UTC in seconds.
constexpr int64 kNowSeconds = 1767225600;

inline Bytes ToBytes(const zp::BinMem& m)
{
    zp::BinMem& b = const_cast<zp::BinMem&>(m);
    return Bytes(b.GetData(), b.GetData() + b.GetSize());
}
inline Bytes Rest(zp::BinMem& m)
{
    return Bytes(m.GetCursor(), m.GetEnd());
}
inline std::string Text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}
inline Bytes FromText(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// --- Builders of the protocol's records ---

inline void Varint(Bytes& out, uint64 v)
{
    while (v >= 0x80) {
        out.push_back(uint8(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8(v));
}
inline void Field(Bytes& out, uint32 field, uint64 v)
{
    Varint(out, uint64(field) << 3);
    Varint(out, v);
}
inline void LengthField(Bytes& out, uint32 field, const Bytes& data)
{
    Varint(out, uint64(field) << 3 | 2);
    Varint(out, data.size());
    out.insert(out.end(), data.begin(), data.end());
}
inline Bytes Framed(const Bytes& fields)
{
    Bytes out{0x03};
    out.insert(out.end(), fields.begin(), fields.end());
    out.push_back(0x04);
    return out;
}

// An overlay information stream holding only the storage settings section ("sres"); the size
// is a signed field (zigzag).
inline Bytes StorageBlock(int64 size)
{
    Bytes payload;
    Field(payload, 1, zp::StructEncoder::ZigZag(size));
    payload = Framed(payload);
    Bytes out{'s', 'r', 'e', 's'};
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8(uint64(payload.size()) >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes InfoReply(uint32 version, uint32 validity, const Bytes& block = {},
                       bool sendHashes = false)
{
    Bytes f;
    Field(f, 1, uint64(version) * 1000);
    Field(f, 2, validity);
    if (!block.empty())
        LengthField(f, 3, block);
    if (sendHashes)
        Field(f, 4, 1);
    return Framed(f);
}

inline Bytes StatusPart(uint64 timeMs, const std::vector<uint64>& unchanged = {})
{
    Bytes f;
    Field(f, 1, timeMs);
    Field(f, 2, 7);
    Bytes packed;
    for (uint64 id : unchanged)
        Varint(packed, id);
    if (!packed.empty())
        LengthField(f, 3, packed);
    return Framed(f);
}

inline Bytes Hash(uint8 seed)
{
    Bytes h(32);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = uint8(seed + i);
    return h;
}

inline Bytes DataPart(uint64 id, const Bytes& payload, const Bytes& hash = {})
{
    Bytes f;
    Field(f, 1, id);
    if (!hash.empty())
        LengthField(f, 2, hash);
    LengthField(f, 3, payload);
    return Framed(f);
}

// The chunk container of multi-part replies: "VENUS", length, mode 0, payload, per part.
inline Bytes Container(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), {'V', 'E', 'N', 'U', 'S'});
        Varint(out, p.size());
        Varint(out, 0);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// --- Surroundings ---

class FakeClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_now.load(); }
    zp::int64 GetFrequency() override { return 1000; }
    std::atomic<zp::int64> m_now{1000};
};

class FakeEnv : public dp::online::IEnvironment
{
public:
    bool IsOnlineAllowed(uint8) override { return m_online.load(); }
    int32 GetServiceType(uint8 type) override
    {
        switch (type) {
        case 2:
        case 3:
            return 2;
        case 11:
            return 38;
        case 12:
        case 13:
            return 26;
        default:
            return 11;
        }
    }
    void GetServerURL(zp::StringA& url, uint8, uint32, bool primary) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        url.Set((primary ? m_first : m_second).c_str());
    }
    dp::online::TTransferPtr GetTransfer(uint8) override { return dp::online::TTransferPtr(); }
    int32 GetMaxTilesPerRequest() override { return 2147483647; }
    void GetCacheFolder(zp::StringW& path) override { path.Set(m_folder.c_str()); }
    void GetQueryTexts(uint8, uint32, zp::StringA texts[4]) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < 4; ++i)
            texts[i].Set(m_queries[i].c_str());
    }
    zp::Time Now() override { return zp::Time(m_now.load()); }
    zp::MultiTimer* GetTimers() override { return m_timers; }

    void SetUrls(const std::string& first, const std::string& second = "")
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_first = first;
        m_second = second;
    }
    void SetQueries(const std::vector<std::string>& q)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < 4; ++i)
            m_queries[i] = i < q.size() ? q[i] : "";
    }
    void SetNowSeconds(int64 s) { m_now = zp::Time::kUnixEpoch + s * zp::Time::kTicksPerSecond; }
    void AddSeconds(int64 s) { m_now += s * zp::Time::kTicksPerSecond; }
    int64 NowTicks() const { return m_now.load(); }

    std::atomic<bool> m_online{true};
    std::atomic<int64> m_now{zp::Time::kUnixEpoch + kNowSeconds * zp::Time::kTicksPerSecond};
    std::string m_folder;
    zp::MultiTimer* m_timers = nullptr;

private:
    std::mutex m_mutex;
    std::string m_first, m_second;
    std::string m_queries[4];
};

// A provider as the cache's listener.
class RecordingListener : public dp::cache::ICache::IListener
{
public:
    void OnDatasetChanged(bool updated) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_datasets.push_back(updated);
    }
    void OnTileChanged(uint64 id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.push_back(id);
    }
    void OnCacheChanged() override { ++m_cacheChanged; }
    void GetRootTiles(zp::vector<zp::uint64>& tiles) override
    {
        if (m_noRoots)
            return;
        dp::cache::ICache::IListener::GetRootTiles(tiles);
    }
    std::vector<uint64> Changed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_changed;
    }
    std::vector<bool> Datasets()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_datasets;
    }
    bool m_noRoots = true;
    std::atomic<int> m_cacheChanged{0};

private:
    std::mutex m_mutex;
    std::vector<uint64> m_changed;
    std::vector<bool> m_datasets;
};

// An online cache over a map in memory: stamps, records, and the information reply.
class MemoryCache : public COnlineCache
{
public:
    using COnlineCache::COnlineCache;

    void Start() { LoadStoredInfo(); }
    bool CanDownloadTile(uint64 id) override { return !Has(id) && IsOnline(); }
    bool GetTileInfo(uint64 id, uint32& stamp, int32* size) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tiles.find(id);
        if (it == m_tiles.end())
            return false;
        stamp = it->second.first;
        if (size)
            *size = int32(it->second.second.size());
        return true;
    }
    bool GetZoneTile(uint64 id, uint64& zone, uint32& stamp) override
    {
        const int32 level = m_getLevel(id);
        zone = level > 11 ? m_ancestor(id, 11) : id;
        return GetTileInfo(zone, stamp, nullptr);
    }
    bool GetTile(uint64 id, uint32, zp::BinMem& stream, bool hashOnly) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tiles.find(id);
        if (it == m_tiles.end() || it->second.second.empty())
            return false;
        stream.SetSize(0);
        stream.SeekStart();
        if (hashOnly) {
            stream.Write(Hash(uint8(id)).data(), 32);
            return true;
        }
        stream.Write(it->second.second.data(), it->second.second.size());
        stream.SeekStart();
        return true;
    }
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, uint32) override
    {
        return dp::cache::TStoreFileAnswer();
    }
    zp::StringW GetStoreName() override { return zp::StringW(); }
    int64 GetStoreUsage(const zp::StringW&) override { return -1; }

    void Put(uint64 id, uint32 stamp, const Bytes& data)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tiles[id] = {stamp, data};
    }
    bool Has(uint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tiles.count(id) != 0;
    }
    std::pair<uint32, Bytes> At(uint64 id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tiles[id];
    }

    std::atomic<int> m_storeInfoCalls{0};
    Bytes m_info;

protected:
    bool StoreInfo(zp::BinMem& reply) override
    {
        ++m_storeInfoCalls;
        m_info = Bytes(reply.GetCursor(), reply.GetEnd());
        return true;
    }
    bool LoadInfo(uint32& version, zp::Time&, bool&) override
    {
        version = 0;
        return false;
    }
    bool StoreTile(uint64 id, uint32 stamp, zp::BinMem& record) override
    {
        Put(id, stamp, Bytes(record.GetCursor(), record.GetEnd()));
        return true;
    }
    bool SetTileStamp(uint64 id, uint32 stamp) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_tiles.find(id);
        if (it == m_tiles.end())
            return false;
        it->second.first = stamp;
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<uint64, std::pair<uint32, Bytes>> m_tiles;
};

// A platform per test: data root and cache folder in a fresh temporary folder; online tests
// trust the loopback server's CA.
class OnlineTest : public ::testing::Test
{
protected:
    void SetUp() override { Start(false); }
    void Start(bool network)
    {
        if (network) {
            ASSERT_TRUE(zptest::Loopback().ok) << "the loopback server did not start";
        }
        if (m_timers)
            return;
        m_root = fs::temp_directory_path() / ("tarvune-onlinecache-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(s_counter++));
        cachetest::StartPlatformAt(m_root, m_host, zptest::Loopback().ok, m_started);
        if (HasFatalFailure())
            return;
        fs::create_directories(m_root / "cache");
        m_timers = std::make_unique<zp::MultiTimer>(nullptr, &m_clock);
        m_env = zp::make_shared<FakeEnv>();
        m_env->m_folder = (m_root / "cache").string() + "/";
        m_env->m_timers = m_timers.get();
        m_listener = zp::make_shared<RecordingListener>();
    }
    void TearDown() override
    {
        DropCaches();
        m_env.reset();
        m_listener.reset();
        if (m_timers)
            m_timers->Stop();
        m_timers.reset();
        if (m_started)
            zp::Platform::Shutdown(false);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    virtual void DropCaches() {}

    zp::shared_ptr<dp::online::IEnvironment> Env()
    {
        return zp::shared_ptr<dp::online::IEnvironment>(m_env);
    }
    zp::weak_ptr<dp::cache::ICache::IListener> Listener()
    {
        return zp::weak_ptr<dp::cache::ICache::IListener>(
            zp::shared_ptr<dp::cache::ICache::IListener>(m_listener));
    }
    zp::shared_ptr<MemoryCache> MakeMemoryCache(uint8 type, uint32 param = 0)
    {
        auto cache = zp::make_shared<MemoryCache>(Env(), type, param, nullptr, nullptr);
        cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(cache)));
        cache->AddListener(Listener(), 0);
        cache->Start();
        return cache;
    }
    // Runs the posted work that is due.
    void Pump() { m_timers->OnTimer(); }
    template <class P> bool PumpUntil(P done, int seconds = 30)
    {
        return cachetest::PumpUntil([this] { Pump(); }, done, seconds);
    }
    // Moves the manager's clock (posted retries and the tiles timer).
    void Advance(int64 ms)
    {
        m_clock.m_now += ms;
        Pump();
    }

    // --- The loopback server's scripted replies ---
    static std::string Post(const std::string& path, const std::string& body)
    {
        return cachetest::PostToLoopback(path, body);
    }
    struct Reply
    {
        int status = 200;
        Bytes body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    static void Script(const std::string& path, const std::vector<Reply>& replies)
    {
        std::string json = "{\"path\":\"" + path + "\",\"replies\":[";
        for (size_t i = 0; i < replies.size(); ++i) {
            const Reply& r = replies[i];
            json += (i ? "," : "") + std::string("{\"status\":") + std::to_string(r.status) +
                    ",\"body\":\"" + Base64(r.body) + "\",\"headers\":[";
            for (size_t h = 0; h < r.headers.size(); ++h)
                json += (h ? "," : "") +
                        ("[\"" + r.headers[h].first + "\",\"" + r.headers[h].second + "\"]");
            json += "]}";
        }
        json += "]}";
        ASSERT_EQ(Post("/script/set", json), "ok");
    }
    // Each request to path so far: its body and its header block.
    static std::vector<std::pair<Bytes, std::string>> ScriptLog(const std::string& path)
    {
        std::vector<std::pair<Bytes, std::string>> out;
        std::string query;
        for (char c : path)
            query += c == '&' ? std::string("%26") : std::string(1, c);
        std::istringstream lines(Post("/script/log?path=" + query, ""));
        std::string line;
        while (std::getline(lines, line)) {
            const size_t space = line.find(' ');
            const std::string body = line.substr(0, space);
            out.emplace_back(body == "-" ? Bytes() : FromBase64(body),
                             Text(FromBase64(line.substr(space + 1))));
        }
        return out;
    }
    static std::string ServerPrefix() { return zptest::Loopback().Prefix(); }
    // A scripted path unique to this test (the server keeps scripts between tests).
    static std::string UniquePath(const std::string& base)
    {
        return "/t" + std::to_string(::getpid()) + "-" + std::to_string(s_counter) + base;
    }

    fs::path m_root;
    bool m_started = false;
    zptest::NetHost m_host;
    FakeClock m_clock;
    std::unique_ptr<zp::MultiTimer> m_timers;
    zp::shared_ptr<FakeEnv> m_env;
    zp::shared_ptr<RecordingListener> m_listener;
    static inline int s_counter = 0;
};

// Bytes whose zlib CRC-32 is target: data of n - 4 bytes, then four bytes that force it.
Bytes ForceCrc(Bytes data, uint32 target);

} // namespace octest
